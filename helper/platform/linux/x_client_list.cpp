#include "platform/linux/x_client_list.h"

#include <xcb/xcb_icccm.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "platform/linux/x_reply.h"
#include "platform/linux/x_window_layers.h"
#include "platform/text.h"

namespace orvel::linux_desktop {
namespace {

// Frames nest a few levels at most (frame, sometimes a wrapper, then the client); a deeper chain
// is a tree changing under the walk, which gives up.
constexpr int kMaxNesting = 16;

struct PropertyCookies {
  xcb_get_property_cookie_t pid, netName, wmName, wmClass, types, state;
};

struct Properties {
  pid_t pid = 0;
  std::string title;
  std::string wmClass;
  std::string wmInstance;
  std::vector<xcb_atom_t> types;
  bool hidden = false;
  bool above = false;
};

PropertyCookies askProperties(xcb_connection_t* c, xcb_ewmh_connection_t& ewmh, xcb_window_t w) {
  return {xcb_ewmh_get_wm_pid(&ewmh, w),   xcb_ewmh_get_wm_name(&ewmh, w),
          xcb_icccm_get_wm_name(c, w),     xcb_icccm_get_wm_class(c, w),
          xcb_ewmh_get_wm_window_type(&ewmh, w), xcb_ewmh_get_wm_state(&ewmh, w)};
}

// Latin-1 (ICCCM's STRING) to UTF-8; other encodings are taken as UTF-8 and mended.
std::string textOfProperty(const xcb_icccm_get_text_property_reply_t& property) {
  std::string_view bytes(property.name, property.name_len);
  if (property.encoding != XCB_ATOM_STRING) return validUtf8(bytes);
  std::string out;
  for (char byte : bytes) appendUtf8(static_cast<unsigned char>(byte), out);
  return out;
}

Properties takeProperties(xcb_connection_t* c, xcb_ewmh_connection_t& ewmh, const PropertyCookies& cookies) {
  Properties p;
  xcb_generic_error_t* error = nullptr;
  std::uint32_t pid = 0;
  if (xcb_ewmh_get_wm_pid_reply(&ewmh, cookies.pid, &pid, &error)) p.pid = static_cast<pid_t>(pid);
  std::free(std::exchange(error, nullptr));

  xcb_ewmh_get_utf8_strings_reply_t netName;
  bool haveNetName = xcb_ewmh_get_wm_name_reply(&ewmh, cookies.netName, &netName, &error);
  std::free(std::exchange(error, nullptr));
  xcb_icccm_get_text_property_reply_t wmName;
  bool haveWmName = xcb_icccm_get_wm_name_reply(c, cookies.wmName, &wmName, &error);
  std::free(std::exchange(error, nullptr));
  if (haveNetName) {
    p.title = validUtf8(std::string_view(netName.strings, netName.strings_len));
    xcb_ewmh_get_utf8_strings_reply_wipe(&netName);
  }
  if (haveWmName) {
    if (!haveNetName) p.title = textOfProperty(wmName);
    xcb_icccm_get_text_property_reply_wipe(&wmName);
  }

  // WM_CLASS is read by hand: libxcb-icccm's reader runs strlen past the end of a value whose
  // last part lacks its terminating NUL (as some clients send it). Two parts, instance first,
  // each ended by a NUL or by the end of the value; Latin-1 by the ICCCM, ASCII in practice.
  if (xcb_get_property_reply_t* reply = xcb_get_property_reply(c, cookies.wmClass, &error)) {
    std::string_view value(static_cast<const char*>(xcb_get_property_value(reply)),
                           static_cast<std::size_t>(xcb_get_property_value_length(reply)));
    std::size_t end = value.find('\0');
    p.wmInstance = validUtf8(value.substr(0, end));
    if (end != std::string_view::npos) {
      std::string_view rest = value.substr(end + 1);
      p.wmClass = validUtf8(rest.substr(0, rest.find('\0')));
    }
    std::free(reply);
  }
  std::free(std::exchange(error, nullptr));

  xcb_ewmh_get_atoms_reply_t atoms;
  if (xcb_ewmh_get_wm_window_type_reply(&ewmh, cookies.types, &atoms, &error)) {
    p.types.assign(atoms.atoms, atoms.atoms + atoms.atoms_len);
    xcb_ewmh_get_atoms_reply_wipe(&atoms);
  }
  std::free(std::exchange(error, nullptr));
  if (xcb_ewmh_get_wm_state_reply(&ewmh, cookies.state, &atoms, &error)) {
    for (std::uint32_t i = 0; i < atoms.atoms_len; ++i) {
      p.hidden = p.hidden || atoms.atoms[i] == ewmh._NET_WM_STATE_HIDDEN;
      p.above = p.above || atoms.atoms[i] == ewmh._NET_WM_STATE_ABOVE;
    }
    xcb_ewmh_get_atoms_reply_wipe(&atoms);
  }
  std::free(error);
  return p;
}

Rect outerRect(const xcb_get_geometry_reply_t& g) {
  double border = 2.0 * g.border_width;
  return {static_cast<double>(g.x), static_cast<double>(g.y), g.width + border, g.height + border};
}

void fill(XClientWindow& window, Properties&& p) {
  window.pid = p.pid;
  window.title = std::move(p.title);
  window.wmClass = std::move(p.wmClass);
  window.wmInstance = std::move(p.wmInstance);
}

// One managed client while it is read.
struct Client {
  XClientWindow window;
  xcb_window_t parent = XCB_WINDOW_NONE;
  xcb_window_t top = XCB_WINDOW_NONE;  // its child of the root; none when the chain broke
  std::size_t stackIndex = 0;          // in _NET_CLIENT_LIST_STACKING, bottom first
};

// A child of the root that is not a managed client: a frame, a pop-up, or a window nobody sees.
struct Unmanaged {
  bool popUpCandidate = false;  // override-redirect, mapped, and not wholly left of or above the screen
  Rect outer;                   // with its border
  Rect inner;                   // without
};

// Walks the clients whose parent is not a child of the root up to the one that is, one level per
// wave for all of them at once (window managers that nest a client deeper than its frame).
void findDeepTops(xcb_connection_t* c, xcb_window_t root, std::vector<Client>& clients,
                  const std::unordered_set<xcb_window_t>& rootChildren) {
  std::vector<std::size_t> pending;
  std::vector<xcb_window_t> current(clients.size());
  for (std::size_t i = 0; i < clients.size(); ++i) {
    Client& client = clients[i];
    if (client.parent == root) {
      client.top = client.window.window;
    } else if (rootChildren.count(client.parent)) {
      client.top = client.parent;
    } else {
      current[i] = client.parent;
      pending.push_back(i);
    }
  }
  for (int level = 0; level < kMaxNesting && !pending.empty(); ++level) {
    std::vector<xcb_query_tree_cookie_t> cookies;
    for (std::size_t i : pending) cookies.push_back(xcb_query_tree(c, current[i]));
    std::vector<std::size_t> next;
    for (std::size_t k = 0; k < pending.size(); ++k) {
      std::size_t i = pending[k];
      auto tree = takeReply(c, xcb_query_tree_reply, cookies[k]);
      if (!tree) continue;
      if (tree->parent == root) {
        clients[i].top = current[i];
      } else {
        current[i] = tree->parent;
        next.push_back(i);
      }
    }
    pending = std::move(next);
  }
}

}  // namespace

std::vector<XClientWindow> readClientWindows(xcb_connection_t* c, xcb_ewmh_connection_t& ewmh, int screen,
                                             xcb_window_t root) {
  // Wave 1: the managed clients and the root's children, both bottom first.
  auto stackingCookie = xcb_ewmh_get_client_list_stacking(&ewmh, screen);
  auto rootTreeCookie = xcb_query_tree(c, root);
  std::vector<xcb_window_t> stacking;
  xcb_ewmh_get_windows_reply_t listed;
  xcb_generic_error_t* error = nullptr;
  if (xcb_ewmh_get_client_list_stacking_reply(&ewmh, stackingCookie, &listed, &error)) {
    stacking.assign(listed.windows, listed.windows + listed.windows_len);
    xcb_ewmh_get_windows_reply_wipe(&listed);
  }
  std::free(error);
  auto rootTree = takeReply(c, xcb_query_tree_reply, rootTreeCookie);
  if (!rootTree) return {};
  const xcb_window_t* childList = xcb_query_tree_children(rootTree.get());
  const std::vector<xcb_window_t> rootChildren(childList,
                                               childList + xcb_query_tree_children_length(rootTree.get()));
  const std::unordered_set<xcb_window_t> rootChildSet(rootChildren.begin(), rootChildren.end());

  // Wave 2: each client's state, geometry, place on the root, parent and properties; each other
  // child of the root's state and geometry (the frames' rectangles, and which may be pop-ups).
  struct ClientCookies {
    xcb_get_window_attributes_cookie_t attributes;
    xcb_get_geometry_cookie_t geometry;
    xcb_translate_coordinates_cookie_t origin;
    xcb_query_tree_cookie_t tree;
    PropertyCookies properties;
  };
  std::vector<ClientCookies> clientCookies;
  clientCookies.reserve(stacking.size());
  for (xcb_window_t w : stacking) {
    clientCookies.push_back({xcb_get_window_attributes(c, w), xcb_get_geometry(c, w),
                             xcb_translate_coordinates(c, w, root, 0, 0), xcb_query_tree(c, w),
                             askProperties(c, ewmh, w)});
  }
  const std::unordered_set<xcb_window_t> managed(stacking.begin(), stacking.end());
  struct OtherCookies {
    xcb_window_t window;
    xcb_get_window_attributes_cookie_t attributes;
    xcb_get_geometry_cookie_t geometry;
  };
  std::vector<OtherCookies> otherCookies;
  for (xcb_window_t w : rootChildren) {
    if (!managed.count(w)) otherCookies.push_back({w, xcb_get_window_attributes(c, w), xcb_get_geometry(c, w)});
  }

  std::vector<Client> clients;
  for (std::size_t i = 0; i < stacking.size(); ++i) {
    const ClientCookies& k = clientCookies[i];
    auto attributes = takeReply(c, xcb_get_window_attributes_reply, k.attributes);
    auto geometry = takeReply(c, xcb_get_geometry_reply, k.geometry);
    auto origin = takeReply(c, xcb_translate_coordinates_reply, k.origin);
    auto tree = takeReply(c, xcb_query_tree_reply, k.tree);
    Properties properties = takeProperties(c, ewmh, k.properties);
    // A listed window that nobody may manage is a stale entry whose id a new window took.
    if (!attributes || !geometry || !origin || !tree || attributes->override_redirect) continue;
    Client client;
    client.stackIndex = i;
    client.parent = tree->parent;
    XClientWindow& w = client.window;
    w.window = stacking[i];
    w.client = {static_cast<double>(origin->dst_x), static_cast<double>(origin->dst_y),
                static_cast<double>(geometry->width), static_cast<double>(geometry->height)};
    w.frame = outerRect(*geometry);  // replaced by the frame's below when the window is reparented
    w.viewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    w.minimized = properties.hidden;
    w.layer = windowLayer(ewmh, properties.types, properties.above);
    fill(w, std::move(properties));
    clients.push_back(std::move(client));
  }
  std::unordered_map<xcb_window_t, Unmanaged> others;
  for (const OtherCookies& k : otherCookies) {
    auto attributes = takeReply(c, xcb_get_window_attributes_reply, k.attributes);
    auto geometry = takeReply(c, xcb_get_geometry_reply, k.geometry);
    if (!attributes || !geometry) continue;
    Unmanaged other;
    other.outer = outerRect(*geometry);
    other.inner = {other.outer.x + geometry->border_width, other.outer.y + geometry->border_width,
                   static_cast<double>(geometry->width), static_cast<double>(geometry->height)};
    // Toolkits keep hidden helper windows mapped off screen (GTK at -100, -100).
    other.popUpCandidate = attributes->override_redirect && attributes->map_state == XCB_MAP_STATE_VIEWABLE &&
                           other.outer.x + other.outer.width > 0 && other.outer.y + other.outer.height > 0;
    others.emplace(k.window, other);
  }

  findDeepTops(c, root, clients, rootChildSet);

  // Wave 3, only when pop-ups may be open: their properties.
  std::unordered_set<xcb_window_t> tops;
  for (const Client& client : clients) tops.insert(client.top);
  std::vector<std::pair<xcb_window_t, PropertyCookies>> candidateCookies;
  for (xcb_window_t w : rootChildren) {
    auto other = others.find(w);
    if (other == others.end() || !other->second.popUpCandidate || tops.count(w)) continue;
    candidateCookies.emplace_back(w, askProperties(c, ewmh, w));
  }

  std::unordered_map<xcb_window_t, std::size_t> rootIndex;
  for (std::size_t i = 0; i < rootChildren.size(); ++i) rootIndex.emplace(rootChildren[i], i);
  struct Placed {
    std::size_t rootIndex;
    std::size_t stackIndex;
    XClientWindow window;
  };
  std::vector<Placed> placed;
  for (Client& client : clients) {
    auto index = rootIndex.find(client.top);
    if (index == rootIndex.end()) continue;  // moved or gone while read
    if (client.top != client.window.window) {
      auto frame = others.find(client.top);
      if (frame == others.end()) continue;
      client.window.frame = frame->second.outer;
    }
    placed.push_back({index->second, client.stackIndex, std::move(client.window)});
  }
  for (const auto& [window, cookies] : candidateCookies) {
    Properties properties = takeProperties(c, ewmh, cookies);
    if (!isPopUpType(ewmh, properties.types)) continue;
    const Unmanaged& popUp = others.at(window);
    XClientWindow w;
    w.window = window;
    w.frame = popUp.outer;
    w.client = popUp.inner;
    w.viewable = true;
    w.managed = false;
    w.layer = windowLayer(ewmh, properties.types, properties.above);
    fill(w, std::move(properties));
    placed.push_back({rootIndex.at(window), 0, std::move(w)});
  }

  // Front first: the higher child of the root first, and within one frame (which a window
  // manager does not share) the window manager's order.
  std::sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
    if (a.rootIndex != b.rootIndex) return a.rootIndex > b.rootIndex;
    return a.stackIndex > b.stackIndex;
  });
  std::vector<XClientWindow> out;
  out.reserve(placed.size());
  for (Placed& p : placed) out.push_back(std::move(p.window));
  return out;
}

std::optional<xcb_window_t> topLevelOf(xcb_connection_t* c, xcb_window_t window, xcb_window_t root) {
  xcb_window_t current = window;
  for (int level = 0; level < kMaxNesting; ++level) {
    auto tree = takeReply(c, xcb_query_tree_reply, xcb_query_tree(c, current));
    if (!tree) return std::nullopt;
    if (tree->parent == root) return current;
    if (tree->parent == XCB_WINDOW_NONE) return std::nullopt;  // `window` is the root itself
    current = tree->parent;
  }
  return std::nullopt;
}

}  // namespace orvel::linux_desktop
