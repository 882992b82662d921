/*
 * Keeps each FrameBuffer in one heap block that grows through realloc and is freed on destruction;
 * make_room must come before each write into free_space.
 */
#include "frame_buffer.h"

#include <cstdlib>
#include <cstring>

namespace orvel::browser_host {
namespace {
constexpr std::size_t kFirstCapacity = 65536;
}  // namespace

FrameBuffer::~FrameBuffer() { std::free(bytes_); }

bool FrameBuffer::make_room(std::size_t incoming) {
  const std::size_t needed = size_ + incoming;
  if (needed <= capacity_) return true;
  // Doubling from 64 KiB: with 100000 bytes held and 65536 incoming, needed is 165536, so 65536
  // grows to 131072 and then to 262144.
  std::size_t capacity = capacity_ == 0 ? kFirstCapacity : capacity_;
  while (capacity < needed) capacity *= 2;
  auto* grown = static_cast<std::byte*>(std::realloc(bytes_, capacity));
  if (grown == nullptr) return false;
  bytes_ = grown;
  capacity_ = capacity;
  return true;
}

void FrameBuffer::remove_front(std::size_t count) {
  size_ -= count;
  if (size_ > 0) std::memmove(bytes_, bytes_ + count, size_);
}

}  // namespace orvel::browser_host
