// The program in serve mode on the real desktop (ORVEL_PLATFORM=linux), spoken to through pipes as
// the desktop app does. Test thread only; `request` blocks up to the seconds it is given.
#pragma once

#include <rapidjson/document.h>

#include <string>

#include "support/child_process.h"

namespace orvel::test {

class LinuxServe {
 public:
  LinuxServe();
  // Sends one request and answers its reply (events before it are skipped and kept in `events`);
  // a null document when no reply came in time.
  rapidjson::Document request(const std::string& cmd, const std::string& argsJson = "{}", double seconds = 30);
  // Sends a request without waiting; `reply` reads the reply of the id it answered.
  // `timeoutMs` > 0 sets the command's budget.
  int send(const std::string& cmd, const std::string& argsJson = "{}", int timeoutMs = 0);
  rapidjson::Document reply(int id, double seconds = 30);
  ChildProcess& child() { return child_; }

  std::string readyLine;

 private:
  ChildProcess child_;
  int nextId_ = 1;
};

// The reply's error code, or "" for a successful reply.
std::string errorCodeOf(const rapidjson::Document& reply);

}  // namespace orvel::test
