// A serial work queue: one thread that runs the tasks it is given one at a time, in order.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace orvel {

class SerialQueue {
 public:
  explicit SerialQueue(std::string label);
  void async(std::function<void()> task);
  const std::string& label() const { return label_; }

 private:
  void run();

  std::string label_;
  std::mutex queueLock_;  // guards tasks_
  std::condition_variable ready_;
  std::deque<std::function<void()>> tasks_;
  std::thread worker_;
};

}  // namespace orvel
