// Running an operation under a job, as the serve loop does, so that its interrupt tests see a
// command with time left (without one, every test of the job reads "timeout").
#pragma once

#include "service/job_control.h"

namespace orvel::test {

struct RunningJob {
  explicit RunningJob(double jobId = 1, double budgetSeconds = 60) : id(jobId) { beginJob(jobId, budgetSeconds); }
  ~RunningJob() { endJob(id); }
  RunningJob(const RunningJob&) = delete;
  RunningJob& operator=(const RunningJob&) = delete;
  double id;
};

}  // namespace orvel::test
