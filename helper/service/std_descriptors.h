// Keeping descriptors 0-2 taken. Called first thing in main, on the main thread, before anything
// opens a file or socket.
#pragma once

namespace orvel {

// Opens /dev/null onto each of standard input, output and error that the parent left closed, so
// that no file or socket opened later becomes descriptor 0, 1 or 2 and receives protocol lines
// (or is read as requests). Returns false when that is impossible.
bool reserveStandardDescriptors();

}  // namespace orvel
