// The look command: one window of one application as a numbered list of element records,
// optionally with a screenshot, stored as a snapshot that later peek and act requests name.
//
// Contract:
// - Threads: the work queue (one command at a time); it uses the snapshot store and the
//   warmed-up set, which belong to that queue.
// - Blocking: accessibility reads bounded by the messaging timeout; the walk stops within one
//   element read of a cancel or the job's deadline; fixed waits that do not test jobInterrupt
//   (400 ms warm-up on the first look at a process, 400 ms before a second walk, the capture's
//   wait of up to 10 s); lazy web content is polled at most 30 times, 100 ms apart, testing
//   jobInterrupt before each wait.
// - Ownership: the result document is the caller's; the stored snapshot is shared with the store.
// - Coordinates: frames in global screen points (top-left origin); "at" and `scale` in snapshot
//   pixels of the window image.
#pragma once

#include <cstdint>

#include "job/handler.h"
#include "observe/look_args.h"
#include "observe/snapshot_store.h"
#include "platform/workspace.h"

namespace orvel {

inline constexpr int kSecondWalkWaitMs = 400;
inline constexpr std::uint64_t kSecondWalkMaxChars = 199;  // a first walk with at most this much text is redone
inline constexpr int kLazyWebPolls = 30;
inline constexpr int kLazyWebPollMs = 100;
inline constexpr std::size_t kLookJpegBytes = 600000;

// The "look" handler: reads its arguments (readLookArgs), then permission, lock, and the
// application by `app`, by `window`, or in front.
Result cmdLook(const rapidjson::Value& args, ErrorValue& err);

// Reads window `window` of the application (0: its focused, main or first window) with the
// options and stores the snapshot; the look result, or nothing with `err` set.
Result lookApp(const RunningApp& app, std::uint32_t window, const LookOptions& options, ErrorValue& err);

// lookApp without a screenshot, answering the stored snapshot; null for window 0 or on failure
// (then `err` says why).
SnapshotRef rewalkApp(const RunningApp& app, std::uint32_t window, const LookOptions& options, ErrorValue& err);

}  // namespace orvel
