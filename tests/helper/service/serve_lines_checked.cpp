// Every serve process a wire test starts is watched: each line it writes is checked against the
// protocol's schema as the test reads it (support/serve_lines.h), and a line that does not fit
// fails the test that read it, with where and why. A program counts as serving when its last
// argument is "serve": the helper, the test build, or a shell that starts one of them.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "support/child_process.h"
#include "support/serve_lines.h"

namespace orvel::test {
namespace {

class SchemaWatch : public ConversationWatch {
 public:
  void sent(std::string_view bytes) override { check_.sent(bytes); }
  void inputClosed() override { check_.inputClosed(); }
  void received(std::string_view line) override {
    std::string fault = check_.received(line);
    if (fault.empty()) return;
    std::string shown(line.substr(0, 400));
    if (line.size() > 400) shown += "... (" + std::to_string(line.size()) + " bytes)";
    ADD_FAILURE() << "a serve line breaks the protocol's schema: " << fault << "\n  line: " << shown;
  }

 private:
  ServeLineCheck check_;
};

[[maybe_unused]] const bool kWatching = [] {
  watchConversations([](const std::string&, const std::vector<std::string>& args) -> std::unique_ptr<ConversationWatch> {
    if (args.empty() || args.back() != "serve") return nullptr;
    return std::make_unique<SchemaWatch>();
  });
  return true;
}();

}  // namespace
}  // namespace orvel::test
