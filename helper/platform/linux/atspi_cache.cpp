/*
 * Keeps one application's accessible objects in memory and decides what must still be read from
 * it. Events bump a record's change counter and clear or mark stale what they invalidate. plan
 * walks the known tree under cacheLock_ and lists FetchNeeds carrying the change count it saw; the
 * caller fetches outside the lock and passes the results to apply. apply keeps lists and facts
 * only when that count still matches. Records are keyed by object path: linkedChildren holds
 * parent-to-child links from the bulk facts, and the gone set remembers objects reported removed.
 */
#include "platform/linux/atspi_cache.h"

#include <atspi/atspi-constants.h>

#include <algorithm>
#include <limits>
#include <unordered_set>

namespace orvel::linux_desktop {
namespace {

// Roles whose content is read as text and whose attributes are read for a placeholder: entries,
// editors, terminals, combo boxes and the like.
bool isTextRole(std::uint32_t role) {
  switch (role) {
    case ATSPI_ROLE_TEXT:
    case ATSPI_ROLE_ENTRY:
    case ATSPI_ROLE_PASSWORD_TEXT:
    case ATSPI_ROLE_SPIN_BUTTON:
    case ATSPI_ROLE_TERMINAL:
    case ATSPI_ROLE_EDITBAR:
    case ATSPI_ROLE_DOCUMENT_TEXT:
    case ATSPI_ROLE_COMBO_BOX:
      return true;
    default:
      return false;
  }
}

// Roles showing fixed text; their Text interface is read only when they have no name.
bool isStaticTextRole(std::uint32_t role) {
  return role == ATSPI_ROLE_LABEL || role == ATSPI_ROLE_STATIC || role == ATSPI_ROLE_CAPTION ||
         role == ATSPI_ROLE_ACCELERATOR_LABEL || role == ATSPI_ROLE_DESCRIPTION_TERM;
}

// A detail is fresh for kDetailSeconds after it was read; at set to kStale (minus infinity) makes
// the difference infinite, so it is never fresh. Example: read at 10.0, now 10.4 gives 0.4 < 0.5,
// fresh; at now 10.5 it is stale.
template <typename T>
bool fresh(const Detail<T>& detail, double now) {
  return now - detail.at < kDetailSeconds;
}

// What an object never seen before is asked for at once, before its role is known: the bulk
// facts and what nearly every element has.
constexpr std::uint32_t kFirstContact = kFieldBasic | kFieldChildren | kFieldExtents | kFieldActions;

constexpr double kStale = -std::numeric_limits<double>::infinity();

// Extents give isDrawn a position only when they are known; otherwise it decides from the states
// alone.
bool drawnWith(const Record& r) {
  std::optional<std::int32_t> x, y;
  if (r.extents.value) {
    x = r.extents.value->x;
    y = r.extents.value->y;
  }
  return isDrawn(r.states, x, y);
}

}  // namespace

// An unknown interface name gives 0 and so adds nothing to a record's mask.
std::uint32_t interfaceBit(const char* name) {
  static const struct {
    const char* name;
    std::uint32_t bit;
  } kInterfaces[] = {
      {"org.a11y.atspi.Action", kIfAction},         {"org.a11y.atspi.Component", kIfComponent},
      {"org.a11y.atspi.Document", kIfDocument},     {"org.a11y.atspi.EditableText", kIfEditableText},
      {"org.a11y.atspi.Text", kIfText},             {"org.a11y.atspi.Value", kIfValue},
      {"org.a11y.atspi.Hypertext", kIfHypertext},   {"org.a11y.atspi.Selection", kIfSelection},
      {"org.a11y.atspi.Table", kIfTable},
  };
  for (const auto& entry : kInterfaces) {
    if (std::string_view(name) == entry.name) return entry.bit;
  }
  return 0;
}

// Example: a leaf button with Component and Action gets Basic, Extents and Actions; an unnamed
// label with Text also gets Text, a named one does not.
std::uint32_t AppCache::applicableFields(const Record& record) {
  std::uint32_t fields = kFieldBasic;
  // A childCount of -1 means unknown and is not 0, so an unknown count still makes the children
  // list applicable.
  if (record.childCount != 0) fields |= kFieldChildren;
  if (record.interfaces & kIfComponent) fields |= kFieldExtents;
  if (record.interfaces & kIfAction) fields |= kFieldActions;
  if ((record.interfaces & kIfText) &&
      ((record.interfaces & kIfEditableText) || isTextRole(record.role) ||
       (isStaticTextRole(record.role) && record.name.empty()))) {
    fields |= kFieldText;
  }
  if (record.interfaces & kIfValue) fields |= kFieldValue;
  if (record.role == ATSPI_ROLE_DOCUMENT_WEB) fields |= kFieldDocument;
  if (isTextRole(record.role)) fields |= kFieldAttributes;
  return fields;
}

// Without the bulk facts nothing else can be judged, so the requested fields plus Basic come back
// unfiltered.
std::uint32_t AppCache::staleFields(const Record& record, std::uint32_t fields, double now) const {
  if (!record.haveBasic) return fields | kFieldBasic;
  // Inapplicable fields are dropped first, so asking a button for text plans nothing for it.
  fields &= applicableFields(record);
  std::uint32_t stale = 0;
  // Basic is added whether or not it was asked for. Facts and children lists expire only for an
  // application that does not announce changes; otherwise they last until an event clears them.
  if (!announcesObjects_ && now - record.basicAt >= kDetailSeconds) stale |= kFieldBasic;
  if ((fields & kFieldChildren) &&
      (!record.children || (!announcesObjects_ && now - record.childrenAt >= kDetailSeconds))) {
    stale |= kFieldChildren;
  }
  if ((fields & kFieldActions) && !record.actions) stale |= kFieldActions;
  // Chromium lists its actions without names; they are asked one by one.
  if ((fields & kFieldActions) && record.actions &&
      std::any_of(record.actions->begin(), record.actions->end(), [](const std::string& a) { return a.empty(); })) {
    // Planned only while some name is empty; apply then fills the names or erases the empty
    // entries, so the request does not repeat.
    stale |= kFieldActionNames;
  }
  if ((fields & kFieldExtents) && !fresh(record.extents, now)) stale |= kFieldExtents;
  if ((fields & kFieldText) && !fresh(record.text, now)) stale |= kFieldText;
  if ((fields & kFieldValue) && !fresh(record.value, now)) stale |= kFieldValue;
  if ((fields & kFieldDocument) && !fresh(record.document, now)) stale |= kFieldDocument;
  // The attributes' age is tracked through the placeholder detail.
  if ((fields & kFieldAttributes) && !fresh(record.placeholder, now)) stale |= kFieldAttributes;
  return stale;
}

const Record* AppCache::Contents::find(const std::string& path) const {
  auto it = records.find(path);
  return it == records.end() ? nullptr : &it->second;
}

// Links are sorted by indexInParent, and paths without a record count as -1 so they come first;
// stable_sort keeps link order among equal indexes. Example: links c(2), a(0), b(no record) give
// b, a, c.
std::vector<std::string> AppCache::Contents::childrenOf(const std::string& path, const Record& record) const {
  if (record.children) return *record.children;
  auto it = linkedChildren.find(path);
  if (it == linkedChildren.end()) return {};
  std::vector<std::string> children = it->second;
  std::stable_sort(children.begin(), children.end(), [this](const std::string& a, const std::string& b) {
    const Record* ra = find(a);
    const Record* rb = find(b);
    return (ra ? ra->indexInParent : -1) < (rb ? rb->indexInParent : -1);
  });
  return children;
}

std::vector<std::string> AppCache::Contents::drawnChildren(const std::string& path, const Record& record) const {
  std::vector<std::string> drawn;
  // childrenOf returns a new vector, so its strings can be moved out.
  for (std::string& child : childrenOf(path, record)) {
    const Record* r = find(child);
    if (!r || !r->haveBasic) continue;
    if (drawnWith(*r)) drawn.push_back(std::move(child));
  }
  return drawn;
}

// An empty parent means none on this bus and is not linked; a child already linked is not added
// twice.
void AppCache::link(const std::string& parent, const std::string& child) {
  if (parent.empty()) return;
  auto& children = contents_.linkedChildren[parent];
  if (std::find(children.begin(), children.end(), child) == children.end()) children.push_back(child);
}

// An emptied list is erased, so linkedChildren holds no parent with zero children.
void AppCache::unlink(const std::string& parent, const std::string& child) {
  auto it = contents_.linkedChildren.find(parent);
  if (it == contents_.linkedChildren.end()) return;
  auto& children = it->second;
  children.erase(std::remove(children.begin(), children.end(), child), children.end());
  if (children.empty()) contents_.linkedChildren.erase(it);
}

// Storing an object clears its gone mark, and operator[] creates the record when the path is new.
void AppCache::store(CacheItem item) {
  contents_.gone.erase(item.path);
  Record& record = contents_.records[item.path];
  // A moved object leaves its old parent's links; the link call at the end adds it under the new
  // one.
  if (record.haveBasic && record.parent != item.parent) unlink(record.parent, item.path);
  // A role or interfaces that changed make the details read for the old ones meaningless.
  if (record.haveBasic && (record.role != item.role || record.interfaces != item.interfaces)) {
    // The change count survives the reset and rises, so apply treats a fetch planned before the
    // change as outdated.
    std::uint64_t changes = record.changes;
    record = Record{};
    record.changes = changes + 1;
  }
  record.haveBasic = true;
  record.role = item.role;
  record.name = std::move(item.name);
  record.description = std::move(item.description);
  record.states = item.states;
  record.interfaces = item.interfaces;
  record.childCount = item.childCount;
  record.indexInParent = item.indexInParent;
  record.parent = item.parent;
  link(item.parent, item.path);
}

bool AppCache::itemsLoaded() {
  std::lock_guard<std::mutex> lock(cacheLock_);
  return itemsLoaded_;
}

void AppCache::loadItems(std::vector<CacheItem> items) {
  std::lock_guard<std::mutex> lock(cacheLock_);
  // Items are stored in the given order; a later item for the same path overwrites the earlier
  // one's facts.
  for (CacheItem& item : items) store(std::move(item));
  itemsLoaded_ = true;
}

void AppCache::loadWithoutItems() {
  std::lock_guard<std::mutex> lock(cacheLock_);
  itemsLoaded_ = true;
  // From now on Basic and children lists expire after kDetailSeconds (see staleFields).
  announcesObjects_ = false;
}

void AppCache::addItem(CacheItem item) {
  std::lock_guard<std::mutex> lock(cacheLock_);
  // The parent is copied before store moves item.
  std::string parent = item.parent;
  store(std::move(item));
  // The parent's list of children is no longer complete.
  auto it = contents_.records.find(parent);
  if (it != contents_.records.end()) {
    it->second.children.reset();
    // With the list gone and the count at -1, Children stays applicable and stale, so the next
    // plan asks the parent again.
    it->second.childCount = -1;
    ++it->second.changes;
  }
}

void AppCache::removeObject(const std::string& path) {
  std::lock_guard<std::mutex> lock(cacheLock_);
  // The path is marked gone even without a record, so plans skip it until a later store of the
  // object clears the mark.
  contents_.gone.insert(path);
  auto it = contents_.records.find(path);
  if (it == contents_.records.end()) return;
  unlink(it->second.parent, path);
  auto parent = contents_.records.find(it->second.parent);
  if (parent != contents_.records.end() && parent->second.children) {
    auto& children = *parent->second.children;
    // The object also leaves its parent's own list, so childrenOf stops returning it without a
    // refetch.
    children.erase(std::remove(children.begin(), children.end(), path), children.end());
  }
  contents_.records.erase(it);
}

void AppCache::changed(const std::string& path, Change change) {
  std::lock_guard<std::mutex> lock(cacheLock_);
  auto it = contents_.records.find(path);
  if (it == contents_.records.end()) return;
  Record& record = it->second;
  // Every event bumps the counter first, so any fetch planned before it is kept only as stale (see
  // apply).
  ++record.changes;
  switch (change) {
    case Change::Children:
      // The count the bulk facts gave is stale too: a leaf may have children now.
      record.children.reset();
      record.childCount = -1;
      break;
    // kStale makes the detail never fresh, so the next plan refetches it; the old value stays
    // readable meanwhile.
    case Change::Bounds: record.extents.at = kStale; break;
    case Change::Text: record.text.at = kStale; break;
    case Change::Value: record.value.at = kStale; break;
    case Change::Document: record.document.at = kStale; break;
    case Change::Name:
    case Change::Description:
    case Change::Role:
    case Change::Parent:
    case Change::Any:
      // Read again in full: the bulk facts come back with the next read of the object.
      unlink(record.parent, path);
      // With haveBasic false, plan asks kFirstContact again; store relinks the parent when the
      // facts come back.
      record.haveBasic = false;
      record.children.reset();
      record.actions.reset();
      record.extents.at = record.text.at = record.value.at = record.document.at = record.placeholder.at = kStale;
      break;
  }
}

void AppCache::stateChanged(const std::string& path, int state, bool on) {
  std::lock_guard<std::mutex> lock(cacheLock_);
  auto it = contents_.records.find(path);
  // Indexes outside 0..63 are ignored before the shift.
  if (it == contents_.records.end() || state < 0 || state >= 64) return;
  Record& record = it->second;
  ++record.changes;
  // Example: state 3 switched on sets the bit 1 << 3 (8); switched off clears only that bit.
  StateSet bit = StateSet{1} << state;
  record.states = on ? (record.states | bit) : (record.states & ~bit);
  // Showing and hiding changes what is drawn (and GTK's unmapped position with it).
  if (state == ATSPI_STATE_SHOWING || state == ATSPI_STATE_VISIBLE) record.extents.at = kStale;
  // A text field's content follows its editable state in some toolkits.
  if (state == ATSPI_STATE_DEFUNCT && on) record.children.reset();
}

void AppCache::nameChanged(const std::string& path, const std::string& name) {
  std::lock_guard<std::mutex> lock(cacheLock_);
  auto it = contents_.records.find(path);
  if (it == contents_.records.end()) return;
  ++it->second.changes;
  it->second.name = name;
  // A label's text is its name; a text read for an unnamed one is stale now.
  it->second.text.at = kStale;
}

void AppCache::descriptionChanged(const std::string& path, const std::string& description) {
  std::lock_guard<std::mutex> lock(cacheLock_);
  auto it = contents_.records.find(path);
  if (it == contents_.records.end()) return;
  ++it->second.changes;
  it->second.description = description;
}

// Builds the fetch list depth-first from path. An unknown root gets kFirstContact alone, since
// what else to ask depends on its role and interfaces. Element reach plans the root only; Children
// plans just the extents needed to tell which children are drawn; Subtree descends into each drawn
// child.
std::vector<FetchNeed> AppCache::plan(const std::string& path, std::uint32_t fields, Reach reach, double now,
                                      std::size_t limit) {
  std::lock_guard<std::mutex> lock(cacheLock_);
  std::vector<FetchNeed> needs;
  // Each need carries the change count apply will compare, and the action count the name fetch
  // uses.
  auto need = [&](const std::string& p, std::uint32_t wanted, const Record* record) {
    if (!wanted) return;
    std::size_t actions = record && record->actions ? record->actions->size() : 0;
    needs.push_back({p, wanted, record ? record->changes : 0, actions});
  };
  const Record* root = contents_.find(path);
  // A root reported gone plans nothing.
  if (contents_.gone.count(path)) return needs;
  if (!root || !root->haveBasic) {
    need(path, kFirstContact, root);
    return needs;
  }
  // Beyond Element reach the root's children list is needed to walk below it.
  std::uint32_t rootFields = fields | (reach == Reach::Element ? 0u : kFieldChildren);
  need(path, staleFields(*root, rootFields, now), root);
  if (reach == Reach::Element) return needs;

  std::vector<std::string> stack{path};
  std::unordered_set<std::string> visited{path};
  // limit bounds the visited paths, root included, so a large tree is planned over several rounds;
  // it is checked per popped node, so visited can end above limit by one node's children.
  while (!stack.empty() && visited.size() < limit) {
    std::string current = std::move(stack.back());
    stack.pop_back();
    const Record* record = contents_.find(current);
    if (!record) continue;
    std::vector<std::string> children = contents_.childrenOf(current, *record);
    // Children are pushed in reverse so the stack pops them in list order.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
      const std::string& child = *it;
      if (!visited.insert(child).second || contents_.gone.count(child)) continue;
      const Record* r = contents_.find(child);
      if (!r || !r->haveBasic) {
        // Not known yet (a managed descendant): its facts first; the rest, which depends on its role
        // and interfaces, and what lies below it, next round.
        need(child, kFirstContact, r);
        continue;
      }
      // Drawn-ness counts as decided when the states need no position or the extents time is not
      // kStale; otherwise only extents are planned for the child this round.
      bool decided = !drawnNeedsPosition(r->states) || r->extents.at != kStale;
      bool drawn = decided && drawnWith(*r);
      // Children reach goes no deeper than one level: only positions needed to decide drawn-ness
      // are planned.
      if (reach == Reach::Children) {
        if (!decided) need(child, kFieldExtents, r);
        continue;
      }
      if (!decided) {
        need(child, kFieldExtents, r);
        continue;
      }
      // Hidden children and everything under them are skipped.
      if (!drawn) continue;
      need(child, staleFields(*r, fields | kFieldChildren, now), r);
      stack.push_back(child);
    }
  }
  return needs;
}

