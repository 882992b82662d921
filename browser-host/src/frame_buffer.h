#pragma once

#include <cstddef>

namespace orvel::browser_host {

// Where the bytes of one direction wait until they make whole frames.
// Reads land straight in it and whole frames are written straight out of it,
// so relayed bytes are never copied in between. It starts at 64 KiB,
// doubles whenever a read might not fit, and never shrinks.
class FrameBuffer {
 public:
  FrameBuffer() = default;
  FrameBuffer(const FrameBuffer&) = delete;
  FrameBuffer& operator=(const FrameBuffer&) = delete;
  ~FrameBuffer();

  // Makes room for `incoming` more bytes. False if memory ran out.
  bool make_room(std::size_t incoming);
  std::byte* free_space() { return bytes_ + size_; }
  void add(std::size_t received) { size_ += received; }

  const std::byte* data() const { return bytes_; }
  std::size_t size() const { return size_; }

  // Drops the first `count` bytes. What is left is at most one read's worth
  // (the start of a frame still arriving), so moving it to the front is cheap.
  void remove_front(std::size_t count);
  void clear() { size_ = 0; }

 private:
  std::byte* bytes_ = nullptr;
  std::size_t capacity_ = 0;
  std::size_t size_ = 0;
};

}  // namespace orvel::browser_host
