// Chat latency and idle load of two connected main windows over loopback.
//
//   chat_latency_bench [idle-seconds]     (default 60; 0 skips the idle part)
//
// Latency: for 200 chat texts of changing length (with and without Base64
// padding at their end), the time from SendChat on one side to the line in
// the other side's chat log, while the test waits in the event loop as the
// program does; prints p50 and p95. Idle: the process's CPU time over the
// given span with both windows connected and nothing happening, as a share of
// one core (both windows together, so one program uses about half of it).
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTextEdit>

#include "app/MainUnit.h"
#include "net/NetUnit.h"
#include "tests/app/LatencyBench.h"
#include "tests/app/WorkingFolder.h"
#include "view/Dialogs.h"

namespace {

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int idleSeconds = argc > 1 ? std::atoi(argv[1]) : 60;

  TWorkingFolder folder;
  if (!folder.Enter({"lng", "gfx"})) return 1;
  folder.HandleBoxes([](const TMessageBox& box) {
    std::fprintf(stderr, "box: %s\n", box.text.toStdString().c_str());
    return TMsgResult::Ok;
  });

  TForm1 a, b;
  a.show();
  b.show();
  if (!latency_bench::ConnectDirectly(a, b)) return 1;

  std::vector<double> latencies;
  for (int i = 0; i < 200; ++i) {
    // Lengths 1..6 over and over: with the 5-byte tag every third one has no
    // padding, the case that has to wait for the read window on a link that
    // is not secured.
    const std::string text = "m" + std::to_string(i) + std::string(i % 6, 'x');
    QElapsedTimer clock;
    clock.start();
    if (!a.connection->SendChat(text)) return 1;
    const QString expected = QString::fromStdString("<Alica>: " + text);
    // Waited for in an event loop that sleeps only while nothing happens, as
    // the program's own does (a wait in fixed steps would measure the steps).
    if (!latency_bench::RunUntil([&] { return b.Memo_kom->toPlainText().endsWith(expected); })) return 1;
    latencies.push_back(clock.nsecsElapsed() / 1e6);
    QTest::qWait(5);
  }
  latency_bench::Report("chat latency", "messages", latencies);

  if (idleSeconds > 0) {
    const double before = CpuSeconds();
    QElapsedTimer wall;
    wall.start();
    QTest::qWait(idleSeconds * 1000);
    const double used = CpuSeconds() - before;
    std::printf("idle, two connected windows, %d s: %.2f %% of one core\n", idleSeconds,
                100.0 * used / (wall.elapsed() / 1000.0));
  }
  return 0;
}
