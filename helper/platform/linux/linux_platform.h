// A real Linux desktop as a platform backend: the X11 session of $DISPLAY (EWMH window manager,
// RandR, Composite, XKB) and the applications on its accessibility bus (AT-SPI over D-Bus).
//
// It covers reading: system facts, processes, the workspace (running applications from the
// windows the window manager lists, installed applications from the XDG desktop entries), the
// window list, displays, accessibility reads with observers, the keyboard layout and screen
// capture. Input, the pasteboard and the overlay's panels are not available yet: posting does
// nothing, the pasteboard is empty and refuses writes, and panels are never shown; "status" tells
// the desktop app so (desktopFacts below).
//
// Where the logic asks for a fact that only a Mac has, the backend gives the answer that makes the
// logic take its normal path (docs/linux-desktop.md lists each): the system reports itself as
// version 14.0, both permissions as granted, the private window-server symbols as missing, and the
// folder "/Applications" lists one "<desktop-file id>.app" bundle per desktop entry.
//
// Contract: as each facility's header says. The X connection and the accessibility connections
// are thread-safe objects of their own (x_session.h, atspi_desktop.h); this class adds no lock.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "platform/platform.h"

namespace orvel::linux_desktop {

class XSession;
class AtspiDesktop;
class DesktopEntries;

class LinuxPlatform final : public Platform {
 public:
  LinuxPlatform(std::unique_ptr<XSession> x, std::unique_ptr<AtspiDesktop> atspi);
  ~LinuxPlatform() override;

  XSession& x() { return *x_; }
  AtspiDesktop& atspi() { return *atspi_; }
  const DesktopEntries& desktopEntries();

  // -- System facts
  DesktopFacts desktopFacts() override;
  OSVersion osVersion() override;
  bool axIsProcessTrusted() override;
  bool cgPreflightScreenCaptureAccess() override;
  std::optional<ValueDict> cgSessionCopyCurrentDictionary() override;
  double cgSecondsSinceLastInputEvent() override;
  std::optional<int> aeDeterminePermissionToAutomateTarget(const std::string& bundleId, bool askUser) override;
  // -- Clocks
  double absoluteTime() override;
  std::uint64_t uptimeNanoseconds() override;
  double mediaTime() override;
  // -- Processes
  pid_t ownPid() override;
  pid_t parentPid() override;
  bool processExists(pid_t pid) override;
  std::optional<std::string> processPath(pid_t pid) override;
  std::optional<std::vector<std::string>> listDirectory(const std::string& path) override;
  std::string homeDirectory() override;
  bool libraryOpen(const std::string& path) override;
  bool librarySymbol(const std::string& path, const std::string& symbol) override;
  bool axPrivateWindowGetterPresent() override;
  // -- Accessibility (linux_accessibility.cpp hands each call to the AT-SPI desktop)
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
  // -- Window server
  std::optional<std::vector<WindowRecord>> cgWindowListCopyWindowInfo(std::uint32_t options,
                                                                      std::uint32_t relativeTo) override;
  std::optional<std::vector<std::uint32_t>> cgGetActiveDisplayList(std::uint32_t maxDisplays) override;
  std::optional<std::vector<std::uint32_t>> cgGetDisplaysWithPoint(Point point, std::uint32_t maxDisplays) override;
  std::uint32_t cgMainDisplayID() override;
  Rect cgDisplayBounds(std::uint32_t display) override;
  std::optional<DisplayMode> cgDisplayCopyDisplayMode(std::uint32_t display) override;
  // -- Events (not available yet: posting does nothing)
  void cgEventPost(const InputEvent& event) override;
  void cgEventPostToPid(pid_t pid, const InputEvent& event) override;
  Point cgPointerLocation() override;
  void cgWarpMouseCursorPosition(Point point) override;
  void cgAssociateMouseAndMouseCursorPosition(bool connected) override;
  // -- Private window-server calls (never called: their symbols are missing)
  int getProcessForPID(pid_t pid, ProcessSerialNumber& out) override;
  int slpsPostEventRecordTo(const ProcessSerialNumber& psn, const std::uint8_t* record248) override;
  int slsMainConnectionID() override;
  int slsPackagesEnableWindowOcclusionNotifications(int connection, std::uint32_t window, bool enable,
                                                    bool* previous) override;
  std::vector<Bitmap> slsHWCaptureWindowList(int connection, const std::vector<std::uint32_t>& windows,
                                             std::uint32_t options) override;
  void slEventPostToPid(pid_t pid, const InputEvent& event) override;
  // -- Keyboard layout
  bool keyboardLayoutAvailable() override;
  std::optional<std::u16string> keyboardTranslate(std::uint16_t keyCode, bool shift) override;
  // -- Workspace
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
  // -- Pasteboard (not available yet: empty, writes refused)
  std::vector<PasteboardItem> pasteboardItems() override;
  long pasteboardChangeCount() override;
  long pasteboardClear() override;
  bool pasteboardWriteString(const std::string& text) override;
  bool pasteboardWriteItems(const std::vector<PasteboardItem>& items) override;
  // -- Screen capture
  void scGetShareableContent(bool excludeDesktopWindows, bool onScreenWindowsOnly,
                             std::function<void(std::optional<ShareableContent>)> done) override;
  std::optional<ContentFilter> scWindowFilter(std::uint32_t windowID) override;
  std::optional<ContentFilter> scDisplayFilter(std::uint32_t displayID,
                                               const std::vector<std::uint32_t>& excluded) override;
  void scCaptureImage(const ContentFilter& filter, const CaptureConfig& config,
                      std::function<void(std::optional<Bitmap>)> done) override;
  // -- Toolkit (screens from the displays; panels are kept but never shown)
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
  std::unique_ptr<XSession> x_;
  std::unique_ptr<AtspiDesktop> atspi_;
  std::once_flag entriesOnce_;  // desktopEntries() reads the XDG folders once
  std::unique_ptr<DesktopEntries> entries_;
  std::atomic<PanelId> nextPanel_{1};
};

}  // namespace orvel::linux_desktop
