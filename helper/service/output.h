// Writing protocol lines to standard output: one compact JSON object per line, whole lines only,
// from any thread.
#pragma once

#include <string>

#include <rapidjson/document.h>

namespace orvel {

// Writes the object as one line. A failed write ends the process with status 0 at once: the
// desktop app is gone and nobody is left to answer.
void writeLine(const rapidjson::Value& object);

// The ready event that opens serve mode.
void emitReady();
// Written during an act after a step took effect.
void emitStep(int step, const std::string& via);
// Written when the user presses the overlay's Stop button.
void emitUserStop();

}  // namespace orvel
