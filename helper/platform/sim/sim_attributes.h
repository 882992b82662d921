// An element's own attribute values on the simulated desktop, by name.
//
// Elements carry a handful of values each. They are kept in one block in name order (the order a
// dump writes them in), so that a read of fifteen names passes over one piece of memory instead of
// chasing the nodes of an ordered map from element to element.
//
// Contract: a plain value type; the desktop's lock guards it like the rest of the element. Unlike
// an ordered map's, iterators and references into it are valid only until the next insertion or
// erasure. Values may be changed through an iterator, names never (the order and mayHave rely on
// them).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/value.h"

namespace orvel::sim {

class SimAttributes {
 public:
  using value_type = std::pair<std::string, Value>;
  using iterator = std::vector<value_type>::iterator;
  using const_iterator = std::vector<value_type>::const_iterator;

  iterator begin() { return entries_.begin(); }
  iterator end() { return entries_.end(); }
  const_iterator begin() const { return entries_.begin(); }
  const_iterator end() const { return entries_.end(); }
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }

  // Whether the element may have a value under the name: false means it has none for certain.
  // One bit per (length, last letter) of the names it holds answers most names a walk asks for
  // without looking at the values at all.
  bool mayHave(std::string_view name) const { return (names_ & bitOf(name)) != 0; }

  iterator find(std::string_view name) {
    auto it = lowerBound(name);
    return it != entries_.end() && it->first == name ? it : entries_.end();
  }
  const_iterator find(std::string_view name) const {
    auto it = std::lower_bound(entries_.begin(), entries_.end(), name, before);
    return it != entries_.end() && it->first == name ? it : entries_.end();
  }
  std::size_t count(std::string_view name) const { return find(name) != end() ? 1 : 0; }
  // The value under the name, made null when the element had none.
  Value& operator[](std::string_view name) {
    auto it = lowerBound(name);
    if (it == entries_.end() || it->first != name) {
      it = entries_.emplace(it, std::string(name), Value());
      names_ |= bitOf(name);
    }
    return it->second;
  }
  // Adds the value unless the element has one under the name already.
  std::pair<iterator, bool> try_emplace(std::string_view name, Value value) {
    auto it = lowerBound(name);
    if (it != entries_.end() && it->first == name) return {it, false};
    names_ |= bitOf(name);
    return {entries_.emplace(it, std::string(name), std::move(value)), true};
  }
  std::size_t erase(std::string_view name) {
    auto it = find(name);
    if (it == entries_.end()) return 0;
    entries_.erase(it);
    names_ = 0;
    for (const auto& entry : entries_) names_ |= bitOf(entry.first);
    return 1;
  }

 private:
  static std::uint64_t bitOf(std::string_view name) {
    std::size_t mix = name.size() * 7 + (name.empty() ? 0 : static_cast<unsigned char>(name.back()));
    return std::uint64_t{1} << (mix & 63);
  }
  static bool before(const value_type& entry, std::string_view name) { return std::string_view(entry.first) < name; }
  iterator lowerBound(std::string_view name) { return std::lower_bound(entries_.begin(), entries_.end(), name, before); }

  std::vector<value_type> entries_;
  std::uint64_t names_ = 0;  // the bits of every name held (see mayHave)
};

}  // namespace orvel::sim
