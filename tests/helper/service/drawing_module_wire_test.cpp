// The drawing module through the real program: the one-shot tools that never draw load none of
// the drawing, font and image libraries; a command that needs a picture loads the module from the
// program's own folder; without the module those commands fail as a failed capture does, and
// everything else still works.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/json.h"
#include "support/temp_dir.h"

namespace orvel::test {
namespace {

struct ToolRun {
  int status = -1;
  std::string out;
  std::string err;
};

ToolRun finish(ChildProcess& child) {
  child.closeInput();
  ToolRun r;
  r.out = child.readAll(30);
  r.status = child.wait(30).value_or(-1);
  r.err = child.errors();
  return r;
}

// Runs the program with the dynamic loader reporting every object it loads on standard error.
ToolRun traced(const std::vector<std::string>& args) {
  ChildProcess child(HELPER_PATH, args, {"LD_DEBUG=files"});
  return finish(child);
}

// The libraries only drawing and image files need, and the module that holds them.
const char* const kPictureLibraries[] = {"libcairo",      "libpango",    "libpng",      "libturbojpeg",
                                         "libpixman",     "libglib",     "libgobject",  "libfontconfig",
                                         "libfreetype",   "libharfbuzz", DRAWING_MODULE_FILE};

std::vector<std::string> pictureLibrariesIn(const std::string& log) {
  std::vector<std::string> found;
  for (const char* name : kPictureLibraries) {
    if (log.find(name) != std::string::npos) found.push_back(name);
  }
  return found;
}

TEST(DrawingModule, ToolsThatNeverDrawLoadNoPictureLibraries) {
  const std::vector<std::vector<std::string>> tools = {
      {},  // the usage line
      {"sky-probe"},
      {"front-window", "0"},
      {"watch-window", "com.apple.TextEdit"},
      {"apps-info", "com.apple.Safari", "com.apple.TextEdit"},
      {"automation", "com.apple.Safari"},
      {"default-browser"},
      {"screen-access"},
  };
  for (const auto& args : tools) {
    std::string shown = args.empty() ? "(none)" : args[0];
    ToolRun r = traced(args);
    // The trace works: the C library is in it.
    ASSERT_NE(r.err.find("libc.so"), std::string::npos) << shown << ": no loader trace";
    EXPECT_EQ(pictureLibrariesIn(r.err), std::vector<std::string>{}) << shown;
  }
}

TEST(DrawingModule, AToolThatTakesAPictureLoadsTheModuleBesideTheProgram) {
  ToolRun r = traced({"window-image", "2001", "400"});
  EXPECT_EQ(r.status, 0);
  EXPECT_FALSE(r.out.empty());
  std::string module = std::filesystem::path(HELPER_PATH).parent_path() / DRAWING_MODULE_FILE;
  EXPECT_NE(r.err.find("file=" + module), std::string::npos) << "the module was not loaded from " << module;
  EXPECT_NE(r.err.find("libcairo"), std::string::npos);
}

// The program alone in a folder of its own, with what the case puts beside it.
class LoneProgram {
 public:
  explicit LoneProgram(const std::string& moduleContents) {
    std::filesystem::copy_file(HELPER_PATH, path());
    if (!moduleContents.empty()) dir_.write(DRAWING_MODULE_FILE, moduleContents);
  }
  std::string path() const { return dir_.file("orvel-mac-helper"); }

  // Runs it from the folder that holds the real module, with that folder on the library search
  // path: neither may be used to find the module.
  ToolRun run(const std::vector<std::string>& args) {
    std::string builtFolder = std::filesystem::path(HELPER_PATH).parent_path();
    std::vector<std::string> shellArgs{"-c", "cd \"$0\" && exec \"$@\"", builtFolder, path()};
    shellArgs.insert(shellArgs.end(), args.begin(), args.end());
    ChildProcess child("/bin/sh", shellArgs, {"LD_LIBRARY_PATH=" + builtFolder});
    return finish(child);
  }
  ChildProcess serve() {
    std::string builtFolder = std::filesystem::path(HELPER_PATH).parent_path();
    return ChildProcess("/bin/sh", {"-c", "cd \"$0\" && exec \"$@\"", builtFolder, path(), "serve"},
                        {"LD_LIBRARY_PATH=" + builtFolder});
  }

 private:
  TempDir dir_;
};

struct MissingCase {
  const char* name;
  std::string moduleContents;  // empty: no module at all
};
const MissingCase kMissing[] = {{"no module", ""}, {"not a library", "not a shared object\n"}};

TEST(DrawingModule, WithoutTheModuleAPictureFailsAsAFailedCapture) {
  for (const auto& c : kMissing) {
    LoneProgram program(c.moduleContents);
    ToolRun r = program.run({"window-image", "2001", "400"});
    EXPECT_EQ(r.status, 5) << c.name;  // the status of a capture that failed
    EXPECT_EQ(r.out, "") << c.name;
    EXPECT_NE(r.err.find("orvel-mac-helper: pictures are unavailable: "), std::string::npos) << c.name << ": " << r.err;

    ChildProcess serve = program.serve();
    ASSERT_TRUE(serve.readLine()) << c.name << ": no ready event";
    serve.send(R"({"id":1,"cmd":"screen"})"
               "\n");
    auto reply = parseJson(serve.readLine(20).value_or(""));
    ASSERT_TRUE(reply.IsObject()) << c.name;
    EXPECT_EQ(toJson(reply["error"]), R"({"code":"internal","message":"Couldn't capture that display"})") << c.name;
  }
}

TEST(DrawingModule, WithoutTheModuleToolsThatNeverDrawWorkAsBefore) {
  ToolRun full = traced({"sky-probe"});
  for (const auto& c : kMissing) {
    LoneProgram program(c.moduleContents);
    ToolRun r = program.run({"sky-probe"});
    EXPECT_EQ(r.status, 0) << c.name;
    EXPECT_EQ(r.out, full.out) << c.name;
    EXPECT_EQ(r.err, "") << c.name;
  }
}

}  // namespace
}  // namespace orvel::test
