/*
 * Builds a set ErrorValue, with the code standing in for an empty message.
 */
#include "job/error_value.h"

#include <utility>

namespace orvel {

ErrorValue uiFail(std::string code, std::string message, int step) {
  ErrorValue e;
  e.set = true;
  // Reads `code` here, before the next line moves it out.
  e.message = message.empty() ? code : std::move(message);
  e.code = std::move(code);
  e.step = step;
  return e;
}

}  // namespace orvel
