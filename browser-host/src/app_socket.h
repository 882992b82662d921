#pragma once

namespace orvel::browser_host {

// The longest socket path we connect to. sun_path is bigger on Linux, but
// other systems stop at 104 bytes including the terminating NUL, and the
// desktop app must be able to pick one path for every platform.
inline constexpr unsigned kMaxSocketPathBytes = 103;

// One connection attempt: reads the key file afresh, connects to the desktop
// app's socket and proves who we are with the auth frame. Returns the
// connected socket, or -1 if any step failed (nothing is left open then).
int connect_to_app(const char* socket_path, const char* key_file_path);

}  // namespace orvel::browser_host
