#include "observe/snapshot_store.h"

#include <algorithm>
#include <mutex>
#include <set>

#include "ax/readers.h"
#include "platform/clocks.h"
#include "platform/generation.h"

namespace orvel {
namespace {

struct Store {
  std::mutex storeLock;  // guards every member below; held only for one store operation
  std::uint64_t generation = 0;      // the installed platform the contents belong to
  std::vector<SnapshotRef> list;     // least recently used first
  std::set<pid_t> warmed;            // firstTimeFor's processes
};

Store& store() {
  static Store* s = new Store;  // lives to the end of the process
  return *s;
}

// The store for the installed platform, emptied when a new one was installed. Lock held.
Store& current(Store& s) {
  std::uint64_t now = platformGeneration();
  if (s.generation != now) {
    s.list.clear();
    s.warmed.clear();
    s.generation = now;
  }
  return s;
}

// Drops the snapshots that reached their lifetime. Lock held.
void expire(Store& s) {
  double now = clocks().absoluteTime();
  std::erase_if(s.list, [now](const SnapshotRef& snap) { return now - snap->created >= kSnapshotLifetime; });
}

}  // namespace

std::string snapshotId(std::uint64_t hash) {
  static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string id(8, '0');
  for (int i = 7; i >= 0; --i) {  // eight digits take the hash modulo 36^8; the rest is dropped
    id[static_cast<std::size_t>(i)] = kDigits[hash % 36];
    hash /= 36;
  }
  return id;
}

std::vector<SnapshotRef> snapshots() {
  Store& s = store();
  std::lock_guard<std::mutex> guard(s.storeLock);
  expire(current(s));
  return s.list;
}

void snapshotPut(SnapshotRef snapshot) {
  if (!snapshot) return;
  Store& s = store();
  std::lock_guard<std::mutex> guard(s.storeLock);
  expire(current(s));
  std::erase_if(s.list, [&](const SnapshotRef& old) { return old->sid == snapshot->sid; });
  s.list.push_back(std::move(snapshot));
  while (s.list.size() > kSnapshotLimit) s.list.erase(s.list.begin());
}

SnapshotRef snapshotGet(std::string_view sid) {
  Store& s = store();
  std::lock_guard<std::mutex> guard(s.storeLock);
  expire(current(s));
  auto found = std::find_if(s.list.begin(), s.list.end(), [&](const SnapshotRef& snap) { return snap->sid == sid; });
  if (found == s.list.end()) return nullptr;
  SnapshotRef hit = *found;
  s.list.erase(found);
  s.list.push_back(hit);
  return hit;
}

SnapshotRef snapshotLatest(pid_t pid) {
  Store& s = store();
  std::lock_guard<std::mutex> guard(s.storeLock);
  expire(current(s));
  for (auto it = s.list.rbegin(); it != s.list.rend(); ++it) {
    if ((*it)->pid == pid) return *it;
  }
  return nullptr;
}

Point snapshotPoint(const Snapshot& snapshot, double x, double y) {
  Point origin = snapshot.origin;
  Rect frame;
  if (snapshot.window && axFrame(snapshot.window, frame)) origin = {frame.x, frame.y};
  return {x / snapshot.scale + origin.x, y / snapshot.scale + origin.y};
}

bool firstTimeFor(pid_t pid) {
  Store& s = store();
  std::lock_guard<std::mutex> guard(s.storeLock);
  return current(s).warmed.insert(pid).second;
}

}  // namespace orvel
