// The process-wide state of the job runtime. job.cpp reads it; only the serve loop's job control
// (service/job_control.cpp) writes it. Lives for the whole process and is never freed, because
// the process may end while another thread still reads it.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <set>

namespace orvel {

struct JobState {
  // Written only by the work queue with atomic exchanges, read from any thread without a lock.
  std::atomic<std::int64_t> id{-1};
  std::atomic<double> exactId;  // NaN while no command runs
  std::atomic<double> deadline{0};  // monotonic seconds (Platform::mediaTime)

  std::mutex cancelLock;  // guards `cancelled`; held for one add, test or remove, never with another lock
  std::set<double> cancelled;  // ids a "cancel" named; ids compare by numeric value
};

JobState& jobState();

}  // namespace orvel
