// Attribute reads, action names and settable attributes, answered from the applications' caches
// after fetching what the cache lacks in as few rounds of pipelined calls as possible.
#include <atspi/atspi-constants.h>

#include <algorithm>

#include "platform/ax_names.h"
#include "platform/linux/atspi_desktop_impl.h"
#include "platform/linux/atspi_fetch.h"
#include "platform/linux/atspi_windows.h"
#include "platform/text.h"

namespace orvel::linux_desktop {
namespace {

// The UTF-8 prefix of `text` holding `characters` code points, as UTF-16 units (AT-SPI counts
// characters, the platform UTF-16 units).
long utf16Offset(const std::string& text, long characters) {
  // Each code point's length comes from its lead byte alone: 1 below 0x80, 2 below 0xE0, 3 below
  // 0xF0, else 4. Example: "aé😀b" with 3 characters covers 1+2+4 = 7 bytes, which are 1+1+2 = 4
  // UTF-16 units. A count past the end stops at the text's end; the min keeps a truncated last
  // sequence inside the string.
  std::size_t bytes = 0;
  for (long seen = 0; bytes < text.size() && seen < characters; ++seen) {
    auto lead = static_cast<unsigned char>(text[bytes]);
    bytes += lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  }
  return static_cast<long>(utf16Length(std::string_view(text).substr(0, std::min(bytes, text.size()))));
}

// Returns characters [from, to) of UTF-8 text. The loop also visits the position at the end of the
// text, so offsets equal to its length still match. Example: "aé😀b" with from 1 and to 3 sets
// start to byte 1 and end to byte 7, giving "é😀". A to past the end takes the slice to the end of
// the text.
std::string characterSlice(const std::string& text, long from, long to) {
  std::size_t start = 0, end = 0, bytes = 0;
  long seen = 0;
  while (bytes <= text.size()) {
    if (seen == from) start = bytes;
    if (seen == to) {
      end = bytes;
      break;
    }
    if (bytes == text.size()) {
      end = bytes;
      break;
    }
    auto lead = static_cast<unsigned char>(text[bytes]);
    bytes += lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    ++seen;
  }
  if (end < start) end = start;
  return text.substr(start, std::min(end, text.size()) - std::min(start, text.size()));
}

// The record of `path` for answering, or why there is none.
AXError lookup(const AppCache::Contents& contents, const std::string& path, const Record*& record) {
  // An object that is not cached, lacks its bulk facts, is listed as gone, or is defunct counts as
  // invalid, so nothing is answered from the data of an object that has left.
  record = contents.find(path);
  if (!record || !record->haveBasic || contents.gone.count(path)) return kAXErrorInvalidUIElement;
  if (hasState(record->states, ATSPI_STATE_DEFUNCT)) return kAXErrorInvalidUIElement;
  return kAXErrorSuccess;
}

}  // namespace

// The single-attribute form of readAttributes: the attribute's own error becomes the error of the
// call.
AXError AtspiDesktopImpl::copyAttributeValue(const ElementRef& element, const std::string& attribute, Value& out) {
  std::vector<Value> values;
  std::vector<AXError> results;
  if (AXError e = readAttributes(element, {attribute}, values, results); e != kAXErrorSuccess) return e;
  if (results[0] != kAXErrorSuccess) return results[0];
  out = std::move(values[0]);
  return kAXErrorSuccess;
}

// Failures of single attributes become error values in their slots while the call itself succeeds;
// only a failure of the whole read fails it.
AXError AtspiDesktopImpl::copyMultipleAttributeValues(const ElementRef& element,
                                                      const std::vector<std::string>& attributes,
                                                      std::vector<Value>& out) {
  std::vector<AXError> results;
  if (AXError e = readAttributes(element, attributes, out, results); e != kAXErrorSuccess) return e;
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (results[i] != kAXErrorSuccess) out[i] = Value::error(results[i]);
  }
  return kAXErrorSuccess;
}

