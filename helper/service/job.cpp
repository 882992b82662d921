#include "service/job.h"

#include <atomic>
#include <cmath>
#include <limits>
#include <mutex>
#include <set>

#include "platform/clocks.h"

namespace orvel {
namespace {

// Written only by the work queue, read from any thread.
std::atomic<std::int64_t> runningId{-1};
std::atomic<double> runningExactId{std::numeric_limits<double>::quiet_NaN()};
std::atomic<double> runningDeadline{0};

struct CancelledSet {
  std::mutex cancelLock;  // held for one add, test or remove; never with another lock
  std::set<double> ids;
};
// Never freed: the process may end while another thread still uses it.
CancelledSet& cancelled() {
  static CancelledSet* set = new CancelledSet;
  return *set;
}

std::int64_t truncatedId(double id) {
  if (!(id > -9.2e18 && id < 9.2e18)) return id > 0 ? std::numeric_limits<std::int64_t>::max()
                                                     : std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(std::trunc(id));
}

}  // namespace

ErrorValue uiFail(std::string code, std::string message, int step) {
  ErrorValue e;
  e.set = true;
  e.message = message.empty() ? code : std::move(message);
  e.code = std::move(code);
  e.step = step;
  return e;
}

std::optional<std::string> jobInterrupt() {
  double id = runningExactId.load();
  if (!std::isnan(id)) {  // NaN (no command) would compare equivalent to every id in the set
    CancelledSet& set = cancelled();
    std::lock_guard<std::mutex> lock(set.cancelLock);
    if (set.ids.count(id)) return "cancelled";
  }
  if (clocks().absoluteTime() > runningDeadline.load()) return "timeout";
  return std::nullopt;
}

double jobSecondsLeft() { return runningDeadline.load() - clocks().absoluteTime(); }

std::int64_t currentId() { return runningId.load(); }

void cancelJob(double id) {
  CancelledSet& set = cancelled();
  std::lock_guard<std::mutex> lock(set.cancelLock);
  set.ids.insert(id);
}

void beginJob(double id, double deadline) {
  runningDeadline.exchange(deadline);
  runningExactId.exchange(id);
  runningId.exchange(truncatedId(id));
}

void endJob(double id) {
  runningId.exchange(-1);
  runningExactId.exchange(std::numeric_limits<double>::quiet_NaN());
  CancelledSet& set = cancelled();
  std::lock_guard<std::mutex> lock(set.cancelLock);
  set.ids.erase(id);
}

}  // namespace orvel
