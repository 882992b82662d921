/*
 * Keeps the process-wide snapshot store: a mutex-guarded list ordered least recently used first
 * and capped at kSnapshotLimit. Each list operation first drops snapshots whose age has reached
 * kSnapshotLifetime, under the same lock, so no caller gets an expired one. A lookup by id moves
 * its hit to the most recent end, while the lookup by pid leaves the order alone. Image points map
 * to screen points through the window's current frame when it reads, else through the stored
 * origin.
 */
#include "observe/snapshot_store.h"

#include <algorithm>
#include <mutex>
#include <set>

#include "ax/readers.h"
#include "platform/clocks.h"
#include "platform/process_state.h"

namespace orvel {
namespace {

// The store's part of the process state (platform/process_state.h).
struct SnapshotStore {
  std::mutex storeLock;  // guards every member below; held only for one store operation
  std::vector<SnapshotRef> list;  // least recently used first
  std::set<pid_t> warmed;         // firstTimeFor's processes
};

SnapshotStore& store() { return processState().part<SnapshotStore>(); }

// Drops the snapshots that reached their lifetime. Lock held.
void expire(SnapshotStore& s) {
  double now = clocks().absoluteTime();
  // A snapshot whose age exactly equals the lifetime is already dropped.
  std::erase_if(s.list, [now](const SnapshotRef& snap) { return now - snap->created >= kSnapshotLifetime; });
}

}  // namespace

std::string snapshotId(std::uint64_t hash) {
  static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string id(8, '0');
  // Base 36, most significant digit first: a hash of 37 gives "00000011".
  for (int i = 7; i >= 0; --i) {  // eight digits take the hash modulo 36^8; the rest is dropped
    id[static_cast<std::size_t>(i)] = kDigits[hash % 36];
    hash /= 36;
  }
  return id;
}

std::vector<SnapshotRef> snapshots() {
  SnapshotStore& s = store();
  std::lock_guard<std::mutex> guard(s.storeLock);
  expire(s);
  return s.list;
}

void snapshotPut(SnapshotRef snapshot) {
  if (!snapshot) return;
  SnapshotStore& s = store();
  std::lock_guard<std::mutex> guard(s.storeLock);
  expire(s);
  // Storing an id already present replaces the older entry, and the new one goes to the most
  // recent end.
  std::erase_if(s.list, [&](const SnapshotRef& old) { return old->sid == snapshot->sid; });
  s.list.push_back(std::move(snapshot));
  while (s.list.size() > kSnapshotLimit) s.list.erase(s.list.begin());
}

SnapshotRef snapshotGet(std::string_view sid) {
  SnapshotStore& s = store();
  std::lock_guard<std::mutex> guard(s.storeLock);
  expire(s);
  auto found = std::find_if(s.list.begin(), s.list.end(), [&](const SnapshotRef& snap) { return snap->sid == sid; });
  if (found == s.list.end()) return nullptr;
  SnapshotRef hit = *found;
  // Moving the hit to the end marks it most recently used, so the cap evicts others first.
  s.list.erase(found);
  s.list.push_back(hit);
  return hit;
}

SnapshotRef snapshotLatest(pid_t pid) {
  SnapshotStore& s = store();
  std::lock_guard<std::mutex> guard(s.storeLock);
  expire(s);
  // Searching from the end finds the most recently used snapshot of that pid.
  for (auto it = s.list.rbegin(); it != s.list.rend(); ++it) {
    if ((*it)->pid == pid) return *it;
  }
  return nullptr;
}

namespace {
Point pointOf(const Snapshot& snapshot, double x, double y, Unanswered* unanswered) {
  Point origin = snapshot.origin;
  Rect frame;
  bool read = snapshot.window && (unanswered ? axFrame(snapshot.window, frame, *unanswered)
                                               : axFrame(snapshot.window, frame));
  if (read) origin = {frame.x, frame.y};
  // With scale 0.5 and origin (100, 50), image point (40, 20) maps to screen point (180, 90).
  return {x / snapshot.scale + origin.x, y / snapshot.scale + origin.y};
}
}  // namespace

Point snapshotPoint(const Snapshot& snapshot, double x, double y) { return pointOf(snapshot, x, y, nullptr); }

Point snapshotPoint(const Snapshot& snapshot, double x, double y, Unanswered& unanswered) {
  return pointOf(snapshot, x, y, &unanswered);
}

bool firstTimeFor(pid_t pid) {
  SnapshotStore& s = store();
  std::lock_guard<std::mutex> guard(s.storeLock);
  // insert reports true only the first time a pid enters the set.
  return s.warmed.insert(pid).second;
}

}  // namespace orvel
