// The overlay's arithmetic: the bar's layout and place, the cursor's entry, spring, arrival,
// pulse and placement, and the two coordinate spaces.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "overlay/bar_layout.h"
#include "overlay/coordinates.h"
#include "overlay/cursor_drawing.h"
#include "overlay/cursor_motion.h"

namespace orvel::test {
namespace {

// Formats a rect as (x, y, width, height) for failure messages.
std::string text(Rect r) {
  return "(" + std::to_string(r.x) + ", " + std::to_string(r.y) + ", " + std::to_string(r.width) + ", " +
         std::to_string(r.height) + ")";
}

TEST(OverlayArithmetic, BarLayoutPlacesLabelAndButtonAndCutsTheLabelAt420Points) {
  struct Case {
    const char* name;
    Size label;
    double button;
    Rect labelFrame, buttonFrame;
    double width;
  };
  // Worked first case: label at x 12, button at 12 + 60 + 10 = 82, width 82 + 52 + 3 = 137. The
  // button sits 1 point down and is 24 high in the 26-point bar; past 420 the button moves to 12 +
  // 420 + 10 = 442.
  const Case cases[] = {
      // The label is centred in the 26-point bar, rounding half away from zero: (26 − 15) / 2 = 5.5 → 6.
      {"short text", {60, 15}, 52, {12, 6, 60, 15}, {82, 1, 52, 24}, 137},
      {"even height", {60, 14}, 52, {12, 6, 60, 14}, {82, 1, 52, 24}, 137},
      {"exactly 420", {420, 15}, 52, {12, 6, 420, 15}, {442, 1, 52, 24}, 497},
      {"wider than 420", {900, 15}, 70, {12, 6, 420, 15}, {442, 1, 70, 24}, 515},
  };
  for (const Case& c : cases) {
    // This overload takes a measured label size and a button width; the tests below use the text
    // overload.
    BarLayout layout = layoutBar(c.label, c.button);
    EXPECT_EQ(layout.label, c.labelFrame) << c.name << ": " << text(layout.label);
    EXPECT_EQ(layout.button, c.buttonFrame) << c.name << ": " << text(layout.button);
    EXPECT_EQ(layout.width, c.width) << c.name;
  }
}

TEST(OverlayArithmetic, StopButtonIsAtLeast52PointsAndGrowsWithItsLabel) {
  // An empty label and a one-letter label both give the 52-point minimum.
  EXPECT_EQ(stopButtonWidth("X"), 52);
  EXPECT_EQ(stopButtonWidth(""), 52);
  double wide = stopButtonWidth("Stop everything at once");
  EXPECT_GT(wide, 52);
  EXPECT_EQ(wide, std::ceil(wide)) << "whole points: the label's width is rounded up";
  EXPECT_GT(stopButtonWidth("Stop everything at once, please"), wide);
}

TEST(OverlayArithmetic, ARealTextWiderThan420PointsIsCutThere) {
  std::string longText(120, 'W');
  BarLayout layout = layoutBar(longText, "Stop");
  EXPECT_EQ(layout.label.width, 420);
  // The same margins as the numeric cases: 12 before the label, 10 between label and button, and 3
  // after the button.
  EXPECT_EQ(layout.width, 12 + 420 + 10 + stopButtonWidth("Stop") + 3);
  BarLayout shortOne = layoutBar("Orvel is using Notes", "Stop");
  EXPECT_LT(shortOne.label.width, 420);
  EXPECT_GT(shortOne.label.width, 0);
}

TEST(OverlayArithmetic, OnlyTheFirstCharactersOfALongTextAreKeptAndAnEllipsisSaysThereIsMore) {
  const std::string ellipsis = "\u2026";
  const std::string limit(kShownCharacters, 'a');
  const std::string accents = [] {
    std::string s;
    // The limit counts characters, not bytes. These accents take 2 × kShownCharacters bytes but
    // are exactly kShownCharacters characters, so only the extra one is cut.
    for (std::size_t i = 0; i < kShownCharacters; ++i) s += "\u00e9";  // two bytes each
    return s;
  }();
  struct Case {
    const char* name;
    std::string text, shown;
  };
  const Case cases[] = {
      {"empty", "", ""},
      {"a line", "Orvel is using Notes", "Orvel is using Notes"},
      {"exactly the limit", limit, limit},
      {"one more", limit + "b", limit + ellipsis},
      {"two megabytes", limit + std::string(2u << 20, 'b'), limit + ellipsis},
      {"characters of two bytes are never split", accents + "\u00e9", accents + ellipsis},
      // Not UTF-8: a run of continuation bytes counts four bytes to a character, so the cut is near.
      {"stray continuation bytes", std::string(8 * kShownCharacters, '\x80'),
       std::string(4 * kShownCharacters, '\x80') + ellipsis},
  };
  for (const Case& c : cases) {
    std::string shown = shownText(c.text);
    EXPECT_EQ(shown, c.shown) << c.name << ": " << shown.size() << " bytes";
    // The limit plus the ellipsis passes through unchanged, whereas the limit plus "b" above is
    // cut.
    EXPECT_EQ(shownText(shown), shown) << c.name << ": cutting again changes nothing";
  }
}

TEST(OverlayArithmetic, HugeTextsAndStopLabelsGiveABarOfBoundedWidth) {
  std::string huge;
  while (huge.size() < (2u << 20)) huge += "Orvel is using Notes to tidy up a very long document. ";
  const std::string words = "Orvel is using Notes to tidy up a very long document. Orvel is using Notes to tidy up.";
  // A label of at most 420 points, cut like the bar's: the button is then at most 450 wide.
  double stopWidth = stopButtonWidth(huge);
  // The button is the label's width plus 30, with the label capped at 420 like the bar's: 420 + 30
  // = 450.
  EXPECT_EQ(stopWidth, 420 + 30);
  EXPECT_EQ(stopButtonWidth(std::string(20000, 'S')), 420 + 30);
  EXPECT_EQ(stopButtonWidth(words), 420 + 30) << "a real label wider than 420 points is cut there";
  BarLayout layout = layoutBar(huge, huge);
  EXPECT_EQ(layout.label.width, 420);
  // The button starts at 12 + 420 + 10 = 442 and is 450 wide.
  EXPECT_EQ(layout.button, (Rect{442, 1, 450, 24}));
  // 12 + 420 + 10 + 450 + 3 = 895 points, however long the two texts are.
  EXPECT_EQ(layout.width, 12 + 420 + 10 + 450 + 3);
  // The short text keeps its own width.
  EXPECT_LT(stopButtonWidth("Stop everything"), 420);
}

TEST(OverlayArithmetic, BarIsCentredTenPointsBelowTheTopOfTheVisibleArea) {
  struct Case {
    const char* name;
    std::optional<Rect> visible;  // bottom-left points
    double width;
    Rect frame;
  };
  // y is the area's top minus 10 minus the bar's 26: 0 + 1055 − 10 − 26 = 1019. On the left
  // screen, x is −1280 + (1280 − 101) / 2 = −690.5, rounded away from zero to −691.
  const Case cases[] = {
      // 756 − 68.5 = 687.5 rounds away from zero to 688; top 75 + 870 − 10 = 935.
      {"main screen under a menu bar", Rect{0, 75, 1512, 870}, 137, {688, 909, 137, 26}},
      {"second screen to the right", Rect{1512, 0, 1920, 1055}, 100, {2422, 1019, 100, 26}},
      {"screen to the left", Rect{-1280, 0, 1280, 800}, 101, {-691, 764, 101, 26}},
      // Without a screen the area is all zeros; −68.5 rounds away from zero to −69.
      {"no screen", std::nullopt, 137, {-69, -36, 137, 26}},
  };
  for (const Case& c : cases) EXPECT_EQ(barFrame(c.visible, c.width), c.frame) << c.name << ": " << text(barFrame(c.visible, c.width));
}

TEST(OverlayArithmetic, CursorEntersFromUpLeftButNeverFromOutsideItsScreen) {
  struct Case {
    Point goal;
    Rect screen;  // top-left points
    Point entry;
  };
  // The cases match an offset of (−90, −70) from the goal, kept at least 4 points inside the
  // screen's left and top. (500, 400) gives (410, 330), while (1600, 30) clamps to 1512 + 4 and 0
  // + 4.
  const Case cases[] = {
      {{500, 400}, {0, 0, 1512, 982}, {410, 330}},
      {{50, 40}, {0, 0, 1512, 982}, {4, 4}},
      {{95, 500}, {0, 0, 1512, 982}, {5, 430}},
      {{94, 74}, {0, 0, 1512, 982}, {4, 4}},
      {{1600, 30}, {1512, 0, 1920, 1080}, {1516, 4}},
      {{-100, 300}, {-1280, 100, 1280, 800}, {-190, 230}},
      {{-1250, 120}, {-1280, 100, 1280, 800}, {-1276, 104}},
  };
  for (const Case& c : cases) {
    Point p = cursorEntry(c.goal, c.screen);
    EXPECT_EQ(p, c.entry) << c.goal.x << "," << c.goal.y << " → " << p.x << "," << p.y;
  }
}

TEST(OverlayArithmetic, SpringCarriesTheTipOntoTheGoalAndThenItArrives) {
  // Starts at the first entry case's point, about 114 points from the goal (hypot of 90 and 70),
  // with no velocity.
  CursorMotion m{{410, 330}, {500, 400}, {0, 0}};
  int ticks = 0;
  bool arrived = false;
  double closest = 1e9;
  while (!arrived && ticks < 600) {
    springStep(m, 1.0 / 60);
    closest = std::min(closest, std::hypot(m.pos.x - m.goal.x, m.pos.y - m.goal.y));
    arrived = settle(m);
    ++ticks;
  }
  ASSERT_TRUE(arrived);
  EXPECT_EQ(m.pos, m.goal) << "arrival snaps the tip onto the goal";
  EXPECT_EQ(m.vel, Point{}) << "and stops it";
  EXPECT_LT(ticks, 60) << "a 114-point glide settles within a second";
  EXPECT_GT(ticks, 5) << "but glides rather than jumps";
}

TEST(OverlayArithmetic, ArrivalNeedsBothNearnessAndSlowness) {
  struct Case {
    Point offset;  // pos − goal
    Point vel;
    bool arrives;
  };
  // Arrival needs a distance under 1 and a speed under 30. (0.8, 0.8) is 1.13 away and fails; (18,
  // 24) is a speed of exactly 30 and fails too.
  const Case cases[] = {
      {{0.9, 0}, {29, 0}, true}, {{0.6, 0.6}, {0, 0}, true},  {{1, 0}, {0, 0}, false},
      {{0.8, 0.8}, {0, 0}, false}, {{0, 0}, {30, 0}, false}, {{0, 0}, {18, 24}, false},
  };
  for (const Case& c : cases) {
    CursorMotion m{{100 + c.offset.x, 100 + c.offset.y}, {100, 100}, c.vel};
    EXPECT_EQ(settle(m), c.arrives) << c.offset.x << "," << c.offset.y << " at " << c.vel.x << "," << c.vel.y;
    if (!c.arrives) {
      // A settle that fails leaves the position untouched.
      EXPECT_EQ(m.pos, (Point{100 + c.offset.x, 100 + c.offset.y})) << "left where it was";
    }
  }
}

TEST(OverlayArithmetic, OneSpringTickNeverStepsMoreThanAThirtiethOfASecond) {
  // Negative steps become 0 and long ones are capped at 1/30.
  EXPECT_EQ(tickStep(-0.5), 0);
  EXPECT_EQ(tickStep(0.01), 0.01);
  EXPECT_EQ(tickStep(2), 1.0 / 30);
  // A long stall moves the tip no further than one capped tick does.
  CursorMotion a{{0, 0}, {300, 0}, {0, 0}}, b = a;
  springStep(a, tickStep(2));
  springStep(b, 1.0 / 30);
  EXPECT_EQ(a.pos, b.pos);
}

TEST(OverlayArithmetic, PulseRunsForAThirdOfASecondThenClears) {
  struct Case {
    double start, now, progress;
    bool cleared;
  };
  const Case cases[] = {
      {0, 5, 0, false}, {10, 10.16, 0.5, false}, {10, 10.24, 0.75, false}, {10, 10.33, 0, true},
  };
  for (const Case& c : cases) {
    double start = c.start;
    EXPECT_NEAR(pulseProgress(c.now, start), c.progress, 1e-9) << c.now;
    // The start is passed by reference and reset to 0 once the pulse is over.
    EXPECT_EQ(start == 0, c.start == 0 || c.cleared) << c.now;
  }
}

TEST(OverlayArithmetic, PulseRingGrowsAndFadesWhileTheArrowDips) {
  CursorLook rest = cursorLook(0);
  EXPECT_FALSE(rest.ring);
  EXPECT_EQ(rest.arrowScale, 1);
  // The ring shows only during a pulse. The arrow dips to 0.88 at mid-pulse and is back to 1 at
  // the end.
  CursorLook middle = cursorLook(0.5);
  EXPECT_TRUE(middle.ring);
  EXPECT_DOUBLE_EQ(middle.ringRadius, 12);
  EXPECT_DOUBLE_EQ(middle.ringAlpha, 0.45);
  EXPECT_DOUBLE_EQ(middle.arrowScale, 0.88);
  CursorLook end = cursorLook(1);
  EXPECT_DOUBLE_EQ(end.ringRadius, 20);
  EXPECT_DOUBLE_EQ(end.ringAlpha, 0);
  EXPECT_NEAR(end.arrowScale, 1, 1e-12);
}

TEST(OverlayArithmetic, CursorTravelsWithAWindowThatMoves) {
  CursorMotion m{{200, 150}, {210, 160}, {5, 5}};
  Point origin{100, 100};
  // An unchanged origin reports false and moves nothing.
  EXPECT_FALSE(followWindow(m, origin, Point{100, 100}));
  EXPECT_EQ(m.goal, (Point{210, 160}));
  // The window moves by (30, −10): goal 210 → 240 and 160 → 150, tip 200 → 230 and 150 → 140. The
  // origin is updated in place, so the next call measures from the new position.
  EXPECT_TRUE(followWindow(m, origin, Point{130, 90}));
  EXPECT_EQ(m.goal, (Point{240, 150}));
  EXPECT_EQ(m.pos, (Point{230, 140}));
  EXPECT_EQ(m.vel, (Point{5, 5})) << "the glide goes on as before";
  EXPECT_EQ(origin, (Point{130, 90}));
}

TEST(OverlayArithmetic, CursorPanelPutsTheTipOnThePosition) {
  struct Case {
    Point pos;
    double h;
    Point origin;
  };
  // The cases match x − 24 and h − y − 48: 100 − 24 = 76 and 982 − 200 − 48 = 734.
  const Case cases[] = {
      {{100, 200}, 982, {76, 734}},
      {{100.5, 200.5}, 982, {77, 734}},   // 76.5 → 77, 733.5 → 734: halves away from zero
      {{21.5, 982}, 982, {-3, -48}},      // −2.5 → −3
      {{1600, 40}, 982, {1576, 894}},
  };
  for (const Case& c : cases) EXPECT_EQ(cursorPanelOrigin(c.pos, c.h), c.origin) << c.pos.x << "," << c.pos.y;
}

TEST(OverlayArithmetic, TopLeftAndBottomLeftMeetThroughTheFirstScreensHeight) {
  // The main screen 1512 × 982; a second one to the right and higher (its top 200 points above).
  std::vector<Screen> screens{{1, {0, 0, 1512, 982}, {0, 75, 1512, 870}}, {2, {1512, 0, 1920, 1182}, {1512, 0, 1920, 1182}}};
  // The first screen's frame height, 982, is the height used for flipping between the two spaces.
  EXPECT_EQ(primaryScreenHeight(screens), 982);
  // y becomes h − y − height: 982 − 909 − 26 = 47. Flipping twice gives back the original rect.
  EXPECT_EQ(flipRect(Rect{688, 909, 137, 26}, 982), (Rect{688, 47, 137, 26}));
  EXPECT_EQ(flipRect(flipRect(Rect{3, 4, 5, 6}, 982), 982), (Rect{3, 4, 5, 6}));
  EXPECT_EQ(screenAt(screens, Point{100, 100})->displayID, 1u);
  // Measured from the main screen's top, screen 2 reaches up to 982 − 1182 = −200, so y −150 falls
  // on it.
  EXPECT_EQ(screenAt(screens, Point{1600, -150})->displayID, 2u) << "above the main screen's top";
  EXPECT_EQ(screenAt(screens, Point{-50, -50})->displayID, 1u) << "on no screen: the first";
  // An empty screen list gives no screen at all.
  EXPECT_FALSE(screenAt({}, Point{0, 0}).has_value());
}

}  // namespace
}  // namespace orvel::test