AXError AtspiDesktopImpl::readAttributes(const ElementRef& ref, const std::vector<std::string>& attributes,
                                         std::vector<Value>& out, std::vector<AXError>& results) {
  const AtspiElement* element = atspiElement(ref);
  if (!element) return kAXErrorIllegalArgument;
  out.assign(attributes.size(), Value());
  // Every slot starts as unsupported and changes only when something answers that attribute.
  results.assign(attributes.size(), kAXErrorAttributeUnsupported);
  // The system-wide element answers only the focused application; every other attribute stays
  // unsupported and the call still succeeds.
  if (element->isSystemWide()) {
    for (std::size_t i = 0; i < attributes.size(); ++i) {
      if (attributes[i] == kAXFocusedApplicationAttribute) results[i] = focusedApplication(out[i]);
    }
    return kAXErrorSuccess;
  }
  std::shared_ptr<AtspiApp> app = appOf(*element);
  if (!app || app->gone()) return kAXErrorInvalidUIElement;
  const double patience = patienceFor(ref);
  const std::string& path = element->path();
  const bool isApp = element->isApplication();

  // The fields are the union over all requested attributes, always with the bulk facts.
  std::uint32_t fields = kFieldBasic;
  bool children = false, position = false, windows = false;
  for (const std::string& attribute : attributes) {
    fields |= fieldsFor(attribute);
    children = children || reachesChildren(attribute);
    position = position || attribute == kAXPositionAttribute;
    windows = windows || needsWindows(attribute, isApp);
  }
  // A read of an element with its children is a walk's: it goes on below, and a walk reads each
  // element's actions right after its position.
  Reach reach = !children ? Reach::Element : attributes.size() > 1 ? Reach::Subtree : Reach::Children;
  if (reach == Reach::Subtree && position) fields |= kFieldActions;
  // One ensure covers the whole request within the element's patience; its failure fails every
  // attribute.
  if (AXError e = app->ensure(path, fields, reach, patience); e != kAXErrorSuccess) return e;

  // The parent decides some roles (GTK's menus); read it when it is not known.
  std::string parent = app->cache().with([&](const AppCache::Contents& contents) {
    const Record* r = contents.find(path);
    if (!r || r->parent.empty()) return std::string();
    const Record* p = contents.find(r->parent);
    return p && p->haveBasic ? std::string() : r->parent;
  });
  // The result is ignored: when the parent cannot be read, the role is answered without it.
  if (!parent.empty()) app->ensure(parent, kFieldBasic, Reach::Element, patience);

  AppWindows appWindows;
  bool haveWindows = false;
  if (windows) {
    // Windows are matched only for the application element or a top-level object; otherwise the
    // context gets no window list.
    bool topLevel = isApp || app->cache().with([&](const AppCache::Contents& contents) {
      const Record* r = contents.find(path);
      return r && isTopLevel(*r);
    });
    if (topLevel) {
      if (AXError e = windowsOf(*app, patience, appWindows); e != kAXErrorSuccess) return e;
      haveWindows = true;
    }
  }
  for (std::size_t i = 0; i < attributes.size(); ++i) {
    // Live attributes bypass the cache and are read with fresh calls each time, before the cache
    // lock is taken.
    if (isLiveAttribute(attributes[i])) results[i] = readLive(*element, *app, attributes[i], patience, out[i]);
  }
  // The record is looked up again after all the fetches, since an event may have removed the
  // object in the meantime.
  return app->cache().with([&](const AppCache::Contents& contents) {
    const Record* record = nullptr;
    if (AXError e = lookup(contents, path, record); e != kAXErrorSuccess) return e;
    AnswerContext context{app, contents, path, *record, haveWindows ? &appWindows : nullptr};
    for (std::size_t i = 0; i < attributes.size(); ++i) {
      if (isLiveAttribute(attributes[i])) continue;
      results[i] = answerAttribute(context, attributes[i], out[i]);
    }
    return kAXErrorSuccess;
  });
}

