// Recognising Orvel's own web site in any browser: by the address of a web area, or by what the
// address field of the browser's toolbar holds. The checks of an address alone (isOrvelSite,
// addressURL) are in platform/site_address.h; these read the accessibility tree around them.
#pragma once

#include <optional>
#include <string>

#include "ax/readers.h"
#include "platform/value.h"

namespace orvel {

// The address of the innermost web area around the element; `onOwnSite` is set when any web area
// around it shows Orvel's site.
std::optional<std::string> axWebURL(const ElementRef& element, bool* onOwnSite = nullptr);
bool axInWebArea(const ElementRef& element);
// Searches the window breadth first, within an element budget and a time limit, for a web area or
// toolbar address field on Orvel's site. `address` gets the first toolbar address found.
bool scanWindow(const ElementRef& window, int budget, std::optional<std::string>* address, double seconds);
bool axWindowShowsOrvelSite(const ElementRef& window);
// The element's web area, or its window, is on Orvel's site. `address` (when still empty) gets
// the address found.
bool axElementOnOrvelSite(const ElementRef& element, std::optional<std::string>* address = nullptr);
// The same within a command that asks an application no more once it let a call time out: reads
// of such an application find nothing (so they show no site), and a read that times out is
// remembered.
bool axElementOnOrvelSite(const ElementRef& element, std::optional<std::string>* address, Unanswered& unanswered);
// The application's focused element lies in that window and in a web area on Orvel's site.
bool focusedOnOrvelSite(const ElementRef& app, const ElementRef& window);

}  // namespace orvel
