/*
 * Reads act and hold arguments from JSON into structs with defaults, and fills the {app}
 * placeholder in bar texts.
 */
#include "overlay/overlay_request.h"

#include <utility>

#include "job/request_args.h"

namespace orvel {

OverlayTexts readOverlayTexts(const rapidjson::Value& overlay) {
  OverlayTexts texts;
  const std::pair<const char*, std::string*> fields[] = {
      {"working", &texts.working}, {"using", &texts.usingText}, {"stop", &texts.stop}};
  for (const auto& [key, text] : fields) {
    // A key that is missing or not a string keeps its default text.
    if (auto given = str(member(overlay, key))) *text = std::move(*given);
  }
  if (const rapidjson::Value* cursor = member(overlay, "cursor")) {
    // Only false or a number equal to 0 turns the cursor off; true, strings and null leave it on.
    if (cursor->IsFalse() || (cursor->IsNumber() && cursor->GetDouble() == 0)) texts.cursor = false;
  }
  return texts;
}

HoldArgs readHoldArgs(const rapidjson::Value& args) {
  HoldArgs hold;
  if (const rapidjson::Value* overlay = member(args, "overlay"); overlay && overlay->IsObject()) {
    hold.overlay = readOverlayTexts(*overlay);
  }
  const rapidjson::Value* app = member(args, "app");
  // Presence is recorded even when `app` is not a string, so the bar can fall back to usingText.
  hold.appGiven = app != nullptr;
  hold.app = str(app);
  return hold;
}

std::string withAppName(const std::string& text, const std::string& name) {
  static const std::string kPlaceholder = "{app}";
  std::string out;
  std::size_t from = 0, at;
  while ((at = text.find(kPlaceholder, from)) != std::string::npos) {
    // Example: "{app} and {app}" with name "Ed" gives "Ed and Ed"; the search runs on the input,
    // so a name containing {app} is not expanded again.
    out.append(text, from, at - from).append(name);
    from = at + kPlaceholder.size();
  }
  return out.append(text, from, std::string::npos);
}

}  // namespace orvel
