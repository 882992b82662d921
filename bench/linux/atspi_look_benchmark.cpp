// The tree read of a look on real GTK applications (gtk3-widget-factory, Mousepad with a document,
// gtk3-demo) against two yardsticks measured in the same run:
// - the floor: the bulk calls of a complete read issued back to back with sd-bus and no
//   processing (the cache interface's GetItems; GetChildren of every object with children; extents,
//   actions, text and value of every object that has them; the facts of objects GetItems leaves
//   out, eight calls each), on the application's direct connection;
// - pyatspi: a walk of the same windows reading the same properties one call at a time
//   (pyatspi_walk.py, run with the system Python).
// The look's read is the walk a look makes (the window resolved, its frame, every element's
// attributes and actions, then the menus) through the backend's accessibility facility. It is
// measured as a look some time after the last one (structure cached, details read again) and as
// the first look at the application (nothing cached yet).
//
// Run inside a session: bash scripts/desktop-session.sh -- build/bin/atspi-look-benchmark [RUNS]
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ax/readers.h"
#include "ax/walk.h"
#include "ax/windows.h"
#include "platform/accessibility.h"
#include "platform/linux/backend.h"
#include "service/job_control.h"

// Passed to posix_spawn, so the applications inherit this process's environment, the session's
// display and bus included.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}
// The argument is taken by value, so the caller's vector stays unsorted. With an even count this
// picks the upper middle: with 4 values it returns index 2, the third smallest. An empty vector
// gives 0.
double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// ---- The floor, with sd-bus alone.
struct FloorRun {
  // The connection is borrowed from main, which closes it; floorRead never closes it.
  sd_bus* bus = nullptr;
  std::string name;
  // This counts the calls still in flight. send raises it only when a call was queued, and every
  // handler lowers it first, so drain can end.
  int pending = 0;
  // Entries are keyed by object path. A nonzero child count is what later triggers GetChildren for
  // that path.
  std::map<std::string, std::pair<int, std::vector<std::string>>> items;  // path -> (child count, interfaces)
  std::vector<std::string> unknown;                                       // children GetItems left out
  // These are the paths already asked about, so a path reported by several GetChildren replies is
  // queried only once.
  std::set<std::string> asked;
};

// The reply's contents are never read; only the reply's arrival is counted.
int onIgnored(sd_bus_message*, void* data, sd_bus_error*) {
  --static_cast<FloorRun*>(data)->pending;
  return 0;
}

int onItems(sd_bus_message* m, void* data, sd_bus_error*) {
  auto* run = static_cast<FloorRun*>(data);
  --run->pending;
  // An error reply, or a body of another shape, leaves items empty. pending has already dropped,
  // so drain still ends.
  if (sd_bus_message_is_method_error(m, nullptr) || sd_bus_message_enter_container(m, 'a', "((so)(so)(so)iiassusau)") < 0) {
    return 0;
  }
  while (sd_bus_message_enter_container(m, 'r', "(so)(so)(so)iiassusau") > 0) {
    const char *bus = nullptr, *path = nullptr;
    int index = 0, count = 0;
    char** interfaces = nullptr;
    // The first reference is read as the object's own bus name and path; the next two references
    // are skipped.
    sd_bus_message_read(m, "(so)", &bus, &path);
    sd_bus_message_skip(m, "(so)(so)");
    sd_bus_message_read(m, "ii", &index, &count);
    // sd_bus_message_read_strv allocates the array and each of its strings, which is why both are
    // freed below.
    sd_bus_message_read_strv(m, &interfaces);
    std::vector<std::string> names;
    for (char** i = interfaces; i && *i; ++i) {
      names.emplace_back(*i);
      free(*i);
    }
    free(interfaces);
    sd_bus_message_skip(m, "susau");
    sd_bus_message_exit_container(m);
    run->items[path] = {count, std::move(names)};
  }
  return 0;
}

