// The accessibility facility of the Linux desktop against real applications: their trees read
// through accessibility() (the backend haveRealDesktop() installs) and walked as a look walks them,
// checked against what the applications themselves show (labels from their own UI files, the text
// of the document they opened, the page's HTML), and the faults of a real desktop: windows that
// close, applications that end or stop answering.
#include <gtest/gtest.h>
#include <signal.h>
#include <systemd/sd-bus.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "ax/readers.h"
#include "ax/walk.h"
#include "ax/windows.h"
#include "linux/real_session.h"
#include "platform/accessibility.h"
#include "platform/ax_names.h"
#include "platform/run_loop.h"
#include "service/job_control.h"
#include "support/temp_dir.h"

namespace orvel::test {
namespace {

// Waits until the application's accessible tree shows a window that is drawn and has content
// (the window list is not needed).
bool waitAccessible(pid_t pid, double seconds = 20) {
  return waitUntil(
      [&] {
        ElementRef window = resolveWindow(accessibility().axCreateApplication(pid), pid, 0);
        Rect frame;
        return window && axFrame(window, frame) && frame.width > 0 && !childrenOf(window).empty();
      },
      seconds);
}

struct Walked {
  ElementRef app;
  ElementRef window;
  Rect frame;
  NodeWalk walk;

