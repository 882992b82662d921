// The state a running helper keeps between commands, in one object per process: the snapshot
// store, the pinned windows, the web-engine cache, and the tables built once on first use (the
// private window-server symbols, the installed-application index, ...).
//
// Each layer keeps its own part here without this header naming it: a part is any type that T()
// makes, made on first use by part<T>() and then kept as long as the state. A part's constructor
// may build a table from the platform (it runs once, on the first caller's thread; other callers
// wait for it) and may itself ask for other parts. A part that is changed after it is made
// guards itself with a lock of its own.
//
// Who makes it: the program's entry installs one before it runs any command, and keeps it to the
// end of the process (the process ends without destructors, so work that runs as it ends, such
// as putting pinned windows back, still finds it). Test fixtures install a fresh one for each
// desktop they install, so every case starts with empty stores and fresh tables.
//
// Contract: any thread. part<T>() blocks only while that part is being made (partsLock is held
// just to find or add its slot). processState() aborts when no state is installed.
#pragma once

#include <memory>
#include <mutex>
#include <unordered_map>

namespace orvel {

class ProcessState {
 public:
  ProcessState() = default;
  ProcessState(const ProcessState&) = delete;
  ProcessState& operator=(const ProcessState&) = delete;

  // The part of type T, made with T() on the first call.
  template <typename T>
  T& part() {
    Slot& slot = slotFor(&kPartKey<T>);
    std::call_once(slot.made, [&slot] { slot.value = std::make_shared<T>(); });
    return *static_cast<T*>(slot.value.get());
  }

 private:
  // One address per type names its part: no type information is needed, and types local to one
  // source file never meet another file's.
  template <typename T>
  static constexpr char kPartKey = 0;

  struct Slot {
    std::once_flag made;
    std::shared_ptr<void> value;  // set once, inside `made`; read only after it
  };
  Slot& slotFor(const void* key);

  std::mutex partsLock_;  // guards parts_ (the map, not the parts); held only to find or add a slot
  std::unordered_map<const void*, std::unique_ptr<Slot>> parts_;
};

// The installed state. Installing frees the previous one with its parts (tests only), so no part
// may be kept across an installation.
ProcessState& processState();
void installProcessState(std::unique_ptr<ProcessState> state);

}  // namespace orvel
