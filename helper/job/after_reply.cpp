#include "job/after_reply.h"

#include <utility>

namespace orvel {
namespace {
// The innermost wait open on this thread, or null.
thread_local ReplyWait* openWait = nullptr;
}  // namespace

ReplyWait::ReplyWait() : outer_(openWait) { openWait = this; }

ReplyWait::~ReplyWait() { openWait = outer_; }

void ReplyWait::answered() {
  answered_ = true;
  std::vector<std::function<void()>> work = std::move(work_);
  work_.clear();
  for (auto& w : work) w();
}

void afterReply(std::function<void()> work) {
  ReplyWait* wait = openWait;
  if (!wait || wait->answered_) {
    work();
    return;
  }
  wait->work_.push_back(std::move(work));
}

}  // namespace orvel
