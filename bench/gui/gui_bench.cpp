// The window's timings, measured on the real widgets: from a change of the data-set box
// to the repainted window for every built-in set and both tests, and with the plot window
// open (its exact comparison and every method compared made within the event, timed also
// on their own against the exact comparison alone); from each key event to
// the repainted window while an arrow key is held on each selector; the slowest event of a
// seeded random walk over the selectors; and, on data files of 10^5 and 10^6 points, from a
// step of the terms to the repainted window, with the plot window closed and open; and from
// a step of the terms to the end of the exact comparison it cancels. The GUI
// tests check what these runs do; this program only times them. Run on Qt's offscreen
// platform by default.
//
//   quillon_gui_bench [--hold-seconds S] [--events N] [--big-points N,N...] [--big-steps N]
//                     [--cancels N] [--copy-points N] [--cost-points N,N...] [--cost-runs N]
//
// Last, big data at the command line's cost: a step of the terms in the window on files of
// 2·10^5 and 2·10^6 points, its CPU time and the window's peak memory as ratios to
// quillon-report's on the same file, in the same run.
#include "testing/gui_driver.h"
#include "testing/main_window_peer.h"
#include "app/main_window.h"
#include "engine/data_sets.h"
#include "engine/exact_comparison.h"
#include "engine/fit_data.h"
#include "engine/fit_report.h"
#include "engine/method_comparison.h"
#include "widgets/application.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace quillon::bench {
namespace {

using namespace widgets;

struct Summary {
  double median = 0, max = 0;
};

Summary Summarise(std::vector<double> ms) {
  if (ms.empty()) return {};
  std::sort(ms.begin(), ms.end());
  return {ms[ms.size() / 2], ms.back()};
}

double Ms(const QElapsedTimer& clock) { return static_cast<double>(clock.nsecsElapsed()) / 1e6; }

void SetNumTerms(TFormMain& form, int NumTerms) {
  while (form.udNumTerms.Position() < NumTerms) form.udNumTerms.Click(TUpDownButton::Up);
  while (form.udNumTerms.Position() > NumTerms) form.udNumTerms.Click(TUpDownButton::Down);
}

// A change of the data-set box to each set, 15 times each, with 3 terms.
void RepaintTimePerChange(TFormMain& form) {
  SetNumTerms(form, 3);
  std::printf("change of the data-set box to the repainted window, ms\n");
  std::printf("%4s %5s %8s %8s\n", "set", "test", "median", "max");
  for (int test = 1; test <= 2; ++test) {
    form.seTestNo.SetValue(test);
    for (int set = 1; set <= 10; ++set) {
      std::vector<double> ms;
      for (int rep = 0; rep < 15; ++rep) {
        form.seDataSet.SetText(QStringLiteral("0"));
        form.repaint();
        QElapsedTimer clock;
        clock.start();
        form.seDataSet.SetValue(set);
        form.repaint();
        ms.push_back(Ms(clock));
      }
      const Summary s = Summarise(ms);
      std::printf("%4d %5d %8.2f %8.2f\n", set, test, s.median, s.max);
    }
  }
}

#if QUILLON_WITH_PLOT
// With the plot window open, a change of the data-set box (test 1, 3 terms, and set 10 with
// 11 terms) to both windows repainted, 15 times each; and the plot window's share of it on
// its own, in the same run: the exact comparison alone, as the window made it before the
// methods were compared, and with every method compared from the same exact solution.
void PlotOpenTimePerChange(TFormMain& form) {
  form.seTestNo.SetValue(1);
  form.actShowPlot.trigger();
  QTest::qWait(200);
  std::printf(
      "\nwith the plot window open: change of the data-set box to both windows "
      "repainted, and the comparisons alone, ms (medians)\n");
  std::printf("%4s %5s %8s %8s %14s %6s\n", "set", "terms", "window", "exact", "exact+methods",
              "ratio");
  struct TCase {
    int Set, Terms;
  };
  for (const TCase c : {TCase{1, 3}, TCase{2, 3}, TCase{3, 3}, TCase{4, 3}, TCase{5, 3},
                        TCase{6, 3}, TCase{7, 3}, TCase{9, 3}, TCase{10, 3}, TCase{10, 11}}) {
    SetNumTerms(form, c.Terms);
    std::vector<double> window, exact, methods;
    const TFitDataSet set = LoadDataSet(c.Set);
    const TFitData data = FitDataOf(set);
    const TFitReport report = MakeFitReport(data, 1, c.Terms);
    for (int rep = 0; rep < 15; ++rep) {
      form.seDataSet.SetText(QStringLiteral("0"));
      form.repaint();
      form.PlotWindow.repaint();
      QElapsedTimer clock;
      clock.start();
      form.seDataSet.SetValue(c.Set);
      form.repaint();
      form.PlotWindow.repaint();
      window.push_back(Ms(clock));

      clock.start();
      const TExactComparison alone = CompareWithExact(data, report);
      exact.push_back(Ms(clock));
      clock.start();
      const TExactSolution solution = SolveExactly(data, c.Terms);
      const TExactComparison withExact = CompareWithExact(solution, report);
      const TMethodComparison compared =
          CompareMethods(data, c.Terms, solution, kComparisonSeconds);
      methods.push_back(Ms(clock));
    }
    const double e = Summarise(exact).median, m = Summarise(methods).median;
    std::printf("%4d %5d %8.2f %8.2f %14.2f %6.2f\n", c.Set, c.Terms, Summarise(window).median, e,
                m, m / e);
  }
  form.PlotWindow.close();
  form.activateWindow();  // the keys of the walk go to the main window's focus
  if (!QTest::qWaitForWindowActive(&form))
    std::fprintf(stderr, "quillon_gui_bench: the window did not become active again\n");
}
#endif

// An arrow key held on a selector: the keyboard's auto-repeat, about 30 events a second.
void HeldArrowKeys(TFormMain& form, int holdMs) {
  struct Row {
    const char* name;
    QWidget* target;
    int key;
  } const rows[] = {
      {"data set up", &form.seDataSet, Qt::Key_Up},
      {"data set down", &form.seDataSet, Qt::Key_Down},
      {"test up", &form.seTestNo, Qt::Key_Up},
      {"terms up", &form.eNumTerms, Qt::Key_Up},
      {"terms down", &form.eNumTerms, Qt::Key_Down},
  };
  std::printf("\nheld arrow key: key event to the repainted window, ms\n");
  std::printf("%-14s %7s %8s %8s\n", "selector", "events", "median", "max");
  for (const Row& row : rows) {
    if (row.key == Qt::Key_Down) {  // start from the other end
      form.seDataSet.SetValue(10);
      SetNumTerms(form, 15);
    }
    row.target->setFocus(Qt::TabFocusReason);
    std::vector<double> ms;
    bool first = true;
    QTimer repeat;
    QObject::connect(&repeat, &QTimer::timeout, [&] {
      QKeyEvent press(QEvent::KeyPress, row.key, Qt::NoModifier, QString(), !first);
      first = false;
      QElapsedTimer clock;
      clock.start();
      QApplication::sendEvent(row.target, &press);
      form.repaint();
      ms.push_back(Ms(clock));
    });
    repeat.start(33);
    QTest::qWait(holdMs);
    repeat.stop();
    QKeyEvent release(QEvent::KeyRelease, row.key, Qt::NoModifier);
    QApplication::sendEvent(row.target, &release);
    QTest::qWait(100);
    const Summary s = Summarise(ms);
    std::printf("%-14s %7zu %8.2f %8.2f\n", row.name, ms.size(), s.median, s.max);
  }
}

// A seeded random walk of selector events, as the GUI tests' soak makes it: typing into
// both spin edits, arrow keys, leaving the boxes, up-down clicks and keys.
void RandomWalk(TFormMain& form, int events) {
  constexpr unsigned kSeed = 20261215;
  std::mt19937 rng(kSeed);
  const auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  static const char* const kTexts[] = {"1",  "2",  "3",  "5", "8", "9", "10",          "0",   "11",
                                       "12", "-1", "+2", "-", "+", "",  "99999999999", "007", "-0"};
  QWidget* const targets[] = {&form.seDataSet, &form.seTestNo, &form.eNumTerms};
  std::vector<double> ms;
  for (int event = 0; event < events; ++event) {
    TSpinEdit& box = pick(2) == 0 ? form.seDataSet : form.seTestNo;
    QElapsedTimer clock;
    clock.start();
    switch (pick(8)) {
      case 0:
      case 1: gui_test::TypeOver(box, QString::fromLatin1(kTexts[pick(std::size(kTexts))])); break;
      case 2:
        box.setFocus(Qt::TabFocusReason);
        QTest::keyClick(&box, pick(2) == 0 ? Qt::Key_Up : Qt::Key_Down);
        break;
      case 3:
        box.setFocus(Qt::MouseFocusReason);
        gui_test::LeaveWithTab();
        break;
      case 4:
        form.udNumTerms.Click(2 + pick(14) > form.udNumTerms.Position() ? TUpDownButton::Up
                                                                        : TUpDownButton::Down);
        break;
      case 5:
        form.eNumTerms.setFocus(Qt::TabFocusReason);
        QTest::keyClick(&form.eNumTerms,
                        2 + pick(14) > form.udNumTerms.Position() ? Qt::Key_Up : Qt::Key_Down);
        break;
      case 6:  // the selection whose fit fails: set 8 (no spread in X), test 1
        gui_test::TypeOver(form.seDataSet, QStringLiteral("8"));
        gui_test::TypeOver(form.seTestNo, QStringLiteral("1"));
        SetNumTerms(form, 2);
        break;
      default: targets[pick(3)]->setFocus(Qt::TabFocusReason); break;
    }
    QCoreApplication::processEvents();
    ms.push_back(Ms(clock));
  }
  const Summary s = Summarise(ms);
  std::printf("\nrandom walk of %d selector events (seed %u), event to handled, ms\n", events,
              kSeed);
  std::printf("median %.2f, slowest %.2f\n", s.median, s.max);
}

// The CPU time of the calling thread.
double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// A data file of Count points, y a parabola in x with some scatter.
QString WriteDataFile(const QString& Path, int Count) {
  QFile file(Path);
  if (!file.open(QIODevice::WriteOnly)) return {};
  std::uint32_t noise = 12345;
  char line[64];
  file.write("x,y\n");
  for (int i = 0; i < Count; ++i) {
    noise = noise * 1664525u + 1013904223u;
    const double x = -1.0 + 2.0 * i / (Count - 1);
    const double y = 1 + 2 * x - 3 * x * x + (static_cast<double>(noise >> 8) / (1 << 24) - 0.5);
    file.write(line, std::snprintf(line, sizeof line, "%.6f,%.6f\n", x, y));
  }
  return Path;
}

// ---- Big data at the command line's cost ---------------------------------------------
//
// A step of the terms in the window on a data file, against quillon-report on the same
// file in the same run: the CPU time of the step (every thread of the window's process,
// from the key to the report shown and the window idle) and of the whole command (reading
// the file, the fit, the report written to /dev/null); the peak memory of the window's
// process (the file opened, then the step) and of the command. Each in a process of its
// own, as the kernel accounts a child: the window in this program started again with
// --terms-step-cost FILE.

struct TCost {
  double CpuMs = 0;
  double PeakMb = 0;
};

double Ms(const timeval& t) {
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
}

// Runs Argv with its standard output to /dev/null (Quiet) or this program's; its CPU time
// (user and system) and peak memory, or nothing where it failed. The peak is right only
// where this process is small: a spawned child's peak starts from the spawning process's
// (Linux folds the parent's memory into it at the exec), so Measured runs this in a small
// process of its own.
std::optional<TCost> ChildCost(std::vector<std::string> Argv, bool Quiet) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (Quiet) posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (std::string& a : Argv) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return std::nullopt;
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return std::nullopt;
  return TCost{Ms(usage.ru_utime) + Ms(usage.ru_stime),
               static_cast<double>(usage.ru_maxrss) / 1024.0};
}

