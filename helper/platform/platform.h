// The platform layer: every facility of the operating system that the helper uses, as one
// interface of operations. The logic calls only these; a backend answers them (the simulated
// desktop here, the real system on a Mac). Results follow the system's own conventions: status
// codes instead of exceptions, optional results where the system may give nothing.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/value.h"

namespace orvel {

// ---- Accessibility -------------------------------------------------------------------------

using AXError = int;
inline constexpr AXError kAXErrorSuccess = 0;
inline constexpr AXError kAXErrorFailure = -25200;
inline constexpr AXError kAXErrorIllegalArgument = -25201;
inline constexpr AXError kAXErrorInvalidUIElement = -25202;
inline constexpr AXError kAXErrorCannotComplete = -25204;
inline constexpr AXError kAXErrorAttributeUnsupported = -25205;
inline constexpr AXError kAXErrorActionUnsupported = -25206;
inline constexpr AXError kAXErrorAPIDisabled = -25211;
inline constexpr AXError kAXErrorNoValue = -25212;

// An accessibility observer; its callback runs on the run loop of the thread that added it.
class AXObserver {
 public:
  virtual ~AXObserver() = default;
};
using AXObserverRef = std::shared_ptr<AXObserver>;
using AXObserverCallback = std::function<void(const ElementRef& element, const std::string& notification)>;

// ---- Window server ------------------------------------------------------------------------

// Options of the window list, as the window server numbers them.
inline constexpr std::uint32_t kWindowListAll = 0;
inline constexpr std::uint32_t kWindowListOnScreenOnly = 1;
inline constexpr std::uint32_t kWindowListOnScreenAboveWindow = 2;
inline constexpr std::uint32_t kWindowListOnScreenBelowWindow = 4;
inline constexpr std::uint32_t kWindowListIncludingWindow = 8;
inline constexpr std::uint32_t kWindowListExcludeDesktopElements = 16;

// One entry of the window list. Each key may be missing; `bounds` is absent when the bounds
// dictionary does not parse; `name` keeps whatever type the entry holds.
struct WindowRecord {
  std::optional<std::uint32_t> number;
  std::optional<pid_t> ownerPid;
  std::optional<std::string> ownerName;
  std::optional<long> layer;
  std::optional<Rect> bounds;
  std::optional<double> alpha;
  Value name;
  bool onScreen = false;
};

struct DisplayMode {
  std::size_t pixelWidth = 0;
  std::size_t pixelHeight = 0;
};

// ---- Workspace, applications and bundles ---------------------------------------------------

enum class ActivationPolicy : int { Regular = 0, Accessory = 1, Prohibited = 2 };

// A running application as the workspace lists it, read at the moment of the call.
struct RunningApp {
  pid_t pid = 0;
  std::optional<std::string> localizedName;
  std::optional<std::string> bundleIdentifier;
  std::optional<std::string> bundlePath;
  bool active = false;
  bool hidden = false;
  bool terminated = false;
  ActivationPolicy activationPolicy = ActivationPolicy::Regular;
};

// An application bundle opened from its location.
struct Bundle {
  std::string path;
  std::optional<std::string> bundleIdentifier;
  ValueDict infoDictionary;
  ValueDict localizedInfoDictionary;
  std::vector<std::string> localizations;
};

// ---- Events --------------------------------------------------------------------------------

enum class EventType : int {
  Null = 0,
  LeftMouseDown = 1,
  LeftMouseUp = 2,
  RightMouseDown = 3,
  RightMouseUp = 4,
  MouseMoved = 5,
  LeftMouseDragged = 6,
  KeyDown = 10,
  KeyUp = 11,
  ScrollWheel = 22,
};

enum class EventSourceState { HIDSystem, Private };

// Integer fields of an event that the helper writes.
inline constexpr int kEventFieldMouseEventNumber = 0;
inline constexpr int kEventFieldClickState = 1;
inline constexpr int kEventFieldButtonNumber = 3;
inline constexpr int kEventFieldMouseSubtype = 7;
inline constexpr int kEventFieldTargetPid = 40;
inline constexpr int kEventFieldWindowUnderPointer = 91;
inline constexpr int kEventFieldWindowThatCanHandle = 92;

// A synthetic input event, as made from an event source and filled in before it is posted.
struct InputEvent {
  EventSourceState source = EventSourceState::Private;
  EventType type = EventType::Null;
  Point location;
  std::optional<Point> windowLocation;
  std::uint64_t flags = 0;
  std::uint16_t keyCode = 0;
  std::u16string unicode;  // text attached to a key event
  int scrollVertical = 0;  // line units
  int scrollHorizontal = 0;
  std::vector<std::pair<int, std::int64_t>> fields;  // in the order they were set
};

// ---- Screen capture ------------------------------------------------------------------------

// An image in 8-bit RGBA, rows top to bottom.
struct Bitmap {
  std::size_t width = 0;
  std::size_t height = 0;
  std::vector<std::uint8_t> rgba;
};

struct ShareableWindow {
  std::uint32_t windowID = 0;
  pid_t ownerPid = 0;
};
struct ShareableDisplay {
  std::uint32_t displayID = 0;
};
struct ShareableContent {
  std::vector<ShareableWindow> windows;
  std::vector<ShareableDisplay> displays;
};

// What one capture shows: one window alone, or a display without some windows.
struct ContentFilter {
  bool singleWindow = true;
  std::uint32_t windowID = 0;
  std::uint32_t displayID = 0;
  std::vector<std::uint32_t> excludedWindows;
  double pointPixelScale = 0;
  Rect contentRect;
};

struct CaptureConfig {
  std::size_t width = 1;
  std::size_t height = 1;
  bool showsCursor = false;
  bool ignoreShadowsSingleWindow = true;
};

// ---- Toolkit: screens and overlay panels -----------------------------------------------------

// A screen of the toolkit, in bottom-left coordinates (origin at the bottom-left of the first
// screen, y upwards).
struct Screen {
  std::uint32_t displayID = 0;
  Rect frame;
  Rect visibleFrame;
};

using PanelId = std::uint32_t;

struct PanelStyle {
  long level = 0;
  bool ignoresMouse = true;
  Rect frame;  // bottom-left coordinates
};

// ---- Pasteboard ----------------------------------------------------------------------------

struct PasteboardItem {
  std::vector<std::pair<std::string, std::string>> typedData;  // type → bytes
};

// ---- System --------------------------------------------------------------------------------

struct OSVersion {
  long major = 0;
  long minor = 0;
  long patch = 0;
};

// The eight-byte serial number that identifies a process to the window server.
struct ProcessSerialNumber {
  std::uint32_t high = 0;
  std::uint32_t low = 0;
};

class Platform {
 public:
  virtual ~Platform() = default;

