// The snapshot store: what look and screen showed the assistant, kept under short ids so that
// later requests (peek, act) can name it instead of describing it again.
//
// A snapshot is either
// - a window snapshot (made by look): `pid`, `windowNumber`, `window`, the four parallel element
//   lists and `url` set, `display` 0; or
// - a screen snapshot (made by screen): `display` set, `pid` 0, no window, no lists, no url.
//
// Snapshot coordinates are pixels of the image the assistant saw, from the window's (or the
// display's) top-left corner: screen point p is snapshot point (p - origin) * scale, and snapshot
// point q is screen point q / scale + origin.
//
// Rules of the store: at most kSnapshotLimit snapshots, each for less than kSnapshotLifetime
// seconds after `created` on the wall clock (clocks().absoluteTime()); the list is kept in order
// of use, so the ninth snapshot pushes out the one least recently stored or looked up; storing a
// snapshot whose id is already there replaces the older one. Looking one up does not renew it.
//
// Contract:
// - Threads: made for the serve work queue (look, screen, peek and act run there, one at a
//   time); every operation is also safe from any thread, under the store's own lock.
// - Blocking: store operations never wait; snapshotPoint reads the window's frame once through
//   the accessibility interface (which may wait for the application's answer).
// - Ownership: snapshots are shared (std::shared_ptr) and never change once made; the store,
//   their maker and whoever looked one up each hold it, so an evicted snapshot stays usable by
//   its holders. A snapshot holds its window and element references for as long as it lives.
// - The store is part of the process state (platform/process_state.h): it lives in memory from
//   its first use to the end of the process (tests that install a fresh state start afresh).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/value.h"

namespace orvel {

class Unanswered;  // ax/readers.h

inline constexpr std::size_t kSnapshotLimit = 8;
inline constexpr double kSnapshotLifetime = 600;  // seconds

struct Snapshot {
  std::string sid;                 // 8 base-36 digits (snapshotId)
  pid_t pid = 0;                   // application of the window; 0 for a screen snapshot
  std::uint32_t windowNumber = 0;  // window-server number; 0 when none was found or for a screen
  std::uint32_t display = 0;       // display id of a screen snapshot; 0 for a window snapshot
  ElementRef window;               // the accessibility window read; empty for a screen snapshot
  Point origin;                    // top-left of the window frame (or display bounds), screen points
  double scale = 1;                // snapshot pixels per screen point
  // The numbered elements of a look: element n is entry n - 1. The three text lists run parallel
  // to it and hold the identity (role, name, description) recorded for each element.
  std::vector<ElementRef> elements;
  std::vector<std::string> roles;
  std::vector<std::string> names;
  std::vector<std::string> descs;
  std::optional<std::string> url;  // the first page address seen in the window
  double created = 0;              // wall-clock seconds (clocks().absoluteTime()) when made
};
using SnapshotRef = std::shared_ptr<const Snapshot>;

// The id for a hash (64-bit FNV-1a, platform/fnv1a.h): hash modulo 36^8, written as exactly 8
// digits of "0-9a-z", most significant first, zero-padded (0 → "00000000", 35 → "0000000z",
// 36 → "00000010").
std::string snapshotId(std::uint64_t hash);

// The live snapshots, least recently used first, after dropping those kSnapshotLifetime old.
std::vector<SnapshotRef> snapshots();
// Stores the snapshot as the most recent one (see the rules above).
void snapshotPut(SnapshotRef snapshot);
// The snapshot with that id, which becomes the most recent; null when none (never stored,
// expired or pushed out).
SnapshotRef snapshotGet(std::string_view sid);
// The most recently stored or looked-up snapshot of the process; null when none. Leaves the
// order as it is.
SnapshotRef snapshotLatest(pid_t pid);

// The screen point of snapshot point (x, y): x / scale and y / scale from the origin, where the
// origin is the window's current top-left corner when its frame can be read (a moved window is
// followed), else the stored origin. Neither rounded nor clamped to the window.
Point snapshotPoint(const Snapshot& snapshot, double x, double y);
// The same within a command that asks an application no more once it let a call time out: the
// frame of such an application's window is not read (the stored origin serves).
Point snapshotPoint(const Snapshot& snapshot, double x, double y, Unanswered& unanswered);

// True the first time it is asked for a process id (and remembers the id), false afterwards.
// Ids are never forgotten, so a later process that gets the same id counts as seen.
bool firstTimeFor(pid_t pid);

}  // namespace orvel
