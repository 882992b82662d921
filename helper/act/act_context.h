// The record one act run shares among its steps: the snapshot it works from, what the user
// approved, elements found again in a fresh reading, the process found under a point, the field the
// run last worked in, and what must be put back when the run ends.
//
// Contract: made by cmdAct for one run on the work queue and never shared between threads; it owns
// every reference it holds and releases them when the run ends. Points are global screen points.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <string>

#include "act/act_args.h"
#include "observe/snapshot_store.h"
#include "platform/value.h"
#include "platform/workspace.h"

namespace orvel {

// How the current step was delivered.
enum class Via {
  None,     // "none"
  Ax,       // "ax": an accessibility action or value
  Pointer,  // "pointer": real pointer or keyboard input
  App,      // "app": events sent to the application's process
};
const char* viaName(Via via);

struct ActContext {
  SnapshotRef snap;             // the request's snapshot; pid 0: a reading of the whole screen
  RunningApp app;               // the application acted on
  const ActArgs* args = nullptr;  // the request, read; outlives the context
  Via via = Via::None;
  SnapshotRef rebound;                       // a fresh reading of the approved window
  std::map<std::int64_t, std::int64_t> renumber;  // approved element number -> number in rebound
  bool rebindTried = false;                  // finding elements again was attempted (once per run)
  pid_t pointPid = 0;       // the process under a point of a screen snapshot; replaces app.pid
  ElementRef typedElement;  // the field the run last typed into, clicked or focused
  bool realUsed = false;    // real input was prepared in this run
  pid_t frontBeforeReal = 0;
  Point pointerBeforeReal;
  double realSince = 0;     // absolute time of the first real input
};

// The run's window snapshot: `snap` when it is a window snapshot, else `rebound` (maybe null).
SnapshotRef windowSnap(const ActContext& ctx);
// The run's window: the window element and number of the window snapshot; empty and 0 without one.
ElementRef runWindow(const ActContext& ctx);
std::uint32_t runWindowNumber(const ActContext& ctx);
// Where events go: pointPid when set, else the application's process.
pid_t eventTarget(const ActContext& ctx);

}  // namespace orvel
