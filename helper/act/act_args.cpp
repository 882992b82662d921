#include "act/act_args.h"

#include "job/request_args.h"

namespace orvel {
namespace rj = rapidjson;

namespace {

ActExpect readExpect(const rj::Value& args) {
  ActExpect expect;
  const rj::Value* object = member(args, "expect");
  if (!object || !object->IsObject()) return expect;
  if (auto pid = integerMember(*object, "pid"); pid && *pid > 0) {
    expect.hasPid = true;
    expect.pid = *pid;
  }
  expect.bundleId = str(member(*object, "bundleId"));
  if (const rj::Value* window = member(*object, "window"); window && window->IsObject()) {
    if (auto number = integerMember(*window, "number"); number && *number > 0) expect.window = *number;
    expect.title = str(member(*window, "title")).value_or("");
  }
  return expect;
}

void readRebind(const rj::Value& args, ActArgs& out) {
  const rj::Value* list = member(args, "rebind");
  if (!list || !list->IsArray()) return;
  out.rebindCount = list->Size();
  for (const rj::Value& entry : list->GetArray()) {
    auto n = integerMember(entry, "n");
    auto role = str(member(entry, "role"));
    auto name = str(member(entry, "name"));
    if (!n || !role || !name || name->empty()) continue;
    out.rebind.push_back(RebindEntry{*n, *role, *name});
  }
}

}  // namespace

ActArgs readActArgs(const rj::Value& args) {
  ActArgs out;
  out.snapshot = str(member(args, "snapshot"));
  out.app = nonEmptyString(args, "app");
  if (const rj::Value* steps = member(args, "steps"); steps && steps->IsArray()) {
    out.steps.reserve(steps->Size());
    int n = 0;
    for (const rj::Value& step : steps->GetArray()) out.steps.push_back(readStep(step, ++n));
  }
  out.expect = readExpect(args);
  readRebind(args, out);
  if (const rj::Value* overlay = member(args, "overlay"); overlay && overlay->IsObject()) {
    out.overlay = readOverlayTexts(*overlay);
  }
  out.observe = truthy(args, "observe");
  out.look = readLookOptions(args);
  return out;
}

}  // namespace orvel
