#include "run.h"

#include <quillon/CurveFitExact.h>

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace quillon::python {
namespace {

// How long the calling thread waits between two looks for a signal.
constexpr std::chrono::milliseconds kSlice{20};

int SweepPending(void*);

// Workers that ended on their cancel flag.
std::atomic<std::size_t> gStoppedByCancel{0};

struct TJob {
  std::function<void(const TCancel&)> Work;
  TCancel Cancel{false};
  std::mutex Mutex;
  std::condition_variable Ended;
  bool Done = false;       // under Mutex
  bool Abandoned = false;  // under Mutex
  std::exception_ptr Error;

  void Run() {
    try {
      Work(Cancel);
    } catch (const ECancelled&) {
      Error = std::current_exception();
      ++gStoppedByCancel;
    } catch (...) {
      Error = std::current_exception();
    }
    // What the work owns goes with the worker, not with whoever drops the job last.
    Work = nullptr;
    bool abandoned = false;
    {
      const std::lock_guard lock(Mutex);
      Done = true;
      abandoned = Abandoned;
    }
    Ended.notify_all();
    // The objects an abandoned job kept alive are let go at the interpreter's next chance,
    // not at the module's next call.
    if (abandoned && Py_IsInitialized() != 0) Py_AddPendingCall(&SweepPending, nullptr);
  }

  bool IsDone() {
    const std::lock_guard lock(Mutex);
    return Done;
  }
};

// An abandoned worker's job and the objects it reads, released (with the GIL) once the
// worker is seen to have ended. The reference is a plain pointer, so that destroying the
// list at exit, after the interpreter, touches nothing of Python's: what is left then is left.
struct TAbandoned {
  std::shared_ptr<TJob> Job;
  PyObject* Keep;
};
std::mutex gAbandonedMutex;
std::vector<TAbandoned> gAbandoned;

// Releases what the ended workers kept; the GIL is held.
std::size_t SweepAbandoned() {
  std::vector<PyObject*> released;
  std::size_t running = 0;
  {
    const std::lock_guard lock(gAbandonedMutex);
    std::vector<TAbandoned> still;
    for (TAbandoned& a : gAbandoned) {
      if (a.Job->IsDone())
        released.push_back(a.Keep);
      else
        still.push_back(std::move(a));
    }
    running = still.size();
    gAbandoned.swap(still);
  }
  for (PyObject* object : released) Py_XDECREF(object);
  return running;
}

int SweepPending(void*) {
  SweepAbandoned();
  return 0;
}

}  // namespace

void RunOnWorker(std::initializer_list<py::handle> Keep, std::function<void(const TCancel&)> Work) {
  SweepAbandoned();
  auto job = std::make_shared<TJob>();
  job->Work = std::move(Work);
  std::thread worker;
  try {
    worker = std::thread([job] { job->Run(); });
  } catch (const std::system_error&) {
    // No thread to be had: the work runs here, to its end.
  }
  bool interrupted = false;
  {
    py::gil_scoped_release release;
    if (!worker.joinable()) {
      job->Run();
    } else {
      std::unique_lock lock(job->Mutex);
      while (!job->Ended.wait_for(lock, kSlice, [&] { return job->Done; })) {
        lock.unlock();
        {
          py::gil_scoped_acquire gil;
          interrupted = PyErr_CheckSignals() != 0;
        }
        lock.lock();
        if (interrupted) break;
      }
    }
  }
  if (interrupted) {
    // The work reads the flag between its steps and at each of GMP's allocations, and
    // returns its storage as it stops.
    job->Cancel = true;
    worker.detach();
    py::list kept;  // what the abandoned work reads, until it has ended
    for (const py::handle object : Keep)
      if (object) kept.append(object);
    bool done = false;
    {
      const std::lock_guard lock(gAbandonedMutex);
      gAbandoned.push_back({job, kept.release().ptr()});
    }
    {
      const std::lock_guard lock(job->Mutex);
      job->Abandoned = true;
      done = job->Done;
    }
    if (done) SweepAbandoned();     // it ended meanwhile
    throw py::error_already_set();  // the signal handler's exception
  }
  if (worker.joinable()) worker.join();
  if (job->Error) std::rethrow_exception(job->Error);
}

std::size_t AbandonedWorkers() { return SweepAbandoned(); }

std::size_t WorkersStoppedByCancel() { return gStoppedByCancel.load(); }

}  // namespace quillon::python
