// The walk's element records as JSON: the "nodes" array of a look reply. Written here, above the
// walk, by the command that replies with them; the walk itself knows no JSON.
//
// Contract: pure conversion on the caller's thread; never blocks. The values are built in the
// caller's allocator (its result document owns them); the records are only read.
#pragma once

#include <vector>

#include <rapidjson/document.h>

#include "ax/walk.h"

namespace orvel {

// The records as the "nodes" array of a reply: each object holds only the members its record has
// (see ElementRecord).
rapidjson::Value nodesJson(const std::vector<ElementRecord>& nodes, rapidjson::Document::AllocatorType& allocator);
// One record as its object.
rapidjson::Value recordJson(const ElementRecord& record, rapidjson::Document::AllocatorType& allocator);

}  // namespace orvel
