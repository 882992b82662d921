#include "overlay/overlay_request.h"

#include "job/request_args.h"

namespace orvel {

OverlayTexts readOverlayTexts(const rapidjson::Value& overlay) {
  OverlayTexts texts;
  if (!overlay.IsObject()) return texts;
  auto text = [&overlay](const char* key, std::string& out) {
    auto it = overlay.FindMember(key);
    if (it != overlay.MemberEnd() && it->value.IsString()) {
      out.assign(it->value.GetString(), it->value.GetStringLength());
    }
  };
  text("working", texts.working);
  text("using", texts.usingText);
  text("stop", texts.stop);
  auto cursor = overlay.FindMember("cursor");
  if (cursor != overlay.MemberEnd()) {
    const rapidjson::Value& v = cursor->value;
    if (v.IsFalse() || (v.IsNumber() && v.GetDouble() == 0)) texts.cursor = false;
  }
  return texts;
}

HoldArgs readHoldArgs(const rapidjson::Value& args) {
  HoldArgs hold;
  if (const rapidjson::Value* overlay = member(args, "overlay"); overlay && overlay->IsObject()) {
    hold.overlay = readOverlayTexts(*overlay);
  }
  const rapidjson::Value* app = member(args, "app");
  hold.appGiven = app != nullptr;
  hold.app = str(app);
  return hold;
}

std::string withAppName(const std::string& text, const std::string& name) {
  static const std::string kPlaceholder = "{app}";
  std::string out;
  std::size_t from = 0, at;
  while ((at = text.find(kPlaceholder, from)) != std::string::npos) {
    out.append(text, from, at - from).append(name);
    from = at + kPlaceholder.size();
  }
  return out.append(text, from, std::string::npos);
}

}  // namespace orvel
