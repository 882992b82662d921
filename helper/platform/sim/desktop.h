// The state of the simulated desktop: system facts, displays, running applications with their
// accessibility trees, and the window server's window list. A scene file describes it; the
// control channel changes it while the helper runs.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/bitmap.h"
#include "platform/platform.h"
#include "platform/sim/sim_attributes.h"
#include "platform/sim/sim_element.h"

namespace orvel::sim {

struct SystemFacts {
  OSVersion os{14, 5, 0};
  bool accessibility = true;
  bool screenRecording = true;
  std::optional<ValueDict> session = ValueDict{};  // nullopt: the system gives no session dictionary
  double lastInputTime = 0;                         // absolute time of the user's last input
  double userBusyUntil = 0;  // absolute time until which the user keeps typing or moving the pointer
  // Libraries that can be opened, each with the symbols it exports.
  std::map<std::string, std::set<std::string>> libraries;
  bool privateWindowGetter = true;
  std::vector<std::string> languages{"en"};
  std::string home = "/Users/demo";
  bool windowListAvailable = true;
  // Automation permission per bundle identifier: "granted", "denied" or "undetermined".
  std::map<std::string, std::string> automation;
  std::optional<std::string> defaultBrowser;  // bundle identifier of the app that opens https addresses
  double wallClockOffset = 0;  // seconds the wall clock is set ahead of the real time (negative: behind)
  // How the screen capture service answers: "answers", "fails" (completes with nothing) or
  // "neverAnswers" (never completes).
  std::string captureService = "answers";
  bool keyboardLayout = true;  // a US keyboard layout; false: no usable layout (every translation fails)
};

// An application bundle (or another bundle, such as an extension) on the simulated disk.
struct SimBundle {
  std::optional<std::string> bundleId;
  ValueDict info;                              // Info.plist
  ValueDict localizedInfo;                     // the info dictionary as localized for the user
  std::vector<std::string> localizations;
  std::map<std::string, Value> strings;        // localization → its InfoPlist.strings, as read
  std::optional<Value> loctable;               // InfoPlist.loctable, as read
  std::vector<std::string> frameworks;         // entries of Contents/Frameworks
  std::optional<std::string> displayName;      // what the file manager shows
};

// A process that is not listed as an application (or not yet).
struct SimProcess {
  pid_t pid = 0;
  std::string path;  // its executable
};

// One accessibility element. The members a walk reads for every element come first, so that
// reading one touches as few cache lines as possible; those read only now and then follow.
struct SimElement {
  // Seconds every accessibility call on the element takes to answer; one that takes as long as
  // the messaging timeout or longer does not answer (-25204).
  double delay = 0;
  std::uint64_t parent = 0;   // 0 for an application element
  SimAttributes attrs;        // everything but the attributes derived from the tree
  std::vector<std::string> actions;
  std::vector<std::uint64_t> children;
  // The last children list handed out, and the serials it was made from: read again while the
  // children are unchanged, the same list is handed out instead of a new one (see childList).
  std::shared_ptr<const ValueList> childList;
  std::vector<std::uint64_t> childListOf;
  pid_t childListPid = 0;
  // The reference handed out for the element, made on first need and shared by every reference
  // after it: a walk lists thousands of children, and a fresh handle for each would be one
  // allocation per child per read. Only the desktop's lock holder touches it; a copied element
  // (another serial) makes its own (see handleOf).
  std::shared_ptr<const SimElementHandle> handle;

