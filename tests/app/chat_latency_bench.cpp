// Chat latency, idle load and chat memory of two connected main windows
// over loopback.
//
//   chat_latency_bench [idle-seconds] [flood-chats]
//                                (defaults 60 and 2000; 0 skips that part)
//
// Latency: for 200 chat texts of changing length (with and without Base64
// padding at their end), the time from SendChat on one side to the line in
// the other side's chat log, while the test waits in the event loop as the
// program does; prints p50 and p95. Idle: the process's CPU time over the
// given span with both windows connected and nothing happening, as a share of
// one core (both windows together, so one program uses about half of it),
// waited in a plain event loop.
// Box open: the same span again with a real message box open on the
// receiving window while the other side keeps chatting (one line a second),
// so that bytes wait in its socket. Memory: the process's resident size
// after the given number of received 40,000-byte chats, against the size
// when connected.
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMessageBox>
#include <QSignalSpy>
#include <QSocketNotifier>
#include <QTimer>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>

#include "tests/app/WindowDriver.h"
#include "net/Connection.h"
#include "tests/WaitFor.h"
#include "tests/app/LatencyBench.h"
#include "tests/app/WorkingFolder.h"
#include "view/Dialogs.h"
#include "tests/app/TestScreen.h"

namespace {

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

using test_wait::WaitFor;

// Counts the wakes of a window's message pump from now on: its beats and
// the calls of its read notifier.
class TDispatcherWakes {
 public:
  explicit TDispatcherWakes(TWindowDriver& window) : beats_(window.Pump().Timer(), &QTimer::timeout) {
    for (QSocketNotifier* notifier : window.findChildren<QSocketNotifier*>())
      if (notifier->type() == QSocketNotifier::Read)
        reads_.push_back(std::make_unique<QSignalSpy>(notifier, &QSocketNotifier::activated));
  }
  int Count() const {
    int count = static_cast<int>(beats_.count());
    for (const auto& spy : reads_) count += static_cast<int>(spy->count());
    return count;
  }

 private:
  QSignalSpy beats_;
  std::vector<std::unique_ptr<QSignalSpy>> reads_;
};

// The resident size of the process in MiB.
double ResidentMiB() {
  std::FILE* file = std::fopen("/proc/self/statm", "r");
  if (file == nullptr) return 0;
  long pages = 0;
  long resident = 0;
  const int read = std::fscanf(file, "%ld %ld", &pages, &resident);
  std::fclose(file);
  return read == 2 ? resident * (sysconf(_SC_PAGESIZE) / 1048576.0) : 0;
}

double IdleShare(int seconds, const std::function<void()>& meanwhile = {}) {
  QTimer beat;
  if (meanwhile) {
    QObject::connect(&beat, &QTimer::timeout, meanwhile);
    beat.start(1000);
  }
  const double before = CpuSeconds();
  QElapsedTimer wall;
  wall.start();
  // Events handled as they come, sleeping while nothing happens, as the
  // program waits: QTest::qWait would wake every 10 ms on its own and be
  // counted as the program's load.
  bool over = false;
  QTimer::singleShot(seconds * 1000, [&over] { over = true; });
  while (!over) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  return 100.0 * (CpuSeconds() - before) / (wall.elapsed() / 1000.0);
}

}  // namespace

int main(int argc, char** argv) {
  UseTestScreen();
  QApplication app(argc, argv);
  const int idleSeconds = argc > 1 ? std::atoi(argv[1]) : 60;

  TWorkingFolder folder;
  if (!folder.Enter({"lng", "gfx"})) return 1;
  folder.HandleBoxes([](const TMessageBox& box) {
    std::fprintf(stderr, "box: %s\n", box.text.toStdString().c_str());
    return TMsgResult::Ok;
  });

  TWindowDriver a, b;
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
    if (!a.Connection()->SendChat(text)) return 1;
    const QString expected = QString::fromStdString("<Alica>: " + text);
    // Waited for in an event loop that sleeps only while nothing happens, as
    // the program's own does (a wait in fixed steps would measure the steps).
    if (!WaitFor([&] { return b.Chat().log->toPlainText().endsWith(expected); })) return 1;
    latencies.push_back(clock.nsecsElapsed() / 1e6);
    QTest::qWait(5);
  }
  latency_bench::Report("chat latency", "messages", latencies);

  if (idleSeconds > 0) {
    std::printf("idle, two connected windows, %d s: %.2f %% of one core\n", idleSeconds,
                IdleShare(idleSeconds));

    // A real box on b (window-modal, not answered) while a chats on.
    const TMessageBoxHandler handler = SetMessageBoxHandler({});
    b.OpenBox(&b, "Morvane", "open while chat waits", TMsgIcon::Information);
    int sent = 0;
    const TDispatcherWakes wakes(b);
    const double share =
        IdleShare(idleSeconds, [&] { a.Connection()->SendChat("waiting " + std::to_string(sent++)); });
    std::printf("box open on one window, %d chats waiting, %d s: %.2f %% of one core (%d dispatcher wakes)\n",
                sent, idleSeconds, share, wakes.Count());
    for (QMessageBox* box : b.findChildren<QMessageBox*>()) box->accept();
    SetMessageBoxHandler(handler);
    if (!WaitFor([&] {
          return b.Chat().log->toPlainText().endsWith(
              QString::fromStdString("waiting " + std::to_string(sent - 1)));
        }))
      return 1;
  }

  const int floodChats = argc > 2 ? std::atoi(argv[2]) : 2000;
  if (floodChats > 0) {
    QTest::qWait(200);
    const double baseline = ResidentMiB();
    const std::string filler(40'000, 'x');
    for (int i = 0; i < floodChats; ++i) {
      if (!a.Connection()->SendChat(std::to_string(i) + filler)) return 1;
      // Received as they come, as two programs would.
      if (i % 20 == 19 && !WaitFor([&] {
            return b.Chat().log->document()->lastBlock().text().contains(
                QString::fromStdString("<Alica>: " + std::to_string(i)));
          }))
        return 1;
    }
    if (!WaitFor([&] {
          return b.Chat().log->document()->lastBlock().text().contains(
              QString::fromStdString("<Alica>: " + std::to_string(floodChats - 1)));
        }))
      return 1;
    std::printf(
        "memory, %d received chats of 40,000 bytes: %.1f MiB resident, %.1f MiB above connected (%d log "
        "entries)\n",
        floodChats, ResidentMiB(), ResidentMiB() - baseline, b.Chat().log->document()->blockCount());
  }
  return 0;
}