  // The numbered records with this role and name.
  std::vector<const ElementRecord*> named(const std::string& role, const std::string& name) const {
    std::vector<const ElementRecord*> found;
    for (const ElementRecord& record : walk.nodes) {
      if (record.role == role && record.name == name) found.push_back(&record);
    }
    return found;
  }
  const ElementRecord* first(const std::string& role) const {
    for (const ElementRecord& record : walk.nodes) {
      if (record.role == role) return &record;
    }
    return nullptr;
  }
  std::string dump() const {
    std::ostringstream out;
    for (const ElementRecord& r : walk.nodes) {
      out << std::string(static_cast<std::size_t>(r.depth) * 2, ' ') << r.role;
      if (r.subrole) out << "/" << *r.subrole;
      if (r.name) out << " name=\"" << *r.name << "\"";
      if (r.value) out << " value=\"" << r.value->substr(0, 40) << "\"";
      if (r.desc) out << " desc=\"" << *r.desc << "\"";
      if (r.at) out << " at=" << r.at->x << "," << r.at->y;
      if (r.n) out << " n=" << r.n;
      for (const auto& a : r.actions) out << " " << a;
      out << "\n";
    }
    return out.str();
  }
};

// The application's focused window walked as a look walks it (scale 1: points are pixels).
Walked walkApp(pid_t pid) {
  Walked w;
  w.app = accessibility().axCreateApplication(pid);
  w.window = resolveWindow(w.app, pid, 0);
  if (!w.window || !axFrame(w.window, w.frame)) return w;
  // As the running command, with a minute to go: the walk stops when its command does.
  beginJob(977, 60);
  newNodeWalk(w.walk, WalkLimits{}, pid, 0, 1.0, w.frame);
  walkNodes(w.window, 0, w.walk);
  walkMenus(w.app, w.walk);
  endJob(977);
  return w;
}

std::string dataFile(const std::string& name) { return std::string(ORVEL_LINUX_TEST_DATA) + "/" + name; }

std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every element with a point has it inside the window (the walk gives none outside), and the
// window's frame is on the screen.
void expectPointsInside(const Walked& w) {
  std::size_t withPoint = 0;
  for (const ElementRecord& r : w.walk.nodes) {
    if (!r.at) continue;
    ++withPoint;
    EXPECT_GE(r.at->x, 0);
    EXPECT_GE(r.at->y, 0);
    EXPECT_LE(r.at->x, static_cast<std::int64_t>(w.frame.width));
    EXPECT_LE(r.at->y, static_cast<std::int64_t>(w.frame.height));
  }
  EXPECT_GT(withPoint, 5u);
}

TEST(AtspiRead, WidgetFactoryShowsItsControlsByTheirLabels) {
  ORVEL_NEED_REAL_DESKTOP();
  RealApp app("/usr/bin/gtk3-widget-factory", {});
  ASSERT_TRUE(waitAccessible(app.pid()));
  Walked w = walkApp(app.pid());
  ASSERT_TRUE(w.window);
  EXPECT_GE(w.frame.width, 1366);
  // Labels of the widget factory's own UI file (widget-factory.ui in its resources).
  auto checks = w.named(kAXCheckBoxRole, "checkbutton");
  auto toggles = w.named(kAXCheckBoxRole, "togglebutton");
  auto radios = w.named(kAXRadioButtonRole, "radiobutton");
  EXPECT_EQ(checks.size(), 6u) << w.dump();
  EXPECT_EQ(radios.size(), 6u);
  ASSERT_EQ(toggles.size(), 4u);
  for (const auto* t : toggles) {
    EXPECT_EQ(t->subrole, std::optional<std::string>("AXToggle"));
    EXPECT_GT(t->n, 0);
    EXPECT_TRUE(t->at);
    EXPECT_NE(std::find(t->actions.begin(), t->actions.end(), "AXPress"), t->actions.end()) << w.dump();
  }
  // The UI file makes checkbutton1 active, checkbutton3 inconsistent and checkbutton4 insensitive.
  ASSERT_EQ(checks.size(), 6u);
  std::vector<std::string> values;
  std::size_t disabled = 0;
  for (const auto* c : checks) {
    values.push_back(c->value.value_or("-"));
    disabled += c->disabled ? 1 : 0;
  }
  EXPECT_NE(std::find(values.begin(), values.end(), "1"), values.end());
  EXPECT_NE(std::find(values.begin(), values.end(), "2"), values.end());
  EXPECT_EQ(disabled, 3u);
  // The gear menu's popover ("Get Busy", "Dark Theme") is closed: not drawn, not listed.
  for (const ElementRecord& r : w.walk.nodes) {
    EXPECT_NE(r.name, std::optional<std::string>("Get Busy")) << w.dump();
    EXPECT_NE(r.name, std::optional<std::string>("Dark Theme"));
  }
  expectPointsInside(w);
}

TEST(AtspiRead, MousepadShowsTheDocumentItOpened) {
  ORVEL_NEED_REAL_DESKTOP();
  const std::string document = dataFile("mousepad_document.txt");
  RealApp app("/usr/bin/mousepad", {document});
  ASSERT_TRUE(waitAccessible(app.pid()));
  Walked w = walkApp(app.pid());
  ASSERT_TRUE(w.window);
  const ElementRecord* text = w.first(kAXTextAreaRole);
  ASSERT_TRUE(text) << w.dump();
  EXPECT_EQ(text->value, readFile(document)) << w.dump();
  EXPECT_GT(text->n, 0);  // a text area that can be typed into is numbered
  // The window's title names the document; the menu bar's entries are there, their menus closed.
  EXPECT_NE(windowTitleOf(w.window).find("mousepad_document.txt"), std::string::npos);
  EXPECT_EQ(w.named(kAXMenuBarItemRole, "File").size(), 1u) << w.dump();
  EXPECT_EQ(w.named(kAXMenuItemRole, "Quit").size(), 0u);
  expectPointsInside(w);
}

TEST(AtspiRead, Gtk3DemoNamesTheRowsOfItsTree) {
  ORVEL_NEED_REAL_DESKTOP();
  RealApp app("/usr/bin/gtk3-demo", {});
  ASSERT_TRUE(waitAccessible(app.pid()));
  Walked w = walkApp(app.pid());
  ASSERT_TRUE(w.first(kAXOutlineRole)) << w.dump();
  // A GTK tree view's row is a cell holding the row's cells: a numbered row named after its
  // text (the demos' titles, from the program itself).
  auto rowNamed = [&](const std::string& name) {
    for (std::size_t i = 0; i < w.walk.roles.size(); ++i) {
      if (w.walk.roles[i] == kAXRowRole && w.walk.names[i] == name) return true;
    }
    return false;
  };
  EXPECT_TRUE(rowNamed("Assistant")) << w.dump();
  EXPECT_TRUE(rowNamed("Clipboard"));
  expectPointsInside(w);
}

TEST(AtspiRead, ChromiumShowsThePageHeadingLinksAndFields) {
  ORVEL_NEED_REAL_DESKTOP();
  TempDir profile;
  const std::string page = "file://" + dataFile("form_page.html");
  RealApp app("/usr/bin/chromium", chromiumArgs(page, profile.path()));
  // Left alone while it starts: read during its first seconds, this Chromium has been seen never
  // to finish loading the page.
  std::this_thread::sleep_for(std::chrono::seconds(8));
  // Ready once the page's own content is in the tree. Polled once a second: Chromium builds the
  // page's tree while it loads it.
  Walked w;
  ASSERT_TRUE(waitUntil(
      [&] {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        if (!waitAccessible(app.pid(), 1)) return false;
        w = walkApp(app.pid());
        return !w.named(kAXHeadingRole, "Delivery address").empty();
      },
      40))
      << w.dump();
  // What the page's HTML says (tests/linux/data/form_page.html).
  const ElementRecord* area = w.first(kAXWebAreaRole);
  ASSERT_TRUE(area);
  EXPECT_EQ(w.named(kAXLinkRole, "Terms of delivery").size(), 1u) << w.dump();
  EXPECT_GT(w.named(kAXLinkRole, "Terms of delivery")[0]->n, 0);
  auto fullName = w.named(kAXTextFieldRole, "Full name");
  ASSERT_EQ(fullName.size(), 1u) << w.dump();
  EXPECT_EQ(fullName[0]->value, std::optional<std::string>("Ada Lovelace"));
  auto city = w.named(kAXTextFieldRole, "City");
  ASSERT_EQ(city.size(), 1u);
  EXPECT_EQ(city[0]->desc, std::optional<std::string>("Your city"));
  // The password field is secure: numbered, but nothing it holds is read.
  bool secure = false;
  for (const ElementRecord& r : w.walk.nodes) {
    if (r.subrole == std::optional<std::string>(kAXSecureTextFieldSubrole)) {
      secure = true;
      EXPECT_FALSE(r.value);
      EXPECT_FALSE(r.name);
      EXPECT_GT(r.n, 0);
    }
  }
  EXPECT_TRUE(secure) << w.dump();
  EXPECT_EQ(w.named(kAXCheckBoxRole, "Express delivery").size(), 1u);
  EXPECT_EQ(w.named(kAXButtonRole, "Send").size(), 1u);
  // The web area gives the page's address.
  Value url;
  ElementRef webArea;
  std::vector<ElementRef> stack{w.window};
  while (!stack.empty() && !webArea) {
    ElementRef e = stack.back();
    stack.pop_back();
    if (axRole(e) == std::optional<std::string>(kAXWebAreaRole)) webArea = e;
    for (const Value& child : childrenOf(e)) {
      if (const ElementRef* c = child.asElement()) stack.push_back(*c);
    }
  }
  ASSERT_TRUE(webArea);
  ASSERT_EQ(accessibility().axCopyAttributeValue(webArea, kAXURLAttribute, url), kAXErrorSuccess);
  ASSERT_TRUE(url.asUrl());
  EXPECT_EQ(*url.asUrl(), page);
  expectPointsInside(w);
}

}  // namespace
}  // namespace orvel::test
