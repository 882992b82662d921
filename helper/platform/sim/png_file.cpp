#include "platform/sim/png_file.h"

#include <cairo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>

namespace orvel::sim {
namespace {

struct Sink {
  int fd;
  bool failed = false;
};

cairo_status_t writeAll(void* closure, const unsigned char* data, unsigned int length) {
  auto* sink = static_cast<Sink*>(closure);
  while (length > 0) {
    ssize_t n = write(sink->fd, data, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      sink->failed = true;
      return CAIRO_STATUS_WRITE_ERROR;
    }
    data += n;
    length -= static_cast<unsigned int>(n);
  }
  return CAIRO_STATUS_SUCCESS;
}

struct SurfaceFree {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};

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
  if (image.width == 0 || image.height == 0 || image.width > INT_MAX / 4 || image.height > INT_MAX ||
      image.rgba.size() != image.width * image.height * 4) {
    error = "no image to write";
    return false;
  }
  // Cairo wants premultiplied pixels in native-endian words.
  std::unique_ptr<cairo_surface_t, SurfaceFree> surface(cairo_image_surface_create(
      CAIRO_FORMAT_ARGB32, static_cast<int>(image.width), static_cast<int>(image.height)));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
    error = "no memory for the image";
    return false;
  }
  cairo_surface_flush(surface.get());
  unsigned char* data = cairo_image_surface_get_data(surface.get());
  int stride = cairo_image_surface_get_stride(surface.get());
  for (std::size_t y = 0; y < image.height; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (std::size_t x = 0; x < image.width; ++x) {
      const std::uint8_t* p = &image.rgba[(y * image.width + x) * 4];
      std::uint32_t a = p[3];
      auto pre = [a](std::uint32_t c) { return (c * a + 127) / 255; };
      row[x] = (a << 24) | (pre(p[0]) << 16) | (pre(p[1]) << 8) | pre(p[2]);
    }
  }
  cairo_surface_mark_dirty(surface.get());

  std::string temp = path.substr(0, path.rfind('/') + 1) + ".png-XXXXXX";
  int fd = mkstemp(temp.data());
  if (fd < 0) {
    error = "cannot write in the folder of " + path + ": " + std::strerror(errno);
    return false;
  }
  Sink sink{fd};
  cairo_status_t status = cairo_surface_write_to_png_stream(surface.get(), writeAll, &sink);
  bool ok = status == CAIRO_STATUS_SUCCESS && !sink.failed;
  // mkstemp makes the file readable by its owner only; a screenshot is for people to look at.
  ok = ok && fchmod(fd, 0644) == 0;
  ok = close(fd) == 0 && ok;
  if (!ok) {
    error = std::string("cannot write the image: ") + (status != CAIRO_STATUS_SUCCESS
                                                           ? cairo_status_to_string(status)
                                                           : std::strerror(errno));
    unlink(temp.c_str());
    return false;
  }
  if (rename(temp.c_str(), path.c_str()) != 0) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    unlink(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace orvel::sim
