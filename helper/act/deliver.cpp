#include "act/deliver.h"

#include "input/key_combo.h"
#include "input/menu_equivalent.h"
#include "input/paste.h"
#include "input/post_keys.h"
#include "platform/text.h"

namespace orvel {
namespace {

// Whether a menu press settled the step: pressed (`ok`), or failed with `err`. Not pressed: the
// caller posts the keys.
bool settledByMenu(MenuPress result, const std::string& combo, ActContext& ctx, bool& ok, ErrorValue& err) {
  switch (result) {
    case kMenuNotPressed: return false;
    case kMenuPressed:
      ctx.via = Via::Ax;
      ok = true;
      return true;
    case kMenuPressFailed:
    case kMenuInterrupted: break;
  }
  err = menuFailedError(result, combo);
  ok = false;
  return true;
}

}  // namespace

bool readStepKeys(const Step& step, StepKeys& out, ErrorValue& err) {
  out = StepKeys{};
  if (step.kind != StepKind::Key) return true;
  if (parseKeyCombo(step.keys, out.keyCode, out.flags)) return true;
  err = uiFail("bad-request", "Unknown keys " + step.keys);
  return false;
}

bool deliver(const Step& step, const StepKeys& keys, const InputTarget& target, bool menuFirst, ActContext& ctx,
             ErrorValue& err) {
  bool ok = true;
  switch (step.kind) {
    case StepKind::Type:
      postText(target, toUtf16(step.text));
      return true;
    case StepKind::Paste:
      settledByMenu(pasteText(target, step.text, menuFirst), "cmd+v", ctx, ok, err);
      return ok;
    case StepKind::Key:
      if (menuFirst && settledByMenu(pressMenuEquivalent(target.pid, step.keys), step.keys, ctx, ok, err)) return ok;
      postKey(target, keys.keyCode, keys.flags);
      return true;
    default: break;
  }
  err = uiFail("bad-request", "Unknown step " + step.kindText);
  return false;
}

}  // namespace orvel
