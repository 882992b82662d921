/*
 * Checks the path and the bitmap, encodes the bitmap as PNG through the loaded drawing module, and
 * writes the bytes to a temporary file in the target's folder before renaming it over the path.
 * writeAll keeps writing until every byte is out, retrying after EINTR. After the temporary file
 * exists, every failure unlinks it before returning false.
 */
#include "platform/sim/png_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <limits>

#include "platform/drawing.h"

namespace orvel::sim {
namespace {

// Loops because write may take fewer bytes than asked. A write that returns 0 counts as failure,
// so a stuck descriptor cannot spin forever.
bool writeAll(int fd, const std::uint8_t* data, std::size_t length) {
  while (length > 0) {
    ssize_t n = write(fd, data, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    length -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

bool writePngFile(const Bitmap& image, const std::string& path, std::string& error) {
  if (path.find('\0') != std::string::npos) {
    error = "the path must not contain NUL bytes";
    return false;
  }
  if (path.empty() || path[0] != '/') {
    error = "the path must be absolute";
    return false;
  }
  if (path.back() == '/') {
    error = "the path must name a file";
    return false;
  }
  // The size must match exactly, 4 bytes per pixel: a 3×2 image needs 24 bytes. Keeping width at
  // most INT_MAX / 4 keeps a row's byte count within an int.
  if (image.width == 0 || image.height == 0 || image.width > INT_MAX / 4 || image.height > INT_MAX ||
      image.rgba.size() != image.width * image.height * 4) {
    error = "no image to write";
    return false;
  }
  const Drawing* pictures = drawing();
  if (!pictures) {
    error = "pictures are unavailable (the drawing module is not loaded)";
    return false;
  }
  // No limit on the encoded size.
  auto png = pictures->encodePng(image, std::numeric_limits<std::size_t>::max());
  if (!png) {
    error = "cannot encode the image";
    return false;
  }

  // For "/tmp/shot.png" the template is "/tmp/.png-XXXXXX". Being in the same folder keeps the
  // later rename on one file system.
  std::string temp = path.substr(0, path.rfind('/') + 1) + ".png-XXXXXX";
  int fd = mkstemp(temp.data());
  if (fd < 0) {
    error = "cannot write in the folder of " + path + ": " + std::strerror(errno);
    return false;
  }
  bool ok = writeAll(fd, png->data(), png->size());
  // mkstemp makes the file readable by its owner only; a screenshot is for people to look at.
  ok = ok && fchmod(fd, 0644) == 0;
  // close runs even when an earlier step failed, so the descriptor is never left open.
  ok = close(fd) == 0 && ok;
  if (!ok) {
    error = std::string("cannot write the image: ") + std::strerror(errno);
    unlink(temp.c_str());
    return false;
  }
  // rename replaces any file already at the path in one step.
  if (rename(temp.c_str(), path.c_str()) != 0) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    unlink(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace orvel::sim