  // -- System facts and permissions
  virtual OSVersion osVersion() = 0;
  virtual bool axIsProcessTrusted() = 0;
  virtual bool cgPreflightScreenCaptureAccess() = 0;
  // The current session's dictionary; nullopt when there is none.
  virtual std::optional<ValueDict> cgSessionCopyCurrentDictionary() = 0;
  // Seconds since the last input event of any type on the HID system state.
  virtual double cgSecondsSinceLastInputEvent() = 0;
  // Apple Events automation permission for a bundle identifier: the system's status code, or
  // nullopt when no target descriptor could be made.
  virtual std::optional<int> aeDeterminePermissionToAutomateTarget(const std::string& bundleId,
                                                                    bool askUser) = 0;

  // -- Clocks
  virtual double absoluteTime() = 0;              // wall-clock seconds
  virtual std::uint64_t uptimeNanoseconds() = 0;  // monotonic
  virtual double mediaTime() = 0;                 // monotonic seconds

  // -- Processes
  virtual pid_t ownPid() = 0;
  virtual pid_t parentPid() = 0;
  virtual bool processExists(pid_t pid) = 0;                     // a signal 0 would reach it
  virtual std::optional<std::string> processPath(pid_t pid) = 0;  // executable path

  // -- File system
  virtual std::optional<std::vector<std::string>> listDirectory(const std::string& path) = 0;
  virtual std::string homeDirectory() = 0;

