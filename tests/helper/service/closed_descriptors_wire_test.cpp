// The helper started with standard output closed: no file or socket it opens may take descriptor 1,
// or the protocol lines would go there (here: to the simulated desktop's control socket, whose
// failed write would end serve at once).
#include <gtest/gtest.h>

#include <string>

#include "support/child_process.h"
#include "support/control_socket.h"
#include "support/temp_dir.h"

namespace orvel::test {
namespace {

TEST(ClosedDescriptors, ServeWithStandardOutputClosedKeepsServing) {
  TempDir dir;
  std::string scene = dir.write("scene.json", R"({"system": {"os": "14.5"}})");
  std::string socket = dir.file("control.sock");
  ChildOptions options;
  options.outputClosed = true;
  options.env = {"ORVEL_SIM_SCENE=" + scene, "ORVEL_SIM_CONTROL=" + socket};
  ChildProcess helper(options, HELPER_PATH, {"serve"});
  EXPECT_EQ(control(socket, R"({"cmd":"system","set":{"idleSeconds":0}})"), R"({"ok":true})");
  helper.send("{\"id\":1,\"cmd\":\"status\"}\n");
  // Still running: the ready event and the reply did not go to the control socket and fail.
  EXPECT_EQ(control(socket, R"({"cmd":"system","set":{"idleSeconds":1}})"), R"({"ok":true})");
  helper.closeInput();
  EXPECT_EQ(helper.wait(10), 0);
}

}  // namespace
}  // namespace orvel::test
