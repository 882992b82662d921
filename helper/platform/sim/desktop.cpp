/*
 * Linear lookups by process id and window number, answering a pointer into the vector or null;
 * inserting or erasing may invalidate it.
 */
#include "platform/sim/desktop.h"

namespace orvel::sim {

// Exited apps match too.
SimApp* Desktop::app(pid_t pid) {
  for (auto& a : apps) {
    if (a.info.pid == pid) return &a;
  }
  return nullptr;
}

const SimApp* Desktop::app(pid_t pid) const { return const_cast<Desktop*>(this)->app(pid); }

SimWindow* Desktop::window(std::uint32_t number) {
  for (auto& w : windows) {
    if (w.number == number) return &w;
  }
  return nullptr;
}

}  // namespace orvel::sim
