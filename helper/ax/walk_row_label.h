// Naming a walked table row that has no name of its own after the texts of its descendants.
//
// Contract: the walk's thread; reads only records already in the walk, never the platform.
#pragma once

#include <cstddef>

#include "ax/walk.h"

namespace orvel {

// When the numbered element `elementIndex` (a row whose record is `recordIndex` and whose subtree
// has just been walked) has an empty name, replaces it with the first non-empty label one to three
// levels below it, else the first non-empty description there, cut to 200; at most 12 records
// without a label are looked at. The row's record itself is not changed.
void labelWalkedRow(NodeWalk& walk, std::size_t recordIndex, std::size_t elementIndex);

}  // namespace orvel
