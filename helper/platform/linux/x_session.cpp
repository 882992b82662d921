// Placeholder: the X session is being built.
#include "platform/linux/x_session.h"

namespace orvel::linux_desktop {

struct XSession::State {};
XSession::XSession(std::unique_ptr<State> state) : state_(std::move(state)) {}
XSession::~XSession() = default;

std::unique_ptr<XSession> XSession::open(std::string& error) {
  error = "cannot open display: not built yet";
  return nullptr;
}
std::vector<XClientWindow> XSession::clientsFrontToBack() { return {}; }
std::optional<std::uint32_t> XSession::activeWindow() { return std::nullopt; }
std::vector<XDisplay> XSession::displays() { return {}; }
Point XSession::pointer() { return {}; }
std::optional<Bitmap> XSession::captureWindow(std::uint32_t) { return std::nullopt; }
std::optional<Bitmap> XSession::captureRoot(Rect) { return std::nullopt; }
bool XSession::keyboardAvailable() { return false; }
std::optional<std::u16string> XSession::keyText(std::uint32_t, bool) { return std::nullopt; }

}  // namespace orvel::linux_desktop
