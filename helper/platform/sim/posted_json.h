// What the helper sent to the simulated window server, written as JSON for the control channel's
// "events" command: the posted events, the 248-byte event records and the occlusion switches.
// Plain functions, no state; callable from any thread.
#pragma once

#include <string>

#include <rapidjson/document.h>

#include "platform/sim/sim_platform.h"

namespace orvel::sim {

// One posted event: route, pid, source, type, location, window location (when set), flags, key
// code, text, scroll, integer fields in the order they were set, and arrival time.
void postedEventToJson(const PostedEvent& posted, rapidjson::Value& out,
                       rapidjson::Document::AllocatorType& allocator);
// One event record: target pid, its 248 bytes as lower-case hex, arrival time.
void postedRecordToJson(const PostedRecord& posted, rapidjson::Value& out,
                        rapidjson::Document::AllocatorType& allocator);
// One occlusion switch: window, enable, previous setting, arrival time.
void occlusionSwitchToJson(const OcclusionSwitch& change, rapidjson::Value& out,
                           rapidjson::Document::AllocatorType& allocator);

// The reply to {"cmd":"events"}: everything recorded so far, oldest first; with `forget` the
// desktop also forgets it, so the next reply holds only what came after.
std::string eventsReply(SimPlatform& sim, bool forget);

}  // namespace orvel::sim
