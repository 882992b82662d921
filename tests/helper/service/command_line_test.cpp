// The command line of the real program: dispatch, the usage text, and the one-shot subcommands.
#include <gtest/gtest.h>

#include "service/cli.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

namespace orvel::test {
namespace {

// status stays -1 when wait yields no exit status.
struct ToolRun {
  int status = -1;
  std::string out;
  std::string err;
};

// Closes the child's input, reads standard output to its end, then waits for the exit and collects
// standard error.
ToolRun run(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
  ChildProcess child(HELPER_PATH, args, env);
  child.closeInput();
  ToolRun r;
  r.out = child.readAll();
  r.status = child.wait().value_or(-1);
  r.err = child.errors();
  return r;
}

TEST(CommandLine, WrongCommandLinesPrintTheUsageAndExitTwo) {
  // Each line is wrong in its own way: no command, an unknown one, a wrongly cased one, extra
  // arguments, or too few.
  const std::vector<std::vector<std::string>> wrong = {
      {}, {"dance"}, {"serve", "now"}, {"sky-probe", "x"}, {"SERVE"}, {"automation"}, {"default-browser", "x"},
      {"quit"}, {"quit", "a", "b"}, {"copy", "x"}, {"window-text", "1", "2", "3", "4"}, {"window-image", "1"},
  };
  for (const auto& args : wrong) {
    ToolRun r = run(args);
    std::string shown = args.empty() ? "(none)" : args[0];
    EXPECT_EQ(r.status, 2) << shown;
    // The usage text goes to standard error with one trailing newline, and nothing goes to
    // standard output.
    EXPECT_EQ(r.err, std::string(kUsage) + "\n") << shown;
    EXPECT_EQ(r.out, "") << shown;
  }
}

TEST(CommandLine, SkyProbeReportsWhatTheSystemOffers) {
  TempDir dir;
  struct Case {
    const char* scene;
    const char* line;
  };
  // On a 14.5 system every field is false, tested included; on 26.0 every field is true.
  const Case cases[] = {
      {R"({"system":{"os":"14.5"}})",
       R"({"tested":false,"focus":false,"click":false,"occlusion":false,"capture":false})"},
      {R"({"system":{"os":"26.0"}})", R"({"tested":true,"focus":true,"click":true,"occlusion":true,"capture":true})"},
  };
  for (const Case& c : cases) {
    // Each case rewrites the same scene.json in the shared folder.
    ToolRun r = run({"sky-probe"}, {"ORVEL_SIM_SCENE=" + dir.write("scene.json", c.scene)});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, std::string(c.line) + "\n") << c.scene;
  }
}

TEST(CommandLine, ASceneThatCannotBeLoadedStopsTheProgramWithOneLine) {
  TempDir dir;
  // A pid of 0 is rejected by the scene loader.
  std::string broken = dir.write("broken.json", "{\"apps\": [{\"pid\": 0}]}");
  struct Case {
    std::string path;
    std::string line;
  };
  const Case cases[] = {
      {dir.file("missing.json"), "orvel-mac-helper: scene " + dir.file("missing.json") + ": cannot be read\n"},
      {broken, "orvel-mac-helper: scene " + broken + ": apps[0].pid: expected a process id above 0 or \"parent\"\n"},
  };
  for (const Case& c : cases) {
    ToolRun r = run({"sky-probe"}, {"ORVEL_SIM_SCENE=" + c.path});
    // Exit status 1 for a bad scene, apart from the 2 of a wrong command line.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.line);
    EXPECT_EQ(r.out, "");
  }
}

}  // namespace
}  // namespace orvel::test
