// The X side of the Linux backend against the real session: the window list of real applications
// (owner, title, class, frame, stacking order, minimized state, layers), the displays, window and
// display images (a covered window whole, pixels in RGBA, the size asked for), and the keyboard
// layout's texts.
//
// The backend's window server, capture and keyboard are used through a platform object of their
// own over one X session, made once for the whole program before any application starts; they
// need no accessibility bus, so the tests wait for windows on the window list alone.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "linux/real_session.h"
#include "linux/x_test_client.h"
#include "platform/linux/atspi_desktop.h"
#include "platform/linux/linux_platform.h"
#include "platform/linux/window_list_select.h"
#include "platform/linux/x_session.h"
#include "platform/linux/x_window_layers.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

namespace orvel::linux_desktop {
namespace {

using test::RealApp;
using test::TempDir;
using test::TestWindowLook;
using test::waitUntil;
using test::XTestClient;

constexpr double kAppStartSeconds = 30;
constexpr double kWindowManagerSeconds = 5;

// The backend over the session of $DISPLAY, for the whole program (never destroyed: it outlives
// every test); null when there is no session, with the reason in `error`.
LinuxPlatform* desktop(std::string* whyNot = nullptr) {
  static std::string error;
  static LinuxPlatform* platform = []() -> LinuxPlatform* {
    auto x = XSession::open(error);
    return x ? new LinuxPlatform(std::move(x), nullptr) : nullptr;
  }();
  if (whyNot) *whyNot = error;
  return platform;
}

class XSessionTest : public ::testing::Test {
 protected:
  // Without a display there is nothing to test; with one, the session must open.
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X session";
    std::string error;
    if (!desktop(&error)) FAIL() << error;
  }
  LinuxPlatform& platform() { return *desktop(); }
  XSession& x() { return desktop()->x(); }

  std::vector<WindowRecord> windowList(std::uint32_t options = kWindowListAll) {
    return platform().cgWindowListCopyWindowInfo(options, 0).value_or(std::vector<WindowRecord>{});
  }
  // The process's first window on the list (front to back), once it has a title.
  std::optional<WindowRecord> windowOf(pid_t pid, std::uint32_t options = kWindowListAll) {
    for (auto& record : windowList(options)) {
      const std::string* title = record.name.asString();
      if (record.ownerPid == pid && title && !title->empty()) return record;
    }
    return std::nullopt;
  }
  std::optional<WindowRecord> waitForWindowOf(pid_t pid, double seconds = kAppStartSeconds) {
    std::optional<WindowRecord> found;
    waitUntil([&] { return (found = windowOf(pid, kWindowListOnScreenOnly)).has_value(); }, seconds);
    return found;
  }
  std::optional<WindowRecord> waitForWindow(std::uint32_t number) {
    std::optional<WindowRecord> found;
    waitUntil(
        [&] {
          for (auto& record : windowList()) {
            if (record.number == number && record.onScreen) found = record;
          }
          return found.has_value();
        },
        kWindowManagerSeconds);
    return found;
  }
  std::optional<XClientWindow> client(std::uint32_t window) {
    for (auto& w : x().clientsFrontToBack()) {
      if (w.window == window) return w;
    }
    return std::nullopt;
  }
  // The place of the window on the list, front first; -1 when it is not there.
  int placeOf(std::uint32_t window, std::uint32_t options = kWindowListOnScreenOnly) {
    auto list = windowList(options);
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (list[i].number == window) return static_cast<int>(i);
    }
    return -1;
  }
  bool waitInFrontOf(std::uint32_t front, std::uint32_t back) {
    return waitUntil(
        [&] {
          int f = placeOf(front), b = placeOf(back);
          return f >= 0 && b >= 0 && f < b;
        },
        kWindowManagerSeconds);
  }
  std::optional<Bitmap> capture(const ContentFilter& filter, std::size_t width, std::size_t height) {
    CaptureConfig config;
    config.width = width;
    config.height = height;
    std::optional<Bitmap> image;
    platform().scCaptureImage(filter, config, [&](std::optional<Bitmap> result) { image = std::move(result); });
    return image;
  }
};

