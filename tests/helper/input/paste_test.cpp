// Pasting through the general pasteboard, and putting the user's clipboard back.
#include "input/paste.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "input/key_combo.h"
#include "job/exit_hold.h"
#include "platform/clocks.h"
#include "platform/pasteboard.h"
#include "input/running_job.h"
#include "service/job_control.h"
#include "support/sim_fixture.h"

namespace orvel::test {
namespace {

const std::vector<PasteboardItem> kUsersItems = {
    {{{"public.utf8-plain-text", "hello"}, {"public.html", "<b>hello</b>"}, {"public.rtf", "{\\rtf1 hello}"}}},
    {{{"public.png", std::string("\x89PNG\0\x01", 6)}, {"public.file-url", "file:///tmp/a.png"}}},
};

bool sameItems(const std::vector<PasteboardItem>& a, const std::vector<PasteboardItem>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].typedData != b[i].typedData) return false;
  }
  return true;
}

bool holdsText(const std::string& text) {
  auto items = pasteboard().pasteboardItems();
  return items.size() == 1 && items[0].typedData.size() == 1 && items[0].typedData[0].second == text;
}

TEST(PasteText, PostsCommandVAndPutsBackEveryItemAndType) {
  struct Case {
    const char* name;
    std::vector<PasteboardItem> before;
  };
  const Case cases[] = {{"several items with several types", kUsersItems}, {"an empty pasteboard", {}}};
  for (const Case& c : cases) {
    auto& sim = useScene("{}");
    pasteboard().pasteboardClear();
    if (!c.before.empty()) pasteboard().pasteboardWriteItems(c.before);
    RunningJob job(1);
    EXPECT_EQ(pasteText({10, false}, "typed", false), kMenuNotPressed) << c.name;
    auto posted = sim.postedEvents();
    ASSERT_EQ(posted.size(), 2u) << c.name;
    EXPECT_EQ(posted[0].event.keyCode, 9) << c.name;
    EXPECT_EQ(posted[0].event.flags, kFlagCommand) << c.name;
    EXPECT_EQ(posted[0].pid, 10) << c.name;
    EXPECT_TRUE(sameItems(pasteboard().pasteboardItems(), c.before)) << c.name;
  }
}

// An editor whose Edit ▸ Paste (cmd+V) puts the pasteboard's text into its focused field when the
// paste key arrives, as an application does, and then runs the step `later`.
std::string editorScene(const std::string& later) {
  return R"({"apps": [{"pid": 10, "name": "Editor", "ax": {"children": [
      {"role": "AXMenuBar", "children": [{"role": "AXMenuBarItem", "children": [{"role": "AXMenu", "children": [
        {"role": "AXMenuItem", "enabled": true, "actions": ["AXPress"],
         "attrs": {"AXMenuItemCmdChar": "V", "AXMenuItemCmdModifiers": 0},
         "on": {"press": [{"cmd": "paste"}, )" +
         later + R"(]}}]}]}]},
      {"role": "AXWindow", "children": [{"id": "field", "role": "AXTextField", "value": "", "focused": true}]}]}}]})";
}

std::string fieldValue(sim::SimPlatform& sim) {
  return sim.withDesktop([](sim::Desktop& d) {
    const sim::SimElement& field = d.app(10)->elements.at(d.app(10)->ids.at("field"));
    auto value = field.attrs.find("AXValue");
    return value != field.attrs.end() && value->second.asString() ? *value->second.asString() : std::string("(none)");
  });
}

TEST(PasteText, TheKeyFindsTheTextWhichStaysForTheWholeWait) {
  // The editor pastes when the key arrives and once more 150 ms later.
  auto& sim = useScene(editorScene(R"({"cmd": "paste", "delayMs": 150})"));
  pasteboard().pasteboardClear();
  pasteboard().pasteboardWriteItems(kUsersItems);
  RunningJob job(1);
  EXPECT_EQ(pasteText({10, false}, "typed", false), kMenuNotPressed);
  double returned = clocks().mediaTime();
  auto posted = sim.postedEvents();
  ASSERT_FALSE(posted.empty());
  EXPECT_EQ(fieldValue(sim), "typedtyped") << "what the pasteboard held when the key came and 150 ms later";
  EXPECT_GE(returned - posted[0].time, 0.3) << "the user's clipboard is put back 300 ms after the key";
  EXPECT_TRUE(sameItems(pasteboard().pasteboardItems(), kUsersItems));
}

TEST(PasteText, AnotherApplicationsWriteMeanwhileStays) {
  // Another application takes the pasteboard 100 ms after the paste key, within the wait.
  auto& sim = useScene(
      editorScene(R"({"cmd": "pasteboard", "write": [{"public.utf8-plain-text": "theirs"}], "delayMs": 100})"));
  pasteboard().pasteboardClear();
  pasteboard().pasteboardWriteItems(kUsersItems);
  RunningJob job(1);
  pasteText({10, false}, "typed", false);
  EXPECT_EQ(fieldValue(sim), "typed") << "the key came while the helper's text was there";
  EXPECT_TRUE(holdsText("theirs"));
}

TEST(PasteText, TheMenuItemPastesInsteadOfTheKeys) {
  auto& sim = useScene(R"({"apps": [{"pid": 10, "name": "Editor", "ax": {"children": [
      {"role": "AXMenuBar", "children": [{"role": "AXMenuBarItem", "children": [{"role": "AXMenu", "children": [
        {"role": "AXMenuItem", "enabled": true, "actions": ["AXPress"],
         "attrs": {"AXMenuItemCmdChar": "V", "AXMenuItemCmdModifiers": 0}}]}]}]}]}}]})");
  pasteboard().pasteboardClear();
  pasteboard().pasteboardWriteItems(kUsersItems);
  RunningJob job(1);
  EXPECT_EQ(pasteText({10, false}, "typed", true), kMenuPressed);
  EXPECT_TRUE(sim.postedEvents().empty());
  EXPECT_TRUE(sameItems(pasteboard().pasteboardItems(), kUsersItems));
}

TEST(PasteTextDeathTest, AnExitWaitsUntilTheClipboardIsBack) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // In a child process, since a pending exit stays pending: the exit's wait returns only once the
  // user's items are back, so the child ends with 0.
  EXPECT_EXIT(
      {
        useScene("{}");
        pasteboard().pasteboardClear();
        pasteboard().pasteboardWriteItems(kUsersItems);
        beginJob(1, 60);
        std::thread paste([] { pasteText({10, false}, "typed", false); });
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (!holdsText("typed")) {
          if (std::chrono::steady_clock::now() > until) std::_Exit(2);  // the text never came
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        waitForExitHolds(std::chrono::seconds(5));
        bool back = sameItems(pasteboard().pasteboardItems(), kUsersItems);
        paste.join();
        std::_Exit(back ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace orvel::test
