#include "job/job.h"

#include <cmath>
#include <limits>

#include "job/exit_hold.h"
#include "job/job_state.h"
#include "platform/clocks.h"

namespace orvel {

JobState& jobState() {
  static JobState* state = [] {
    auto* s = new JobState;
    s->exactId.store(std::numeric_limits<double>::quiet_NaN());
    return s;
  }();
  return *state;
}

std::optional<std::string> jobInterrupt() { return jobInterrupt(clocks().mediaTime()); }

std::optional<std::string> jobInterrupt(double now) {
  if (exitPending()) return "cancelled";  // the process is ending: no command goes on
  JobState& state = jobState();
  double id = state.exactId.load();
  if (!std::isnan(id)) {  // NaN (no command) would compare equivalent to every id in the set
    std::lock_guard<std::mutex> lock(state.cancelLock);
    if (state.cancelled.count(id)) return "cancelled";
  }
  if (now > state.deadline.load()) return "timeout";
  return std::nullopt;
}

double jobSecondsLeft() { return jobState().deadline.load() - clocks().mediaTime(); }

std::int64_t currentId() { return jobState().id.load(); }

}  // namespace orvel
