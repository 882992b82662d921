// Reading the command-line tools' arguments and the window list's numbers, and printing one JSON
// line. Main thread of a one-shot tool.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

#include <rapidjson/document.h>

#include "platform/value.h"

namespace orvel {

// An integer argument, read leniently: leading blanks, an optional sign, then decimal digits up
// to the first other character; text that is no number reads as 0. A number beyond the range of
// long long reads as the nearest limit, never a wrapped value.
long long integerArgument(const std::string& text);

// A process id argument (integerArgument). A number outside the range of process ids names no
// process: nullopt, never a wrapped pid.
std::optional<pid_t> pidArgument(const std::string& text);

// Window bounds that are readable: present and every component a finite number. Others count as
// bounds that cannot be read.
const Rect* readableBounds(const std::optional<Rect>& bounds);

// Prints the object as one compact JSON line and returns true; prints nothing and returns false
// when it cannot be written (a non-finite number, text that is not valid UTF-8). Never a cut-off line.
bool printJsonLine(const rapidjson::Value& object);

}  // namespace orvel
