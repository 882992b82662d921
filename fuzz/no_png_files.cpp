// The control-line fuzzer's stand-in for writing PNG files: a "screenshot" or "user-view" line
// names any absolute path, and a fuzzer must not write files wherever its input says. The picture
// is still drawn; only the writing is refused, as a failed write is.
//
// Linked into the fuzzer ahead of the helper's library, this definition is the one the linker
// takes, so the library's own (platform/sim/png_file.cpp) is never pulled in; were it pulled in,
// the link would fail on the duplicate rather than write files.
#include "platform/sim/png_file.h"

namespace orvel::sim {

bool writePngFile(const Bitmap&, const std::string&, std::string& error) {
  error = "the fuzzer writes no files";
  return false;
}

}  // namespace orvel::sim
