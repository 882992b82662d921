/*
 * Runs one thread's loop: post and addTimer queue work under loopLock_ and notify the waiter, and
 * runFor or runForever call runPending. That first fires every due timer in time order, then
 * drains the posted tasks, unlocking around each callback so a task can post, add timers or detach
 * sources without deadlocking. A cancelled timer stays in schedule_ until reached and is then
 * dropped, since timers_ no longer holds it.
 */
#include "platform/run_loop.h"

#include <chrono>
#include <algorithm>

namespace orvel {

std::shared_ptr<RunLoop> RunLoop::current() {
  // thread_local gives each thread its own loop, and every call from that thread returns the same
  // object.
  thread_local std::shared_ptr<RunLoop> loop = std::make_shared<RunLoop>();
  return loop;
}

void RunLoop::post(Task task) {
  {
    std::lock_guard<std::mutex> lock(loopLock_);
    tasks_.push_back(std::move(task));
  }
  wake_.notify_one();
}

RunLoop::TimerId RunLoop::addTimer(double delay, double repeat, Task task) {
  TimerId id;
  {
    std::lock_guard<std::mutex> lock(loopLock_);
    id = nextTimer_++;
    timers_[id] = Timer{repeat, std::move(task)};
    auto due = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(delay));
    schedule_.emplace(due, id);
  }
  wake_.notify_one();
  return id;
}

void RunLoop::cancelTimer(TimerId id) {
  std::lock_guard<std::mutex> lock(loopLock_);
  timers_.erase(id);  // its schedule entry is skipped when it comes up
}

void RunLoop::attachSource() {
  std::lock_guard<std::mutex> lock(loopLock_);
  ++sources_;
}

void RunLoop::detachSource() {
  {
    std::lock_guard<std::mutex> lock(loopLock_);
    if (sources_ > 0) --sources_;
  }
  wake_.notify_all();  // a loop waiting only for this source has nothing left to wait for
}

namespace {
// Runs a task and destroys it before the caller takes the loop's lock again: what the task holds
// (an observer, say) may detach itself from this loop when it goes.
void runAndDrop(RunLoop::Task task) {
  task();
  task = nullptr;
}
}  // namespace

bool RunLoop::runPending(std::unique_lock<std::mutex>& lock) {
  bool ran = false;
  auto now = Clock::now();
  while (!schedule_.empty() && schedule_.begin()->first <= now) {
    auto [due, id] = *schedule_.begin();
    schedule_.erase(schedule_.begin());
    auto timer = timers_.find(id);
    if (timer == timers_.end()) continue;
    // Copied, not moved: a repeating timer keeps its task for the next firing.
    Task task = timer->second.task;
    if (timer->second.repeat > 0) {
      auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(timer->second.repeat));
      // Counted from the due time so periods do not drift. When the loop ran late (due 1.0, period
      // 0.5, now 2.3), the next entry is 2.3, which fires once more in this pass and then moves to
      // 2.8, instead of once per missed period.
      schedule_.emplace(std::max(due + period, now), id);
    } else {
      timers_.erase(timer);
    }
    lock.unlock();
    runAndDrop(std::move(task));
    lock.lock();
    ran = true;
  }
  while (!tasks_.empty()) {
    Task task = std::move(tasks_.front());
    tasks_.pop_front();
    lock.unlock();
    runAndDrop(std::move(task));
    lock.lock();
    ran = true;
  }
  return ran;
}

RunLoop::RunResult RunLoop::runFor(double seconds) {
  auto until = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  std::unique_lock<std::mutex> lock(loopLock_);
  for (;;) {
    if (runPending(lock)) return RunResult::HandledSource;
    // Nothing could ever wake the loop again.
    if (sources_ == 0 && timers_.empty() && tasks_.empty()) return RunResult::Finished;
    auto wakeAt = until;
    if (!schedule_.empty() && schedule_.begin()->first < wakeAt) wakeAt = schedule_.begin()->first;
    // Checked after a pass, so a zero timeout still runs any ready work once.
    if (Clock::now() >= until) return RunResult::TimedOut;
    wake_.wait_until(lock, wakeAt);
  }
}

void RunLoop::runForever() {
  std::unique_lock<std::mutex> lock(loopLock_);
  for (;;) {
    runPending(lock);
    if (schedule_.empty()) {
      wake_.wait(lock);
    } else {
      wake_.wait_until(lock, schedule_.begin()->first);
    }
  }
}

}  // namespace orvel
