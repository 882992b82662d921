// Reading the `overlay` object of an act or hold request: the bar's texts and whether the agent
// cursor is wanted; and a hold request's arguments, read once at its edge.
//
// Contract: any thread; pure reading of the value passed in; never blocks.
#pragma once

#include <optional>
#include <string>

#include <rapidjson/document.h>

namespace orvel {

struct OverlayTexts {
  std::string working = "Orvel is using {app}";  // "{app}" stands for the application's name
  std::string usingText = "Orvel is using this Mac";
  std::string stop = "Stop";
  bool cursor = true;
};

// The texts of an `overlay` object, with defaults for keys that are missing or of the wrong type.
// The cursor is wanted unless `cursor` is a value equal to false (false or 0).
OverlayTexts readOverlayTexts(const rapidjson::Value& overlay);

// A hold request.
struct HoldArgs {
  std::optional<OverlayTexts> overlay;  // `overlay` when an object; a hold without one does nothing
  // `app` given in any form: a string names the application the bar speaks of; any other value
  // (or a name no running application has) makes the bar say `usingText`. Without `app`, a bar
  // already shown keeps its text.
  bool appGiven = false;
  std::optional<std::string> app;  // `app` when a string
};
HoldArgs readHoldArgs(const rapidjson::Value& args);

// The text with every "{app}" replaced by the name.
std::string withAppName(const std::string& text, const std::string& name);

}  // namespace orvel