// Any child path that GetItems did not list goes onto unknown. Duplicates are allowed here and are
// filtered by asked later.
int onChildren(sd_bus_message* m, void* data, sd_bus_error*) {
  auto* run = static_cast<FloorRun*>(data);
  --run->pending;
  if (sd_bus_message_is_method_error(m, nullptr) || sd_bus_message_enter_container(m, 'a', "(so)") < 0) return 0;
  const char *bus = nullptr, *path = nullptr;
  while (sd_bus_message_read(m, "(so)", &bus, &path) > 0) {
    if (!run->items.count(path)) run->unknown.emplace_back(path);
  }
  return 0;
}

// The signature and its arguments are optional. The timeout is given in microseconds: 10 * 1000000
// is 10 s.
template <typename... Args>
void send(FloorRun& run, const std::string& path, const char* interface, const char* member,
          sd_bus_message_handler_t handler, const char* signature = nullptr, Args... args) {
  sd_bus_message* m = nullptr;
  sd_bus_message_new_method_call(run.bus, &m, run.name.c_str(), path.c_str(), interface, member);
  if (signature) sd_bus_message_append(m, signature, args...);
  if (sd_bus_call_async(run.bus, nullptr, m, handler, &run, 10 * 1000000ull) >= 0) ++run.pending;
  sd_bus_message_unref(m);
}

// sd_bus_process returning 0 means nothing was ready, so it then waits up to 5 s (5 * 1000000 µs)
// and tries again. Any error stops the loop even if replies are still pending.
void drain(FloorRun& run) {
  while (run.pending > 0) {
    int r = sd_bus_process(run.bus, nullptr);
    if (r < 0) return;
    if (r == 0 && sd_bus_wait(run.bus, 5 * 1000000ull) < 0) return;
  }
}

// The read has three phases. GetItems is waited for first because every other call depends on its
// list. Then the per-item calls are all put in flight together and drained once. Then rounds over
// the paths GetItems left out run until a round finds no new ones.
double floorRead(sd_bus* direct, const std::string& name, std::size_t& objects) {
  FloorRun run;
  run.bus = direct;
  run.name = name;
  auto start = Clock::now();
  send(run, "/org/a11y/atspi/cache", "org.a11y.atspi.Cache", "GetItems", onItems);
  drain(run);
  for (const auto& [path, item] : run.items) {
    auto has = [&](const char* i) { return std::find(item.second.begin(), item.second.end(), i) != item.second.end(); };
    // A call is sent for any nonzero count, negative included.
    if (item.first != 0) send(run, path, "org.a11y.atspi.Accessible", "GetChildren", onChildren);
    if (has("org.a11y.atspi.Component")) send(run, path, "org.a11y.atspi.Component", "GetExtents", onIgnored, "u", 0u);
    if (has("org.a11y.atspi.Action")) send(run, path, "org.a11y.atspi.Action", "GetActions", onIgnored);
    // The range 0 to -1 asks for the whole text.
    if (has("org.a11y.atspi.Text")) send(run, path, "org.a11y.atspi.Text", "GetText", onIgnored, "ii", 0, -1);
    if (has("org.a11y.atspi.Value")) {
      send(run, path, "org.freedesktop.DBus.Properties", "Get", onIgnored, "ss", "org.a11y.atspi.Value", "CurrentValue");
    }
  }
  drain(run);
  // Each round's GetChildren replies can add new unknown paths, so the loop ends only once a round
  // adds nothing that was not already asked.
  while (!run.unknown.empty()) {
    std::vector<std::string> batch;
    batch.swap(run.unknown);
    for (const std::string& path : batch) {
      if (!run.asked.insert(path).second) continue;
      const char* accessible = "org.a11y.atspi.Accessible";
      send(run, path, accessible, "GetRole", onIgnored);
      send(run, path, accessible, "GetState", onIgnored);
      send(run, path, accessible, "GetInterfaces", onIgnored);
      send(run, path, "org.freedesktop.DBus.Properties", "Get", onIgnored, "ss", accessible, "Name");
      send(run, path, "org.freedesktop.DBus.Properties", "Get", onIgnored, "ss", accessible, "Description");
      send(run, path, accessible, "GetChildren", onChildren);
      send(run, path, "org.a11y.atspi.Component", "GetExtents", onIgnored, "u", 0u);
      send(run, path, "org.a11y.atspi.Action", "GetActions", onIgnored);
    }
    drain(run);
  }
  // Objects from GetItems plus those queried one by one. Both sets are keyed by path, and a path
  // lands in asked only if it was missing from items.
  objects = run.items.size() + run.asked.size();
  return msSince(start);
}

