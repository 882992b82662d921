/*
 * Resolves a 1-based element number of a snapshot to its live element, returning it only while the
 * role, name and description read now equal those recorded. Both overloads share checked, which
 * uses the Unanswered-aware readers only when one is passed.
 */
#include "observe/snapshot_element.h"

#include "ax/identity.h"

namespace orvel {
namespace {

ElementRef checked(const Snapshot& snapshot, std::int64_t n, Unanswered* unanswered) {
  // The unsigned compare runs only after n is known to be positive, so a negative n cannot wrap
  // into range.
  if (n <= 0 || static_cast<std::uint64_t>(n) > snapshot.elements.size()) return {};
  std::size_t i = static_cast<std::size_t>(n - 1);
  const ElementRef& element = snapshot.elements[i];
  std::optional<std::string> role;
  std::string name, description;
  if (!(unanswered ? axIdentity(element, role, name, description, *unanswered)
                   : axIdentity(element, role, name, description))) {
    return {};
  }
  // An unnamed row takes its row label as its name before the comparison.
  if (name.empty() && role == "AXRow") name = unanswered ? axRowLabel(element, *unanswered) : axRowLabel(element);
  // The recorded role, name and description lists are checked separately, and an index past any of
  // them counts as stale.
  if (i >= snapshot.roles.size() || i >= snapshot.names.size() || i >= snapshot.descs.size()) return {};
  if (role != snapshot.roles[i] || name != snapshot.names[i] || description != snapshot.descs[i]) return {};
  return element;
}

}  // namespace

ElementRef snapshotElement(const Snapshot& snapshot, std::int64_t n) { return checked(snapshot, n, nullptr); }

ElementRef snapshotElement(const Snapshot& snapshot, std::int64_t n, Unanswered& unanswered) {
  return checked(snapshot, n, &unanswered);
}

}  // namespace orvel
