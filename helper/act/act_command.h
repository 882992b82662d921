// The act command: a list of input steps against one application (and usually one window) that the
// user approved after a look. The approval is proved before the first step; each step is delivered,
// watched and judged; the run stops at the first step that fails, puts back the front application
// and the pointer, and may read the window again.
//
// Contract: the work queue, under the command's deadline; the run notices a cancel or the deadline
// before every step and inside long step operations. Step events go out as the run proceeds, before
// the reply.
#pragma once

#include "job/handler.h"

namespace orvel {

Result cmdAct(const rapidjson::Value& args, ErrorValue& err);

}  // namespace orvel