// The application's bus name and its direct connection.
sd_bus* directConnection(pid_t pid, std::string& name) {
  sd_bus* session = nullptr;
  if (sd_bus_open_user(&session) < 0) return nullptr;
  sd_bus_message* reply = nullptr;
  sd_bus_error error = SD_BUS_ERROR_NULL;
  const char* address = nullptr;
  if (sd_bus_call_method(session, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", &error, &reply, "") < 0 ||
      sd_bus_message_read(reply, "s", &address) < 0) {
    return nullptr;
  }
  sd_bus* a11y = nullptr;
  sd_bus_new(&a11y);
  sd_bus_set_address(a11y, address);
  // The accessibility bus is a message bus and is joined as a client, while the direct connection
  // below is not. Each step that fails returns null.
  sd_bus_set_bus_client(a11y, 1);
  sd_bus_message_unref(reply);
  sd_bus_flush_close_unref(session);
  if (sd_bus_start(a11y) < 0) return nullptr;
  if (sd_bus_call_method(a11y, "org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root", "org.a11y.atspi.Accessible",
                         "GetChildren", &error, &reply, "") < 0) {
    return nullptr;
  }
  sd_bus_message_enter_container(reply, 'a', "(so)");
  const char *bus = nullptr, *path = nullptr;
  while (sd_bus_message_read(reply, "(so)", &bus, &path) > 0) {
    std::uint32_t owner = 0;
    sd_bus_message* r = nullptr;
    if (sd_bus_call_method(a11y, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                           "GetConnectionUnixProcessID", &error, &r, "s", bus) >= 0 &&
        sd_bus_message_read(r, "u", &owner) > 0 && static_cast<pid_t>(owner) == pid) {
      name = bus;
    }
    sd_bus_message_unref(r);
  }
  sd_bus_message_unref(reply);
  if (name.empty()) return nullptr;
  if (sd_bus_call_method(a11y, name.c_str(), "/org/a11y/atspi/accessible/root", "org.a11y.atspi.Application",
                         "GetApplicationBusAddress", &error, &reply, "") < 0 ||
      sd_bus_message_read(reply, "s", &address) < 0) {
    return nullptr;
  }
  sd_bus* direct = nullptr;
  sd_bus_new(&direct);
  sd_bus_set_address(direct, address);
  sd_bus_message_unref(reply);
  if (sd_bus_start(direct) < 0) return nullptr;
  return direct;
}

// ---- The look's read, through the accessibility facility.
double lookRead(pid_t pid, std::size_t& nodes) {
  auto start = Clock::now();
  orvel::ElementRef app = orvel::accessibility().axCreateApplication(pid);
  orvel::ElementRef window = orvel::resolveWindow(app, pid, 0);
  orvel::Rect frame;
  if (!window || !orvel::axFrame(window, frame)) return -1;
  orvel::NodeWalk walk;
  orvel::newNodeWalk(walk, orvel::WalkLimits{}, pid, 0, 1.0, frame);
  orvel::walkNodes(window, 0, walk);
  // The menus go into the same walk, so nodes counts the window's records and the menus' records
  // together.
  orvel::walkMenus(app, walk);
  nodes = walk.nodes.size();
  return msSince(start);
}

// ---- pyatspi, one process per walk.
double pyatspiRead(pid_t pid, std::size_t& elements) {
  // The time is the figure the script prints, not a clock around popen. A reply without both
  // numbers gives -1.
  std::string command = std::string("/usr/bin/python3 ") + ORVEL_BENCH_LINUX_DIR + "/pyatspi_walk.py " + std::to_string(pid);
  FILE* out = popen(command.c_str(), "r");
  if (!out) return -1;
  double ms = -1;
  unsigned long count = 0;
  if (std::fscanf(out, "%lf %lu", &ms, &count) != 2) ms = -1;
  pclose(out);
  elements = count;
  return ms;
}

// Each application gets a process group of its own (group 0 means its own pid), so main can signal
// the whole group with kill(-pid). args[0] must be a full path.
pid_t start(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attr, 0);
  pid_t pid = -1;
  if (posix_spawn(&pid, args[0], nullptr, &attr, args.data(), environ) != 0) pid = -1;
  posix_spawnattr_destroy(&attr);
  return pid;
}