  // -- Private symbols, looked up by name
  virtual bool libraryOpen(const std::string& path) = 0;
  virtual bool librarySymbol(const std::string& path, const std::string& symbol) = 0;
  // Whether the private window-number getter is among the images already loaded.
  virtual bool axPrivateWindowGetterPresent() = 0;

  // -- Accessibility
  virtual ElementRef axCreateApplication(pid_t pid) = 0;
  virtual ElementRef axCreateSystemWide() = 0;
  virtual AXError axSetMessagingTimeout(const ElementRef& element, float seconds) = 0;
  virtual AXError axCopyAttributeValue(const ElementRef& element, const std::string& attribute,
                                       Value& out) = 0;
  // One result per attribute, in order; a missing attribute gives an error value in its slot.
  virtual AXError axCopyMultipleAttributeValues(const ElementRef& element,
                                                const std::vector<std::string>& attributes,
                                                std::vector<Value>& out) = 0;
  virtual AXError axCopyActionNames(const ElementRef& element, std::vector<std::string>& out) = 0;
  virtual AXError axPerformAction(const ElementRef& element, const std::string& action) = 0;
  virtual AXError axSetAttributeValue(const ElementRef& element, const std::string& attribute,
                                      const Value& value) = 0;
  virtual AXError axIsAttributeSettable(const ElementRef& element, const std::string& attribute,
                                        bool& settable) = 0;
  virtual AXError axCopyElementAtPosition(const ElementRef& element, float x, float y, ElementRef& out) = 0;
  virtual AXError axGetPid(const ElementRef& element, pid_t& out) = 0;
  // The private window-number getter; only called when it is present.
  virtual AXError axGetWindow(const ElementRef& element, std::uint32_t& windowNumber) = 0;
  virtual AXError axObserverCreate(pid_t pid, AXObserverCallback callback, AXObserverRef& out) = 0;
  virtual AXError axObserverAddNotification(const AXObserverRef& observer, const ElementRef& element,
                                            const std::string& notification) = 0;
  // Attach or detach the observer's source to the calling thread's run loop.
  virtual void axObserverAddToCurrentRunLoop(const AXObserverRef& observer) = 0;
  virtual void axObserverRemoveFromCurrentRunLoop(const AXObserverRef& observer) = 0;

  // -- Window server
  virtual std::optional<std::vector<WindowRecord>> cgWindowListCopyWindowInfo(std::uint32_t options,
                                                                              std::uint32_t relativeTo) = 0;
  virtual std::optional<std::vector<std::uint32_t>> cgGetActiveDisplayList(std::uint32_t maxDisplays) = 0;
  virtual std::optional<std::vector<std::uint32_t>> cgGetDisplaysWithPoint(Point point,
                                                                           std::uint32_t maxDisplays) = 0;
  virtual std::uint32_t cgMainDisplayID() = 0;
  virtual Rect cgDisplayBounds(std::uint32_t display) = 0;
  virtual std::optional<DisplayMode> cgDisplayCopyDisplayMode(std::uint32_t display) = 0;

  // -- Events and the pointer
  virtual void cgEventPost(const InputEvent& event) = 0;  // at the HID event tap
  virtual void cgEventPostToPid(pid_t pid, const InputEvent& event) = 0;
  virtual Point cgPointerLocation() = 0;
  virtual void cgWarpMouseCursorPosition(Point point) = 0;
  virtual void cgAssociateMouseAndMouseCursorPosition(bool connected) = 0;

  // -- Private window-server calls (callers first check that the symbol is present)
  virtual int getProcessForPID(pid_t pid, ProcessSerialNumber& out) = 0;
  virtual int slpsPostEventRecordTo(const ProcessSerialNumber& psn, const std::uint8_t* record248) = 0;
  virtual int slsMainConnectionID() = 0;
  virtual int slsPackagesEnableWindowOcclusionNotifications(int connection, std::uint32_t window,
                                                            bool enable, bool* previous) = 0;
  virtual std::vector<Bitmap> slsHWCaptureWindowList(int connection, const std::vector<std::uint32_t>& windows,
                                                     std::uint32_t options) = 0;
  virtual void slEventPostToPid(pid_t pid, const InputEvent& event) = 0;

