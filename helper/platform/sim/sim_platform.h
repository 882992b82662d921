// The simulated desktop as a platform backend. It keeps real state (a Desktop) and answers every
// operation from it, the way the system would: accessibility reads wait out the messaging timeout
// for an application that does not answer, removed elements are invalid, events posted at the
// device level count as input, and so on.
#pragma once

#include <array>
#include <condition_variable>
#include <deque>
#include <map>
#include <thread>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/platform.h"
#include "platform/run_loop.h"
#include "platform/sim/desktop.h"
#include "platform/sim/sim_render.h"

namespace orvel::sim {

// The attributes the desktop derives from its state rather than reading an element's own values
// (sim_accessibility.cpp).
enum class ComputedAttribute : int;

// One event the helper posted, as the simulated window server received it.
struct PostedEvent {
  enum class Route { HIDTap, ToPid, SkyLightToPid };
  Route route = Route::HIDTap;
  pid_t pid = 0;
  InputEvent event;
  double time = 0;  // the desktop's monotonic clock (mediaTime) when the event arrived
  // Where the desktop delivered it: the application, and the scene id of the element (the focused
  // element for keys, the element under the point for mouse events); 0 and "" for nothing.
  pid_t reachedPid = 0;
  std::string reachedElement;
};

// One 248-byte event record sent to a process through the window server.
struct PostedRecord {
  pid_t pid = 0;  // the process the serial number names
  std::array<std::uint8_t, 248> bytes{};
  double time = 0;  // mediaTime when it arrived
};

// One switch of a window's occlusion notifications.
struct OcclusionSwitch {
  std::uint32_t window = 0;
  bool enable = false;
  bool previous = false;  // the setting before the switch
  double time = 0;        // mediaTime when it arrived
};

class SimPlatform final : public Platform {
 public:
  explicit SimPlatform(Desktop desktop);
  ~SimPlatform() override;

  // Runs `change` on the desktop under the desktop's lock (used by the control channel and tests).
  template <typename Change>
  auto withDesktop(Change&& change) {
    std::lock_guard<std::mutex> lock(simLock_);
    return change(desktop_);
  }
  // Tells observers of `pid` that `notification` happened to the element.
  void notify(pid_t pid, std::uint64_t serial, const std::string& notification);
  // Runs what the element does on `trigger` ("press", "submit", "setValue" or an action name):
  // its steps at once or, with a delay, on the desktop's timer thread. Takes the lock itself.
  // A step may set off behaviours in turn (a press that presses another element); on one thread
  // they run at most kMaxBehaviourNesting inside each other, and deeper ones are left out, so that
  // a cycle (a button whose press presses itself) ends instead of exhausting the stack.
  static constexpr int kMaxBehaviourNesting = 32;
  void runBehaviours(pid_t pid, std::uint64_t serial, const std::string& trigger);
  // Moves the application's keyboard focus to the element (0: nowhere), with its notification.
  void focusElement(pid_t pid, std::uint64_t serial);
  // Puts text into the application's focused element as typing would (what its Paste command does).
  void typeInto(pid_t pid, const std::u16string& text);
  // The events posted so far, oldest first: only the last kPostedEventLimit are kept, so that a
  // long run does not grow without end. takePostedEvents also forgets them.
  static constexpr std::size_t kPostedEventLimit = 10000;
  std::vector<PostedEvent> postedEvents();
  std::vector<PostedEvent> takePostedEvents();
  // What the background routes sent, oldest first, bounded like the posted events; the take
  // forms also forget them.
  std::vector<PostedRecord> postedRecords();
  std::vector<PostedRecord> takePostedRecords();
  std::vector<OcclusionSwitch> occlusionSwitches();
  std::vector<OcclusionSwitch> takeOcclusionSwitches();
  // A window's current occlusion-notification setting; nullopt when there is no such window.
  std::optional<bool> occlusionNotifications(std::uint32_t window);
  // The simulated user presses or releases the mouse button at a screen point (global top-left
  // points): the pointer moves there, it counts as the user's input, and a panel that takes the
  // mouse gets the press or release on the main thread (the thread that created the shared
  // application). Answers the number of the window under the point (0: the desktop).
  enum class UserMouse { Press, Release };
  std::uint32_t userMouse(Point point, UserMouse what);