// Example: a need planned at change count 4 whose record an event raised to 5 meanwhile is not
// current. Its facts and lists are dropped, and its details are stored with time kStale, so they
// serve this read once and are refetched by the next plan.
void AppCache::apply(std::vector<Fetched>& fetched, double plannedAt) {
  std::lock_guard<std::mutex> lock(cacheLock_);
  for (Fetched& f : fetched) {
    auto it = contents_.records.find(f.path);
    // The object is marked gone so later plans skip it.
    if (f.gone) {
      contents_.gone.insert(f.path);
      if (it != contents_.records.end()) {
        unlink(it->second.parent, f.path);
        contents_.records.erase(it);
      }
      continue;
    }
    bool complete = f.role && f.states && f.interfaces;
    if (it == contents_.records.end()) {
      if (!complete) continue;  // nothing to hang the details on
      it = contents_.records.emplace(f.path, Record{}).first;
      // A new record takes the planned change count, so the fetch counts as current for it.
      it->second.changes = f.changes;
    }
    Record& record = it->second;
    // An event touched the object meanwhile: what was read is good for the read that asked, but
    // lists and facts may predate the change, so they are not kept, and details are stale.
    const bool current = record.changes == f.changes;
    const double at = current ? plannedAt : kStale;
    if (complete && current) {
      CacheItem item;
      item.path = f.path;
      // A missing parent keeps the known one; indexInParent is not fetched, so the stored value is
      // kept.
      item.parent = f.parent ? *f.parent : record.parent;
      item.indexInParent = record.indexInParent;
      // childCount follows the fetched list when there is one, else the known count.
      item.childCount = f.children ? static_cast<std::int32_t>(f.children->size()) : record.childCount;
      item.interfaces = *f.interfaces;
      item.name = f.name.value_or(std::string());
      item.role = *f.role;
      item.description = f.description.value_or(std::string());
      item.states = *f.states;
      store(std::move(item));
      record.basicAt = plannedAt;
    }
    // An answered field with no value is a definite empty list, stored as such rather than left
    // unknown.
    if ((f.answered & kFieldChildren) && !f.children) f.children.emplace();
    if ((f.answered & kFieldActions) && !f.actions) f.actions.emplace();
    if (f.children && current) {
      for (const std::string& child : *f.children) link(f.path, child);
      record.children = std::move(f.children);
      record.childrenAt = plannedAt;
      if (record.childCount < 0 || record.childCount != static_cast<std::int32_t>(record.children->size())) {
        record.childCount = static_cast<std::int32_t>(record.children->size());
      }
    }
    if (f.actions && current) record.actions = std::move(f.actions);
    // Names replace the nameless list only when there is one per action; otherwise an answered
    // name fetch drops the empty entries.
    if (f.actionNames && record.actions && f.actionNames->size() == record.actions->size()) {
      record.actions = std::move(f.actionNames);
    } else if ((f.answered & kFieldActionNames) && record.actions) {
      // Names the application would not give: left out rather than asked again and again.
      std::erase(*record.actions, std::string());
    }
    // Details are written whenever answered, stamped plannedAt when current and kStale otherwise.
    if (f.answered & kFieldExtents) record.extents = {f.extents, at};
    if (f.answered & kFieldText) record.text = {std::move(f.text), at};
    if (f.answered & kFieldValue) {
      std::optional<RangeValue> value;
      // Without a current value there is no value at all; missing bounds default to 0. Example:
      // current 5 with neither bound gives {5, 0, 0}.
      if (f.current) value = RangeValue{*f.current, f.minimum.value_or(0), f.maximum.value_or(0)};
      record.value = {value, at};
    }
    if (f.answered & kFieldDocument) record.document = {std::move(f.document), at};
    if (f.answered & kFieldAttributes) record.placeholder = {std::move(f.placeholder), at};
  }
}

}  // namespace orvel::linux_desktop
