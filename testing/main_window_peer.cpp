#include "testing/main_window_peer.h"

#include <atomic>
#include <utility>

namespace quillon {

// What the hooks, running on the workers' threads, share with the peer and its holds; the
// hooks keep it alive while a job that holds them runs.
struct TFormMainTestPeer::THold::TState {
  mutable std::mutex Mutex;
  std::condition_variable Released;
  std::vector<std::int32_t> Runs;
  int RunsEnded = 0;
  TExactWork Exact;
  bool RunsHeld = false;
  bool ExactHeld = false;
};

TFormMainTestPeer::THold::THold(std::shared_ptr<TState> State, bool TState::*Held)
    : state_(std::move(State)), held_(Held) {
  const std::lock_guard lock(state_->Mutex);
  (*state_).*held_ = true;
}

TFormMainTestPeer::THold::THold(THold&& Other) noexcept
    : state_(std::move(Other.state_)), held_(Other.held_) {}

TFormMainTestPeer::THold::~THold() {
  if (!state_) return;
  {
    const std::lock_guard lock(state_->Mutex);
    (*state_).*held_ = false;
  }
  state_->Released.notify_all();
}

TFormMainTestPeer::TFormMainTestPeer(TFormMain& Form)
    : form_(Form), state_(std::make_shared<THold::TState>()) {
  auto runs = std::make_shared<TRunScheduler::TWorkerHooks>();
  runs->RunStarts = [state = state_](std::int32_t NumTerms) {
    std::unique_lock lock(state->Mutex);
    state->Runs.push_back(NumTerms);
    state->Released.wait(lock, [&] { return !state->RunsHeld; });
  };
  runs->RunEnds = [state = state_] {
    const std::lock_guard lock(state->Mutex);
    ++state->RunsEnded;
  };
  form_.Runs.hooks_ = std::move(runs);
#if QUILLON_WITH_PLOT
  auto plot = std::make_shared<TPlotRuns::TWorkerHooks>();
  plot->ComparisonStarts = [state = state_](const std::atomic<bool>& Cancelled) {
    bool held = false;
    {
      const std::lock_guard lock(state->Mutex);
      ++state->Exact.Started;
      held = state->ExactHeld;
    }
    if (held) Cancelled.wait(false);  // the worker wakes it when it sets the flag
  };
  plot->ComparisonCancelled = [state = state_] {
    const std::lock_guard lock(state->Mutex);
    ++state->Exact.Cancelled;
  };
  form_.plotRuns_.hooks_ = std::move(plot);
#endif
}

TFormMainTestPeer::~TFormMainTestPeer() {
  form_.Runs.hooks_.reset();
#if QUILLON_WITH_PLOT
  form_.plotRuns_.hooks_.reset();
#endif
}

std::vector<std::int32_t> TFormMainTestPeer::WorkerRuns() const {
  const std::lock_guard lock(state_->Mutex);
  return state_->Runs;
}

int TFormMainTestPeer::WorkerRunsEnded() const {
  const std::lock_guard lock(state_->Mutex);
  return state_->RunsEnded;
}

TFormMainTestPeer::TExactWork TFormMainTestPeer::ExactWork() const {
  const std::lock_guard lock(state_->Mutex);
  return state_->Exact;
}

TFormMainTestPeer::THold TFormMainTestPeer::HoldWorkerRuns() {
  return THold(state_, &THold::TState::RunsHeld);
}

TFormMainTestPeer::THold TFormMainTestPeer::HoldExactComparisons() {
  return THold(state_, &THold::TState::ExactHeld);
}

void TFormMainTestPeer::SetProgressDelay(int Milliseconds) {
  form_.progressDelayMs_ = Milliseconds;
}

}  // namespace quillon
