// Writes a bitmap to a PNG file for the simulated desktop's control channel.
//
// Contract: any thread; blocks on the file system. The path comes from outside the program and
// is checked: it must be absolute and free of NUL bytes. The file appears whole or not at all: it
// is written to a temporary file in the same folder and renamed over the path. On failure the
// answer is false and `error` says why; nothing is left behind.
#pragma once

#include <string>

#include "platform/bitmap.h"

namespace orvel::sim {

bool writePngFile(const Bitmap& image, const std::string& path, std::string& error);

}  // namespace orvel::sim