AXError AtspiDesktopImpl::windowsOf(AtspiApp& app, double patience, AppWindows& out) {
  // Three steps: the root's children give the top-level windows, each window's bulk facts and
  // frame are fetched, and the result is matched with the X clients in stacking order and the
  // active window.
  if (AXError e = app.ensure(kRootPath, kFieldBasic | kFieldChildren, Reach::Children, patience); e != kAXErrorSuccess) {
    return e;
  }
  auto topLevels = app.cache().with([&](const AppCache::Contents& contents) {
    std::vector<std::string> paths;
    const Record* root = contents.find(kRootPath);
    if (!root) return paths;
    for (const std::string& child : contents.childrenOf(kRootPath, *root)) {
      const Record* r = contents.find(child);
      if (r && r->haveBasic && isWindowRole(r->role)) paths.push_back(child);
    }
    return paths;
  });
  for (const std::string& window : topLevels) {
    // Only CannotComplete aborts. A window whose fetch fails otherwise is dropped below when its
    // record lacks the bulk facts or is defunct.
    if (AXError e = app.ensure(window, kFieldBasic | kFieldExtents, Reach::Element, patience);
        e == kAXErrorCannotComplete) {
      return e;
    }
  }
  std::vector<XClientWindow> clients = x_.clientsFrontToBack();
  std::optional<std::uint32_t> active = x_.activeWindow();
  std::vector<AtspiWindow> windows = app.cache().with([&](const AppCache::Contents& contents) {
    std::vector<AtspiWindow> list;
    for (const std::string& path : topLevels) {
      const Record* r = contents.find(path);
      if (!r || !r->haveBasic || hasState(r->states, ATSPI_STATE_DEFUNCT)) continue;
      AtspiWindow w{path, r->name, std::nullopt, r->states};
      // A frame at the unmapped position is left out, so matchWindows gets no frame for that
      // window.
      if (const auto& e = r->extents.value; e && e->x != kUnmappedPosition && e->y != kUnmappedPosition) {
        w.extents = Rect{static_cast<double>(e->x), static_cast<double>(e->y), static_cast<double>(e->width),
                         static_cast<double>(e->height)};
      }
      list.push_back(std::move(w));
    }
    return list;
  });
  out = matchWindows(app.pid(), windows, clients, active);
  return kAXErrorSuccess;
}

AXError AtspiDesktopImpl::focusedApplication(Value& out) {
  // The owner of the active window when the window manager says; else the application whose
  // window AT-SPI calls active.
  if (std::optional<std::uint32_t> active = x_.activeWindow()) {
    for (const XClientWindow& client : x_.clientsFrontToBack()) {
      // An active window owned by no known application falls through to the AT-SPI search below.
      if (client.window != *active || client.pid <= 0) continue;
      if (auto app = appOfPid(client.pid)) {
        out = Value::element(makeElement(app, kRootPath));
        return kAXErrorSuccess;
      }
    }
  }
  // The first application whose window list reports a frontmost window wins.
  for (pid_t pid : applicationPids()) {
    std::shared_ptr<AtspiApp> app = appOfPid(pid);
    if (!app) continue;
    AppWindows windows;
    if (windowsOf(*app, patienceFor(AtspiElement::systemWide()), windows) == kAXErrorSuccess && windows.frontmost) {
      out = Value::element(makeElement(app, kRootPath));
      return kAXErrorSuccess;
    }
  }
  return kAXErrorNoValue;
}

