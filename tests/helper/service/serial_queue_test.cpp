// The serial work queue runs its tasks on one thread, one at a time, in the order they arrive, and
// accepts new tasks from inside a running task.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "service/serial_queue.h"

namespace orvel::test {
namespace {

using namespace std::chrono_literals;

// Only reached when the queue fails to run a task; generous for sanitizer builds.
constexpr auto kPatience = 10s;

// A queue's worker is detached and never stops, so a queue must outlive it: each test keeps its
// queue for the rest of the process, as the helper does.
SerialQueue& lastingQueue(const char* label) { return *new SerialQueue(label); }

// What the tasks did, in the order they did it; written from the worker, read by the test.
class Log {
 public:
  void add(std::string entry) {
    std::lock_guard<std::mutex> lock(logLock_);
    entries_.push_back(std::move(entry));
  }
  std::vector<std::string> entries() {
    std::lock_guard<std::mutex> lock(logLock_);
    return entries_;
  }

 private:
  std::mutex logLock_;  // guards entries_
  std::vector<std::string> entries_;
};

TEST(SerialQueue, RunsTasksInTheOrderTheyArrive) {
  SerialQueue& queue = lastingQueue("test.order");
  EXPECT_EQ(queue.label(), "test.order");
  Log log;
  std::promise<void> done;
  // Held until everything is queued, so that the worker finds many tasks waiting at once.
  std::promise<void> gate;
  std::shared_future<void> opened = gate.get_future().share();
  queue.async([opened] { opened.wait(); });
  for (int i = 0; i < 50; ++i) queue.async([&log, i] { log.add(std::to_string(i)); });
  queue.async([&done] { done.set_value(); });
  gate.set_value();
  ASSERT_EQ(done.get_future().wait_for(kPatience), std::future_status::ready);

  std::vector<std::string> expected;
  for (int i = 0; i < 50; ++i) expected.push_back(std::to_string(i));
  EXPECT_EQ(log.entries(), expected);
}

TEST(SerialQueue, RunsOneTaskAtATimeOnOneThreadOfItsOwn) {
  SerialQueue& queue = lastingQueue("test.one-at-a-time");
  Log log;
  std::promise<std::thread::id> firstStarted;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::promise<std::thread::id> secondRan;
  queue.async([&, released] {
    log.add("first started");
    firstStarted.set_value(std::this_thread::get_id());
    released.wait();
    log.add("first ended");
  });
  queue.async([&] {
    log.add("second");
    secondRan.set_value(std::this_thread::get_id());
  });

  auto started = firstStarted.get_future();
  ASSERT_EQ(started.wait_for(kPatience), std::future_status::ready);
  // While the first task is held, the second one must not start; a queue that ran tasks side by
  // side would start it within this time.
  auto second = secondRan.get_future();
  EXPECT_EQ(second.wait_for(200ms), std::future_status::timeout) << "the second task ran beside the first";
  release.set_value();
  ASSERT_EQ(second.wait_for(kPatience), std::future_status::ready);

  EXPECT_EQ(log.entries(), (std::vector<std::string>{"first started", "first ended", "second"}));
  std::thread::id worker = started.get();
  EXPECT_EQ(second.get(), worker);
  EXPECT_NE(worker, std::this_thread::get_id());
}

TEST(SerialQueue, ATaskQueuedFromATaskRunsAfterItAndAfterTasksQueuedBefore) {
  SerialQueue& queue = lastingQueue("test.nested");
  Log log;
  std::promise<void> done;
  std::promise<void> outsideQueued;
  std::shared_future<void> queuedOutside = outsideQueued.get_future().share();
  queue.async([&, queuedOutside] {
    log.add("outer started");
    // The task queued from outside goes first; queueing from the worker must not wait for it.
    queuedOutside.wait();
    queue.async([&] {
      log.add("inner");
      queue.async([&] {
        log.add("innermost");
        done.set_value();
      });
    });
    log.add("outer ended");
  });
  queue.async([&] { log.add("outside"); });
  outsideQueued.set_value();
  ASSERT_EQ(done.get_future().wait_for(kPatience), std::future_status::ready)
      << "a task queued from inside a task never ran";

  EXPECT_EQ(log.entries(), (std::vector<std::string>{"outer started", "outer ended", "outside", "inner", "innermost"}));
}

}  // namespace
}  // namespace orvel::test
