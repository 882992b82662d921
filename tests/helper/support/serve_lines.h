// A conversation with a serve process, checked line by line against the protocol's schema: it
// remembers the command of every request sent, and checks every line the helper writes against
// the definition for it.
//
// Which definition checks a line:
// - the first line: #/definitions/event/ready;
// - a line with `event`: #/definitions/event/<event>; a step event must belong to an act that has
//   not yet replied (one of the test build's own commands, named "test-...", may write step events
//   of its own: they are checked against #/definitions/event/any);
// - any other line is a reply, and must answer a request sent and not yet answered, with the same
//   id: #/definitions/reply/<command> for the protocol's commands, #/definitions/reply/any for the
//   test build's own commands, #/definitions/reply/unknown for any other command. When several
//   requests with that id wait, the reply answers the first whose definition it fits.
// Requests are read as the helper reads them (service/request.h): lines it drops are not expected
// to get a reply.
//
// Thread: one thread at a time. Blocking: never waits.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "support/serve_schema.h"

namespace orvel::test {

class ServeLineCheck {
 public:
  explicit ServeLineCheck(ServeSchema& schema = ServeSchema::shared()) : schema_(schema) {}

  // What the test wrote to the helper's standard input, in pieces of any size.
  void sent(std::string_view bytes);
  // The helper's standard input was closed: the last line sent needs no line break.
  void inputClosed();
  // A line the helper wrote, without its line break: empty when the conversation allows it, else
  // what is wrong with it.
  std::string received(std::string_view line);

  // The definition that checks the reply to a command.
  std::string replyDefinition(const std::string& command) const;

 private:
  struct Waiting {
    double id;
    std::string command;
  };
  void request(std::string_view line);
  std::string reply(const rapidjson::Document& line);
  std::string event(const rapidjson::Document& line);

  ServeSchema& schema_;
  std::string unfinished_;  // sent without its line break yet
  bool first_ = true;
  std::vector<Waiting> waiting_;  // requests sent and not yet answered, in the order sent
};

}  // namespace orvel::test