  // Platform
  DesktopFacts desktopFacts() override;
  OSVersion osVersion() override;
  bool axIsProcessTrusted() override;
  bool cgPreflightScreenCaptureAccess() override;
  std::optional<ValueDict> cgSessionCopyCurrentDictionary() override;
  double cgSecondsSinceLastInputEvent() override;
  std::optional<int> aeDeterminePermissionToAutomateTarget(const std::string& bundleId, bool askUser) override;
  double absoluteTime() override;
  std::uint64_t uptimeNanoseconds() override;
  double mediaTime() override;
  pid_t ownPid() override;
  pid_t parentPid() override;
  bool processExists(pid_t pid) override;
  std::optional<std::string> processPath(pid_t pid) override;
  std::optional<std::vector<std::string>> listDirectory(const std::string& path) override;
  std::string homeDirectory() override;
  bool libraryOpen(const std::string& path) override;
  bool librarySymbol(const std::string& path, const std::string& symbol) override;
  bool axPrivateWindowGetterPresent() override;

  ElementRef axCreateApplication(pid_t pid) override;
  ElementRef axCreateSystemWide() override;
  AXError axSetMessagingTimeout(const ElementRef& element, float seconds) override;
  AXError axCopyAttributeValue(const ElementRef& element, const std::string& attribute, Value& out) override;
  AXError axCopyMultipleAttributeValues(const ElementRef& element, const std::vector<std::string>& attributes,
                                        std::vector<Value>& out) override;
  AXError axCopyActionNames(const ElementRef& element, std::vector<std::string>& out) override;
  AXError axPerformAction(const ElementRef& element, const std::string& action) override;
  AXError axSetAttributeValue(const ElementRef& element, const std::string& attribute, const Value& value) override;
  AXError axIsAttributeSettable(const ElementRef& element, const std::string& attribute, bool& settable) override;
  AXError axCopyElementAtPosition(const ElementRef& element, float x, float y, ElementRef& out) override;
  AXError axGetPid(const ElementRef& element, pid_t& out) override;
  AXError axGetWindow(const ElementRef& element, std::uint32_t& windowNumber) override;
  AXError axObserverCreate(pid_t pid, AXObserverCallback callback, AXObserverRef& out) override;
  AXError axObserverAddNotification(const AXObserverRef& observer, const ElementRef& element,
                                    const std::string& notification) override;
  void axObserverAddToCurrentRunLoop(const AXObserverRef& observer) override;
  void axObserverRemoveFromCurrentRunLoop(const AXObserverRef& observer) override;

  std::optional<std::vector<WindowRecord>> cgWindowListCopyWindowInfo(std::uint32_t options,
                                                                      std::uint32_t relativeTo) override;
  std::optional<std::vector<std::uint32_t>> cgGetActiveDisplayList(std::uint32_t maxDisplays) override;
  std::optional<std::vector<std::uint32_t>> cgGetDisplaysWithPoint(Point point, std::uint32_t maxDisplays) override;
  std::uint32_t cgMainDisplayID() override;
  Rect cgDisplayBounds(std::uint32_t display) override;
  std::optional<DisplayMode> cgDisplayCopyDisplayMode(std::uint32_t display) override;

  void cgEventPost(const InputEvent& event) override;
  void cgEventPostToPid(pid_t pid, const InputEvent& event) override;
  Point cgPointerLocation() override;
  void cgWarpMouseCursorPosition(Point point) override;
  void cgAssociateMouseAndMouseCursorPosition(bool connected) override;

  int getProcessForPID(pid_t pid, ProcessSerialNumber& out) override;
  int slpsPostEventRecordTo(const ProcessSerialNumber& psn, const std::uint8_t* record248) override;
  int slsMainConnectionID() override;
  int slsPackagesEnableWindowOcclusionNotifications(int connection, std::uint32_t window, bool enable,
                                                    bool* previous) override;
  std::vector<Bitmap> slsHWCaptureWindowList(int connection, const std::vector<std::uint32_t>& windows,
                                             std::uint32_t options) override;
  void slEventPostToPid(pid_t pid, const InputEvent& event) override;

  bool keyboardLayoutAvailable() override;
  std::optional<std::u16string> keyboardTranslate(std::uint16_t keyCode, bool shift) override;

  std::vector<RunningApp> runningApplications() override;
  std::optional<RunningApp> runningApplication(pid_t pid) override;
  std::optional<RunningApp> frontmostApplication() override;
  bool activateApplication(pid_t pid, bool allWindows) override;
  bool terminateApplication(pid_t pid) override;
  std::optional<std::string> applicationPathForBundleIdentifier(const std::string& bundleId) override;
  std::optional<std::string> applicationPathToOpenURL(const std::string& url) override;
  std::optional<Bundle> bundleAt(const std::string& path) override;
  std::optional<Value> bundleResource(const std::string& bundlePath, const std::string& name,
                                      const std::string& type, const std::string& localization) override;
  std::vector<std::string> preferredLanguages() override;
  std::vector<std::string> preferredLocalizations(const std::vector<std::string>& available,
                                                  const std::vector<std::string>& preferred) override;
  std::string fileDisplayName(const std::string& path) override;

