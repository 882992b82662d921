#include "act/rebind.h"

#include <cstddef>
#include <limits>
#include <map>

#include "observe/look_command.h"
#include "observe/snapshot_element.h"

namespace orvel {
namespace {

// Whether the approval lets the run re-read the window at all.
bool mayRebind(const ActContext& ctx) {
  if (!ctx.args || ctx.args->rebindCount == 0) return false;
  const ActExpect& expect = ctx.args->expect;
  if (!expect.hasPid || expect.window <= 0) return false;
  // A window number beyond 32 bits names no window; it must not wrap onto one that exists.
  if (expect.window > std::numeric_limits<std::uint32_t>::max()) return false;
  if (ctx.snap && ctx.snap->pid == 0) return false;  // a screen snapshot approves no window
  return ctx.app.pid == expect.pid;
}

// Approved number -> number in the fresh reading, for the entries whose role and name match
// exactly one element there. Two matches are as good as none: either could be the approved one.
std::map<std::int64_t, std::int64_t> renumberFor(const ActArgs& args, const Snapshot& fresh) {
  std::map<std::int64_t, std::int64_t> renumber;
  for (const RebindEntry& entry : args.rebind) {
    std::size_t matches = 0;
    std::size_t found = 0;
    for (std::size_t i = 0; i < fresh.roles.size() && i < fresh.names.size() && matches < 2; ++i) {
      if (fresh.roles[i] == entry.role && fresh.names[i] == entry.name) {
        ++matches;
        found = i;
      }
    }
    if (matches == 1) renumber[entry.n] = static_cast<std::int64_t>(found) + 1;
  }
  return renumber;
}

// Re-reads the approved window once and keeps the reading and the renumbering in the context.
void rebindOnce(ActContext& ctx) {
  ctx.rebindTried = true;
  if (!mayRebind(ctx)) return;
  auto window = static_cast<std::uint32_t>(ctx.args->expect.window);
  ErrorValue ignored;  // a failed reading only means that nothing is found again
  SnapshotRef fresh = rewalkApp(ctx.app, window, ctx.args->look, ignored);
  if (!fresh || fresh->windowNumber != window) return;
  ctx.renumber = renumberFor(*ctx.args, *fresh);
  ctx.rebound = std::move(fresh);
}

}  // namespace

ElementRef approvedElement(ActContext& ctx, std::int64_t n) {
  if (!ctx.rebindTried) rebindOnce(ctx);
  if (!ctx.rebound) return {};
  auto it = ctx.renumber.find(n);
  if (it == ctx.renumber.end()) return {};
  return snapshotElement(*ctx.rebound, it->second);
}

}  // namespace orvel
