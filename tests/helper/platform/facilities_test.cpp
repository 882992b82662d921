// The facility accessors: each one reaches the backend installed at the moment of the call, as
// that backend's own facility. Logic holds no platform of its own, so an accessor that kept an
// earlier backend would make every later test (and a re-installed desktop) read a freed one.
#include <gtest/gtest.h>

#include "platform/platform.h"
#include "support/sim_fixture.h"

namespace orvel::test {
namespace {

struct Facility {
  const char* name;
  const void* (*reached)();               // through the accessor
  const void* (*ofBackend)(Platform& p);  // the same facility of the installed backend
};

template <typename F, F& (*accessor)()>
Facility facility(const char* name) {
  return {name, [] { return static_cast<const void*>(&accessor()); },
          [](Platform& p) { return static_cast<const void*>(static_cast<F*>(&p)); }};
}

TEST(Facilities, EachAccessorReachesTheBackendInstalledNow) {
  const Facility table[] = {
      facility<SystemFacts, systemFacts>("systemFacts"),
      facility<Clocks, clocks>("clocks"),
      facility<Processes, processes>("processes"),
      facility<Accessibility, accessibility>("accessibility"),
      facility<WindowServer, windowServer>("windowServer"),
      facility<Workspace, workspace>("workspace"),
      facility<Events, events>("events"),
      facility<SkyLight, skyLight>("skyLight"),
      facility<KeyboardLayout, keyboardLayout>("keyboardLayout"),
      facility<Pasteboard, pasteboard>("pasteboard"),
      facility<ScreenCapture, screenCapture>("screenCapture"),
      facility<Toolkit, toolkit>("toolkit"),
  };
  // The second desktop is made while the first is still installed, so the two never share an
  // address and an accessor that kept the first one cannot pass by chance.
  const char* scenes[] = {R"({"system":{"os":"13.6","home":"/Users/first"}})",
                          R"({"system":{"os":"26.1","home":"/Users/second"}})"};
  for (const char* scene : scenes) {
    Platform& installed = useScene(scene);
    for (const Facility& f : table) EXPECT_EQ(f.reached(), f.ofBackend(installed)) << f.name << " in " << scene;
  }
  // And what the facilities answer comes from the desktop installed last.
  EXPECT_EQ(systemFacts().osVersion().major, 26);
  EXPECT_EQ(processes().homeDirectory(), "/Users/second");
}

}  // namespace
}  // namespace orvel::test
