// Running a fit so that Ctrl+C reaches Python while it runs: long work goes to a worker
// thread while the calling thread waits in short slices with the GIL released, checking for
// signals between them.
//
// When a signal handler raises (KeyboardInterrupt for Ctrl+C), the call raises it at once
// and abandons the worker: its result is dropped, nothing the caller sees was written, and
// the worker is asked to stop through its cancel flag. The exact unit reads the flag
// between its steps and at each of GMP's allocations, so an abandoned exact fit, merge or
// read of sums stops within a step (0.3 s at most on integers of 2^26 bits here) and
// returns its storage; the arrays it read are let go at the interpreter's next chance after
// it has ended. A floating unit does not read the flag: it runs to its end on its own (a
// core stays busy for as long), with the arrays it reads kept alive until then.
#pragma once

#include <pybind11/pybind11.h>

#include <atomic>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <utility>

namespace quillon::python {

namespace py = pybind11;

// Work below this cost (an estimate in multiply-adds of extended reals, 2 to 8 ns each
// here) runs on the calling thread, with the GIL released: about a tenth of a second at
// most, after which Ctrl+C is seen as the call returns. Handing work to a thread costs two
// wake-ups, some tens of microseconds on an idle machine but several milliseconds on a
// loaded one (measured: 4 ms on a 22 ms fit of 10^6 points), so only work long enough to
// want interrupting goes to one.
inline constexpr double kInlineCost = 1 << 24;

// The flag a worker is asked to stop by; units that take a cancel flag read it.
using TCancel = std::atomic<bool>;

// Runs Work(Cancel) on a worker thread with the GIL released and returns when it has, or
// raises what it raised. Work must own all it reads and writes, or read only the memory of
// the objects in Keep, which stay alive until it has ended; it must not touch Python.
void RunOnWorker(std::initializer_list<py::handle> Keep, std::function<void(const TCancel&)> Work);

// Runs Work(Cancel) and returns what it returns: on the calling thread with the GIL released
// when Cost is below kInlineCost (nothing allocated on the way), else by RunOnWorker.
template <class T, class F>
T RunInterruptible(double Cost, std::initializer_list<py::handle> Keep, F Work) {
  if (Cost < kInlineCost) {
    py::gil_scoped_release release;
    const TCancel never{false};
    return Work(never);
  }
  auto result = std::make_shared<std::optional<T>>();
  RunOnWorker(Keep, [result, work = std::move(Work)](const TCancel& Cancel) {
    result->emplace(work(Cancel));
  });
  return std::move(**result);
}

// How many abandoned workers have not yet been seen to end; releases what those that have
// ended kept alive. For the tests.
std::size_t AbandonedWorkers();

// How many workers have ended on their cancel flag (a unit that reads it raised ECancelled).
// For the tests.
std::size_t WorkersStoppedByCancel();

}  // namespace quillon::python
