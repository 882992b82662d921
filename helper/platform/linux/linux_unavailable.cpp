// The facilities the Linux desktop does not offer yet: input, the private window-server calls, the
// pasteboard and the overlay's panels. Posting does nothing and the pointer stays where the user
// left it; the private symbols are reported missing (linux_processes.cpp), so their calls are never
// made; the pasteboard is empty and refuses writes; panels keep their settings but are never shown.
// "status" lists these as not available (desktopFacts).
#include "platform/linux/linux_platform.h"
#include "platform/linux/x_session.h"
#include "platform/system_facts.h"

namespace orvel::linux_desktop {

void LinuxPlatform::cgEventPost(const InputEvent&) {}
void LinuxPlatform::cgEventPostToPid(pid_t, const InputEvent&) {}
void LinuxPlatform::cgWarpMouseCursorPosition(Point) {}
void LinuxPlatform::cgAssociateMouseAndMouseCursorPosition(bool) {}

int LinuxPlatform::getProcessForPID(pid_t, ProcessSerialNumber&) { return kAEProcessNotFound; }
int LinuxPlatform::slpsPostEventRecordTo(const ProcessSerialNumber&, const std::uint8_t*) { return -1; }
int LinuxPlatform::slsMainConnectionID() { return 0; }
int LinuxPlatform::slsPackagesEnableWindowOcclusionNotifications(int, std::uint32_t, bool, bool*) { return -1; }
std::vector<Bitmap> LinuxPlatform::slsHWCaptureWindowList(int, const std::vector<std::uint32_t>&, std::uint32_t) {
  return {};
}
void LinuxPlatform::slEventPostToPid(pid_t, const InputEvent&) {}

std::vector<PasteboardItem> LinuxPlatform::pasteboardItems() { return {}; }
long LinuxPlatform::pasteboardChangeCount() { return 0; }
long LinuxPlatform::pasteboardClear() { return 0; }
bool LinuxPlatform::pasteboardWriteString(const std::string&) { return false; }
bool LinuxPlatform::pasteboardWriteItems(const std::vector<PasteboardItem>&) { return false; }

void LinuxPlatform::appCreateShared() {}
void LinuxPlatform::appSetAccessoryPolicy() {}
// The toolkit's screens are the displays in bottom-left coordinates: y flips around the main
// (first) display's height.
std::vector<Screen> LinuxPlatform::screens() {
  std::vector<Screen> out;
  auto displays = x_->displays();
  if (displays.empty()) return out;
  double mainHeight = displays.front().bounds.height;
  for (const auto& d : displays) {
    Rect frame{d.bounds.x, mainHeight - d.bounds.y - d.bounds.height, d.bounds.width, d.bounds.height};
    out.push_back({d.id, frame, frame});
  }
  return out;
}
PanelId LinuxPlatform::panelCreate(const PanelStyle&) { return nextPanel_.fetch_add(1); }
void LinuxPlatform::panelSetFrame(PanelId, Rect) {}
void LinuxPlatform::panelSetLevel(PanelId, long) {}
void LinuxPlatform::panelSetAlpha(PanelId, double) {}
void LinuxPlatform::panelSetImage(PanelId, const Bitmap&) {}
void LinuxPlatform::panelOrderFront(PanelId) {}
void LinuxPlatform::panelOrderAbove(PanelId, std::uint32_t) {}
void LinuxPlatform::panelOrderOut(PanelId) {}
bool LinuxPlatform::panelVisible(PanelId) { return false; }
void LinuxPlatform::panelSetMouseHandler(PanelId, PanelMouseHandler) {}
std::uint32_t LinuxPlatform::panelWindowNumber(PanelId) { return 0; }

}  // namespace orvel::linux_desktop
