/*
 * Decodes the bus's replies (object references, state sets, cache items) and queues the calls that
 * fill a Fetched record for each FetchNeed. The need's field bits choose the calls. Each call's
 * answer goes through counted, which keeps a per-field tally. A field is marked answered once
 * every call queued for it has come back and none of them went unanswered. The callbacks write
 * into `fetched` by reference, so `fetched` must stay alive and keep its size until the batch has
 * run.
 */
#include "platform/linux/atspi_fetch.h"

#include <array>
#include <memory>

namespace orvel::linux_desktop {
namespace {

constexpr const char* kAccessible = "org.a11y.atspi.Accessible";

// The calls of one field of one need: the field counts as answered once every call came back
// with a value or a definite error.
struct Tally {
  // One slot per field, indexed by fieldIndex.
  std::array<int, 9> left{};
  std::array<bool, 9> lost{};
};

// The position of the highest set bit: 0b1000 gives 3, and both 1 and 0 give 0.
int fieldIndex(std::uint32_t field) {
  int index = 0;
  while (field > 1) {
    field >>= 1;
    ++index;
  }
  return index;
}

// Wraps an answer so that the need's tally and its gone flag are kept.
CallBatch::Answer counted(Fetched& f, Tally& tally, std::uint32_t field,
                          std::function<void(sd_bus_message*)> read) {
  int index = fieldIndex(field);
  // The count rises when the call is queued. Example: kFieldBasic queues six calls, so left is 6;
  // after the sixth answer, answered gains kFieldBasic unless one of them was lost.
  ++tally.left[index];
  return [&f, &tally, field, index, read = std::move(read)](sd_bus_message* reply, CallError error) {
    if (reply) read(reply);
    if (error == CallError::Gone) f.gone = true;
    // Only NoAnswer and Disconnected keep a field unanswered. Gone and other errors still count as
    // answers.
    if (error == CallError::NoAnswer || error == CallError::Disconnected) tally.lost[index] = true;
    if (--tally.left[index] == 0 && !tally.lost[index]) f.answered |= field;
  };
}

std::string readString(sd_bus_message* m) {
  const char* s = nullptr;
  // A failed read or a null string gives an empty string.
  if (sd_bus_message_read(m, "s", &s) < 0 || !s) return std::string();
  return s;
}

}  // namespace

int readObjectRef(sd_bus_message* m, std::string& bus, std::string& path) {
  const char* b = nullptr;
  const char* p = nullptr;
  int r = sd_bus_message_read(m, "(so)", &b, &p);
  if (r <= 0) return r;
  bus = b ? b : "";
  path = p ? p : "";
  // Callers test for the null object as an empty path.
  if (path == kNullPath) path.clear();
  return r;
}

int readStates(sd_bus_message* m, StateSet& states) {
  const void* data = nullptr;
  std::size_t size = 0;
  int r = sd_bus_message_read_array(m, 'u', &data, &size);
  if (r < 0) return r;
  const auto* words = static_cast<const std::uint32_t*>(data);
  states = 0;
  // The size is in bytes. The first word fills the low 32 bits and the second the high 32; a
  // shorter array leaves missing words at 0. Example: {0x2, 0x1} gives 0x100000002.
  if (size >= 4) states |= words[0];
  if (size >= 8) states |= static_cast<StateSet>(words[1]) << 32;
  return 1;
}

int readCacheItem(sd_bus_message* m, const std::string& busName, CacheItem& item) {
  // The layout is: the object, the application (skipped), the parent, the index, the child count,
  // the interfaces, then name, role, description and states.
  int r = sd_bus_message_enter_container(m, 'r', "(so)(so)(so)iiassusau");
  if (r <= 0) return r;
  std::string bus, path, parentBus, parent;
  if ((r = readObjectRef(m, bus, item.path)) < 0) return r;
  if ((r = sd_bus_message_skip(m, "(so)")) < 0) return r;  // the application
  if ((r = readObjectRef(m, parentBus, parent)) < 0) return r;
  // A parent on another bus name is stored as an empty path.
  item.parent = parentBus == busName ? parent : std::string();
  if ((r = sd_bus_message_read(m, "ii", &item.indexInParent, &item.childCount)) < 0) return r;
  if ((r = sd_bus_message_enter_container(m, 'a', "s")) < 0) return r;
  const char* interface = nullptr;
  item.interfaces = 0;
  while ((r = sd_bus_message_read(m, "s", &interface)) > 0) item.interfaces |= interfaceBit(interface);
  if (r < 0 || (r = sd_bus_message_exit_container(m)) < 0) return r;
  const char* name = nullptr;
  const char* description = nullptr;
  if ((r = sd_bus_message_read(m, "sus", &name, &item.role, &description)) < 0) return r;
  item.name = name ? name : "";
  item.description = description ? description : "";
  if ((r = readStates(m, item.states)) < 0) return r;
  if ((r = sd_bus_message_exit_container(m)) < 0) return r;
  return 1;
}

void addItemsFetch(CallBatch& batch, const std::string& busName, std::vector<CacheItem>& items, CallError& answer) {
  // Starts as NoAnswer, so a caller sees NoAnswer if the callback never runs.
  answer = CallError::NoAnswer;
  batch.call("/org/a11y/atspi/cache", "org.a11y.atspi.Cache", "GetItems", nullptr,
             [&items, &answer, busName](sd_bus_message* reply, CallError error) {
               answer = error;
               if (!reply || sd_bus_message_enter_container(reply, 'a', "((so)(so)(so)iiassusau)") < 0) return;
               CacheItem item;
               while (readCacheItem(reply, busName, item) > 0) items.push_back(std::move(item));
             });
}

void addFetches(CallBatch& batch, const std::vector<FetchNeed>& needs, std::vector<Fetched>& fetched) {
  fetched.clear();
  fetched.resize(needs.size());
  // The tallies live as long as the batch's callbacks: owned by the last of them.
  auto tallies = std::make_shared<std::vector<Tally>>(needs.size());
  for (std::size_t i = 0; i < needs.size(); ++i) {
    const FetchNeed& need = needs[i];
    Fetched& f = fetched[i];
    Tally& t = (*tallies)[i];
    f.path = need.path;
    f.changes = need.changes;
    const std::string& path = need.path;
    // Each wrapped answer holds a share of the tallies, so they live as long as any callback does.
    auto keep = [tallies](CallBatch::Answer answer) {
      return [tallies, answer = std::move(answer)](sd_bus_message* reply, CallError error) { answer(reply, error); };
    };
    if (need.fields & kFieldBasic) {
      batch.call(path, kAccessible, "GetRole", nullptr, keep(counted(f, t, kFieldBasic, [&f](sd_bus_message* m) {
                   std::uint32_t role = 0;
                   if (sd_bus_message_read(m, "u", &role) > 0) f.role = role;
                 })));
      batch.call(path, kAccessible, "GetState", nullptr, keep(counted(f, t, kFieldBasic, [&f](sd_bus_message* m) {
                   StateSet states = 0;
                   if (readStates(m, states) > 0) f.states = states;
                 })));
      batch.call(path, kAccessible, "GetInterfaces", nullptr,
                 keep(counted(f, t, kFieldBasic, [&f](sd_bus_message* m) {
                   if (sd_bus_message_enter_container(m, 'a', "s") < 0) return;
                   std::uint32_t bits = 0;
                   const char* interface = nullptr;
                   while (sd_bus_message_read(m, "s", &interface) > 0) bits |= interfaceBit(interface);
                   f.interfaces = bits;
                 })));
      batch.getProperty(path, kAccessible, "Name",
                        keep(counted(f, t, kFieldBasic, [&f](sd_bus_message* m) { f.name = readString(m); })));
      batch.getProperty(path, kAccessible, "Description",
                        keep(counted(f, t, kFieldBasic, [&f](sd_bus_message* m) { f.description = readString(m); })));
      batch.getProperty(path, kAccessible, "Parent", keep(counted(f, t, kFieldBasic, [&f](sd_bus_message* m) {
                          std::string bus, parent;
                          if (readObjectRef(m, bus, parent) > 0) f.parent = parent;
                        })));
    }
    if (need.fields & kFieldChildren) {
      batch.call(path, kAccessible, "GetChildren", nullptr, keep(counted(f, t, kFieldChildren, [&f](sd_bus_message* m) {
                   if (sd_bus_message_enter_container(m, 'a', "(so)") < 0) return;
                   std::vector<std::string> children;
                   std::string bus, child;
                   while (readObjectRef(m, bus, child) > 0) {
                     // Null-path children are skipped, so children lists only real objects.
                     if (!child.empty()) children.push_back(child);
                   }
                   f.children = std::move(children);
                 })));
    }
    if (need.fields & kFieldExtents) {
      batch.call(
          path, "org.a11y.atspi.Component", "GetExtents",
          [](sd_bus_message* m) { return sd_bus_message_append(m, "u", 0u); },  // screen coordinates
          keep(counted(f, t, kFieldExtents, [&f](sd_bus_message* m) {
            Frame32 frame;
            if (sd_bus_message_read(m, "(iiii)", &frame.x, &frame.y, &frame.width, &frame.height) > 0) f.extents = frame;
          })));
    }
    if (need.fields & kFieldActions) {
      batch.call(path, "org.a11y.atspi.Action", "GetActions", nullptr,
                 keep(counted(f, t, kFieldActions, [&f](sd_bus_message* m) {
                   if (sd_bus_message_enter_container(m, 'a', "(sss)") < 0) return;
                   std::vector<std::string> names;
                   const char *name = nullptr, *description = nullptr, *keys = nullptr;
                   while (sd_bus_message_read(m, "(sss)", &name, &description, &keys) > 0) names.emplace_back(name ? name : "");
                   f.actions = std::move(names);
                 })));
    }
    if ((need.fields & kFieldActionNames) && need.actionCount > 0) {
      // One slot per action, each filled by its own GetName for that index. A slot whose call
      // fails stays an empty string.
      f.actionNames.emplace(need.actionCount);
      for (std::size_t a = 0; a < need.actionCount; ++a) {
        batch.call(
            path, "org.a11y.atspi.Action", "GetName",
            [a](sd_bus_message* m) { return sd_bus_message_append(m, "i", static_cast<std::int32_t>(a)); },
            keep(counted(f, t, kFieldActionNames, [&f, a](sd_bus_message* m) { (*f.actionNames)[a] = readString(m); })));
      }
    }
    if (need.fields & kFieldText) {
      batch.call(
          path, "org.a11y.atspi.Text", "GetText",
          [](sd_bus_message* m) { return sd_bus_message_append(m, "ii", 0, -1); },
          keep(counted(f, t, kFieldText, [&f](sd_bus_message* m) { f.text = readString(m); })));
    }
    if (need.fields & kFieldValue) {
      // Three reads, never one GetAll: some applications abort on a GetAll of the value interface.
      const struct {
        const char* property;
        // A member pointer lets one loop fill the three optionals.
        std::optional<double> Fetched::*slot;
      } kValues[] = {{"CurrentValue", &Fetched::current},
                     {"MinimumValue", &Fetched::minimum},
                     {"MaximumValue", &Fetched::maximum}};
      for (const auto& v : kValues) {
        auto slot = v.slot;
        batch.getProperty(path, "org.a11y.atspi.Value", v.property,
                          keep(counted(f, t, kFieldValue, [&f, slot](sd_bus_message* m) {
                            double d = 0;
                            if (sd_bus_message_read(m, "d", &d) > 0) f.*slot = d;
                          })));
      }
    }
    if (need.fields & kFieldDocument) {
      // The address is "DocURL" in ATK's documents and "URI" in Chromium's.
      batch.call(path, "org.a11y.atspi.Document", "GetAttributes", nullptr,
                 keep(counted(f, t, kFieldDocument, [&f](sd_bus_message* m) {
                   if (sd_bus_message_enter_container(m, 'a', "{ss}") < 0) return;
                   const char *key = nullptr, *value = nullptr;
                   std::string address;
                   // Empty values are skipped, and the last DocURL or URI key read wins.
                   while (sd_bus_message_read(m, "{ss}", &key, &value) > 0) {
                     std::string_view k(key ? key : "");
                     if ((k == "DocURL" || k == "URI") && value && *value) address = value;
                   }
                   f.document = std::move(address);
                 })));
    }
    if (need.fields & kFieldAttributes) {
      batch.call(path, kAccessible, "GetAttributes", nullptr,
                 keep(counted(f, t, kFieldAttributes, [&f](sd_bus_message* m) {
                   if (sd_bus_message_enter_container(m, 'a', "{ss}") < 0) return;
                   const char *key = nullptr, *value = nullptr;
                   std::string placeholder;
                   while (sd_bus_message_read(m, "{ss}", &key, &value) > 0) {
                     std::string_view k(key ? key : "");
                     // Unlike the document address, an empty placeholder value is kept.
                     if ((k == "placeholder-text" || k == "placeholder") && value) placeholder = value;
                   }
                   f.placeholder = std::move(placeholder);
                 })));
    }
  }
}

}  // namespace orvel::linux_desktop
