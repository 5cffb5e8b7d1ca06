/*
 * Holds the six global window pointers and ties the windows' lifetime to Form1, the parent handed
 * to the other five.
 */
#include "app/Forms.h"

#include "app/MainUnit.h"
#include "app/OhreUnit.h"
#include "play/NastaveniaHryUnit.h"
#include "play/PripojitUnit.h"
#include "play/VytvoritUnit.h"
#include "view/NastaveniaUnit.h"

TForm1* Form1 = nullptr;
TForm2* Form2 = nullptr;
TForm3* Form3 = nullptr;
TForm4* Form4 = nullptr;
TForm5* Form5 = nullptr;
TForm6* Form6 = nullptr;

void CreateForms() {
  Form1 = new TForm1();
  Form2 = new TForm2(Form1);
  Form3 = new TForm3(Form1);
  Form4 = new TForm4(Form1);
  Form5 = new TForm5(Form1);
  Form6 = new TForm6(Form1);
}

void DestroyForms() {
  // The dialogs go with their parent here, so their pointers are only cleared; deleting them too
  // would free them twice.
  delete Form1;
  Form1 = nullptr;
  Form2 = nullptr;
  Form3 = nullptr;
  Form4 = nullptr;
  Form5 = nullptr;
  Form6 = nullptr;
}
