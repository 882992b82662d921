/*
 * Reads the window server's current session dictionary and treats a missing dictionary, a set
 * screen-locked flag, or a session marked as not on the console as locked.
 */
#include "apps/screen_lock.h"

#include "platform/system_facts.h"

namespace orvel {

bool screenLocked() {
  auto session = systemFacts().cgSessionCopyCurrentDictionary();
  if (!session) return true;
  auto locked = session->find("CGSSessionScreenIsLocked");
  if (locked != session->end() && locked->second.truthy()) return true;
  auto onConsole = session->find("kCGSSessionOnConsoleKey");
  if (onConsole != session->end()) return !onConsole->second.truthy();
  return false;
}

}  // namespace orvel
