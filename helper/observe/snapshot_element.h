// Element n of a snapshot, but only while it is still what the snapshot showed.
//
// Contract: work queue (like the store); blocking: one multi-attribute read of the element, plus
// a row label (at most 12 reads) for a row without a name, each bounded by the accessibility
// messaging timeout. The reference returned is shared with the snapshot.
#pragma once

#include <cstdint>

#include "ax/readers.h"
#include "observe/snapshot_store.h"

namespace orvel {

// The live element n (1-based) of the snapshot when its role, name and description read now are
// exactly those recorded; an empty reference ("stale") when n is not one of the snapshot's
// numbers, the element cannot be read, or its identity changed. The number is taken as a 64-bit
// integer, so that a number beyond 32 bits names nothing instead of wrapping onto another element.
ElementRef snapshotElement(const Snapshot& snapshot, std::int64_t n);
// The same within a command that asks an application no more once it let a call time out: an
// element of such an application cannot be read, so it is stale too.
ElementRef snapshotElement(const Snapshot& snapshot, std::int64_t n, Unanswered& unanswered);

}  // namespace orvel
