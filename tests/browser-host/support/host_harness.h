#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app_server.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

namespace orvel::browser_host::testing {

// Child processes and temporary folders come from the support shared with the helper's tests.
using orvel::test::ChildOptions;
using orvel::test::ChildProcess;
using orvel::test::readFile;
using orvel::test::TempDir;
using orvel::test::writeFile;

// The real orvel-browser-host.
inline constexpr const char* kHostBinary = ORVEL_BROWSER_HOST_BINARY;

inline constexpr std::string_view kKey = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
inline constexpr std::string_view kOtherKey = "fedcba9876543210fedcba9876543210fedcba9876543210fedcba9876543210";

// One host with its own directory, key file and desktop-app stand-in.
struct HostHarness {
  // No key file at all if `key_file_contents` is nullopt.
  explicit HostHarness(std::optional<std::string_view> key_file_contents = kKey);

  void start_host(const ChildOptions& options = {});
  // Starts the host with browser-style arguments after the two it needs.
  void start_host_with_extra_arguments(std::vector<std::string> extra);
  // Accepts the host's next connection and checks that it opens with the auth
  // frame for `key` and that the extension hears about it. Empty on failure.
  UniqueFd expect_connection(std::string_view key = kKey);

  int browser_in() const { return host->inputFd(); }
  int browser_out() const { return host->outputFd(); }

  TempDir dir;
  std::string socket_path = dir.file("app.sock");
  std::string key_path = dir.file("key");
  AppServer app{socket_path};
  std::unique_ptr<ChildProcess> host;
};

}  // namespace orvel::browser_host::testing
