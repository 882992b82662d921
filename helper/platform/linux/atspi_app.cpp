#include "platform/linux/atspi_app.h"

#include <chrono>

#include "platform/linux/atspi_fetch.h"

namespace orvel::linux_desktop {
namespace {

double monotonicSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A read that keeps finding more below (managed descendants under managed descendants) stops
// after this many rounds and answers with what it has.
constexpr int kMaxRounds = 8;
// The most objects one read plans: a walk stops at 20000 elements too.
constexpr std::size_t kMaxPlanned = 20000;

}  // namespace

AtspiApp::AtspiApp(std::string busName, pid_t pid, SdBusPtr connection)
    : busName_(std::move(busName)), pid_(pid), connection_(std::move(connection)) {}

AXError AtspiApp::run(CallBatch& batch, double patience) {
  if (gone()) return kAXErrorInvalidUIElement;
  std::unique_lock<std::timed_mutex> lock(connLock_, std::defer_lock);
  if (!lock.try_lock_for(std::chrono::duration<double>(patience))) return kAXErrorCannotComplete;
  if (!connection_) return kAXErrorInvalidUIElement;
  switch (batch.run(connection_.get(), patience)) {
    case CallBatch::Outcome::Answered: return kAXErrorSuccess;
    case CallBatch::Outcome::NoAnswer: return kAXErrorCannotComplete;
    case CallBatch::Outcome::Disconnected:
      markGone();
      return kAXErrorInvalidUIElement;
  }
  return kAXErrorFailure;
}

AXError AtspiApp::loadItems(double patience) {
  CallBatch batch(busName_);
  std::vector<CacheItem> items;
  CallError answer = CallError::None;
  addItemsFetch(batch, busName_, items, answer);
  if (AXError e = run(batch, patience); e != kAXErrorSuccess) return e;
  if (answer == CallError::Disconnected) {
    markGone();
    return kAXErrorInvalidUIElement;
  }
  // An application without the cache interface is read object by object instead.
  if (answer != CallError::None) {
    cache_.loadWithoutItems();
  } else {
    cache_.loadItems(std::move(items));
  }
  return kAXErrorSuccess;
}

AXError AtspiApp::ensure(const std::string& path, std::uint32_t fields, Reach reach, double patience) {
  if (gone()) return kAXErrorInvalidUIElement;
  if (!cache_.itemsLoaded()) {
    if (AXError e = loadItems(patience); e != kAXErrorSuccess) return e;
  }
  for (int round = 0; round < kMaxRounds; ++round) {
    double now = monotonicSeconds();
    std::vector<FetchNeed> needs = cache_.plan(path, fields, reach, now, kMaxPlanned);
    if (needs.empty()) return kAXErrorSuccess;
    CallBatch batch(busName_);
    std::vector<Fetched> fetched;
    addFetches(batch, needs, fetched);
    AXError e = run(batch, patience);
    cache_.apply(fetched, now);
    if (e != kAXErrorSuccess) return e;
  }
  return kAXErrorSuccess;
}

}  // namespace orvel::linux_desktop
