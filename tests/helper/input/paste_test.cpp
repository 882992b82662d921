// Pasting through the general pasteboard, and putting the user's clipboard back.
#include "input/paste.h"

#include <gtest/gtest.h>

#include <thread>

#include "input/key_combo.h"
#include "job/exit_hold.h"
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

TEST(PasteText, AnotherApplicationsWriteMeanwhileStays) {
  useScene("{}");
  pasteboard().pasteboardClear();
  pasteboard().pasteboardWriteItems(kUsersItems);
  RunningJob job(1);
  std::thread otherApp([] {
    // As soon as the helper's text is there, another application takes the pasteboard.
    while (!holdsText("typed")) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    pasteboard().pasteboardClear();
    pasteboard().pasteboardWriteString("theirs");
  });
  pasteText({10, false}, "typed", false);
  otherApp.join();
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
        while (!holdsText("typed")) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        waitForExitHolds(std::chrono::seconds(5));
        bool back = sameItems(pasteboard().pasteboardItems(), kUsersItems);
        paste.join();
        std::_Exit(back ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace orvel::test
