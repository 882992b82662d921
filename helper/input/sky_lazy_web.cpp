// Whether an application embeds a web engine, which builds its accessibility content lazily.
#include <cctype>
#include <unordered_map>

#include "input/sky.h"
#include "platform/generation.h"
#include "platform/processes.h"

namespace orvel {
namespace {

bool namesWebEngine(std::string name) {
  for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  for (const char* engine : {"chrom", "electron", "cef"}) {
    if (name.find(engine) != std::string::npos) return true;
  }
  return false;
}

}  // namespace

bool appHasLazyWeb(const RunningApp& app) {
  // No lock: only the work queue asks. A pid reused by another application keeps the first answer.
  static auto* cache = new std::unordered_map<pid_t, bool>;
  static std::uint64_t generation = 0;
  if (generation != platformGeneration()) {  // a new desktop (tests only) has new applications
    cache->clear();
    generation = platformGeneration();
  }
  auto known = cache->find(app.pid);
  if (known != cache->end()) return known->second;
  bool web = false;
  if (app.bundlePath) {
    // An unreadable folder counts as empty.
    auto names = processes().listDirectory(*app.bundlePath + "/Contents/Frameworks");
    for (const std::string& name : names.value_or(std::vector<std::string>{})) web = web || namesWebEngine(name);
  }
  (*cache)[app.pid] = web;
  return web;
}

}  // namespace orvel