  // -- Keyboard layout
  virtual bool keyboardLayoutAvailable() = 0;
  // The characters a key-down of this virtual key gives (no dead keys), or nullopt.
  virtual std::optional<std::u16string> keyboardTranslate(std::uint16_t keyCode, bool shift) = 0;

  // -- Workspace, applications and bundles
  virtual std::vector<RunningApp> runningApplications() = 0;  // in the workspace's order
  virtual std::optional<RunningApp> runningApplication(pid_t pid) = 0;
  virtual std::optional<RunningApp> frontmostApplication() = 0;
  virtual bool activateApplication(pid_t pid, bool allWindows) = 0;
  virtual bool terminateApplication(pid_t pid) = 0;  // a normal quit request
  virtual std::optional<std::string> applicationPathForBundleIdentifier(const std::string& bundleId) = 0;
  virtual std::optional<std::string> applicationPathToOpenURL(const std::string& url) = 0;
  virtual std::optional<Bundle> bundleAt(const std::string& path) = 0;
  // A resource of the bundle read as a property list ("InfoPlist" "strings" per localization,
  // "InfoPlist" "loctable" for all of them); nullopt when missing or unreadable.
  virtual std::optional<Value> bundleResource(const std::string& bundlePath, const std::string& name,
                                              const std::string& type, const std::string& localization) = 0;
  virtual std::vector<std::string> preferredLanguages() = 0;
  virtual std::vector<std::string> preferredLocalizations(const std::vector<std::string>& available,
                                                          const std::vector<std::string>& preferred) = 0;
  virtual std::string fileDisplayName(const std::string& path) = 0;

  // -- Pasteboard
  virtual std::vector<PasteboardItem> pasteboardItems() = 0;
  virtual long pasteboardChangeCount() = 0;
  virtual long pasteboardClear() = 0;
  virtual bool pasteboardWriteString(const std::string& text) = 0;
  virtual bool pasteboardWriteItems(const std::vector<PasteboardItem>& items) = 0;

  // -- Screen capture (completions may run on another thread)
  virtual void scGetShareableContent(bool excludeDesktopWindows, bool onScreenWindowsOnly,
                                     std::function<void(std::optional<ShareableContent>)> done) = 0;
  virtual std::optional<ContentFilter> scWindowFilter(std::uint32_t windowID) = 0;
  virtual std::optional<ContentFilter> scDisplayFilter(std::uint32_t displayID,
                                                       const std::vector<std::uint32_t>& excluded) = 0;
  virtual void scCaptureImage(const ContentFilter& filter, const CaptureConfig& config,
                              std::function<void(std::optional<Bitmap>)> done) = 0;

  // -- Toolkit: the shared application, screens and the overlay's panels
  virtual void appCreateShared() = 0;
  virtual void appSetAccessoryPolicy() = 0;
  virtual std::vector<Screen> screens() = 0;
  virtual PanelId panelCreate(const PanelStyle& style) = 0;
  virtual void panelSetFrame(PanelId panel, Rect frame) = 0;  // bottom-left coordinates
  virtual void panelSetLevel(PanelId panel, long level) = 0;
  virtual void panelSetAlpha(PanelId panel, double alpha) = 0;
  virtual void panelSetImage(PanelId panel, const Bitmap& image) = 0;
  virtual void panelOrderFront(PanelId panel) = 0;
  virtual void panelOrderAbove(PanelId panel, std::uint32_t window) = 0;
  virtual void panelOrderOut(PanelId panel) = 0;
  virtual bool panelVisible(PanelId panel) = 0;
  virtual std::uint32_t panelWindowNumber(PanelId panel) = 0;
};

// The platform this process runs on. Installed once at start-up (tests install a fresh one per
// case); everything else reaches the system only through it.
Platform& platform();
void installPlatform(std::unique_ptr<Platform> backend);
// Counts installations, so that tables built once per process can tell a new platform apart.
std::uint64_t platformGeneration();

}  // namespace orvel
