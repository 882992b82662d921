// The 248-byte event records that the window server delivers to one process. Internal to the
// window-server routes (input/sky.h); same contract. The waits between records are pauseMs
// (event_route.h).
#pragma once

#include <sys/types.h>

#include <array>
#include <cstdint>

#include "platform/sky_light.h"

namespace orvel {

enum class SkyRecord { Activate, Deactivate, Press, Release };

// The record's bytes: all zero but for its size, kind, button fields and the window number (four
// bytes, least significant first).
std::array<std::uint8_t, 248> skyRecordBytes(SkyRecord kind, std::uint32_t window);

// The window server's serial number for the pid; false when it knows no such process.
bool skyProcess(pid_t pid, ProcessSerialNumber& out);

// Sends the record; true when the window server accepted it.
bool skyPostRecord(const ProcessSerialNumber& psn, SkyRecord kind, std::uint32_t window);

}  // namespace orvel
