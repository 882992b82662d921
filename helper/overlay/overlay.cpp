#include "overlay/overlay.h"

#include <atomic>

#include "job/lines.h"
#include "overlay/controller.h"
#include "platform/run_loop.h"

namespace orvel {
namespace {

// The process's overlay, made once by overlayInstall on the main thread and never freed; other
// threads read the pointer (an atomic, so they see the controller whole or not at all).
std::atomic<OverlayController*> installedOverlay{nullptr};

OverlayController* overlay() { return installedOverlay.load(); }

}  // namespace

void overlayInstall() {
  if (overlay()) return;
  installedOverlay.store(new OverlayController(RunLoop::current(), emitUserStop));
}

void overlayBegin(const std::optional<OverlayTexts>& texts, const std::optional<RunningApp>& app, std::uint32_t window) {
  if (auto* o = overlay()) o->begin(texts, app, window);
}
void overlayMoveTo(std::uint32_t window, double x, double y) {
  if (auto* o = overlay()) o->moveTo(window, x, y);
}
void overlayClick() {
  if (auto* o = overlay()) o->click();
}
void overlayEnd(bool interrupted) {
  if (auto* o = overlay()) o->end(interrupted);
}
void overlayHold(const rapidjson::Value& args) {
  if (auto* o = overlay()) o->hold(readHoldArgs(args));
}
void overlayRelease() {
  if (auto* o = overlay()) o->release();
}
bool overlayBarAt(double x, double y) {
  auto* o = overlay();
  return o && o->barAt(x, y);
}

}  // namespace orvel
