// Scene files of the simulated desktop: the input is the scene text. A scene either loads or is
// refused with a message; one that loads is written back as the control channel's dump writes it,
// and that text must load again (a dump always loads back as a scene).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <rapidjson/document.h>

#include "fuzz_check.h"
#include "generated_elements.h"
#include "platform/sim/desktop.h"
#include "platform/sim/json_text.h"
#include "platform/sim/scene_loader.h"
#include "platform/sim/scene_writer.h"

namespace {

// A fixed moment, so that the facts a scene gives relative to now read the same in every run.
constexpr double kNow = 1.7e9;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  rapidjson::Document json;
  orvel::sim::parseJsonText(text, json);
  if (!json.HasParseError() && orvel::fuzz::generatedElements(json) > orvel::fuzz::kMaxFuzzGeneratedElements) {
    return -1;  // not worth keeping: see generated_elements.h
  }

  orvel::sim::Desktop desktop;
  std::string error;
  if (!orvel::sim::loadScene(text, kNow, desktop, error)) {
    FUZZ_CHECK(!error.empty(), "a scene was refused without saying why");
    return 0;
  }
  rapidjson::Document written;
  orvel::sim::sceneToJson(desktop, kNow, written, written.GetAllocator());
  std::string dump = orvel::sim::jsonText(written);
  orvel::sim::Desktop again;
  std::string againError;
  if (!orvel::sim::loadScene(dump, kNow, again, againError)) {
    std::fprintf(stderr, "the written scene does not load: %s\n%s\n", againError.c_str(), dump.c_str());
    FUZZ_CHECK(false, "a loaded scene, written back, does not load again");
  }
  return 0;
}
