// The apps command over the demo desktop, through the real program.
#include <gtest/gtest.h>

#include <map>

#include "support/child_process.h"
#include "support/control_socket.h"
#include "support/json.h"
#include "support/temp_dir.h"

namespace orvel::test {
namespace {

class DemoServe {
 public:
  DemoServe() : child_(HELPER_PATH, {"serve"}, {"ORVEL_SIM_CONTROL=" + socket()}) { child_.readLine(); }
  rapidjson::Document request(const std::string& line) {
    child_.send(line + "\n");
    return parseJson(child_.readLine().value_or(""));
  }
  std::string socket() const { return dir_.file("desktop.sock"); }

 private:
  TempDir dir_;
  ChildProcess child_;
};

// The app entries of an apps result by name (the last one of a name wins).
std::map<std::string, const rapidjson::Value*> byName(const rapidjson::Value& result) {
  std::map<std::string, const rapidjson::Value*> apps;
  for (const auto& app : result["apps"].GetArray()) apps[app["name"].GetString()] = &app;
  return apps;
}

TEST(AppsWire, ListsTheAppsTheUserWorksWithAndTheirWindows) {
  DemoServe serve;
  auto reply = serve.request(R"({"id":1,"cmd":"apps"})");
  ASSERT_TRUE(reply["ok"].GetBool());
  const auto& result = reply["result"];
  auto apps = byName(result);
  for (const char* absent : {"Orvel", "Menu Clock", "Backup Agent", "SecurityAgent"}) {
    EXPECT_EQ(apps.count(absent), 0u) << absent << " is no ordinary app of the user's";
  }
  ASSERT_EQ(apps.count("TextEdit"), 1u);
  const auto& textEdit = *apps["TextEdit"];
  EXPECT_TRUE(textEdit["front"].GetBool());
  EXPECT_FALSE(textEdit["hidden"].GetBool());
  EXPECT_EQ(textEdit["bundleId"], "com.apple.TextEdit");
  const auto& windows = textEdit["windows"];
  ASSERT_EQ(windows.Size(), 2u);
  EXPECT_EQ(windows[0]["number"].GetInt(), 2001);
  EXPECT_EQ(windows[0]["title"], "Shopping list.txt");
  EXPECT_EQ(toJson(windows[0]["frame"]), "[120.0,90.0,800.0,600.0]");
  EXPECT_EQ(windows[0]["display"].GetInt(), 1);
  EXPECT_FALSE(windows[0].HasMember("offScreen"));
  EXPECT_EQ(windows[1]["number"].GetInt(), 2002);  // minimized
  EXPECT_TRUE(windows[1]["offScreen"].GetBool());
  EXPECT_EQ(apps["System Settings"]->operator[]("windows")[0]["display"].GetInt(), 2);
  EXPECT_FALSE(result.HasMember("installed"));

  EXPECT_EQ(toJson(result["displays"]),
            R"([{"id":1,"frame":[0.0,0.0,1512.0,982.0],"main":true},)"
            R"({"id":2,"frame":[1512.0,0.0,1920.0,1080.0],"main":false}])");
}

TEST(AppsWire, TwoCopiesOfOneAppAreBothListed) {
  DemoServe serve;
  auto reply = serve.request(R"({"id":1,"cmd":"apps"})");
  int previews = 0;
  for (const auto& app : reply["result"]["apps"].GetArray()) previews += app["name"] == "Preview" ? 1 : 0;
  EXPECT_EQ(previews, 2);
}

TEST(AppsWire, OffScreenWindowsNeedTheAccessibilityPermission) {
  DemoServe serve;
  EXPECT_EQ(control(serve.socket(), R"({"cmd":"system","set":{"accessibility":false}})"), "{\"ok\":true}");
  auto reply = serve.request(R"({"id":1,"cmd":"apps"})");
  const auto& windows = (*byName(reply["result"])["TextEdit"])["windows"];
  ASSERT_EQ(windows.Size(), 1u);
  EXPECT_EQ(windows[0]["number"].GetInt(), 2001);
}

TEST(AppsWire, InstalledAppsComeWhenAskedFor) {
  DemoServe serve;
  for (const char* yes : {"true", "1", "-2.5"}) {
    auto reply = serve.request(std::string(R"({"id":1,"cmd":"apps","args":{"installed":)") + yes + "}}");
    const auto& installed = reply["result"]["installed"];
    ASSERT_TRUE(installed.IsArray()) << yes;
    std::map<std::string, std::string> found;
    for (const auto& app : installed.GetArray()) found[app["bundleId"].GetString()] = app["name"].GetString();
    EXPECT_EQ(found["com.apple.Terminal"], "Terminal") << "one folder deep is scanned";
    EXPECT_EQ(found["com.example.menuclock"], "Menu Clock") << "the home folder's Applications is scanned";
    EXPECT_EQ(found.count("com.example.hidden"), 0u) << "two folders deep is not scanned";
  }
  for (const char* no : {"false", "0", "\"yes\"", "null"}) {
    auto reply = serve.request(std::string(R"({"id":1,"cmd":"apps","args":{"installed":)") + no + "}}");
    EXPECT_FALSE(reply["result"].HasMember("installed")) << no;
  }
}

}  // namespace
}  // namespace orvel::test
