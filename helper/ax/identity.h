// Re-reading a live element's identity (role, name, description) and a table row's label from
// its descendants, giving exactly the texts the element walk records for an unchanged element, so
// that a snapshot's check is a plain string comparison.
//
// Contract: any thread (the work queue in serve mode); stateless. Blocking: axIdentity makes one
// multi-attribute read; axRowLabel one children read and at most 12 multi-attribute reads, each
// bounded by the accessibility messaging timeout. Neither reports an error.
#pragma once

#include <optional>
#include <string>

#include "ax/readers.h"
#include "platform/value.h"

namespace orvel {

// True when the identity could be read; then all three outs are set. On false `role` may already
// hold the role (or nullopt) and the other two are untouched. A secure element's name and
// description are empty whatever it holds.
bool axIdentity(const ElementRef& element, std::optional<std::string>& role, std::string& name,
                std::string& description);
// The same within a command that asks an application no more once it let a call time out: an
// element of such an application has no identity, and a read that times out is remembered.
bool axIdentity(const ElementRef& element, std::optional<std::string>& role, std::string& name,
                std::string& description, Unanswered& unanswered);
// The row's label from its descendants one to three levels down (at most 12 looked at): the first
// non-empty label, else the first description met, cut to 200; possibly empty.
std::string axRowLabel(const ElementRef& row);
std::string axRowLabel(const ElementRef& row, Unanswered& unanswered);

}  // namespace orvel
