/*
 * Keeps the running command's state in the shared job state. beginJob stores its deadline (now on
 * the media clock plus the budget), its exact id and its truncated id. endJob clears both ids and
 * removes the id from the cancelled set. cancelJob only adds to that set, under the cancel lock.
 */
#include "service/job_control.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "job/job_state.h"
#include "platform/clocks.h"

namespace orvel {
namespace {

std::int64_t truncatedId(double id) {
  // NaN fails both comparisons, and values beyond about ±9.2e18 lie outside int64's range; both
  // clamp to the extreme on their side, and NaN goes to min because NaN > 0 is false.
  if (!(id > -9.2e18 && id < 9.2e18)) return id > 0 ? std::numeric_limits<std::int64_t>::max()
                                                     : std::numeric_limits<std::int64_t>::min();
  // Truncation goes toward zero: 3.7 gives 3 and -3.7 gives -3.
  return static_cast<std::int64_t>(std::trunc(id));
}

}  // namespace

void beginJob(double id, double budgetSeconds) {
  JobState& state = jobState();
  state.deadline.exchange(clocks().mediaTime() + budgetSeconds);
  state.exactId.exchange(id);
  state.id.exchange(truncatedId(id));
}

void endJob(double id) {
  JobState& state = jobState();
  state.id.exchange(-1);
  state.exactId.exchange(std::numeric_limits<double>::quiet_NaN());
  std::lock_guard<std::mutex> lock(state.cancelLock);
  // Erasing by the exact double means an id cancelled as 3.0 is forgotten when job 3 ends.
  state.cancelled.erase(id);
}

void cancelJob(double id) {
  JobState& state = jobState();
  std::lock_guard<std::mutex> lock(state.cancelLock);
  state.cancelled.insert(id);
}

}  // namespace orvel
