// An element's own attribute values on the simulated desktop, by name.
//
// Elements carry a handful of values each. They are kept in one block in name order (the order a
// dump writes them in), so that a read of fifteen names passes over one piece of memory instead of
// chasing the nodes of an ordered map from element to element.
//
// Contract: a plain value type; the desktop's lock guards it like the rest of the element. Unlike
// an ordered map's, iterators and references into it are valid only until the next insertion or
// erasure.
#pragma once

#include <algorithm>
#include <cstddef>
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
    if (it == entries_.end() || it->first != name) it = entries_.emplace(it, std::string(name), Value());
    return it->second;
  }
  // Adds the value unless the element has one under the name already.
  std::pair<iterator, bool> try_emplace(std::string_view name, Value value) {
    auto it = lowerBound(name);
    if (it != entries_.end() && it->first == name) return {it, false};
    return {entries_.emplace(it, std::string(name), std::move(value)), true};
  }
  std::size_t erase(std::string_view name) {
    auto it = find(name);
    if (it == entries_.end()) return 0;
    entries_.erase(it);
    return 1;
  }

 private:
  static bool before(const value_type& entry, std::string_view name) { return std::string_view(entry.first) < name; }
  iterator lowerBound(std::string_view name) { return std::lower_bound(entries_.begin(), entries_.end(), name, before); }

  std::vector<value_type> entries_;
};

}  // namespace orvel::sim
