// Keyboard events reaching simulated applications: text goes into the focused text element at its
// selection, named keys do what they do in a text field, command shortcuts run the menu item that
// carries them, and keys that mean nothing change nothing.
#include <algorithm>

#include "platform/composed_characters.h"
#include "platform/text.h"
#include "platform/sim/sim_keyboard.h"
#include "platform/sim/sim_platform.h"
#include "platform/sim/sim_text_entry.h"

namespace orvel::sim {

namespace {

constexpr std::uint64_t kShift = 0x20000, kControl = 0x40000, kOption = 0x80000, kCommand = 0x100000;

std::string roleOf(const SimElement& e) {
  auto it = e.attrs.find("AXRole");
  return it != e.attrs.end() && it->second.asString() ? *it->second.asString() : "";
}

// The application's elements in tree order (a loop: trees may be thousands deep).
std::vector<std::uint64_t> treeOrder(const SimApp& app, std::uint64_t from) {
  std::vector<std::uint64_t> order, stack{from};
  while (!stack.empty()) {
    std::uint64_t s = stack.back();
    stack.pop_back();
    auto it = app.elements.find(s);
    if (it == app.elements.end()) continue;
    order.push_back(s);
    for (auto c = it->second.children.rbegin(); c != it->second.children.rend(); ++c) stack.push_back(*c);
  }
  return order;
}

std::uint64_t focusedIn(const SimApp& app) {
  for (std::uint64_t s : treeOrder(app, app.root)) {
    auto& attrs = app.elements.at(s).attrs;
    auto f = attrs.find("AXFocused");
    if (s != app.root && f != attrs.end() && f->second.truthy()) return s;
  }
  return 0;
}

std::uint64_t windowOf(const SimApp& app, std::uint64_t serial) {
  for (std::uint64_t s = serial; s;) {
    auto it = app.elements.find(s);
    if (it == app.elements.end()) return 0;
    if (roleOf(it->second) == "AXWindow") return s;
    s = it->second.parent;
  }
  return 0;
}

// The printable character the key types (applications read the key, not the layout setting).
std::optional<char16_t> layoutCharacter(std::uint16_t keyCode, bool shift) {
  std::u16string typed = usLayoutTranslate(keyCode, shift);
  if (typed.size() != 1 || typed[0] < 0x20 || typed[0] == 0x7F) return std::nullopt;
  return typed[0];
}

std::u16string upper(std::u16string s) {
  for (auto& c : s) {
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  }
  return s;
}

// The enabled menu item of the application whose shortcut is this character and modifier mask.
std::uint64_t menuItemFor(const SimApp& app, const std::u16string& character, int mask) {
  for (std::uint64_t s : treeOrder(app, app.root)) {
    const SimElement& e = app.elements.at(s);
    if (roleOf(e) != "AXMenuItem") continue;
    auto ch = e.attrs.find("AXMenuItemCmdChar");
    auto mods = e.attrs.find("AXMenuItemCmdModifiers");
    auto enabled = e.attrs.find("AXEnabled");
    if (ch == e.attrs.end() || !ch->second.asString()) continue;
    if (upper(toUtf16(*ch->second.asString())) != upper(character)) continue;
    long have = mods == e.attrs.end() || !mods->second.isNumber() ? 0 : static_cast<long>(mods->second.asNumber().value());
    if (have != mask || enabled == e.attrs.end() || !enabled->second.truthy()) continue;
    return s;
  }
  return 0;
}

}  // namespace

std::uint64_t SimPlatform::deliverKey(SimApp& app, const InputEvent& event, InputEffects& effects) {
  std::uint64_t focus = focusedIn(app);
  if (event.type != EventType::KeyDown) return focus;
  pid_t pid = app.info.pid;
  auto character = [&](bool shift) { return layoutCharacter(event.keyCode, shift); };
  if (event.flags & kCommand) {
    auto c = character(false);
    if (!c) return focus;
    int mask = (event.flags & kShift ? 1 : 0) | (event.flags & kOption ? 2 : 0) | (event.flags & kControl ? 4 : 0);
    if (std::uint64_t item = menuItemFor(app, std::u16string(1, *c), mask)) effects.fired.push_back({pid, item, "press"});
    return focus;
  }
  if (event.flags & kControl) return focus;
  auto it = app.elements.find(focus);
  if (it == app.elements.end()) return 0;
  SimElement& element = it->second;

  if (event.keyCode == 48 && event.unicode.empty()) {  // Tab: the next text entry of the window
    std::vector<std::uint64_t> entries;
    std::uint64_t window = windowOf(app, focus);
    for (std::uint64_t s : treeOrder(app, window ? window : app.root)) {
      if (takesTyping(app.elements.at(s))) entries.push_back(s);
    }
    auto at = std::find(entries.begin(), entries.end(), focus);
    if (entries.empty()) return focus;
    std::size_t next = at == entries.end() ? 0 : (at - entries.begin() + (event.flags & kShift ? entries.size() - 1 : 1)) % entries.size();
    moveFocus(app, entries[next], effects);
    return focus;
  }
  if (event.keyCode == 36 && event.unicode.empty() && element.on.count("submit")) {  // Return
    effects.fired.push_back({pid, focus, "submit"});
    return focus;
  }
  if (!takesTyping(element)) {
    if (event.keyCode == 36 && event.unicode.empty()) effects.fired.push_back({pid, focus, "submit"});
    return focus;
  }

  // Positions are UTF-16 units; deletions and the arrows go over whole composed characters.
  TextSelection selection = selectionOf(element);
  const std::u16string& text = selection.text;
  std::size_t start = selection.start, length = selection.length;
  std::u16string typed = event.unicode;
  std::optional<std::size_t> caret;  // where a key that edits nothing puts the caret
  bool erase = false;
  if (typed.empty()) {
    switch (event.keyCode) {
      case 36:  // Return: a line break in a text area
        if (roleOf(element) == "AXTextArea") typed.push_back(u'\n');
        break;
      case 51:  // Backspace: the selection, else the composed character before the caret
        if (length == 0 && start > 0) {
          std::size_t from = composedCharacterStart(text, start - 1);
          length = start - from;
          start = from;
        }
        erase = true;
        break;
      case 117:  // forward delete: the selection, else the composed character after the caret
        if (length == 0) length = composedCharacterEnd(text, start) - start;
        erase = true;
        break;
      case 123: caret = length ? start : (start > 0 ? composedCharacterStart(text, start - 1) : 0); break;
      case 124: caret = length ? start + length : composedCharacterEnd(text, start); break;
      case 115: case 126: caret = 0; break;
      case 119: case 125: caret = text.size(); break;
      default:
        if (auto c = character(event.flags & kShift)) typed = std::u16string(1, *c);
        break;
    }
  }
  if (event.keyCode == 36 && event.unicode.empty() && typed.empty()) {
    effects.fired.push_back({pid, focus, "submit"});
    return focus;
  }
  if (typed.empty() && !(erase && length)) {
    // Nothing to type or delete: the caret moves (the arrows) or stays, and the value is as it was.
    placeCaret(element, caret.value_or(start));
    return focus;
  }
  if (!replaceText(element, start, length, typed)) return focus;  // the field's format kept it as it was
  effects.notices.push_back({pid, focus, "AXValueChanged"});
  effects.notices.push_back({pid, focus, "AXSelectedTextChanged"});
  effects.fired.push_back({pid, focus, "setValue"});
  return focus;
}

}  // namespace orvel::sim
