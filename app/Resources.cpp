/*
 * Registers the embedded pictures with Qt and builds their paths and the program icon.
 */
#include "app/Resources.h"

// Outside any namespace, as the resource initialiser requires.
static void InitMorvaneResources() { Q_INIT_RESOURCE(morvane); }

void InitResources() {
  // The static's initialiser runs on the first call only, so repeated calls register nothing
  // again.
  static const bool done = (InitMorvaneResources(), true);
  (void)done;
}

QString ResourcePath(const QString& name) { return QStringLiteral(":/") + name; }

QIcon ProgramIcon() {
  QIcon icon;
  for (const int size : {16, 24, 32, 48, 64, 256})
    icon.addFile(ResourcePath(QStringLiteral("MAINICON_%1").arg(size)), QSize(size, size));
  return icon;
}
