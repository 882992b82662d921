// The owning side of the job runtime: the serve loop starts and ends the command that runs and
// records cancellations. Tests call it to run an operation under a job without a serve process.
// beginJob and endJob run on the work queue; cancelJob on any thread (it takes the cancel lock).
#pragma once

namespace orvel {

// Makes `id` the running command, with a deadline `budgetSeconds` from now on the monotonic clock.
void beginJob(double id, double budgetSeconds);
// Ends the running command and forgets a cancellation of its id.
void endJob(double id);
// Marks an id as cancelled. Ids compare by numeric value (3 and 3.0 are the same id).
void cancelJob(double id);

}  // namespace orvel
