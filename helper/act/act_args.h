// The arguments of an act, read once at the request's edge into checked fields.
//
// Contract: pure functions of the request's arguments (owned by the caller, read during the call
// only); any thread; never block. Values of the wrong JSON type count as absent. Ids that come as
// numbers (`expect.pid`, `expect.window.number`, a `rebind` entry's `n`) take their integer value,
// truncated toward zero and held within 64 bits: one beyond 32 bits never wraps onto another id,
// it simply matches nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "act/step_args.h"
#include "observe/look_args.h"
#include "overlay/overlay_request.h"

namespace orvel {

// What the user approved (`expect`).
struct ActExpect {
  bool hasPid = false;     // `pid` is a number above 0
  std::int64_t pid = 0;    // its integer value when hasPid, else 0
  std::optional<std::string> bundleId;  // `bundleId` when a string
  std::int64_t window = 0;  // `window.number` when a number above 0 (integer value), else 0
  std::string title;        // `window.title` when a string, else empty
};

// One usable entry of `rebind`: an object with a number `n`, a string `role` and a non-empty
// string `name`. Other entries are left out of `rebind` but still counted in `rebindCount`.
struct RebindEntry {
  std::int64_t n = 0;
  std::string role;
  std::string name;
};

struct ActArgs {
  std::optional<std::string> snapshot;  // `snapshot` when a string
  std::optional<std::string> app;       // `app` when a non-empty string
  std::vector<Step> steps;              // `steps` when an array, else none
  ActExpect expect;
  std::size_t rebindCount = 0;          // entries of `rebind` when an array, usable or not
  std::vector<RebindEntry> rebind;
  std::optional<OverlayTexts> overlay;  // `overlay` when an object
  bool observe = false;                 // `observe` is true
  LookOptions look;                     // reading options for the re-reading and `after`
};

ActArgs readActArgs(const rapidjson::Value& args);

}  // namespace orvel
