// Key combinations ("cmd+shift+s") as a key step's `keys` gives them: the input is the text. Each
// is read twice, once with the US keyboard layout and once with no usable layout (then the
// built-in US table answers). A combination that reads gives a key the keyboard has and only the
// modifier flags the grammar knows; the same text reads the same way every time.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "input/key_combo.h"
#include "platform/sim/backend.h"

namespace {

orvel::sim::SimPlatform* desktop = nullptr;  // the installed platform; lives for the process

constexpr std::uint64_t kKnownFlags = orvel::kFlagShift | orvel::kFlagControl | orvel::kFlagOption |
                                      orvel::kFlagCommand | orvel::kFlagSecondaryFn;

void readWithLayout(const std::string& combo, bool layout) {
  desktop->withDesktop([layout](orvel::sim::Desktop& d) { d.system.keyboardLayout = layout; });
  std::uint16_t keyCode = 0;
  std::uint64_t flags = 0;
  if (!orvel::parseKeyCombo(combo, keyCode, flags)) return;
  FUZZ_CHECK(keyCode < 128, "a combination read as a key the keyboard does not have");
  FUZZ_CHECK((flags & ~kKnownFlags) == 0, "a combination read with a flag no modifier word gives");
  std::uint16_t again = 0;
  std::uint64_t flagsAgain = 0;
  FUZZ_CHECK(orvel::parseKeyCombo(combo, again, flagsAgain) && again == keyCode && flagsAgain == flags,
             "a combination read differently the second time");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string error;
  auto sim = orvel::sim::simPlatformFromScene("{}", error);
  FUZZ_CHECK(sim != nullptr, "the empty scene does not load");
  desktop = sim.get();
  orvel::installPlatform(std::move(sim));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string combo(reinterpret_cast<const char*>(data), size);
  readWithLayout(combo, true);
  readWithLayout(combo, false);
  return 0;
}
