// The screen the window tests run on. The offscreen platform's own screen
// (800 x 800) is narrower than the designed window, which would be shrunk to
// it; the tests play the window at its designed size on a 1920 x 1080 screen,
// or on the one MORVANE_TEST_SCREEN names (tests/app/screens/<name>.json),
// unless QT_QPA_PLATFORM names another platform or options of its own.
#pragma once

#include <string>

#include <QByteArray>
#include <QString>
#include <QtGlobal>

inline void UseTestScreen() {
  const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
  if (!platform.isEmpty() && platform != "offscreen") return;
  const std::string name =
      qEnvironmentVariable("MORVANE_TEST_SCREEN", QStringLiteral("full-hd")).toStdString();
  const std::string setting =
      "offscreen:configfile=" MORVANE_SOURCE_DIR "/tests/app/screens/" + name + ".json";
  qputenv("QT_QPA_PLATFORM", QByteArray::fromStdString(setting));
}
