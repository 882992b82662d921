#include "platform/drawing.h"

#include <dlfcn.h>
#include <errno.h>  // program_invocation_short_name
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <string>

#include "build_settings.h"

namespace orvel {
namespace {

// The folder of the running program, with its trailing slash; empty when it cannot be read.
std::string programFolder() {
  char path[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path);
  if (n <= 0 || static_cast<std::size_t>(n) >= sizeof path) return {};
  std::string exe(path, static_cast<std::size_t>(n));
  std::size_t slash = exe.rfind('/');
  return slash == std::string::npos ? std::string() : exe.substr(0, slash + 1);
}

const Drawing* loadModule(std::string& error) {
  std::string folder = programFolder();
  if (folder.empty()) {
    error = "the program's folder cannot be read";
    return nullptr;
  }
  // An absolute path: dlopen searches nothing and never looks in the current folder. Functions
  // are bound on first call, as for libraries loaded at start: binding all of them at once would
  // cost more than most commands use.
  std::string path = folder + kDrawingModuleFile;
  void* module = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
  if (!module) {
    const char* why = dlerror();
    error = why ? why : path + ": cannot be loaded";
    return nullptr;
  }
  auto entry = reinterpret_cast<DrawingEntry>(dlsym(module, kDrawingEntry));
  const Drawing* loaded = entry ? entry(kDrawingInterface) : nullptr;
  if (!loaded) {
    // Kept loaded: its libraries may have started threads, and nothing else is loaded in its place.
    error = path + (entry ? ": built for another interface" : ": not a drawing module");
    return nullptr;
  }
  return loaded;
}

}  // namespace

const Drawing* drawing() {
  // A static's initialisation runs once, and callers on other threads wait for it.
  static const Drawing* const loaded = [] {
    std::string error;
    const Drawing* module = loadModule(error);
    if (!module) std::fprintf(stderr, "%s: pictures are unavailable: %s\n", program_invocation_short_name, error.c_str());
    return module;
  }();
  return loaded;
}

std::unique_ptr<Canvas> newCanvas(std::size_t width, std::size_t height) {
  const Drawing* d = drawing();
  return d ? d->newCanvas(width, height) : nullptr;
}

std::unique_ptr<Canvas> newCanvas(Size size, double scale) {
  // A side too large for any canvas stays too large, so that none is made.
  auto pixels = [scale](double points) -> std::size_t {
    double px = std::round(points * scale);
    if (!(px >= 1)) return 1;
    return px > static_cast<double>(kMaxCanvasSide) ? kMaxCanvasSide + 1 : static_cast<std::size_t>(px);
  };
  auto canvas = newCanvas(pixels(size.width), pixels(size.height));
  if (canvas) canvas->scale(scale, scale);
  return canvas;
}

Size measureText(const TextLayout& text) {
  auto canvas = newCanvas(1, 1);
  return canvas ? canvas->textSize(text) : Size{};
}

}  // namespace orvel