// This program started again as a small process (--measure) that runs Argv and prints its
// cost as its last line; Printed holds what Argv printed before (unless Quiet).
std::optional<TCost> Measured(const char* Self, bool Quiet, std::vector<std::string> Argv,
                              std::string& Printed) {
  int pipe[2];
  if (::pipe(pipe) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe[1], STDOUT_FILENO);
  std::vector<std::string> all{Self, "--measure", Quiet ? "quiet" : "show"};
  all.insert(all.end(), Argv.begin(), Argv.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, Self, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe[1]);
  std::string text;
  char buffer[256];
  for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<std::size_t>(n));
  ::close(pipe[0]);
  int status = 0;
  if (spawned != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0)
    return std::nullopt;
  const std::size_t last = text.find_last_of('\n', text.size() >= 2 ? text.size() - 2 : 0);
  const std::string tail = last == std::string::npos ? text : text.substr(last + 1);
  Printed = last == std::string::npos ? std::string() : text.substr(0, last + 1);
  TCost cost;
  if (std::sscanf(tail.c_str(), "%lf %lf", &cost.CpuMs, &cost.PeakMb) != 2) return std::nullopt;
  return cost;
}

// The window's side, in the child: opens File, waits until it is read and reported on,
// then steps the terms from 3 to 4 and prints the CPU time of the step, in ms.
int TermsStepCost(const QString& File) {
  const auto form = std::make_unique<TFormMain>();
  form->show();
  if (!QTest::qWaitForWindowExposed(form.get())) return 1;
  form->OpenDataFile(File);
  while (form->Busy()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  form->repaint();
  const auto cpu = [] {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return Ms(usage.ru_utime) + Ms(usage.ru_stime);
  };
  form->eNumTerms.setFocus(Qt::TabFocusReason);
  const double before = cpu();
  QTest::keyClick(&form->eNumTerms, Qt::Key_Up);
  while (form->Busy()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  form->repaint();
  std::printf("%.3f\n", cpu() - before);
  return form->MemoResults.Lines.Count() > 0 ? 0 : 1;
}

// Select All and Copy of the report box on a data file of Points points, ms: of the head and
// tail the box shows, then of the whole report after Show All, and how long Show All took
// (wall time, the window handling events throughout).
void CopyCost(TFormMain& Form, const QString& Folder, int Points) {
  const QString path = WriteDataFile(Folder + QStringLiteral("/copy-%1.csv").arg(Points), Points);
  Form.OpenDataFile(path);
  while (Form.Busy()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  // The copy's time to the clipboard, and the longest the window went without handling
  // events meanwhile (a long copy goes a slice at a time).
  double longest = 0;
  const auto copy = [&Form, &longest] {
    QElapsedTimer clock, event;
    clock.start();
    Form.MemoResults.selectAll();
    event.start();
    Form.MemoResults.CopySelection();
    longest = Ms(event);
    while (Form.MemoResults.Copying()) {
      event.start();
      QCoreApplication::processEvents();
      longest = std::max(longest, Ms(event));
    }
    const double ms = Ms(clock);
    Form.MemoResults.moveCursor(QTextCursor::Start);
    return ms;
  };
  const double part = copy();
  QElapsedTimer clock;
  clock.start();
  Form.actShowAllLines.trigger();
  while (Form.Busy()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  const double showAll = Ms(clock);
  const double whole = copy();
  std::printf(
      "\nSelect All and Copy of the report box, %d points: head and tail %.1f ms; "
      "Show All %.0f ms, then the whole report %.1f ms (%lld lines), the window held up "
      "%.1f ms at most\n",
      Points, part, showAll, whole, static_cast<long long>(Form.MemoResults.Lines.Count()),
      longest);
}

void CommandLineCost(const char* Self, const QString& Folder, const std::vector<int>& Sizes,
                     int Runs) {
  std::printf(
      "\nbig data at the command line's cost: a step of the terms (3 to 4) in the window "
      "against quillon-report --terms 4 on the same file, median of %d\n",
      Runs);
  std::printf("%9s %10s %10s %6s %10s %10s %6s\n", "points", "window ms", "command ms", "ratio",
              "window MB", "command MB", "ratio");
  for (const int points : Sizes) {
    const QString path = WriteDataFile(Folder + QStringLiteral("/cost-%1.csv").arg(points), points);
    std::vector<double> windowCpu, commandCpu, windowMb, commandMb;
    for (int run = 0; run < Runs; ++run) {
      std::string step, ignored;
      const std::optional<TCost> window =
          Measured(Self, false, {Self, "--terms-step-cost", path.toStdString()}, step);
      const std::optional<TCost> command = Measured(
          Self, true, {QUILLON_REPORT_PROGRAM, "--input", path.toStdString(), "--terms", "4"},
          ignored);
      if (!window || !command || step.empty()) {
        std::fprintf(stderr, "quillon_gui_bench: a run of %d points failed\n", points);
        return;
      }
      windowCpu.push_back(std::atof(step.c_str()));
      windowMb.push_back(window->PeakMb);
      commandCpu.push_back(command->CpuMs);
      commandMb.push_back(command->PeakMb);
    }
    const double wc = Summarise(windowCpu).median, cc = Summarise(commandCpu).median;
    const double wm = Summarise(windowMb).median, cm = Summarise(commandMb).median;
    std::printf("%9d %10.1f %10.1f %6.2f %10.1f %10.1f %6.2f\n", points, wc, cc, wc / cc, wm, cm,
                wm / cm);
  }
}

// Steps of the terms (up, down, up, ...) on a data file of Points points: for each, the
// time the key event holds the window (handler), the time to the repainted window with the
// new report's first lines (first), the time until everything is done and repainted: the
// report in the box (its head and tail beyond 10,000 points) and, with the plot window
// open, its picture and the exact
// comparison (complete), and the longest the window went without handling events: the
// largest gap between two ticks of a 5 ms timer, less 5 ms, in the GUI thread's CPU time
// (cpu gap: the window's own work) and in wall time (wall gap: also the waits for a core,
// which on a loaded 2-core machine are most of it).
void BigDataSteps(TFormMain& form, const QString& folder, int Points, int Steps) {
  const QString path = WriteDataFile(folder + QStringLiteral("/big-%1.csv").arg(Points), Points);
  form.OpenDataFile(path);
  while (form.Busy()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  for (const bool plot : {false, true}) {
#if QUILLON_WITH_PLOT
    if (plot) {
      form.actShowPlot.trigger();
      while (form.Busy()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
#else
    if (plot) break;
#endif
    std::vector<double> handler, first, complete, cpuGap, wallGap;
    form.eNumTerms.setFocus(Qt::TabFocusReason);
    for (int step = 0; step < Steps; ++step) {
      QElapsedTimer clock, tick;
      double lastTick = 0, lastCpu = ThreadCpuMs(), longestWall = 0, longestCpu = 0;
      QTimer probe;
      QObject::connect(&probe, &QTimer::timeout, [&] {
        const double now = Ms(tick), cpu = ThreadCpuMs();
        longestWall = std::max(longestWall, now - lastTick - 5);
        longestCpu = std::max(longestCpu, cpu - lastCpu);
        lastTick = now;
        lastCpu = cpu;
      });
      clock.start();
      tick.start();
      probe.start(5);
      QKeyEvent press(QEvent::KeyPress, step % 2 == 0 ? Qt::Key_Up : Qt::Key_Down, Qt::NoModifier);
      QApplication::sendEvent(&form.eNumTerms, &press);
      handler.push_back(Ms(clock));
      double shown = -1;
      while (form.Busy() || shown < 0) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        if (shown < 0 && form.Runs.AtHand().Report && form.MemoResults.Lines.Count() > 0) {
          form.repaint();
          shown = Ms(clock);
        }
      }
      form.repaint();
#if QUILLON_WITH_PLOT
      if (plot) form.PlotWindow.repaint();
#endif
      complete.push_back(Ms(clock));
      first.push_back(shown);
      probe.stop();
      cpuGap.push_back(longestCpu);
      wallGap.push_back(std::max(0.0, longestWall));
    }
    std::printf("%9d %5s %8.2f %8.1f %9.1f %8.1f %9.1f\n", Points, plot ? "open" : "shut",
                Summarise(handler).median, Summarise(first).median, Summarise(complete).median,
                Summarise(cpuGap).median, Summarise(wallGap).median);
  }
#if QUILLON_WITH_PLOT
  form.PlotWindow.close();
#endif
}

#if QUILLON_WITH_PLOT
// A long exact comparison for the plot window (20 points of 10,000-digit decimals, 15
// terms, then 14, 15, ...) cancelled by a newer run: from the step of the terms to the
// cancelled comparison's end on the worker, each step 500 ms into the solve. The solve
// itself, to its end, takes minutes.
void ExactCancelTime(const QString& Folder, int Steps) {
  QFile file(Folder + QStringLiteral("/ten-thousand-digits.csv"));
  if (!file.open(QIODevice::WriteOnly)) return;
  QByteArray digits;
  for (int i = 0; i < 10'000; ++i) digits += static_cast<char>('0' + (i * 7 + 3) % 10);
  for (int i = 0; i < 20; ++i)
    file.write(QByteArray::number((i - 9.5) / 10, 'f', 2) + digits + ',' +
               QByteArray::number(i * i % 17) + '.' + digits + '\n');
  file.close();
  const auto window = std::make_unique<TFormMain>();
  TFormMainTestPeer peer(*window);
  window->show();
  if (!QTest::qWaitForWindowExposed(window.get())) return;
  window->OpenDataFile(file.fileName());
  while (window->Busy()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  SetNumTerms(*window, 15);
  window->actShowPlot.trigger();
  std::vector<double> ms;
  int late = 0;  // comparisons that ended before the step came
  for (int step = 0; step < Steps; ++step) {
    while (peer.ExactWork().Started < step + 1)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QTest::qWait(500);
    const int cancelled = peer.ExactWork().Cancelled;
    QElapsedTimer clock;
    clock.start();
    SetNumTerms(*window, step % 2 == 0 ? 14 : 15);
    while (peer.ExactWork().Cancelled == cancelled && clock.elapsed() < 60'000)
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    if (peer.ExactWork().Cancelled == cancelled)
      ++late;
    else
      ms.push_back(Ms(clock));
  }
  window->PlotWindow.close();
  while (window->Busy()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  const Summary s = Summarise(ms);
  std::printf(
      "\nexact comparison of 10,000-digit decimals, 15 terms, superseded 500 ms into "
      "its solve: step of the terms to its end on the worker, ms\n");
  std::printf("%6s %8s %8s %5s\n", "steps", "median", "max", "late");
  std::printf("%6zu %8.2f %8.2f %5d\n", ms.size(), s.median, s.max, late);
}
#endif

}  // namespace
}  // namespace quillon::bench

int main(int argc, char* argv[]) {
  int holdMs = 3000, events = 1000, bigSteps = 5, cancels = 5, costRuns = 3, copyPoints = 200'000;
  std::vector<int> bigPoints{100'000, 1'000'000}, costPoints{200'000, 2'000'000};
  const auto sizes = [](const char* List) {
    std::vector<int> out;
    for (const QString& n : QString::fromLocal8Bit(List).split(u',', Qt::SkipEmptyParts))
      out.push_back(n.toInt());
    return out;
  };
  if (argc >= 4 && std::string(argv[1]) == "--measure") {  // a small process that measures
    const std::optional<quillon::bench::TCost> cost = quillon::bench::ChildCost(
        std::vector<std::string>(argv + 3, argv + argc), std::string(argv[2]) == "quiet");
    if (!cost) return 1;
    std::printf("%.3f %.3f\n", cost->CpuMs, cost->PeakMb);
    return 0;
  }
  if (argc == 3 && std::string(argv[1]) == "--terms-step-cost") {  // the window's side
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    quillon::widgets::TToolkit toolkit(argc, argv);
    toolkit.setAttribute(Qt::AA_Use96Dpi, true);
    quillon::gui_test::TErrorRecorder recorder;
    return quillon::bench::TermsStepCost(QString::fromLocal8Bit(argv[2]));
  }
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--hold-seconds" && i + 1 < argc) {
      holdMs = static_cast<int>(std::atof(argv[++i]) * 1000);
    } else if (arg == "--events" && i + 1 < argc) {
      events = std::atoi(argv[++i]);
    } else if (arg == "--big-points" && i + 1 < argc) {
      bigPoints = sizes(argv[++i]);
    } else if (arg == "--cost-points" && i + 1 < argc) {
      costPoints = sizes(argv[++i]);
    } else if (arg == "--copy-points" && i + 1 < argc) {
      copyPoints = std::atoi(argv[++i]);
    } else if (arg == "--cost-runs" && i + 1 < argc) {
      costRuns = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--big-steps" && i + 1 < argc) {
      bigSteps = std::atoi(argv[++i]);
    } else if (arg == "--cancels" && i + 1 < argc) {
      cancels = std::atoi(argv[++i]);
    } else {
      std::fprintf(stderr,
                   "usage: quillon_gui_bench [--hold-seconds S] [--events N] "
                   "[--big-points N,N...] [--big-steps N] [--cancels N] "
                   "[--copy-points N] [--cost-points N,N...] [--cost-runs N]\n");
      return 2;
    }
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  quillon::widgets::TToolkit toolkit(argc, argv);
  toolkit.setAttribute(Qt::AA_Use96Dpi, true);
  // Error boxes are recorded instead of shown: set 8 with test 1 fails on purpose.
  quillon::gui_test::TErrorRecorder recorder;
  const auto form = std::make_unique<quillon::TFormMain>();
  form->show();
  if (!QTest::qWaitForWindowActive(form.get())) {
    std::fprintf(stderr, "quillon_gui_bench: the window did not become active\n");
    return 1;
  }
  quillon::bench::RepaintTimePerChange(*form);
#if QUILLON_WITH_PLOT
  quillon::bench::PlotOpenTimePerChange(*form);
#endif
  quillon::bench::HeldArrowKeys(*form, holdMs);
  quillon::bench::RandomWalk(*form, events);

  // Big data, in a window of its own: the file's report replaces the built-in sets'.
  const QTemporaryDir folder;
  if (!bigPoints.empty() && folder.isValid()) {
    std::printf(
        "\nstep of the terms on a data file: key event to the repainted window, ms "
        "(median of %d steps)\n",
        bigSteps);
    std::printf("%9s %5s %8s %8s %9s %8s %9s\n", "points", "plot", "handler", "first", "complete",
                "cpu gap", "wall gap");
    for (const int points : bigPoints) {
      const auto window = std::make_unique<quillon::TFormMain>();
      window->show();
      if (!QTest::qWaitForWindowExposed(window.get())) return 1;
      quillon::bench::BigDataSteps(*window, folder.path(), points, bigSteps);
    }
  }
#if QUILLON_WITH_PLOT
  if (cancels > 0 && folder.isValid()) quillon::bench::ExactCancelTime(folder.path(), cancels);
#else
  (void)cancels;  // no plot window, no exact comparison to cancel
#endif
  if (copyPoints > 0 && folder.isValid()) {
    const auto window = std::make_unique<quillon::TFormMain>();
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get())) return 1;
    quillon::bench::CopyCost(*window, folder.path(), copyPoints);
  }
  if (!costPoints.empty() && folder.isValid())
    quillon::bench::CommandLineCost(argv[0], folder.path(), costPoints, costRuns);
  return 0;
}
