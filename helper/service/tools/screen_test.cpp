// screen-test: whether a screenshot can be taken at all, answered by taking a tiny one of the
// first display the capture service lists.
#include <memory>

#include "observe/capture.h"
#include "platform/screen_capture.h"
#include "platform/system_facts.h"
#include "platform/toolkit.h"
#include "service/cli.h"

namespace orvel {
namespace {

// The tool waits longer than a command: nothing else waits on it, and a first capture after the
// permission was granted can be slow.
constexpr double kScreenTestWaitSeconds = 120;
constexpr double kScreenTestWaitSlice = 0.05;

}  // namespace

int toolScreenTest(const Arguments&) {
  SystemFacts& facts = systemFacts();
  if (!facts.cgPreflightScreenCaptureAccess()) return 4;
  if (facts.osVersion().major < 14) return 6;
  toolkit().appCreateShared();

  auto box = std::make_shared<ImageBox>();
  auto signal = std::make_shared<CaptureSignal>();
  screenCapture().scGetShareableContent(false, false, [box, signal](std::optional<ShareableContent> content) {
    if (content && !content->displays.empty()) {
      if (auto filter = screenCapture().scDisplayFilter(content->displays.front().displayID, {})) {
        CaptureConfig config;
        config.width = 64;
        config.height = 40;
        config.showsCursor = false;
        screenCapture().scCaptureImage(*filter, config, [box, signal](std::optional<Bitmap> image) {
          if (image) box->image = std::move(image);
          signal->fire();
        });
        return;
      }
    }
    signal->fire();
  });
  return waitDone(*signal, kScreenTestWaitSeconds, kScreenTestWaitSlice) && box->image ? 0 : 5;
}

}  // namespace orvel
