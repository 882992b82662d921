// Placeholder: window and display images through Composite are being built.
#include "platform/linux/linux_platform.h"
#include "platform/linux/x_session.h"

namespace orvel::linux_desktop {

void LinuxPlatform::scGetShareableContent(bool, bool, std::function<void(std::optional<ShareableContent>)> done) {
  done(std::nullopt);
}
std::optional<ContentFilter> LinuxPlatform::scWindowFilter(std::uint32_t) { return std::nullopt; }
std::optional<ContentFilter> LinuxPlatform::scDisplayFilter(std::uint32_t, const std::vector<std::uint32_t>&) {
  return std::nullopt;
}
void LinuxPlatform::scCaptureImage(const ContentFilter&, const CaptureConfig&,
                                   std::function<void(std::optional<Bitmap>)> done) {
  done(std::nullopt);
}

}  // namespace orvel::linux_desktop
