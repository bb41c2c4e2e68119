#include "widgets/worker.h"

#include "widgets/events.h"

#include <QMetaObject>

#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace quillon::widgets {

// What the worker's thread shares with its owner. The thread holds it too, so that it
// outlives the owner while an abandoned job finishes.
namespace {

// Sets a running job's cancel flag and wakes the job if it waits on it.
void Cancel(std::atomic<bool>& Flag) {
  Flag = true;
  Flag.notify_all();
}

}  // namespace

struct TWorker::TState {
  std::mutex Mutex;
  std::condition_variable Wake;
  struct TWaiting {
    std::uint64_t Ticket;
    TCancellableJob Job;
  };
  std::optional<TWaiting> Waiting;
  std::atomic<bool>* Running = nullptr;   // the running job's cancel flag
  std::atomic<std::uint64_t> Wanted = 0;  // as the owner's wanted_, for dropping results early
  bool Closed = false;                    // the owner is gone: no more jobs, no more results
  TWorker* Owner = nullptr;               // read on the owner's thread only
  QObject* Receiver = nullptr;            // outlives the owner
};

TWorker::TWorker(QObject& Receiver) : state_(std::make_shared<TState>()) {
  state_->Owner = this;
  state_->Receiver = &Receiver;
  std::thread(Serve, state_).detach();
}

TWorker::~TWorker() {
  const std::lock_guard lock(state_->Mutex);
  state_->Closed = true;
  state_->Owner = nullptr;
  state_->Waiting.reset();
  if (state_->Running != nullptr) Cancel(*state_->Running);
  state_->Wake.notify_all();
}

void TWorker::Submit(TJob Job) {
  Submit([Job = std::move(Job)](const std::atomic<bool>& /*Cancelled*/) { return Job(); });
}

void TWorker::Submit(TCancellableJob Job) {
  const std::uint64_t ticket = ++submitted_;
  wanted_ = ticket;
  state_->Wanted = ticket;
  const std::lock_guard lock(state_->Mutex);
  if (state_->Running != nullptr) Cancel(*state_->Running);
  state_->Waiting.emplace(TState::TWaiting{ticket, std::move(Job)});
  state_->Wake.notify_all();
}

void TWorker::Abandon() {
  wanted_ = 0;
  state_->Wanted = 0;
  const std::lock_guard lock(state_->Mutex);
  if (state_->Running != nullptr) Cancel(*state_->Running);
  state_->Waiting.reset();
}

bool TWorker::Busy() const { return wanted_ != 0; }

void TWorker::Handle(std::uint64_t Ticket, const TResult& Result) {
  if (Ticket != wanted_) return;  // a newer job was submitted, or this one abandoned
  wanted_ = 0;
  try {
    Result();
  } catch (...) {
    HandleEventException(std::current_exception());
  }
  if (!Busy()) Fire(OnIdle);
}

// The thread's loop: one job at a time, each wanted result posted to the receiver's thread.
void TWorker::Serve(const std::shared_ptr<TState>& State) {
  std::unique_lock lock(State->Mutex);
  for (;;) {
    State->Wake.wait(lock, [&] { return State->Closed || State->Waiting.has_value(); });
    if (State->Closed) return;
    auto [ticket, job] = std::move(*State->Waiting);
    State->Waiting.reset();
    std::atomic<bool> cancelled = false;
    State->Running = &cancelled;
    lock.unlock();
    TWorker::TResult result;
    try {
      result = job(cancelled);
    } catch (...) {
      result = [error = std::current_exception()] { std::rethrow_exception(error); };
    }
    job = nullptr;  // what the job held goes here, on the worker's thread
    const bool wanted = State->Wanted == ticket;
    if (!wanted) result = nullptr;  // so does an unwanted result
    lock.lock();
    State->Running = nullptr;
    if (!wanted) continue;
    if (State->Closed) return;
    // The receiver lives while the owner does, and the owner cannot go while the lock is
    // held; once posted, the call is dropped with the receiver, and checks the owner.
    QMetaObject::invokeMethod(
        State->Receiver,
        [State, ticket = ticket, result = std::move(result)] {
          if (State->Owner != nullptr) State->Owner->Handle(ticket, result);
        },
        Qt::QueuedConnection);
  }
}

}  // namespace quillon::widgets
