// The whole platform: every facility of the operating system that the helper uses, each an
// interface of its own (system_facts.h, clocks.h, processes.h, accessibility.h, window_server.h,
// workspace.h, events.h, sky_light.h, keyboard_layout.h, pasteboard.h, screen_capture.h,
// toolkit.h). Logic includes only the facility headers it calls and reaches each through its
// accessor (accessibility(), workspace(), ...); only backends, platform.cpp and test fixtures
// include this header.
//
// A backend is one object that implements every facility: Platform derives from all of them.
// Why one object rather than a struct of facility pointers: the facilities share state (the
// simulated desktop answers every one of them from one scene under one lock, and on the real
// system they share a process and its connections), installation and ownership stay one
// unique_ptr, and each accessor is a plain upcast with nothing that can be left null. A backend
// that wants separate parts can still compose them behind this one class.
#pragma once

#include <memory>

#include "platform/accessibility.h"
#include "platform/clocks.h"
#include "platform/events.h"
#include "platform/keyboard_layout.h"
#include "platform/pasteboard.h"
#include "platform/processes.h"
#include "platform/screen_capture.h"
#include "platform/sky_light.h"
#include "platform/system_facts.h"
#include "platform/toolkit.h"
#include "platform/window_server.h"
#include "platform/workspace.h"

namespace orvel {

class Platform : public SystemFacts,
                 public Clocks,
                 public Processes,
                 public Accessibility,
                 public WindowServer,
                 public Workspace,
                 public Events,
                 public SkyLight,
                 public KeyboardLayout,
                 public Pasteboard,
                 public ScreenCapture,
                 public Toolkit {
 public:
  ~Platform() override = default;
};

// The platform this process runs on. Installed once at start-up (tests install a fresh one per
// case); everything else reaches the system only through it. platform() aborts when nothing is
// installed. Installing frees the previous backend, so no facility reference may be kept across
// an installation.
Platform& platform();
void installPlatform(std::unique_ptr<Platform> backend);

}  // namespace orvel
