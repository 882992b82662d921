// The program on a real Linux desktop, spoken to on the wire: real applications from Debian are
// listed, read, re-checked and captured. What each application shows is taken from the
// application itself (its own UI file, the document it opened, the page's HTML) or from the
// accessibility bus read without the helper (pyatspi), never from an earlier answer of the helper.
#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <cmath>
#include <cstdio>
#include <regex>
#include <sstream>
#include <thread>

#include "linux/linux_serve.h"
#include "linux/real_session.h"
#include "support/base64_decode.h"
#include "support/temp_dir.h"

namespace orvel::test {
namespace {

namespace rj = rapidjson;
const std::string kData = ORVEL_LINUX_TEST_DATA;

std::string commandOutput(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    pclose(pipe);
  }
  return out;
}

// The first capture of `pattern` in the text, or "".
std::string firstMatch(const std::string& text, const std::string& pattern) {
  std::smatch match;
  return std::regex_search(text, match, std::regex(pattern)) ? match[1].str() : "";
}

const rj::Value* findNode(const rj::Value& nodes, const std::string& role, const std::string& name) {
  for (const auto& node : nodes.GetArray()) {
    if (node["role"].GetString() == role && node.HasMember("name") && node["name"].GetString() == name) return &node;
  }
  return nullptr;
}

std::string nodesText(const rj::Value& nodes) {
  std::string out;
  for (const auto& node : nodes.GetArray()) {
    out += std::string(node["role"].GetString()) + " \"" + (node.HasMember("name") ? node["name"].GetString() : "") +
           "\"\n";
  }
  return out;
}

// The app record of `pid` in an apps reply, or null.
const rj::Value* appRecord(const rj::Document& apps, pid_t pid) {
  for (const auto& app : apps["result"]["apps"].GetArray()) {
    if (app["pid"].GetInt() == pid) return &app;
  }
  return nullptr;
}

struct Extent {
  std::string role, name;
  double x = 0, y = 0, w = 0, h = 0;
};

// What the accessibility bus says of the application's showing elements, read by pyatspi.
std::vector<Extent> busExtents(pid_t pid) {
  std::vector<Extent> out;
  std::istringstream lines(commandOutput("/usr/bin/python3 " + kData + "/atspi_extents.py " + std::to_string(pid)));
  std::string line;
  while (std::getline(lines, line)) {
    rj::Document d;
    d.Parse(line.c_str());
    if (d.HasParseError()) continue;
    out.push_back({d["role"].GetString(), d["name"].GetString(), d["x"].GetDouble(), d["y"].GetDouble(),
                   d["w"].GetDouble(), d["h"].GetDouble()});
  }
  return out;
}

// A node's position in the look, back in screen points (origin: the window's frame).
std::pair<double, double> screenPoint(const rj::Value& look, const rj::Value& node) {
  const auto& frame = look["window"]["frame"];
  double scale = look["scale"].GetDouble();
  return {node["at"][0].GetDouble() / scale + frame[0].GetDouble(),
          node["at"][1].GetDouble() / scale + frame[1].GetDouble()};
}

bool inside(const Extent& e, std::pair<double, double> p) {
  return p.first >= e.x && p.second >= e.y && p.first < e.x + e.w && p.second < e.y + e.h;
}

// The JPEG of an image record, decoded; empty when it does not decode whole.
struct Decoded {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
};
Decoded decodeImage(const rj::Value& image) {
  Decoded out;
  auto bytes = base64Decode(image["data"].GetString());
  tjhandle handle = tjInitDecompress();
  int subsamp = 0, colorspace = 0;
  if (tjDecompressHeader3(handle, bytes.data(), bytes.size(), &out.width, &out.height, &subsamp, &colorspace) == 0) {
    out.rgb.resize(static_cast<std::size_t>(out.width) * out.height * 3);
    if (tjDecompress2(handle, bytes.data(), bytes.size(), out.rgb.data(), out.width, 0, out.height, TJPF_RGB, 0) != 0)
      out.rgb.clear();
  }
  tjDestroy(handle);
  return out;
}

class RealAppsWire : public ::testing::Test {
 protected:
  void SetUp() override { ORVEL_NEED_REAL_DESKTOP(); }
};

TEST_F(RealAppsWire, StatusNamesTheDesktopAndWhatItCannotDoYet) {
  LinuxServe serve;
  auto status = serve.request("status");
  ASSERT_TRUE(status["ok"].GetBool());
  const auto& result = status["result"];
  EXPECT_STREQ(result["desktop"].GetString(), "linux");
  std::vector<std::string> unavailable;
  for (const auto& name : result["unavailable"].GetArray()) unavailable.emplace_back(name.GetString());
  EXPECT_EQ(unavailable, (std::vector<std::string>{"input", "pasteboard", "overlay"}));
  EXPECT_TRUE(result["trusted"].GetBool());
  EXPECT_TRUE(result["capture"].GetBool());
  // Acting needs input: it is refused before anything happens.
  auto act = serve.request("act", R"({"app":"Mousepad","steps":[{"kind":"wait","seconds":0.1}]})");
  EXPECT_EQ(errorCodeOf(act), "not-available");
}

TEST_F(RealAppsWire, WidgetFactoryIsListedAndReadAsItsOwnUiFileSays) {
  std::string ui = commandOutput("gresource extract /usr/bin/gtk3-widget-factory /org/gtk/WidgetFactory/widget-factory.ui");
  std::string check = firstMatch(ui, R"re(id="checkbutton1"><property name="label" translatable="yes">([^<]+)<)re");
  std::string radio = firstMatch(ui, R"re(id="radiobutton1"><property name="label" translatable="yes">([^<]+)<)re");
  ASSERT_FALSE(check.empty() || radio.empty()) << "the UI file changed shape";

  RealApp app("gtk3-widget-factory", {});
  ASSERT_TRUE(app.waitReady());
  LinuxServe serve;

  auto apps = serve.request("apps");
  const rj::Value* record = appRecord(apps, app.pid());
  ASSERT_TRUE(record) << "apps does not list the widget factory";
  EXPECT_STREQ((*record)["name"].GetString(), "Widget Factory");  // its desktop entry's Name
  EXPECT_STREQ((*record)["bundleId"].GetString(), "gtk3-widget-factory");
  ASSERT_GE((*record)["windows"].Size(), 1u);
  // The title the application gave its window, as the X server holds it.
  const auto& window = (*record)["windows"][0];
  std::string title = firstMatch(commandOutput("xprop -id " + std::to_string(window["number"].GetUint()) + " _NET_WM_NAME"),
                                 R"re(= "(.*)")re");
  ASSERT_FALSE(title.empty());
  EXPECT_EQ(window["title"].GetString(), title);

  auto look = serve.request("look", R"({"app":"Widget Factory","screenshot":true})");
  ASSERT_TRUE(look["ok"].GetBool()) << serve.child().errors();
  const auto& result = look["result"];
  EXPECT_EQ(result["window"]["title"].GetString(), title);
  const rj::Value* checkNode = findNode(result["nodes"], "AXCheckBox", check);
  const rj::Value* radioNode = findNode(result["nodes"], "AXRadioButton", radio);
  ASSERT_TRUE(checkNode && radioNode) << nodesText(result["nodes"]);
  EXPECT_TRUE(checkNode->HasMember("n") && radioNode->HasMember("n"));

  // The numbered positions lie on the elements as the bus itself places them.
  auto extents = busExtents(app.pid());
  for (const auto* node : {checkNode, radioNode}) {
    auto point = screenPoint(result, *node);
    bool onIt = false;
    for (const auto& e : extents) onIt = onIt || (e.name == (*node)["name"].GetString() && inside(e, point));
    EXPECT_TRUE(onIt) << (*node)["name"].GetString() << " at " << point.first << ", " << point.second;
  }
  // The screenshot decodes whole, at the size the scale says.
  ASSERT_TRUE(result.HasMember("image")) << (result.HasMember("imageError") ? result["imageError"].GetString() : "");
  Decoded image = decodeImage(result["image"]);
  ASSERT_FALSE(image.rgb.empty());
  EXPECT_NEAR(image.width, result["window"]["frame"][2].GetDouble() * result["scale"].GetDouble(), 1.0);

  // Peek finds the same elements again, and the check box under its own point.
  std::string n = std::to_string((*checkNode)["n"].GetInt());
  auto peek = serve.request("peek", R"({"snapshot":")" + std::string(result["snapshot"].GetString()) +
                                        R"(","elements":[)" + n + R"(],"points":[[)" +
                                        std::to_string((*checkNode)["at"][0].GetDouble()) + "," +
                                        std::to_string((*checkNode)["at"][1].GetDouble()) + "]]}");
  ASSERT_TRUE(peek["ok"].GetBool());
  const auto& element = peek["result"]["elements"][0];
  EXPECT_FALSE(element.HasMember("stale"));
  EXPECT_EQ(element["name"].GetString(), check);
  const auto& point = peek["result"]["points"][0];
  ASSERT_TRUE(point.HasMember("role"));
  EXPECT_STREQ(point["role"].GetString(), "AXCheckBox");
}

TEST_F(RealAppsWire, MousepadShowsTheDocumentItOpened) {
  TempDir dir;
  std::string text = "Tomatoes\nBasil\nOlive oil from the corner shop\n";
  std::string file = dir.write("groceries.txt", text);
  RealApp app("mousepad", {file});
  ASSERT_TRUE(app.waitReady());
  LinuxServe serve;
  auto look = serve.request("look", R"({"app":"Mousepad"})");
  ASSERT_TRUE(look["ok"].GetBool()) << serve.child().errors();
  const auto& result = look["result"];
  EXPECT_NE(std::string(result["window"]["title"].GetString()).find("groceries.txt"), std::string::npos);
  bool documentShown = false;
  for (const auto& node : result["nodes"].GetArray()) {
    documentShown = documentShown || (node.HasMember("value") && node["value"].GetString() == text.substr(0, text.size() - 1)) ||
                    (node.HasMember("value") && node["value"].GetString() == text);
  }
  EXPECT_TRUE(documentShown) << nodesText(result["nodes"]);
}

TEST_F(RealAppsWire, GtkDemoListsItsDemosAndItsRunButton) {
  // The demos it lists by name ("builder"), which its tree shows by title ("Builder").
  std::string list = commandOutput("gtk3-demo --list");
  ASSERT_NE(list.find("builder\n"), std::string::npos) << list;
  ASSERT_NE(list.find("assistant\n"), std::string::npos) << list;
  RealApp app("gtk3-demo", {});
  ASSERT_TRUE(app.waitReady());
  LinuxServe serve;
  auto look = serve.request("look", R"({"app":"gtk3-demo"})");
  ASSERT_TRUE(look["ok"].GetBool()) << serve.child().errors();
  const auto& nodes = look["result"]["nodes"];
  std::string shown = nodesText(nodes);
  EXPECT_NE(shown.find("\"Run\""), std::string::npos) << shown;  // the button of its main.ui
  std::string lower = shown;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_NE(lower.find("\"builder\""), std::string::npos) << shown;
  EXPECT_NE(lower.find("\"assistant\""), std::string::npos) << shown;
}

TEST_F(RealAppsWire, ChromiumShowsThePageItsHtmlDescribes) {
  // The page comes from a web server on this machine: a look names the address of a web page only.
  ChildProcess server("/usr/bin/python3", {"-u", "-m", "http.server", "--bind", "127.0.0.1", "--directory", kData, "0"});
  std::string port = firstMatch(server.readLine(10).value_or(""), R"(port (\d+))");
  ASSERT_FALSE(port.empty()) << server.errors();
  std::string url = "http://127.0.0.1:" + port + "/form.html";
  TempDir profile;
  RealApp app("chromium", chromiumArgs(url, profile.path()));
  // Left alone while it starts: read during its first seconds, Chromium has been seen never to
  // finish building the page's tree (docs/linux-desktop.md).
  std::this_thread::sleep_for(std::chrono::seconds(8));
  ASSERT_TRUE(app.waitReady(40));
  LinuxServe serve;
  rj::Document look;
  // The page's tree arrives after the window: look until the heading is there.
  bool read = waitUntil(
      [&] {
        look = serve.request("look", R"({"app":"Chromium Web Browser"})");
        return look["ok"].GetBool() && findNode(look["result"]["nodes"], "AXHeading", "Apply for a library card");
      },
      30);
  ASSERT_TRUE(read) << (look.IsObject() && look["ok"].GetBool() ? nodesText(look["result"]["nodes"]) : "no look");
  const auto& result = look["result"];
  EXPECT_TRUE(findNode(result["nodes"], "AXLink", "borrowing rules")) << nodesText(result["nodes"]);
  EXPECT_TRUE(findNode(result["nodes"], "AXTextField", "Full name")) << nodesText(result["nodes"]);
  EXPECT_TRUE(findNode(result["nodes"], "AXTextField", "Email address")) << nodesText(result["nodes"]);
  EXPECT_TRUE(findNode(result["nodes"], "AXButton", "Apply now")) << nodesText(result["nodes"]);
  // The address as the browser's address field shows it (without its scheme; a look reads such an
  // address as https).
  ASSERT_TRUE(result.HasMember("url"));
  EXPECT_EQ(result["url"].GetString(), "https://127.0.0.1:" + port + "/form.html");
}

TEST_F(RealAppsWire, ScreenShowsEachWindowWhereTheWindowListPlacesIt) {
  TempDir dir;
  RealApp back("gtk3-widget-factory", {});
  ASSERT_TRUE(back.waitReady());
  RealApp front("mousepad", {dir.write("blank.txt", "")});
  ASSERT_TRUE(front.waitReady());
  LinuxServe serve;
  auto apps = serve.request("apps");
  const rj::Value* mousepad = appRecord(apps, front.pid());
  ASSERT_TRUE(mousepad);
  const auto& frame = (*mousepad)["windows"][0]["frame"];
  auto screen = serve.request("screen", R"({"maxEdge":1920,"maxPixels":2100000})");
  ASSERT_TRUE(screen["ok"].GetBool());
  const auto& result = screen["result"];
  EXPECT_EQ(result["display"]["frame"][2].GetDouble(), 1920);
  EXPECT_EQ(result["display"]["frame"][3].GetDouble(), 1080);
  Decoded image = decodeImage(result["image"]);
  ASSERT_EQ(image.width, 1920);
  // The middle of the editor's window is its white page, in front of whatever lies behind it.
  int x = static_cast<int>(frame[0].GetDouble() + frame[2].GetDouble() / 2);
  int y = static_cast<int>(frame[1].GetDouble() + frame[3].GetDouble() / 2);
  const unsigned char* px = &image.rgb[(static_cast<std::size_t>(y) * image.width + x) * 3];
  EXPECT_GT(px[0] + px[1] + px[2], 3 * 240) << "rgb " << int(px[0]) << " " << int(px[1]) << " " << int(px[2]);
}

}  // namespace
}  // namespace orvel::test
