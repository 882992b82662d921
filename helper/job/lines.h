// Writing protocol lines to standard output: one compact JSON object per line, whole lines only,
// from any thread. Each call blocks until its line is written.
#pragma once

#include <mutex>
#include <string>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>

namespace orvel {

// Held around the write of each line, so that lines from different threads never interleave, and
// by endProcess so that the process never ends inside a line. Never held with another lock.
std::mutex& outLock();

// Writes the object as one line and returns true. Returns false, writing nothing, when the object
// cannot be written as JSON text: a non-finite number, or a string that is not valid UTF-8 (every
// line written is valid UTF-8). A failed write ends the process with status 0 at once: the desktop
// app is gone and nobody is left to answer.
bool writeLine(const rapidjson::Value& object);
// The text writeLine writes for the object, line break included, appended to `line`; false (and
// `line` unspecified) when the object cannot be written as JSON text.
bool formatLine(const rapidjson::Value& object, rapidjson::StringBuffer& line);

// Written during an act after a step took effect, for the running command's id.
void emitStep(int step, const std::string& via);
// Written when the user presses the overlay's Stop button (main thread), for the running
// command's id or -1.
void emitUserStop();

}  // namespace orvel
