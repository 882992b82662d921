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

#include "ax/readers.h"
#include "ax/walk.h"
#include "ax/windows.h"
#include "linux/real_session.h"
#include "platform/accessibility.h"
#include "platform/ax_names.h"
#include "platform/run_loop.h"
#include "service/job_control.h"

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

[[maybe_unused]] std::string dataFile(const std::string& name) { return std::string(ORVEL_LINUX_TEST_DATA) + "/" + name; }

[[maybe_unused]] std::string readFile(const std::string& path) {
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

}  // namespace
}  // namespace orvel::test