bool waitReady(pid_t pid) {
  // This allows up to 400 tries 50 ms apart, about 20 s. The application is ready once its window
  // resolves with a frame of positive width and at least one child.
  for (int i = 0; i < 400; ++i) {
    orvel::ElementRef window = orvel::resolveWindow(orvel::accessibility().axCreateApplication(pid), pid, 0);
    orvel::Rect frame;
    if (window && orvel::axFrame(window, frame) && frame.width > 0 && !orvel::childrenOf(window).empty()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  // At least one run. A non-numeric argument gives atoi 0 and so a single run; with no argument
  // there are 7.
  int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  std::string error;
  if (!orvel::linux_desktop::installLinuxDesktop(error)) {
    std::fprintf(stderr, "atspi-look-benchmark: %s (run it inside scripts/desktop-session.sh)\n", error.c_str());
    return 1;
  }
  // The job stays open for every look in the program and is closed by endJob(1) before returning.
  orvel::beginJob(1, 3600);
  const std::string document = std::string(ORVEL_BENCH_LINUX_DIR) + "/pyatspi_walk.py";
  // Mousepad opens the Python script itself as its document.
  const std::vector<std::pair<std::string, std::vector<std::string>>> apps = {
      {"gtk3-widget-factory", {"/usr/bin/gtk3-widget-factory"}},
      {"mousepad", {"/usr/bin/mousepad", document}},
      {"gtk3-demo", {"/usr/bin/gtk3-demo"}},
  };
  std::printf("%-20s %9s %9s %9s %9s %10s %10s %12s\n", "application", "floor ms", "look ms", "first ms",
              "pyatspi", "look/floor", "py/look", "elements");
  for (const auto& [name, command] : apps) {
    pid_t pid = start(command);
    if (pid <= 0 || !waitReady(pid)) {
      std::printf("%-20s could not be started\n", name.c_str());
      if (pid > 0) kill(-pid, SIGKILL);
      continue;
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));  // let it settle after the first frame
    std::size_t lookNodes = 0, floorObjects = 0, pyElements = 0;
    // This is the first read of the application by anything in the program, so nothing is cached
    // yet. It is taken once and kept out of the medians.
    double first = lookRead(pid, lookNodes);
    std::string busName;
    sd_bus* direct = directConnection(pid, busName);
    std::vector<double> floors, looks, pys;
    for (int i = 0; i < runs; ++i) {
      // A look some time after the last: the details the cache keeps only briefly are read again.
      std::this_thread::sleep_for(std::chrono::milliseconds(600));
      looks.push_back(lookRead(pid, lookNodes));
      // The look, the floor and pyatspi are taken in turns, so all three meet the same load.
      if (direct) floors.push_back(floorRead(direct, busName, floorObjects));
      pys.push_back(pyatspiRead(pid, pyElements));
    }
    // When no direct connection was made, floors is empty, its median is 0, and the look/floor
    // column prints 0.
    double floorMs = median(floors), lookMs = median(looks), pyMs = median(pys);
    std::printf("%-20s %9.1f %9.1f %9.1f %9.1f %10.2f %10.2f %4zu/%zu/%zu\n", name.c_str(), floorMs, lookMs, first, pyMs,
                floorMs > 0 ? lookMs / floorMs : 0.0, lookMs > 0 ? pyMs / lookMs : 0.0, lookNodes, floorObjects,
                pyElements);
    if (direct) sd_bus_flush_close_unref(direct);
    // The whole process group is ended, but only the group's leader is waited for.
    kill(-pid, SIGTERM);
    waitpid(pid, nullptr, 0);
  }
  std::printf("elements: the look's records / the floor's objects (the whole application) / pyatspi's elements\n");
  orvel::endJob(1);
  return 0;
}
