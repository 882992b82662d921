#include "platform/linux/x_client_list.h"

#include <xcb/xcb_icccm.h>

#include <algorithm>
#include <cstdlib>
#include <map>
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

  xcb_icccm_get_wm_class_reply_t wmClass;
  if (xcb_icccm_get_wm_class_reply(c, cookies.wmClass, &wmClass, &error)) {
    // Both parts are Latin-1 by the ICCCM; in practice they are ASCII.
    if (wmClass.class_name) p.wmClass = validUtf8(wmClass.class_name);
    if (wmClass.instance_name) p.wmInstance = validUtf8(wmClass.instance_name);
    xcb_icccm_get_wm_class_reply_wipe(&wmClass);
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
  xcb_window_t top = XCB_WINDOW_NONE;  // its child of the root
  std::size_t stackIndex = 0;          // in _NET_CLIENT_LIST_STACKING, bottom first
};

// Walks each client up to the root's child that holds it, one level per wave for all clients at
// once. Clients whose chain breaks (a window gone) get no top.
void findTops(xcb_connection_t* c, xcb_window_t root, std::vector<Client>& clients,
              std::vector<xcb_window_t>& parents) {
  std::vector<std::size_t> pending;
  for (std::size_t i = 0; i < clients.size(); ++i) {
    clients[i].top = clients[i].window.window;
    if (parents[i] != root) pending.push_back(i);
  }
  for (int level = 0; level < kMaxNesting && !pending.empty(); ++level) {
    std::vector<xcb_query_tree_cookie_t> cookies;
    for (std::size_t i : pending) cookies.push_back(xcb_query_tree(c, parents[i]));
    std::vector<std::size_t> next;
    for (std::size_t k = 0; k < pending.size(); ++k) {
      std::size_t i = pending[k];
      auto tree = takeReply(c, xcb_query_tree_reply, cookies[k]);
      clients[i].top = parents[i];
      if (!tree) {
        clients[i].top = XCB_WINDOW_NONE;
        continue;
      }
      parents[i] = tree->parent;
      if (parents[i] != root) next.push_back(i);
    }
    pending = std::move(next);
  }
  for (std::size_t i : pending) clients[i].top = XCB_WINDOW_NONE;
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
  std::vector<xcb_window_t> rootChildren(childList, childList + xcb_query_tree_children_length(rootTree.get()));

  // Wave 2: each client's state, geometry, place on the root, parent and properties; each other
  // child of the root's attributes (is it a pop-up on screen?).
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
  std::vector<std::pair<xcb_window_t, xcb_get_window_attributes_cookie_t>> others;
  for (xcb_window_t w : rootChildren) {
    if (!managed.count(w)) others.emplace_back(w, xcb_get_window_attributes(c, w));
  }

  std::vector<Client> clients;
  std::vector<xcb_window_t> parents;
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
    parents.push_back(tree->parent);
  }
  std::vector<xcb_window_t> candidates;  // unmanaged children of the root on screen
  for (auto& [w, cookie] : others) {
    auto attributes = takeReply(c, xcb_get_window_attributes_reply, cookie);
    if (attributes && attributes->override_redirect && attributes->map_state == XCB_MAP_STATE_VIEWABLE) {
      candidates.push_back(w);
    }
  }

  findTops(c, root, clients, parents);

  // Wave 3: the frames' geometry, and the candidates' properties and geometry.
  std::unordered_set<xcb_window_t> tops;
  std::map<xcb_window_t, xcb_get_geometry_cookie_t> frameCookies;
  for (const Client& client : clients) {
    tops.insert(client.top);
    if (client.top != XCB_WINDOW_NONE && client.top != client.window.window && !frameCookies.count(client.top)) {
      frameCookies.emplace(client.top, xcb_get_geometry(c, client.top));
    }
  }
  struct CandidateCookies {
    xcb_window_t window;
    xcb_get_geometry_cookie_t geometry;
    PropertyCookies properties;
  };
  std::vector<CandidateCookies> candidateCookies;
  for (xcb_window_t w : candidates) {
    if (tops.count(w)) continue;  // a frame: its client is already listed
    candidateCookies.push_back({w, xcb_get_geometry(c, w), askProperties(c, ewmh, w)});
  }
  std::map<xcb_window_t, Rect> frames;
  for (auto& [top, cookie] : frameCookies) {
    if (auto geometry = takeReply(c, xcb_get_geometry_reply, cookie)) frames.emplace(top, outerRect(*geometry));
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
      auto frame = frames.find(client.top);
      if (frame == frames.end()) continue;
      client.window.frame = frame->second;
    }
    placed.push_back({index->second, client.stackIndex, std::move(client.window)});
  }
  for (const CandidateCookies& k : candidateCookies) {
    auto geometry = takeReply(c, xcb_get_geometry_reply, k.geometry);
    Properties properties = takeProperties(c, ewmh, k.properties);
    if (!geometry || !isPopUpType(ewmh, properties.types)) continue;
    XClientWindow w;
    w.window = k.window;
    w.frame = outerRect(*geometry);
    w.client = {w.frame.x + geometry->border_width, w.frame.y + geometry->border_width,
                static_cast<double>(geometry->width), static_cast<double>(geometry->height)};
    w.viewable = true;
    w.managed = false;
    w.layer = windowLayer(ewmh, properties.types, properties.above);
    fill(w, std::move(properties));
    placed.push_back({rootIndex.at(k.window), 0, std::move(w)});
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
