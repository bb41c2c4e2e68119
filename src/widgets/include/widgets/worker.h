// TWorker: a thread for work that would hold up the window, with a queue of one.
//
// A job runs on the worker's thread and returns what is to be done with its result, which
// then runs on the thread of the worker's owner (the GUI thread) from its event loop, where
// it may raise events and open boxes like any handler:
//
//   Worker.Submit([data] {
//     TResult result = LongComputation(*data);               // on the worker's thread
//     return [result = std::move(result)] { Show(result); };  // on the GUI thread
//   });
//
// Only the newest wish counts. A job submitted while another one runs waits, and replaces
// any job that was waiting before it, which then never runs. A running job that is no
// longer wanted (a newer job submitted, Abandon, or the worker destroyed) has its result
// dropped, and its cancel flag set: a job that takes the flag may read it and stop early
// (by an exception, say, which is dropped with its result); one that does not runs to its
// end. Destroying the worker never waits for a running job: its thread finishes the job on
// its own and ends.
//
//   Worker.Submit([data](const std::atomic<bool>& Cancelled) {
//     TResult result = LongComputation(*data, Cancelled);  // stops once Cancelled is set
//     return [result = std::move(result)] { Show(result); };
//   });
//
// The flag is notified when it is set, so that a job may also block until it is no longer
// wanted: Cancelled.wait(false) returns once it is set.
#pragma once

#include <QObject>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace quillon::widgets {

class TWorker {
 public:
  using TResult = std::function<void()>;
  using TJob = std::function<TResult()>;
  using TCancellableJob = std::function<TResult(const std::atomic<bool>& Cancelled)>;

  // Results are handed to Receiver's thread; a job's result is dropped once Receiver is gone.
  explicit TWorker(QObject& Receiver);
  ~TWorker();
  TWorker(const TWorker&) = delete;
  TWorker& operator=(const TWorker&) = delete;

  // Queues Job, replacing a job that waits. An exception that escapes a job is raised again
  // where its result is handled, through the application's default exception handler.
  void Submit(TJob Job);
  // The same for a job that reads its cancel flag; submitting sets the running job's.
  void Submit(TCancellableJob Job);

  // Drops the waiting job, and the result of the running one when it comes; sets the
  // running job's cancel flag.
  void Abandon();

  // Whether a job runs or waits, or a wanted result is still to be handled.
  bool Busy() const;

  // Raised on the owner's thread each time the worker becomes idle (Busy() is false).
  std::function<void()> OnIdle;

 private:
  struct TState;
  static void Serve(const std::shared_ptr<TState>& State);
  void Handle(std::uint64_t Ticket, const TResult& Result);

  std::shared_ptr<TState> state_;
  std::uint64_t submitted_ = 0;  // tickets handed out
  std::uint64_t wanted_ = 0;     // the ticket whose result is wanted; 0 for none
};

}  // namespace quillon::widgets
