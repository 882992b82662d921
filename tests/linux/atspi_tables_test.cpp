// The tables that translate AT-SPI into the names the helper reads, where they decide something a
// plain lookup would get wrong, and the matching of AT-SPI windows with the window manager's list.
// No session is needed.
#include <atspi/atspi-constants.h>
#include <gtest/gtest.h>

#include "platform/linux/atspi_tables.h"
#include "platform/linux/atspi_windows.h"

namespace orvel::linux_desktop {
namespace {

StateSet states(std::initializer_list<int> list) {
  StateSet s = 0;
  for (int state : list) s |= StateSet{1} << state;
  return s;
}

struct RoleCase {
  const char* what;
  RoleFacts facts;
  RoleNames expected;
};

TEST(AtspiTables, RolesInTheirContext) {
  const RoleCase cases[] = {
      {"toggle button", {ATSPI_ROLE_TOGGLE_BUTTON}, {"AXCheckBox", "AXToggle"}},
      {"password", {ATSPI_ROLE_PASSWORD_TEXT}, {"AXTextField", "AXSecureTextField"}},
      {"web page", {ATSPI_ROLE_DOCUMENT_WEB}, {"AXWebArea", std::nullopt}},
      {"frame at the top", {ATSPI_ROLE_FRAME, ATSPI_ROLE_APPLICATION, 0, true}, {"AXWindow", "AXStandardWindow"}},
      {"dialog at the top", {ATSPI_ROLE_DIALOG, ATSPI_ROLE_APPLICATION, 0, true}, {"AXWindow", "AXDialog"}},
      {"frame inside", {ATSPI_ROLE_FRAME, ATSPI_ROLE_PANEL}, {"AXGroup", std::nullopt}},
      {"menu bar entry", {ATSPI_ROLE_MENU, ATSPI_ROLE_MENU_BAR}, {"AXMenuBarItem", std::nullopt}},
      {"submenu item", {ATSPI_ROLE_MENU, ATSPI_ROLE_MENU}, {"AXMenuItem", std::nullopt}},
      {"combo box list", {ATSPI_ROLE_MENU, ATSPI_ROLE_COMBO_BOX}, {"AXMenu", std::nullopt}},
      {"single-line text", {ATSPI_ROLE_TEXT, 0, states({ATSPI_STATE_SINGLE_LINE})}, {"AXTextField", std::nullopt}},
      {"multi-line text", {ATSPI_ROLE_TEXT, 0, states({ATSPI_STATE_MULTI_LINE})}, {"AXTextArea", std::nullopt}},
      {"entry", {ATSPI_ROLE_ENTRY}, {"AXTextField", std::nullopt}},
      {"choice list", {ATSPI_ROLE_COMBO_BOX}, {"AXPopUpButton", std::nullopt}},
      {"editable combo", {ATSPI_ROLE_COMBO_BOX, 0, states({ATSPI_STATE_EDITABLE})}, {"AXComboBox", std::nullopt}},
      {"spin button", {ATSPI_ROLE_SPIN_BUTTON, 0, states({ATSPI_STATE_EDITABLE})}, {"AXTextField", std::nullopt}},
      {"tree row", {ATSPI_ROLE_TABLE_CELL, ATSPI_ROLE_TREE_TABLE, 0, false, true}, {"AXRow", std::nullopt}},
      {"cell", {ATSPI_ROLE_TABLE_CELL, ATSPI_ROLE_TABLE}, {"AXCell", std::nullopt}},
      {"tab", {ATSPI_ROLE_PAGE_TAB}, {"AXRadioButton", "AXTabButton"}},
      {"filler", {ATSPI_ROLE_FILLER}, {"AXGroup", std::nullopt}},
  };
  for (const RoleCase& c : cases) EXPECT_EQ(axRoleFor(c.facts), c.expected) << c.what;
}

TEST(AtspiTables, ActionsAsThePlatformNamesThem) {
  // GTK's localized "Click", Chromium's placeholders and context menu, an unknown name kept, one
  // press however many names mean it.
  EXPECT_EQ(axActionsFor({"Click"}), (std::vector<std::string>{"AXPress"}));
  EXPECT_EQ(axActionsFor({"doDefault", "showContextMenu"}), (std::vector<std::string>{"AXShowMenu"}));
  EXPECT_EQ(axActionsFor({"clickAncestor"}), std::vector<std::string>{});
  EXPECT_EQ(axActionsFor({"activate", "press", "edit"}), (std::vector<std::string>{"AXPress", "edit"}));
  EXPECT_EQ(atspiActionIndex({"expand or contract", "edit", "activate"}, "AXPress"), std::optional<int>(2));
  EXPECT_EQ(atspiActionIndex({"edit"}, "AXPress"), std::nullopt);
}

TEST(AtspiTables, WhatIsDrawn) {
  const StateSet shown = states({ATSPI_STATE_VISIBLE, ATSPI_STATE_SHOWING});
  const StateSet hiddenInside = states({ATSPI_STATE_VISIBLE});  // a closed menu's item, a scrolled-out row
  EXPECT_TRUE(isDrawn(shown, std::nullopt, std::nullopt));
  EXPECT_FALSE(isDrawn(0, 10, 10));
  EXPECT_FALSE(isDrawn(hiddenInside, kUnmappedPosition, kUnmappedPosition));
  EXPECT_TRUE(isDrawn(hiddenInside, 10, -300));  // scrolled out of view: still there, as on the platform
  EXPECT_TRUE(drawnNeedsPosition(hiddenInside));
  EXPECT_FALSE(drawnNeedsPosition(shown));
  EXPECT_EQ(axCheckValue(states({ATSPI_STATE_INDETERMINATE, ATSPI_STATE_CHECKED})), 2);
  EXPECT_EQ(axCheckValue(states({ATSPI_STATE_CHECKED})), 1);
}

XClientWindow client(std::uint32_t id, pid_t pid, const char* title, Rect frame, Rect area) {
  XClientWindow c;
  c.window = id;
  c.pid = pid;
  c.title = title;
  c.frame = frame;
  c.client = area;
  c.viewable = true;
  return c;
}

TEST(AtspiTables, WindowsTakeTheWindowListsFrame) {
  const StateSet shown = states({ATSPI_STATE_VISIBLE, ATSPI_STATE_SHOWING});
  // Drawn by the window manager: AT-SPI's frame is the client area; the list's frame has the
  // title bar. Two windows of one title: the frame decides.
  std::vector<AtspiWindow> atspi{{"/a/1", "Doc", Rect{100, 130, 400, 300}, shown},
                                 {"/a/2", "Doc", Rect{600, 130, 400, 300}, shown}};
  std::vector<XClientWindow> clients{client(7, 42, "Doc", {600, 100, 400, 330}, {600, 130, 400, 300}),
                                     client(8, 42, "Doc", {100, 100, 400, 330}, {100, 130, 400, 300}),
                                     client(9, 43, "Other", {100, 100, 400, 330}, {100, 130, 400, 300})};
  AppWindows windows = matchWindows(42, atspi, clients, std::uint32_t{8});
  ASSERT_EQ(windows.windows.size(), 2u);
  EXPECT_EQ(windows.windows[0].path, "/a/2");  // front to back, as the list
  EXPECT_EQ(windows.windows[0].frame, (Rect{600, 100, 400, 330}));
  EXPECT_EQ(windows.windows[1].path, "/a/1");
  EXPECT_EQ(windows.focused, "/a/1");  // the active window
  EXPECT_TRUE(windows.frontmost);
  // A process the list does not know keeps AT-SPI's own facts.
  AppWindows alone = matchWindows(44, atspi, clients, std::nullopt);
  EXPECT_EQ(alone.windows.size(), 2u);
  EXPECT_EQ(alone.windows[0].frame, (Rect{100, 130, 400, 300}));
}

}  // namespace
}  // namespace orvel::linux_desktop