  std::vector<PasteboardItem> pasteboardItems() override;
  long pasteboardChangeCount() override;
  long pasteboardClear() override;
  bool pasteboardWriteString(const std::string& text) override;
  bool pasteboardWriteItems(const std::vector<PasteboardItem>& items) override;

  void scGetShareableContent(bool excludeDesktopWindows, bool onScreenWindowsOnly,
                             std::function<void(std::optional<ShareableContent>)> done) override;
  std::optional<ContentFilter> scWindowFilter(std::uint32_t windowID) override;
  std::optional<ContentFilter> scDisplayFilter(std::uint32_t displayID,
                                               const std::vector<std::uint32_t>& excluded) override;
  void scCaptureImage(const ContentFilter& filter, const CaptureConfig& config,
                      std::function<void(std::optional<Bitmap>)> done) override;

  void appCreateShared() override;
  void appSetAccessoryPolicy() override;
  std::vector<Screen> screens() override;
  PanelId panelCreate(const PanelStyle& style) override;
  void panelSetFrame(PanelId panel, Rect frame) override;
  void panelSetLevel(PanelId panel, long level) override;
  void panelSetAlpha(PanelId panel, double alpha) override;
  void panelSetImage(PanelId panel, const Bitmap& image) override;
  void panelOrderFront(PanelId panel) override;
  void panelOrderAbove(PanelId panel, std::uint32_t window) override;
  void panelOrderOut(PanelId panel) override;
  bool panelVisible(PanelId panel) override;
  void panelSetMouseHandler(PanelId panel, PanelMouseHandler handler) override;
  std::uint32_t panelWindowNumber(PanelId panel) override;

 private:
  struct Observer;
  // What delivered input set off, done once the lock is given back.
  struct Notice {
    pid_t pid;
    std::uint64_t serial;
    std::string name;
  };
  struct Fired {
    pid_t pid;
    std::uint64_t serial;
    std::string trigger;
  };
  struct InputEffects {
    std::vector<Notice> notices;
    std::vector<Fired> fired;
  };
  // How applications react to an event (sim_input_keys.cpp, sim_input_mouse.cpp); the lock must
  // be held. `finish` runs the effects afterwards, without the lock.
  void deliverInput(PostedEvent& posted, InputEffects& effects);
  // Answers the element the key went to (0: none).
  std::uint64_t deliverKey(SimApp& app, const InputEvent& event, InputEffects& effects);
  void deliverMouse(PostedEvent& posted, InputEffects& effects);
  void finish(InputEffects& effects);
  // Clears AXFocused in the app and sets it on the element; the lock must be held.
  void moveFocus(SimApp& app, std::uint64_t serial, InputEffects& effects);
  // Runs one behaviour step (control-channel command text) for the element's application.
  void runStep(pid_t pid, std::uint64_t serial, const std::string& step);
  void timerLoop();
  // A panel is a window of the desktop's list (SimWindow::panel); this keeps what the window
  // server does not know.
  struct Panel {
    std::uint32_t number = 0;
    bool ignoresMouse = true;
    PanelMouseHandler mouse;
  };
  enum class Lookup { Found, Invalid, NotAnswering, Disabled, Illegal };

