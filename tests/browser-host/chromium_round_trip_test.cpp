// A real browser starts the host the way Chromium users will get it: a host
// manifest in the profile's NativeMessagingHosts directory pointing at the
// launcher made from the shipped template. A test extension says hello to the
// desktop-app stand-in and acknowledges its reply.

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

#include "support/frames.h"
#include "support/host_harness.h"

namespace orvel::browser_host::testing {
namespace {

// Chromium's id for the test extension, fixed by the "key" in its manifest:
// the first 32 hex digits of the SHA-256 of that key, written with a-p.
constexpr std::string_view kExtensionId = "jcegnafmiamkccnhalbonkfimnedaioj";
constexpr std::string_view kHostName = "ai.orvel.browser_host";
// Chromium takes a few seconds to start; this only runs out when it fails.
constexpr milliseconds kBrowserPatience = 45s;

std::string chromium_path() {
  const char* chosen = std::getenv("ORVEL_CHROMIUM");
  return chosen != nullptr ? chosen : "/usr/bin/chromium";
}

std::string replace_all(std::string text, std::string_view placeholder, std::string_view value) {
  for (auto at = text.find(placeholder); at != std::string::npos;
       at = text.find(placeholder, at + value.size())) {
    text.replace(at, placeholder.size(), value);
  }
  return text;
}

// The launcher quotes each value with single quotes.
std::string for_single_quotes(std::string_view value) {
  return replace_all(std::string(value), "'", R"('\'')");
}

std::string for_json_string(std::string_view value) {
  return replace_all(replace_all(std::string(value), "\\", "\\\\"), "\"", "\\\"");
}

std::string tail_of(const std::string& text, std::size_t size) {
  return text.size() <= size ? text : text.substr(text.size() - size);
}

// What the desktop app does to let Chromium start the host.
void register_host(const TempDir& dir, const HostHarness& harness, const std::string& profile) {
  const std::string launcher = dir.file("orvel-browser-host-launcher.sh");
  std::string script = readFile(ORVEL_LAUNCHER_TEMPLATE);
  script = replace_all(script, "@ORVEL_BROWSER_HOST@", for_single_quotes(ORVEL_BROWSER_HOST_BINARY));
  script = replace_all(script, "@ORVEL_SOCKET_PATH@", for_single_quotes(harness.socket_path));
  script = replace_all(script, "@ORVEL_KEY_FILE@", for_single_quotes(harness.key_path));
  writeFile(launcher, script);
  ASSERT_EQ(::chmod(launcher.c_str(), 0755), 0);

  std::string manifest = readFile(ORVEL_HOST_MANIFEST_TEMPLATE);
  manifest = replace_all(manifest, "@ORVEL_LAUNCHER_PATH@", for_json_string(launcher));
  manifest = replace_all(manifest, "@ORVEL_EXTENSION_ID@", kExtensionId);
  const std::string manifests = profile + "/NativeMessagingHosts";
  std::filesystem::create_directories(manifests);
  writeFile(manifests + "/" + std::string(kHostName) + ".json", manifest);
}

std::string copy_extension(const TempDir& dir) {
  const std::string extension = dir.file("extension");
  std::filesystem::copy(ORVEL_TEST_EXTENSION_DIR, extension, std::filesystem::copy_options::recursive);
  return extension;
}

TEST(Chromium, ExtensionAndDesktopAppTalkThroughTheHost) {
  if (::access(chromium_path().c_str(), X_OK) != 0) {
    GTEST_SKIP() << "no Chromium at " << chromium_path() << " (ORVEL_CHROMIUM chooses another)";
  }
  TempDir dir;
  HostHarness harness;
  const std::string profile = dir.file("profile");
  ASSERT_NO_FATAL_FAILURE(register_host(dir, harness, profile));
  const std::string log = dir.file("chromium.log");

  ChildOptions options;
  options.logFile = log;
  options.ownProcessGroup = true;
  ChildProcess chromium(
      options, chromium_path(),
      {"--no-sandbox", "--headless=new", "--disable-gpu", "--no-first-run",
       "--disable-background-networking", "--disable-component-update", "--disable-sync",
       "--user-data-dir=" + profile, "--load-extension=" + copy_extension(dir),
       "--disable-features=DisableLoadExtensionCommandLineSwitch", "about:blank"});

  UniqueFd app = harness.app.accept(kBrowserPatience);
  ASSERT_TRUE(app) << "the host never connected; Chromium said:\n" << tail_of(readFile(log), 4000);
  EXPECT_EQ(read_frame(app.get(), kBrowserPatience), auth_payload(kKey));
  EXPECT_EQ(read_frame(app.get(), kBrowserPatience), R"({"type":"hello"})");

  const std::string token = std::to_string(std::random_device()());
  ASSERT_TRUE(send_all(app.get(), frame(R"({"type":"reply","token":")" + token + R"("})")));
  EXPECT_EQ(read_frame(app.get(), kBrowserPatience), R"({"type":"reply-seen","token":")" + token + R"("})");
}

}  // namespace
}  // namespace orvel::browser_host::testing
