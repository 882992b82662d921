// Which key files the host accepts, and that it reads the file afresh for
// every attempt.

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "support/frames.h"
#include "support/host_harness.h"
#include "support/key_file_reads.h"

namespace orvel::browser_host::testing {
namespace {

struct KeyFileCase {
  const char* name;
  std::optional<std::string> contents;  // nullopt: no file at all
  bool accepted;
};

std::string upper_case(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

std::vector<KeyFileCase> key_file_cases() {
  const std::string key(kKey);
  return {
      {"bare key", key, true},
      {"line feed", key + "\n", true},
      {"carriage return and line feed", key + "\r\n", true},
      {"trailing blanks", key + "  \r\n", true},
      {"ten line feeds, only seven of them read", key + std::string(10, '\n'), true},
      {"second line after the 71st byte", key + std::string(7, '\n') + "not read", true},
      {"second line at the 71st byte", key + std::string(6, '\n') + "x", false},
      {"second line within the first 71 bytes", key + "\nab", false},
      {"upper case", upper_case(key), false},
      {"leading blank", " " + key, false},
      {"trailing tab", key + "\t", false},
      {"63 digits", key.substr(0, 63), false},
      {"65 digits", key + "0", false},
      {"not hex", key.substr(0, 63) + "g", false},
      {"empty", "", false},
      {"missing", std::nullopt, false},
  };
}

// All cases run side by side, as each refused one has to wait for a retry.
TEST(KeyFile, AcceptedAndRefusedContentsReadAfreshForEveryAttempt) {
  const std::vector<KeyFileCase> cases = key_file_cases();
  std::vector<std::unique_ptr<HostHarness>> harnesses;
  std::vector<std::unique_ptr<KeyFileReads>> key_reads;
  for (const KeyFileCase& each : cases) {
    harnesses.push_back(std::make_unique<HostHarness>(each.contents));
    key_reads.push_back(std::make_unique<KeyFileReads>(harnesses.back()->key_path));
    harnesses.back()->start_host();
  }
  const auto started = std::chrono::steady_clock::now();

  // A refused file gets a different valid key once the host has looked at it,
  // so only a later attempt that read the file again can connect, and a host
  // that wrongly took the refused contents shows up with the wrong key.
  for (std::size_t i = 0; i < cases.size(); ++i) {
    if (cases[i].accepted) continue;
    SCOPED_TRACE(cases[i].name);
    if (cases[i].contents) {
      EXPECT_TRUE(key_reads[i]->wait_next()) << "the host never read the key file";
    } else {
      std::this_thread::sleep_until(started + 1s);
    }
    writeFile(harnesses[i]->key_path, kOtherKey);
  }

  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_TRUE(harnesses[i]->expect_connection(cases[i].accepted ? kKey : kOtherKey));
  }
}

}  // namespace
}  // namespace orvel::browser_host::testing
