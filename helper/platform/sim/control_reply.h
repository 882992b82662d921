// The control channel's reply lines and the reading of a command's members, shared by the commands
// in control_channel.cpp and sim_input_control.cpp.
//
// Contract: plain functions without state; any thread.
#pragma once

#include <string>

#include <rapidjson/document.h>

#include "platform/sim/json_text.h"

namespace orvel::sim {

// The reply of a command that did what it was asked and has nothing to report.
inline const std::string kControlOk = "{\"ok\":true}";

// The reply of a command that changed nothing: {"ok":false,"error":message}.
inline std::string controlFailure(const std::string& message) {
  rapidjson::Document reply(rapidjson::kObjectType);
  auto& a = reply.GetAllocator();
  reply.AddMember("ok", false, a);
  reply.AddMember("error", rapidjson::Value(message.data(), static_cast<rapidjson::SizeType>(message.size()), a), a);
  return jsonText(reply);
}

// The command's member under `key`, or null.
inline const rapidjson::Value* controlMember(const rapidjson::Value& command, const char* key) {
  auto it = command.FindMember(key);
  return it == command.MemberEnd() ? nullptr : &it->value;
}

}  // namespace orvel::sim
