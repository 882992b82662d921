// A set of element references by platform equality, for a walk's "already read" check.
//
// The references sit in one open-addressed table (linear probing, at most three quarters full)
// instead of one allocated node each: a walk adds an element per step, and allocating, hashing
// through the node and freeing 20000 nodes cost about a quarter of a large walk.
//
// Contract: a plain value type owned by one thread; it keeps a copy of every reference added (so
// an element seen stays comparable). Never blocks; equality and hashing are the platform's own
// (ElementRef::operator==, ElementRef::hash).
#pragma once

#include <cstddef>
#include <vector>

#include "platform/value.h"

namespace orvel {

class ElementSet {
 public:
  // Room for `count` references without growing.
  void reserve(std::size_t count);
  bool contains(const ElementRef& element) const;
  // Adds the reference; false (and nothing added) when an equal one is in the set already.
  bool insert(const ElementRef& element);
  std::size_t size() const { return size_; }

 private:
  struct Slot {
    std::size_t hash = 0;
    ElementRef element;  // empty: the slot is free
  };
  // The slot holding an equal reference, or the free slot where it would go.
  std::size_t slotOf(const ElementRef& element, std::size_t hash) const;
  void rehash(std::size_t slotCount);

  std::vector<Slot> slots_;  // a power of two in size, or empty
  std::size_t size_ = 0;
};

}  // namespace orvel
