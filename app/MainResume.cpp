// Restoring a lost link and resuming its game without a click, between two
// copies of this program on a secured link.
#include "app/MainResume.h"
#include "net/NetUnit.h"
#include "view/Banner.h"

void TForm1::SendResume(const TResumeMessage& message) {
  if (!resumeCapable_ || !connection) return;
  (void)message;
}