  std::string id;             // the scene's name for it; generated when the scene gives none
  std::set<std::string, std::less<>> settable;
  std::uint32_t windowNumber = 0;  // what the private window-number getter answers; 0: it fails
  // What a screenshot shows inside the element's frame: "" its role and text, "#rrggbb" a solid
  // colour, "noise" a pattern of random pixels (content that compresses badly).
  std::string image;
  // What the application does when the element is pressed ("press"), gets an action (its name),
  // has its value set ("setValue") or gets Return ("submit"): control-channel commands as JSON
  // text, run in order (docs/simulated-desktop.md).
  std::map<std::string, std::vector<std::string>> on;
  bool draggable = false;  // a drag that starts on it moves it
  // How a text entry reformats its value after every change ("phone", "upper"; "": as typed). See
  // sim_text_entry.h.
  std::string format;
  // Actions and attribute writes the application carries out without answering in time: the
  // call waits out the messaging timeout and fails (-25204), and then the application does it.
  std::set<std::string, std::less<>> unanswered;
  // Actions and attribute writes the application refuses (-25200): nothing happens.
  std::set<std::string, std::less<>> refused;
};

// How an application builds its accessibility tree and its web content only when asked
// (sim_lazy_trees.cpp).
struct SimLaziness {
  // "": the tree is there from the start. "attribute": window contents appear once
  // AXManualAccessibility or AXEnhancedUserInterface is set true on the application element.
  // "touch": the first read of a window's children finds none and starts the build.
  std::string tree;
  double treeAfterMs = 0;         // the contents appear this long after what starts the build
  std::optional<double> treeAt;   // monotonic time from which the contents are there; unset: not started
  double webAfterMs = 0;          // web areas of an app with a web engine appear this long after first asked
  std::map<std::uint64_t, double> webAt;  // web area → monotonic time from which it is listed
  std::set<std::uint64_t> webShown;       // web areas that have appeared (they stay)
};

struct SimApp {
  RunningApp info;
  SimLaziness lazy;
  std::optional<std::string> executable;
  double listedAt = 0;        // absolute time before which the process is not yet listed as an application
  bool answering = true;      // false: accessibility calls wait out the timeout and fail
  bool comesForward = true;   // false: requests to activate it (workspace, AXFrontmost) change nothing
  // The process ended after a quit request: the workspace no longer lists it and it is no process
  // any more. It stays in the list only so that tests can see what became of it; a dump leaves
  // it out, and a new application may take its process id.
  bool exited = false;
  std::uint64_t axCalls = 0;  // accessibility calls that reached this application, answered or not
  std::set<int> refusedRecords;  // event-record types (byte 8) the window server does not deliver to it
  std::uint64_t root = 0;     // the application element
  std::unordered_map<std::uint64_t, SimElement> elements;
  std::unordered_map<std::string, std::uint64_t> ids;  // scene id → element
};

struct SimWindow {
  std::uint32_t number = 0;
  pid_t owner = 0;
  std::optional<std::string> ownerName;
  long layer = 0;
  std::optional<Rect> bounds;  // nullopt: the bounds do not parse
  double alpha = 1;
  Value name;
  bool onScreen = true;
  bool shareable = true;  // false: the capture service does not list it (the window server still captures it)
  bool occlusionNotifications = true;  // whether the window server tells the owner when it is covered
  // The helper's own panels (the overlay) are windows of its process too. They are never shared
  // with screen capture of any kind; only the user's view shows them, with their image stretched
  // over their bounds. Not part of a scene: a dump leaves them out.
  bool panel = false;
  std::shared_ptr<const Bitmap> image;
};

struct SimDisplay {
  std::uint32_t id = 0;
  Rect bounds;
  std::optional<std::size_t> pixelWidth;  // nullopt: no display mode can be read
  bool main = false;
  std::optional<Rect> visible;            // the area without menu bar and Dock; top-left coordinates
};

// Input in progress: the mouse button pressed on an element, until its release.
struct PointerState {
  pid_t pressPid = 0;
  std::uint64_t pressSerial = 0;  // 0: the button is up, or went down on nothing
  Point pressAt;
  bool dragged = false;
};

struct Desktop {
  SystemFacts system;
  std::vector<SimDisplay> displays;
  std::vector<SimApp> apps;        // in the workspace's order
  std::vector<SimWindow> windows;  // front to back
  std::uint64_t nextSerial = 1;
  // Messaging timeouts set on individual elements; the system-wide one applies to the rest.
  std::unordered_map<std::uint64_t, float> elementTimeouts;
  float globalTimeout = 6.0f;
  std::map<std::string, SimBundle> bundles;  // bundle path → bundle
  std::set<std::string> folders;             // folders that exist even when empty
  std::vector<SimProcess> processes;
  std::vector<pid_t> quitRequests;           // every quit request, in order
  PointerState pointerState;
  // The general pasteboard: its items (type → data) and the count of changes.
  struct {
    std::vector<PasteboardItem> items;
    long changeCount = 0;
  } pasteboard;

  SimApp* app(pid_t pid);
  const SimApp* app(pid_t pid) const;
  SimWindow* window(std::uint32_t number);
};

}  // namespace orvel::sim