AXError AtspiDesktopImpl::readLive(const AtspiElement& element, AtspiApp& app, const std::string& attribute,
                                   double patience, Value& out) {
  const std::string& path = element.path();
  // Read with a fresh property call each time; a failed call (null message) leaves the identifier
  // empty, which answers NoValue.
  if (attribute == kAXIdentifierAttribute) {
    std::string identifier;
    CallBatch batch(app.busName());
    batch.getProperty(path, "org.a11y.atspi.Accessible", "AccessibleId", [&](sd_bus_message* m, CallError) {
      const char* s = nullptr;
      if (m && sd_bus_message_read(m, "s", &s) > 0 && s) identifier = s;
    });
    if (AXError e = app.run(batch, patience); e != kAXErrorSuccess) return e;
    if (identifier.empty()) return kAXErrorNoValue;
    out = Value::string(identifier);
    return kAXErrorSuccess;
  }
  // The selection: AT-SPI's character offsets against the text as the platform counts it.
  if (AXError e = app.ensure(path, kFieldBasic | kFieldText, Reach::Element, patience); e != kAXErrorSuccess) return e;
  std::optional<std::string> text = app.cache().with([&](const AppCache::Contents& contents) {
    const Record* r = contents.find(path);
    // Without the text interface the attribute is unsupported; with it but no text cached, the
    // text counts as empty.
    return r && (r->interfaces & kIfText) ? std::optional(r->text.value.value_or(std::string())) : std::nullopt;
  });
  if (!text) return kAXErrorAttributeUnsupported;
  // caret stays -1 when CaretOffset is not answered.
  int start = 0, end = 0, caret = -1;
  CallBatch batch(app.busName());
  // Asks for selection number 0; the caret offset goes in the same batch, so both come back in one
  // round.
  batch.call(
      path, "org.a11y.atspi.Text", "GetSelection", [](sd_bus_message* m) { return sd_bus_message_append(m, "i", 0); },
      [&](sd_bus_message* m, CallError) {
        if (m) sd_bus_message_read(m, "ii", &start, &end);
      });
  batch.getProperty(path, "org.a11y.atspi.Text", "CaretOffset", [&](sd_bus_message* m, CallError) {
    if (m) sd_bus_message_read(m, "i", &caret);
  });
  if (AXError e = app.run(batch, patience); e != kAXErrorSuccess) return e;
  // A selection reported end-first is put in order.
  if (end < start) std::swap(start, end);
  if (attribute == kAXSelectedTextAttribute) {
    out = Value::string(characterSlice(*text, start, end));
    return kAXErrorSuccess;
  }
  // An empty selection is answered as the caret with length 0: a caret after "aé" gives {2, 0}.
  if (start == end) {
    if (caret < 0) return kAXErrorNoValue;
    out = Value::range({utf16Offset(*text, caret), 0});
    return kAXErrorSuccess;
  }
  // Example: in "aé😀b" a selection from 2 to 4 gives from = 2 and an end of 1+1+2+1 = 5 units, so
  // the range is {2, 3}.
  long from = utf16Offset(*text, start);
  out = Value::range({from, utf16Offset(*text, end) - from});
  return kAXErrorSuccess;
}

AXError AtspiDesktopImpl::copyActionNames(const ElementRef& ref, std::vector<std::string>& out) {
  const AtspiElement* element = atspiElement(ref);
  if (!element || element->isSystemWide()) return kAXErrorIllegalArgument;
  std::shared_ptr<AtspiApp> app = appOf(*element);
  if (!app || app->gone()) return kAXErrorInvalidUIElement;
  const std::string& path = element->path();
  // Only the bulk facts and actions are fetched; the names come from actionNamesOf on the record.
  if (AXError e = app->ensure(path, kFieldBasic | kFieldActions, Reach::Element, patienceFor(ref)); e != kAXErrorSuccess) {
    return e;
  }
  return app->cache().with([&](const AppCache::Contents& contents) {
    const Record* record = nullptr;
    if (AXError e = lookup(contents, path, record); e != kAXErrorSuccess) return e;
    out = actionNamesOf(*record);
    return kAXErrorSuccess;
  });
}

AXError AtspiDesktopImpl::isAttributeSettable(const ElementRef& ref, const std::string& attribute, bool& result) {
  const AtspiElement* element = atspiElement(ref);
  if (!element || element->isSystemWide()) return kAXErrorIllegalArgument;
  std::shared_ptr<AtspiApp> app = appOf(*element);
  if (!app || app->gone()) return kAXErrorInvalidUIElement;
  const std::string& path = element->path();
  // Only the bulk facts are fetched; whether the attribute can be set is decided from the record
  // by settable.
  if (AXError e = app->ensure(path, kFieldBasic, Reach::Element, patienceFor(ref)); e != kAXErrorSuccess) return e;
  return app->cache().with([&](const AppCache::Contents& contents) {
    const Record* record = nullptr;
    if (AXError e = lookup(contents, path, record); e != kAXErrorSuccess) return e;
    result = settable(*record, attribute);
    return kAXErrorSuccess;
  });
}

}  // namespace orvel::linux_desktop
