// The main window's test peer: what the GUI tests and the GUI benchmark see of the window's
// workers beyond its controls. The window declares it its friend; the program never
// creates one, so it carries none of this.
//
//   TFormMainTestPeer peer(*form);
//   {
//     const auto held = peer.HoldWorkerRuns();  // a run on the worker waits at its start
//     QTest::keyClick(&form->eNumTerms, Qt::Key_Up);
//     ...
//   }                                           // and goes on here
//   QTRY_COMPARE(peer.WorkerRuns(), (std::vector<std::int32_t>{4}));
//
// Every wait is on a condition: a held run waits until its hold is let go, a held exact
// comparison until it is cancelled.
#pragma once

#include "app/main_window.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace quillon {

class TFormMainTestPeer {
 public:
  // Installs the peer's hooks in Form's workers, for the runs submitted from now on; the
  // peer must be created before the work it is to see.
  explicit TFormMainTestPeer(TFormMain& Form);
  ~TFormMainTestPeer();
  TFormMainTestPeer(const TFormMainTestPeer&) = delete;
  TFormMainTestPeer& operator=(const TFormMainTestPeer&) = delete;

  // The numbers of terms of the runs made on the worker thread so far, in order, each
  // recorded when its fit starts (a run replaced while it waited never starts), and how
  // many of them have ended, their results made (wanted or not).
  std::vector<std::int32_t> WorkerRuns() const;
  int WorkerRunsEnded() const;

  // The exact comparisons made on the plot window's worker so far: how many started, and
  // how many of them stopped, cancelled, because a newer run was asked for or the plot
  // window closed.
  struct TExactWork {
    int Started = 0;
    int Cancelled = 0;
  };
  TExactWork ExactWork() const;

  // Holds one kind of work while it lives.
  class THold {
   public:
    THold(THold&& Other) noexcept;
    THold(const THold&) = delete;
    THold& operator=(const THold&) = delete;
    THold& operator=(THold&&) = delete;
    ~THold();

   private:
    friend class TFormMainTestPeer;
    struct TState;
    THold(std::shared_ptr<TState> State, bool TState::*Held);
    std::shared_ptr<TState> state_;
    bool TState::*held_ = nullptr;
  };

  // While the hold lives, a run on the worker thread waits at its start, once recorded,
  // until the hold is let go: as a fit slower than any machine's would.
  THold HoldWorkerRuns();
  // While the hold lives, an exact comparison that starts on the plot window's worker,
  // once counted as started, waits there until it is cancelled: as one that never ends on
  // its own. (Letting the hold go does not free one that waits.)
  THold HoldExactComparisons();

  // How long work must last before the progress line shows.
  void SetProgressDelay(int Milliseconds);

 private:
  TFormMain& form_;
  std::shared_ptr<THold::TState> state_;
};

}  // namespace quillon
