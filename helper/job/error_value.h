// The error value every handler and long operation fails with. Plain data: any thread.
#pragma once

#include <string>

namespace orvel {

// Why a handler failed: a code such as "bad-request", a sentence for the assistant, and the
// 1-based act step it belongs to (0 when none).
struct ErrorValue {
  bool set = false;
  std::string code;
  std::string message;
  int step = 0;
};

// Builds an error value; without a message the code serves as the message.
ErrorValue uiFail(std::string code, std::string message = {}, int step = 0);

}  // namespace orvel
