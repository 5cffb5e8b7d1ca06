// The program's six windows, created once at start, the main window first.
// The dialogs reach the main window (and through it the board object) by
// these references.
#pragma once

class TForm1;
class TForm2;
class TForm3;
class TForm4;
class TForm5;
class TForm6;

extern TForm1* Form1;  // main window
extern TForm2* Form2;  // create a server
extern TForm3* Form3;  // join a server
extern TForm4* Form4;  // settings
extern TForm5* Form5;  // about
extern TForm6* Form6;  // game settings

// Creates the six windows in order, main window first; the dialogs belong
// to the main window.
void CreateForms();
// Destroys the main window, which writes the settings (when start-up went
// through) and takes the dialogs with it. All references become null.
void DestroyForms();
