// Ownership of xcb's replies and errors: xcb hands out malloc'ed blocks that the caller frees.
//
// Contract: header-only helpers, any thread; they never talk to the server themselves.
#pragma once

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace orvel::linux_desktop {

struct FreeWithFree {
  void operator()(void* block) const { std::free(block); }
};

// A reply (or error) from xcb, freed when it goes.
template <typename T>
using XReply = std::unique_ptr<T, FreeWithFree>;

// Takes the reply of `cookie` with `replyOf` (xcb_get_geometry_reply and the like); null when the
// server answered with an error (the window is gone), which is dropped.
template <typename Reply, typename Cookie>
XReply<Reply> takeReply(xcb_connection_t* connection, Reply* (*replyOf)(xcb_connection_t*, Cookie,
                                                                        xcb_generic_error_t**),
                        Cookie cookie) {
  xcb_generic_error_t* error = nullptr;
  XReply<Reply> reply(replyOf(connection, cookie, &error));
  std::free(error);
  return reply;
}

}  // namespace orvel::linux_desktop
