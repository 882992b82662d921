// Whether an application embeds a web engine, which builds its accessibility content lazily.
#include <cctype>
#include <mutex>
#include <unordered_map>

#include "input/sky.h"
#include "platform/process_state.h"
#include "platform/processes.h"

namespace orvel {
namespace {

// The answers so far, by pid: this file's part of the process state (platform/process_state.h).
// A pid reused by another application keeps the first answer.
struct LazyWebCache {
  std::mutex lazyWebLock;  // guards `answers`; held only to look up or to add one answer
  std::unordered_map<pid_t, bool> answers;
};

bool namesWebEngine(std::string name) {
  for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  for (const char* engine : {"chrom", "electron", "cef"}) {
    if (name.find(engine) != std::string::npos) return true;
  }
  return false;
}

}  // namespace

bool appHasLazyWeb(const RunningApp& app) {
  auto& cache = processState().part<LazyWebCache>();
  {
    std::lock_guard<std::mutex> lock(cache.lazyWebLock);
    auto known = cache.answers.find(app.pid);
    if (known != cache.answers.end()) return known->second;
  }
  // Read without the lock (listing the folder takes the platform's own): two first askers may
  // both read, and the first answer stored stays.
  bool web = false;
  if (app.bundlePath) {
    // An unreadable folder counts as empty.
    auto names = processes().listDirectory(*app.bundlePath + "/Contents/Frameworks");
    for (const std::string& name : names.value_or(std::vector<std::string>{})) web = web || namesWebEngine(name);
  }
  std::lock_guard<std::mutex> lock(cache.lazyWebLock);
  return cache.answers.emplace(app.pid, web).first->second;
}

}  // namespace orvel
