// A thread's event loop: tasks posted from any thread, timers, and attached sources (such as
// accessibility observers) whose callbacks arrive as tasks. The main thread runs one for the
// overlay; any thread may run its own for a while to receive callbacks.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace orvel {

class RunLoop {
 public:
  using Task = std::function<void()>;
  using TimerId = std::uint64_t;
  enum class RunResult { Finished, TimedOut, HandledSource };

  // The calling thread's loop, made on first use and kept alive by every holder.
  static std::shared_ptr<RunLoop> current();

  void post(Task task);
  // A timer that fires after `delay` seconds and then every `repeat` seconds (0: once).
  TimerId addTimer(double delay, double repeat, Task task);
  void cancelTimer(TimerId id);
  // A source (such as an observer) keeps runFor waiting while attached. Detaching the last one
  // wakes a waiting loop, which then finishes when nothing else is left. Any thread.
  void attachSource();
  void detachSource();

  // Runs the loop on its own thread for up to `seconds`. Returns Finished at once when there is
  // nothing to wait for (no source, timer or task), HandledSource after the first task ran.
  RunResult runFor(double seconds);
  // Runs the loop until the process ends.
  [[noreturn]] void runForever();

 private:
  struct Timer {
    double repeat = 0;
    Task task;
  };
  using Clock = std::chrono::steady_clock;

  // Runs due timers and queued tasks; answers whether anything ran. Called with the lock held,
  // released around each callback.
  bool runPending(std::unique_lock<std::mutex>& lock);

  std::mutex loopLock_;  // guards every member below
  std::condition_variable wake_;
  std::deque<Task> tasks_;
  std::multimap<Clock::time_point, TimerId> schedule_;
  std::map<TimerId, Timer> timers_;
  TimerId nextTimer_ = 1;
  int sources_ = 0;
};

}  // namespace orvel