  // Finds the element behind a reference; the lock must be held.
  Lookup find(const ElementRef& ref, SimApp*& app, SimElement*& element);
  // Turns a failed lookup into the platform's answer, waiting out the messaging timeout for an
  // application that does not answer. Releases the lock before waiting.
  AXError failLookup(Lookup lookup, const ElementRef& ref, std::unique_lock<std::mutex>& lock);
  // Makes a found element with a delay take that long to answer, releasing the lock meanwhile, and
  // finds it again afterwards; -25204 when the delay reaches the messaging timeout.
  AXError answerSlowly(const ElementRef& ref, SimApp*& app, SimElement*& element, std::unique_lock<std::mutex>& lock);
  // The messaging timeout in seconds that applies to the element; the lock must be held.
  double timeoutFor(std::uint64_t serial);
  // Finds the element behind a reference again after the lock was given back, without counting
  // another call; -25202 when it or its application is gone.
  AXError findAgain(const ElementRef& ref, SimApp*& app, SimElement*& element);
  // How the application answers an action or attribute write by name (the element's `refused`
  // and `unanswered`). For one it does not answer in time, waits out the messaging timeout with
  // the lock given back and finds the element again.
  enum class Reply { Answered, Refused, Late, LateAndGone };
  Reply replyFor(const ElementRef& ref, SimApp*& app, SimElement*& element, const std::string& name,
                 std::unique_lock<std::mutex>& lock);
  // Carries out an attribute write the application accepted; may give back the lock.
  AXError writeAttribute(SimApp& app, SimElement& element, std::uint64_t serial, const std::string& attribute,
                         const Value& value, std::unique_lock<std::mutex>& lock);
  AXError readAttribute(SimApp& app, SimElement& element, std::uint64_t serial, const std::string& name, Value& out);
  // The answer for an attribute the element holds no value of its own for.
  AXError readComputed(SimApp& app, SimElement& element, std::uint64_t serial, ComputedAttribute computed, Value& out);
  std::optional<Rect> frameOf(const SimElement& element);
  // The element of the window's tree drawn on top at the point: the deepest one with a frame that
  // holds it, topmost among siblings; the window when none does.
  std::uint64_t deepestAt(SimApp& app, std::uint64_t window, Point p);
  // Applications that build their tree or web content when asked (sim_lazy_trees.cpp); the lock
  // must be held. The children an element lists now (reading them may start a build).
  // The children the application lists now: the element's own list, or `filtered` when some are
  // not there yet (a tree or web area still being built); the result refers to one of them.
  const std::vector<std::uint64_t>& listedChildren(SimApp& app, std::uint64_t serial, const SimElement& element,
                                                   std::vector<std::uint64_t>& filtered);
  // Takes AXManualAccessibility / AXEnhancedUserInterface on the application element of an app
  // that builds lazily or embeds a web engine; false when the write is not one of those.
  bool lazyAttributeWrite(SimApp& app, std::uint64_t serial, const std::string& attribute, const Value& value);
  // Whether the application would be told that this window element cannot be seen (hidden app,
  // minimized, off screen, or covered by normal windows in front while its occlusion
  // notifications are on).
  bool coveredForApp(const SimApp& app, std::uint64_t windowSerial);
  // The window server's window of a window element: by its number, else by its title.
  const SimWindow* serverWindowOf(const SimApp& app, std::uint64_t windowSerial);
  // The topmost window drawn at the point (of `onlyPid` alone when not 0), with its application
  // and its accessibility window element (0: it has none). Null when no window is drawn there, or
  // when the first one drawn there belongs to no running application. The lock must be held.
  const SimWindow* windowAt(Point p, pid_t onlyPid, SimApp*& app, std::uint64_t& axWindow);
  ElementRef elementAt(Point p, pid_t onlyPid);
  Rect mainDisplayBounds();
  // The panel's window, or null; the lock must be held.
  SimWindow* panelWindow(PanelId id);
  // Moves the panel's window to `index` of the list (front to back) and shows it; the lock must be held.
  void placePanelWindow(PanelId id, std::size_t index);
  // Keeps a posted event, dropping the oldest beyond the limit; the lock must be held.
  void record(PostedEvent event);

  std::mutex simLock_;  // guards desktop_ and every other member; never held while waiting
  Desktop desktop_;
  // The last display capture of each display (by id), for captures of an unchanged desktop.
  std::map<std::uint32_t, FrameCache> displayFrames_;
  std::vector<std::weak_ptr<Observer>> observers_;  // the callers own them; dropped ones expire
  std::deque<PostedEvent> posted_;
  std::deque<PostedRecord> records_;
  std::deque<OcclusionSwitch> switches_;
  Point pointer_{200, 200};
  std::vector<Panel> panels_;          // PanelId - 1 → panel
  PanelId pressedPanel_ = 0;           // the panel that got the user's press, until the release
  std::shared_ptr<RunLoop> mainLoop_;  // the loop of the thread that created the shared application

  // Behaviour steps waiting for their delay: (due on the monotonic clock, pid, element, step).
  struct TimedStep {
    double due;
    pid_t pid;
    std::uint64_t serial;
    std::string step;
  };
  std::mutex timerLock_;  // guards timed_, stopping_ and timer_; never held with simLock_
  std::condition_variable timerWake_;
  std::vector<TimedStep> timed_;
  bool stopping_ = false;
  std::thread timer_;  // started with the first delayed step; joined by the destructor
};

// Appends to one of the bounded records (posted events, posted records, occlusion switches),
// dropping the oldest entry once SimPlatform::kPostedEventLimit are kept.
template <typename Entry>
void keepLatest(std::deque<Entry>& log, Entry entry) {
  if (log.size() >= SimPlatform::kPostedEventLimit) log.pop_front();
  log.push_back(std::move(entry));
}

}  // namespace orvel::sim
