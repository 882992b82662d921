#include "ax/element_set.h"

#include <utility>

namespace orvel {
namespace {

// Platform hashes may be close together (a serial number): multiplying by a large odd constant
// spreads neighbours across the table before the low bits pick a slot.
std::size_t spread(std::size_t hash) { return hash * 0x9E3779B97F4A7C15ull; }

bool tooFull(std::size_t count, std::size_t slots) { return count * 4 >= slots * 3; }

}  // namespace

void ElementSet::reserve(std::size_t count) {
  std::size_t slots = slots_.empty() ? 16 : slots_.size();
  while (tooFull(count + 1, slots)) slots *= 2;
  if (slots > slots_.size()) rehash(slots);
}

std::size_t ElementSet::slotOf(const ElementRef& element, std::size_t hash) const {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t at = spread(hash) & mask;; at = (at + 1) & mask) {
    const Slot& slot = slots_[at];
    if (!slot.element || (slot.hash == hash && slot.element == element)) return at;
  }
}

bool ElementSet::contains(const ElementRef& element) const {
  if (slots_.empty()) return false;
  return static_cast<bool>(slots_[slotOf(element, element.hash())].element);
}

bool ElementSet::insert(const ElementRef& element) {
  if (!element) return false;  // an empty reference names no element (and marks a free slot)
  if (tooFull(size_ + 1, slots_.size())) rehash(slots_.empty() ? 16 : slots_.size() * 2);
  const std::size_t hash = element.hash();
  Slot& slot = slots_[slotOf(element, hash)];
  if (slot.element) return false;
  slot.hash = hash;
  slot.element = element;
  ++size_;
  return true;
}

void ElementSet::rehash(std::size_t slotCount) {
  std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(slotCount));
  for (Slot& slot : old) {
    if (slot.element) slots_[slotOf(slot.element, slot.hash)] = std::move(slot);
  }
}

}  // namespace orvel
