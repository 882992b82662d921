#include "act/act_context.h"

namespace orvel {

const char* viaName(Via via) {
  switch (via) {
    case Via::Ax: return "ax";
    case Via::Pointer: return "pointer";
    case Via::App: return "app";
    case Via::None: break;
  }
  return "none";
}

SnapshotRef windowSnap(const ActContext& ctx) {
  if (ctx.snap && ctx.snap->pid != 0) return ctx.snap;
  return ctx.rebound;
}

ElementRef runWindow(const ActContext& ctx) {
  SnapshotRef s = windowSnap(ctx);
  return s ? s->window : ElementRef();
}

std::uint32_t runWindowNumber(const ActContext& ctx) {
  SnapshotRef s = windowSnap(ctx);
  return s ? s->windowNumber : 0;
}

pid_t eventTarget(const ActContext& ctx) { return ctx.pointPid != 0 ? ctx.pointPid : ctx.app.pid; }

}  // namespace orvel
