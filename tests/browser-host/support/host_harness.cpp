#include "host_harness.h"

#include <gtest/gtest.h>

#include "frames.h"

namespace orvel::browser_host::testing {

HostHarness::HostHarness(std::optional<std::string_view> key_file_contents) {
  if (key_file_contents) writeFile(key_path, *key_file_contents);
}

void HostHarness::start_host(const ChildOptions& options) {
  host = std::make_unique<ChildProcess>(options, kHostBinary, std::vector<std::string>{socket_path, key_path});
}

void HostHarness::start_host_with_extra_arguments(std::vector<std::string> extra) {
  // Inserting at the front keeps the two required paths ahead of the browser-style arguments.
  extra.insert(extra.begin(), {socket_path, key_path});
  host = std::make_unique<ChildProcess>(kHostBinary, extra);
}

UniqueFd HostHarness::expect_connection(std::string_view key) {
  UniqueFd connection = app.accept();
  if (!connection) {
    ADD_FAILURE() << "the host did not connect";
    return connection;
  }
  const auto first = read_frame(connection.get());
  if (first != auth_payload(key)) {
    ADD_FAILURE() << "first frame on the connection: " << first.value_or("<none>");
    // An empty descriptor is returned on any mismatch, so callers can test the result as a bool.
    return UniqueFd();
  }
  const auto status = read_frame(browser_out());
  if (status != kConnected) {
    ADD_FAILURE() << "status after connecting: " << status.value_or("<none>");
    return UniqueFd();
  }
  return connection;
}

}  // namespace orvel::browser_host::testing