std::array<std::uint8_t, 4> pixelAt(const Bitmap& image, std::size_t x, std::size_t y) {
  const std::uint8_t* p = &image.rgba[(y * image.width + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

constexpr std::array<std::uint8_t, 4> kRed{255, 0, 0, 255};
constexpr std::array<std::uint8_t, 4> kBlue{0, 0, 255, 255};

// The share of the pixels in [x, x + width) × [y, y + height) of two equal-sized images whose
// channels differ by more than `tolerance`.
double differingShare(const Bitmap& a, const Bitmap& b, Rect area, int tolerance = 2) {
  std::size_t differing = 0, total = 0;
  for (auto y = static_cast<std::size_t>(area.y); y < static_cast<std::size_t>(area.y + area.height); ++y) {
    for (auto x = static_cast<std::size_t>(area.x); x < static_cast<std::size_t>(area.x + area.width); ++x) {
      auto pa = pixelAt(a, x, y), pb = pixelAt(b, x, y);
      bool differs = false;
      for (int k = 0; k < 3; ++k) differs = differs || std::abs(pa[k] - pb[k]) > tolerance;
      differing += differs;
      ++total;
    }
  }
  return total ? static_cast<double>(differing) / static_cast<double>(total) : 0;
}

Rect intersection(Rect a, Rect b) {
  double left = std::max(a.x, b.x), top = std::max(a.y, b.y);
  double right = std::min(a.x + a.width, b.x + b.width), bottom = std::min(a.y + a.height, b.y + b.height);
  if (right <= left || bottom <= top) return {};
  return {left, top, right - left, bottom - top};
}

bool inside(Rect inner, Rect outer) {
  return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
         inner.y + inner.height <= outer.y + outer.height;
}

TEST_F(XSessionTest, ListsRealApplicationsWithTheirOwnerTitleClassAndFrame) {
  TempDir folder;
  const std::string document = folder.write("notes.txt", "Shopping list\n");
  RealApp factory("/usr/bin/gtk3-widget-factory", {});
  RealApp editor("/usr/bin/mousepad", {"--disable-server", document});
  auto factoryWindow = waitForWindowOf(factory.pid());
  auto editorWindow = waitForWindowOf(editor.pid());
  ASSERT_TRUE(factoryWindow && editorWindow);
  // Mousepad titles its window with the document's path and its own name ("%s%s - %s", the path
  // in full by default); the widget factory sets none, so GTK gives the program's name.
  ASSERT_TRUE(waitUntil(
      [&] {
        editorWindow = windowOf(editor.pid());
        return editorWindow && editorWindow->name == Value::string(document + " - Mousepad");
      },
      kAppStartSeconds))
      << (editorWindow ? *editorWindow->name.asString() : "no window");
  EXPECT_EQ(factoryWindow->name, Value::string("gtk3-widget-factory"));
  EXPECT_EQ(factoryWindow->ownerName, "Gtk3-widget-factory");
  EXPECT_EQ(editorWindow->ownerName, "Mousepad");

  const Rect display = platform().cgDisplayBounds(platform().cgMainDisplayID());
  for (const auto& record : {*factoryWindow, *editorWindow}) {
    SCOPED_TRACE(*record.name.asString());
    EXPECT_EQ(record.layer, 0);
    EXPECT_EQ(record.alpha, 1.0);
    EXPECT_TRUE(record.onScreen);
    ASSERT_TRUE(record.bounds && record.number);
    EXPECT_TRUE(inside(*record.bounds, display));
    EXPECT_GE(record.bounds->width, 300);
    auto w = client(*record.number);
    ASSERT_TRUE(w);
    EXPECT_TRUE(inside(w->client, w->frame));
    EXPECT_EQ(w->frame, *record.bounds);
  }
  // Mousepad gets the window manager's title bar: its client area starts below the frame's top.
  // The widget factory draws its own (a header bar), and the window manager adds none.
  auto editorClient = client(*editorWindow->number);
  EXPECT_GT(editorClient->client.y, editorClient->frame.y);
  auto factoryClient = client(*factoryWindow->number);
  EXPECT_EQ(factoryClient->client.y, factoryClient->frame.y);
}

TEST_F(XSessionTest, TheNewerWindowIsInFrontUntilAnotherIsActivated) {
  RealApp factory("/usr/bin/gtk3-widget-factory", {});
  auto older = waitForWindowOf(factory.pid());
  ASSERT_TRUE(older);
  RealApp editor("/usr/bin/mousepad", {"--disable-server"});
  auto newer = waitForWindowOf(editor.pid());
  ASSERT_TRUE(newer);
  EXPECT_TRUE(waitInFrontOf(*newer->number, *older->number));
  EXPECT_TRUE(waitUntil([&] { return x().activeWindow() == newer->number; }, kWindowManagerSeconds));

  XTestClient pager;
  pager.activate(*older->number);
  EXPECT_TRUE(waitInFrontOf(*older->number, *newer->number));
  EXPECT_TRUE(waitUntil([&] { return x().activeWindow() == older->number; }, kWindowManagerSeconds));
  // Above and below a window, as the window server answers them.
  auto above = platform().cgWindowListCopyWindowInfo(kWindowListOnScreenAboveWindow, *newer->number);
  ASSERT_TRUE(above);
  EXPECT_TRUE(std::any_of(above->begin(), above->end(), [&](auto& r) { return r.number == older->number; }));
  auto below = platform().cgWindowListCopyWindowInfo(kWindowListOnScreenBelowWindow, *older->number);
  ASSERT_TRUE(below);
  EXPECT_TRUE(std::any_of(below->begin(), below->end(), [&](auto& r) { return r.number == newer->number; }));
}

TEST_F(XSessionTest, AMinimizedWindowIsListedOffScreenAndGivesNoImage) {
  RealApp editor("/usr/bin/mousepad", {"--disable-server"});
  auto window = waitForWindowOf(editor.pid());
  ASSERT_TRUE(window);
  const std::uint32_t number = *window->number;
  ASSERT_TRUE(x().captureWindow(number));

  XTestClient pager;
  pager.minimize(number);
  ASSERT_TRUE(waitUntil([&] { return placeOf(number) < 0; }, kWindowManagerSeconds));
  auto minimized = client(number);
  ASSERT_TRUE(minimized);
  EXPECT_TRUE(minimized->minimized);
  EXPECT_FALSE(minimized->viewable);
  auto all = windowOf(editor.pid());
  ASSERT_TRUE(all);
  EXPECT_FALSE(all->onScreen);
  EXPECT_FALSE(x().captureWindow(number));

  pager.activate(number);
  EXPECT_TRUE(waitUntil([&] { return placeOf(number) == 0; }, kWindowManagerSeconds));
  EXPECT_FALSE(client(number)->minimized);
}

// The widget factory behind Mousepad: its image shows its own widgets where Mousepad covers it,
// the same pixels as when it was in front (neither has the focus in either picture, so both look
// the same), and not what the screen shows there.
TEST_F(XSessionTest, ACoveredWindowIsCapturedWhole) {
  RealApp factory("/usr/bin/gtk3-widget-factory", {});
  auto back = waitForWindowOf(factory.pid());
  ASSERT_TRUE(back);
  RealApp editor("/usr/bin/mousepad", {"--disable-server"});
  auto front = waitForWindowOf(editor.pid());
  ASSERT_TRUE(front);
  XTestClient pager;
  pager.moveTo(*back->number, 0, 0);
  pager.moveTo(*front->number, 500, 200);
  ASSERT_TRUE(waitUntil(
      [&] {
        auto b = client(*back->number), f = client(*front->number);
        return b && f && b->frame.x == 0 && b->frame.y == 0 && f->frame.x == 500 && f->frame.y == 200;
      },
      kWindowManagerSeconds));
  const Rect backFrame = client(*back->number)->frame;
  const Rect frontFrame = client(*front->number)->frame;
  const Rect overlap = intersection(backFrame, frontFrame);
  ASSERT_GT(overlap.width * overlap.height, 50000)
      << "back " << backFrame.width << "x" << backFrame.height << ", front " << frontFrame.width << "x"
      << frontFrame.height;

  pager.raise(*back->number);
  ASSERT_TRUE(waitInFrontOf(*back->number, *front->number));
  auto inFront = x().captureWindow(*back->number);
  pager.raise(*front->number);
  ASSERT_TRUE(waitInFrontOf(*front->number, *back->number));
  auto covered = x().captureWindow(*back->number);
  auto screen = x().captureRoot(backFrame);
  ASSERT_TRUE(inFront && covered && screen);
  ASSERT_EQ(covered->width, static_cast<std::size_t>(backFrame.width));
  ASSERT_EQ(covered->height, static_cast<std::size_t>(backFrame.height));
  ASSERT_EQ(inFront->width, covered->width);
  ASSERT_EQ(screen->width, covered->width);

  const Rect inImage{overlap.x - backFrame.x, overlap.y - backFrame.y, overlap.width, overlap.height};
  EXPECT_LT(differingShare(*covered, *inFront, inImage), 0.02);
  EXPECT_GT(differingShare(*covered, *screen, inImage), 0.3);
}

// A window of one colour: the image is its frame (the window manager's decorations around the
// client area), red where the client is, at the size asked for.
TEST_F(XSessionTest, AWindowImageIsItsFrameInRgbaAtTheSizeAskedFor) {
  XTestClient maker;
  TestWindowLook look;
  look.pixel = 0xff0000;
  look.title = "orvel red window";
  const std::uint32_t window = maker.makeWindow(look);
  auto record = waitForWindow(window);
  ASSERT_TRUE(record && record->bounds);
  EXPECT_EQ(record->ownerPid, getpid());
  EXPECT_EQ(record->name, Value::string("orvel red window"));
  EXPECT_EQ(record->ownerName, "OrvelTest");

  auto filter = platform().scWindowFilter(window);
  ASSERT_TRUE(filter);
  EXPECT_EQ(filter->contentRect, *record->bounds);
  EXPECT_EQ(filter->pointPixelScale, 1);
  auto w = client(window);
  ASSERT_TRUE(w);
  EXPECT_EQ(w->client.width, 300);
  EXPECT_EQ(w->client.height, 200);
  auto full = capture(*filter, static_cast<std::size_t>(record->bounds->width),
                      static_cast<std::size_t>(record->bounds->height));
  ASSERT_TRUE(full);
  ASSERT_EQ(full->rgba.size(), full->width * full->height * 4);
  const auto clientX = static_cast<std::size_t>(w->client.x - w->frame.x);
  const auto clientY = static_cast<std::size_t>(w->client.y - w->frame.y);
  EXPECT_EQ(pixelAt(*full, clientX, clientY), kRed);
  EXPECT_EQ(pixelAt(*full, clientX + 299, clientY + 199), kRed);
  EXPECT_EQ(pixelAt(*full, clientX + 150, clientY + 100), kRed);
  if (clientY > 0) {
    EXPECT_NE(pixelAt(*full, clientX + 150, clientY - 1), kRed);  // the title bar
  }

  auto half = capture(*filter, full->width / 2, full->height / 2);
  ASSERT_TRUE(half);
  EXPECT_EQ(half->width, full->width / 2);
  EXPECT_EQ(half->height, full->height / 2);
  EXPECT_EQ(pixelAt(*half, (clientX + 150) / 2, (clientY + 100) / 2), kRed);
}

// A display's image is the screen: a blue window over a red one shows blue where they overlap.
TEST_F(XSessionTest, ADisplayImageIsTheScreenAtTheSizeAskedFor) {
  XTestClient maker;
  TestWindowLook red;
  red.x = 200, red.y = 200;
  const std::uint32_t back = maker.makeWindow(red);
  ASSERT_TRUE(waitForWindow(back));
  TestWindowLook blue = red;
  blue.x = 300, blue.y = 250, blue.pixel = 0x0000ff, blue.title = "orvel blue window";
  const std::uint32_t front = maker.makeWindow(blue);
  ASSERT_TRUE(waitForWindow(front));
  maker.raise(front);
  ASSERT_TRUE(waitInFrontOf(front, back));
  const Rect redClient = client(back)->client;
  const Rect blueClient = client(front)->client;
  ASSERT_GT(intersection(redClient, blueClient).width, 0);

  const std::uint32_t display = platform().cgMainDisplayID();
  auto filter = platform().scDisplayFilter(display, {});
  ASSERT_TRUE(filter);
  EXPECT_FALSE(filter->singleWindow);
  EXPECT_EQ(filter->contentRect, (Rect{0, 0, 1920, 1080}));
  auto screen = capture(*filter, 1920, 1080);
  ASSERT_TRUE(screen);
  ASSERT_EQ(screen->width, 1920u);
  ASSERT_EQ(screen->height, 1080u);
  EXPECT_EQ(pixelAt(*screen, static_cast<std::size_t>(redClient.x + 10), static_cast<std::size_t>(redClient.y + 10)),
            kRed);
  const Rect overlap = intersection(redClient, blueClient);
  EXPECT_EQ(pixelAt(*screen, static_cast<std::size_t>(overlap.x + 10), static_cast<std::size_t>(overlap.y + 10)),
            kBlue);

  // The screen command's size for this display (the edge and pixel limits' shrink).
  auto shrunk = capture(*filter, 1430, 804);
  ASSERT_TRUE(shrunk);
  EXPECT_EQ(shrunk->width, 1430u);
  EXPECT_EQ(shrunk->height, 804u);
}

struct LayerCase {
  const char* type;
  bool overrideRedirect;
  long layer;
  bool listed;
};

// Each window says what it is; its layer puts it where the Mac's levels would. Pop-ups the window
// manager does not manage are listed when they say they are menus or tooltips, in front of the
// managed windows; an override-redirect window that says nothing is not a window a user sees.
TEST_F(XSessionTest, TheLayerFollowsTheWindowType) {
  const LayerCase cases[] = {
      {"_NET_WM_WINDOW_TYPE_NORMAL", false, kNormalLayer, true},
      {"_NET_WM_WINDOW_TYPE_DIALOG", false, kNormalLayer, true},
      {"_NET_WM_WINDOW_TYPE_UTILITY", false, kFloatingLayer, true},
      {"_NET_WM_WINDOW_TYPE_DOCK", false, kDockLayer, true},
      {"_NET_WM_WINDOW_TYPE_DESKTOP", false, kDesktopLayer, true},
      {"_NET_WM_WINDOW_TYPE_POPUP_MENU", true, kPopUpMenuLayer, true},
      {"_NET_WM_WINDOW_TYPE_TOOLTIP", true, kHelpLayer, true},
      {"", true, 0, false},
  };
  // One client for all: a new connection may be given the window ids of one that just closed,
  // while the window manager still lists that one's windows.
  XTestClient maker;
  for (const LayerCase& c : cases) {
    SCOPED_TRACE(std::string(c.type) + (c.overrideRedirect ? " (override-redirect)" : ""));
    TestWindowLook look;
    look.windowType = c.type;
    look.overrideRedirect = c.overrideRedirect;
    look.title = std::string("orvel ") + c.type;
    const std::uint32_t window = maker.makeWindow(look);
    if (!c.listed) {
      // Mapped at once (nobody manages it); give the list a moment to show it if it would.
      waitUntil([&] { return placeOf(window, kWindowListAll) >= 0; }, 0.5);
      EXPECT_LT(placeOf(window, kWindowListAll), 0);
      continue;
    }
    auto record = waitForWindow(window);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->layer, c.layer);
    auto w = client(window);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->managed, !c.overrideRedirect);
    if (c.overrideRedirect) {
      EXPECT_EQ(placeOf(window), 0);
    }
    const bool desktopElement = c.layer < 0;
    EXPECT_EQ(placeOf(window, kWindowListOnScreenOnly | kWindowListExcludeDesktopElements) >= 0, !desktopElement);
  }
}

TEST_F(XSessionTest, TheDisplayIsTheScreenAtOnePointPerPixel) {
  auto displays = x().displays();
  ASSERT_EQ(displays.size(), 1u);
  EXPECT_NE(displays[0].id, 0u);
  EXPECT_EQ(displays[0].bounds, (Rect{0, 0, 1920, 1080}));
  const std::uint32_t main = platform().cgMainDisplayID();
  EXPECT_EQ(main, displays[0].id);
  EXPECT_EQ(platform().cgGetActiveDisplayList(16), std::vector<std::uint32_t>{main});
  EXPECT_EQ(platform().cgDisplayBounds(main), (Rect{0, 0, 1920, 1080}));
  auto mode = platform().cgDisplayCopyDisplayMode(main);
  ASSERT_TRUE(mode);
  EXPECT_EQ(mode->pixelWidth, 1920u);
  EXPECT_EQ(mode->pixelHeight, 1080u);
  EXPECT_EQ(platform().cgGetDisplaysWithPoint({1919, 1079}, 4), std::vector<std::uint32_t>{main});
  EXPECT_EQ(platform().cgGetDisplaysWithPoint({1920, 10}, 4), std::vector<std::uint32_t>{});
  EXPECT_EQ(platform().cgDisplayBounds(main + 1), Rect{});
  EXPECT_FALSE(platform().cgDisplayCopyDisplayMode(main + 1));
}

// The displays are kept between calls; a monitor a client defines (which comes without an event)
// is seen all the same, soon.
TEST_F(XSessionTest, TheDisplaysFollowAChangeOfTheMonitors) {
  ASSERT_EQ(x().displays().size(), 1u);
  XTestClient pager;
  pager.addMonitor("ORVEL-TEST-RIGHT", 960, 0, 960, 1080);
  EXPECT_TRUE(waitUntil([&] { return x().displays().size() == 2; }, kWindowManagerSeconds));
  auto ids = platform().cgGetDisplaysWithPoint({1500, 500}, 4);
  ASSERT_TRUE(ids);
  EXPECT_EQ(ids->size(), 2u);  // the new monitor and the screen's own, which still covers it all
  pager.removeMonitor("ORVEL-TEST-RIGHT");
  EXPECT_TRUE(waitUntil([&] { return x().displays().size() == 1; }, kWindowManagerSeconds));
  EXPECT_EQ(x().displays().front().bounds, (Rect{0, 0, 1920, 1080}));
}

// Callers on several threads at once each get whole answers: the window list, displays, images
// (one shared-memory segment) and key texts do not mix.
TEST_F(XSessionTest, CallsFromSeveralThreadsEachGetWholeAnswers) {
  XTestClient maker;
  const std::uint32_t window = maker.makeWindow(TestWindowLook{});
  ASSERT_TRUE(waitForWindow(window));
  std::atomic<int> wrong{0};
  auto work = [&](int kind) {
    for (int i = 0; i < 40; ++i) {
      switch (kind) {
        case 0:
          wrong += placeOf(window, kWindowListAll) < 0;
          break;
        case 1: {
          auto image = x().captureRoot({0, 0, 1920, 1080}, 960, 540);
          wrong += !image || image->width != 960 || image->rgba.size() != 960u * 540 * 4;
          break;
        }
        case 2: {
          auto image = x().captureWindow(window);
          wrong += !image || image->rgba.size() != image->width * image->height * 4;
          break;
        }
        default:
          wrong += platform().keyboardTranslate(0x00, true) != u"A" || x().displays().size() != 1;
          break;
      }
    }
  };
  std::vector<std::thread> threads;
  for (int kind = 0; kind < 4; ++kind) threads.emplace_back(work, kind);
  for (auto& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
}

struct KeyCase {
  std::uint16_t virtualKey;  // the Mac's ANSI position
  std::u16string plain;
  std::u16string shifted;
};

// Xvfb's keyboard has the US layout.
TEST_F(XSessionTest, KeysGiveTheTextOfTheLayoutInUse) {
  ASSERT_TRUE(platform().keyboardLayoutAvailable());
  const KeyCase cases[] = {
      {0x00, u"a", u"A"},   {0x01, u"s", u"S"},   {0x06, u"z", u"Z"},  {0x10, u"y", u"Y"},
      {0x12, u"1", u"!"},   {0x16, u"6", u"^"},   {0x18, u"=", u"+"},  {0x1E, u"]", u"}"},
      {0x27, u"'", u"\""},  {0x2A, u"\\", u"|"},  {0x2B, u",", u"<"},  {0x32, u"`", u"~"},
      {0x31, u" ", u" "},   {0x24, u"\r", u"\r"}, {0x45, u"+", u"+"},
      {0x30, u"\t", u""},  // shift and tab is ISO_Left_Tab in XKB's layouts, which types nothing
      {0x7B, u"", u""},  // the left arrow types nothing
      {0x38, u"", u""},  // nor does shift
      {0x34, u"", u""},  // a code that names no key
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.virtualKey);
    EXPECT_EQ(platform().keyboardTranslate(c.virtualKey, false), c.plain);
    EXPECT_EQ(platform().keyboardTranslate(c.virtualKey, true), c.shifted);
  }
}

// Runs setxkbmap in the session; true when it succeeded.
bool setLayout(const std::string& layout) {
  test::ChildProcess setter("/usr/bin/setxkbmap", {layout});
  return setter.wait(10) == 0;
}

// Another layout in use is seen without starting anew: German swaps Y and Z.
TEST_F(XSessionTest, KeysFollowAChangeOfTheLayout) {
  ASSERT_EQ(platform().keyboardTranslate(0x06, false), u"z");
  ASSERT_TRUE(setLayout("de"));
  EXPECT_TRUE(waitUntil([&] { return platform().keyboardTranslate(0x06, false) == u"y"; }, kWindowManagerSeconds));
  EXPECT_EQ(platform().keyboardTranslate(0x10, true), u"Z");
  EXPECT_EQ(platform().keyboardTranslate(0x1C, true), u"(");  // shift and 8
  ASSERT_TRUE(setLayout("us"));
  EXPECT_TRUE(waitUntil([&] { return platform().keyboardTranslate(0x06, false) == u"z"; }, kWindowManagerSeconds));
}

XClientWindow listed(std::uint32_t window, bool onScreen, long layer = 0) {
  XClientWindow w;
  w.window = window;
  w.pid = 40;
  w.title = "w" + std::to_string(window);
  w.viewable = onScreen;
  w.layer = layer;
  return w;
}

std::vector<std::uint32_t> numbers(const std::vector<WindowRecord>& records) {
  std::vector<std::uint32_t> out;
  for (const auto& r : records) out.push_back(r.number.value_or(0));
  return out;
}

struct OptionCase {
  std::uint32_t options;
  std::uint32_t relativeTo;
  std::vector<std::uint32_t> expected;
};

// Windows 1 to 5 front to back; 3 is off screen and 5 is the desktop.
TEST(WindowListSelect, TheOptionsPickTheWindowsAsTheWindowServerDoes) {
  const std::vector<XClientWindow> windows = {listed(1, true), listed(2, true), listed(3, false),
                                              listed(4, true), listed(5, true, kDesktopLayer)};
  const OptionCase cases[] = {
      {kWindowListAll, 0, {1, 2, 3, 4, 5}},
      {kWindowListOnScreenOnly, 0, {1, 2, 4, 5}},
      {kWindowListOnScreenOnly | kWindowListExcludeDesktopElements, 0, {1, 2, 4}},
      {kWindowListOnScreenAboveWindow, 4, {1, 2}},
      {kWindowListOnScreenAboveWindow | kWindowListIncludingWindow, 4, {1, 2, 4}},
      {kWindowListOnScreenBelowWindow, 2, {4, 5}},
      {kWindowListOnScreenBelowWindow | kWindowListExcludeDesktopElements, 2, {4}},
      {kWindowListIncludingWindow, 3, {3}},
      {kWindowListIncludingWindow, 9, {}},
      {kWindowListOnScreenAboveWindow, 9, {}},
      {kWindowListOnScreenAboveWindow, 0, {1, 2, 4, 5}},
  };
  for (const OptionCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "options " << c.options << " relative to " << c.relativeTo);
    EXPECT_EQ(numbers(selectWindows(windows, c.options, c.relativeTo)), c.expected);
  }
  auto record = selectWindows({listed(7, true)}, kWindowListAll, 0).front();
  EXPECT_EQ(record.name, Value::string("w7"));
  EXPECT_EQ(record.ownerPid, 40);
  EXPECT_TRUE(record.onScreen);
}

}  // namespace
}  // namespace orvel::linux_desktop
