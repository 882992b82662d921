// Work that waits for a command's reply: what a command must do only if the assistant receives its
// result. A look stores the snapshot its reply names this way, so no later request can name a
// snapshot from a reading the assistant never got (a result that could not be written), and no
// stored snapshot is pushed out for one.
//
// Contract:
// - Serve opens a ReplyWait around each command it runs and calls answered() once the command's
//   success reply has been written. Work handed to afterReply while the wait is open runs then, in
//   the order given; when the wait closes unanswered (the command failed, or its result could not
//   be written) the work is dropped, never run.
// - With no wait open on the thread (a test or benchmark calling a handler itself, a command-line
//   tool), nobody waits for a reply: afterReply runs the work at once.
// - Threads: a wait belongs to the thread that opened it (the work queue in serve), and afterReply
//   sees only the wait of its own thread; the work runs on that thread. Waits nest: the innermost
//   one open takes the work.
// - Blocking: none of its own; the work may block as it needs.
#pragma once

#include <functional>
#include <vector>

namespace orvel {

class ReplyWait {
 public:
  ReplyWait();
  // Closes the wait; work that answered() did not run is dropped.
  ~ReplyWait();
  ReplyWait(const ReplyWait&) = delete;
  ReplyWait& operator=(const ReplyWait&) = delete;

  // The reply is out: runs the work handed over so far, and any handed over later at once.
  void answered();

 private:
  std::vector<std::function<void()>> work_;
  bool answered_ = false;
  ReplyWait* outer_;  // the wait that was open on this thread before this one
  friend void afterReply(std::function<void()> work);
};

// Runs `work` once the running command's reply is out (see above), or at once outside serve.
void afterReply(std::function<void()> work);

}  // namespace orvel
