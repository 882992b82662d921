// The element walk of a large window (20000 elements: a table of 2222 rows of 4 cells, each cell
// holding a text), the JSON of its records, and, in the same run, RapidJSON's Writer writing the
// same records straight from plain structs: the floor any reply of these records has to pay.
// Prints the peak memory of the process after the runs.
#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <sys/resource.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ax/readers.h"
#include "ax/walk.h"
#include "observe/nodes_json.h"
#include "platform/process_state.h"
#include "platform/sim/backend.h"
#include "service/job_control.h"

namespace {

// The scene has one application (pid 10) whose window (number 7, 1200 x 800) holds a table whose
// rows and cells come from the generate entry rather than from listed children; the windows entry
// ties number 7 to owner 10 with the same bounds as the window's frame.
constexpr const char* kScene = R"({"apps": [{"pid": 10, "name": "Big", "ax": {"children": [
  {"id": "w", "role": "AXWindow", "title": "Big", "frame": [0, 0, 1200, 800], "windowNumber": 7, "children": [
    {"id": "t", "role": "AXTable", "frame": [0, 40, 1200, 760], "generate": {"rows": 2222, "cells": 4}}]}]}}],
  "windows": [{"number": 7, "owner": 10, "bounds": [0, 0, 1200, 800]}]})";

// ru_maxrss is a high-water mark for the whole process, so a later call never returns less than an
// earlier one.
long peakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Set only inside bigWindow's first call, so it stays 0 if no benchmark ran.
long afterSceneKilobytes = 0;

// The static initialiser runs once, on the first call: it installs the process state and the
// simulated platform, opens the job, records memory, and then returns the application's first
// child that is an element. In this scene that child is the window. An empty ElementRef is
// returned if there is none. Each benchmark calls this before its timed loop so that the setup is
// never timed.
orvel::ElementRef bigWindow() {
  static orvel::ElementRef window = [] {
    std::string error;
    orvel::installProcessState(std::make_unique<orvel::ProcessState>());
    orvel::installPlatform(orvel::sim::simPlatformFromScene(kScene, error));
    if (!error.empty()) std::fprintf(stderr, "scene: %s\n", error.c_str());
    orvel::beginJob(1, 1e9);  // a job that never ends, so that jobInterrupt lets the walks run
    // Taken after the scene is built and before any walk, so the gap to the final peak in main is
    // what the runs added.
    afterSceneKilobytes = peakKilobytes();
    for (const orvel::Value& child : orvel::childrenOf(orvel::accessibility().axCreateApplication(10))) {
      if (child.asElement()) return *child.asElement();
    }
    return orvel::ElementRef();
  }();
  return window;
}

void walkBig(orvel::NodeWalk& walk) {
  // The scene holds 1 window + 1 table + 2222 rows + 8888 cells + 8888 texts = 20000 elements, so
  // these limits match the whole window. The pid and window number are the scene's own.
  orvel::newNodeWalk(walk, orvel::WalkLimits{.maxElements = 20000, .maxNodes = 20000, .maxSeconds = 600}, 10, 7, 2,
                     orvel::Rect{0, 0, 1200, 800});
  orvel::walkNodes(bigWindow(), 0, walk);
}

void BM_Walk(benchmark::State& state) {
  bigWindow();
  std::size_t records = 0;
  for (auto _ : state) {
    // The walk is fresh each iteration, so records never pile up across iterations and the counter
    // reports one walk's size.
    orvel::NodeWalk walk;
    walkBig(walk);
    records = walk.nodes.size();
    benchmark::DoNotOptimize(walk.walkHash);
  }
  state.counters["records"] = static_cast<double>(records);
}

// The desktop's own share: the same reads (one multi-attribute read and one action-name read per
// element, depth first) with no bookkeeping at all.
void BM_DesktopAnswersOnly(benchmark::State& state) {
  bigWindow();
  std::size_t reads = 0;
  for (auto _ : state) {
    // The count is reset each iteration, so the counter is the element count of a single
    // traversal.
    reads = 0;
    std::vector<orvel::ElementRef> stack{bigWindow()};
    std::vector<orvel::Value> values;
    std::vector<std::string> actions;
    while (!stack.empty()) {
      orvel::ElementRef element = std::move(stack.back());
      stack.pop_back();
      orvel::accessibility().axCopyMultipleAttributeValues(element, orvel::walkAttributes(), values);
      orvel::accessibility().axCopyActionNames(element, actions);
      ++reads;
      // Slot 6 of the multi-attribute reply is taken as the children list, so this relies on
      // walkAttributes keeping children at that position. Every child is taken as an element.
      if (const orvel::ValueList* children = values[6].asList()) {
        // Children are pushed in reverse, so the first child is popped first and the order matches
        // a recursive depth-first walk.
        for (auto it = children->rbegin(); it != children->rend(); ++it) stack.push_back(*it->asElement());
      }
    }
    benchmark::DoNotOptimize(reads);
  }
  state.counters["elements"] = static_cast<double>(reads);
}

// The reply's way: the records into a document, the document written as one line.
void BM_RecordsToJsonLine(benchmark::State& state) {
  bigWindow();
  orvel::NodeWalk walk;
  // The walk runs once, outside the loop, so only building the document and writing it are timed.
  walkBig(walk);
  std::size_t bytes = 0;
  for (auto _ : state) {
    // The document is built anew each iteration, so its allocator's memory is released every time
    // instead of growing.
    rapidjson::Document reply(rapidjson::kObjectType);
    reply.AddMember("nodes", orvel::nodesJson(walk.nodes, reply.GetAllocator()), reply.GetAllocator());
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    reply.Accept(writer);
    bytes = buffer.GetSize();
    benchmark::DoNotOptimize(buffer.GetString());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

// The same records as plain structs, written straight with the Writer: no document in between.
struct PlainRecord {
  int d;
  std::string role;
  const std::string* sub;
  const std::string* name;
  const std::string* value;
  const std::string* desc;
  // x and y are 0 when hasAt is false, and they are then never written.
  bool focused, selected, disabled, hasAt;
  long long x, y;
  std::vector<std::string> actions;
  int n;
};

void BM_BareWriterFromStructs(benchmark::State& state) {
  bigWindow();
  static orvel::NodeWalk walk;
  walkBig(walk);
  std::vector<PlainRecord> plain;
  // The conversion runs once, before the loop, so the timed part is the writing alone.
  for (const orvel::ElementRecord& r : walk.nodes) {
    plain.push_back({r.depth, r.role, r.subrole ? &*r.subrole : nullptr, r.name ? &*r.name : nullptr,
                     r.value ? &*r.value : nullptr, r.desc ? &*r.desc : nullptr, r.focused, r.selected, r.disabled,
                     r.at.has_value(), r.at ? r.at->x : 0, r.at ? r.at->y : 0, r.actions, r.n});
  }
  std::size_t bytes = 0;
  for (auto _ : state) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> w(buffer);
    w.StartObject();
    w.Key("nodes");
    w.StartArray();
    for (const PlainRecord& r : plain) {
      w.StartObject();
      w.Key("d");
      w.Int(r.d);
      w.Key("role");
      w.String(r.role.data(), static_cast<rapidjson::SizeType>(r.role.size()));
      // An absent text leaves out its key entirely, in the same way an empty optional in the
      // record does.
      auto text = [&w](const char* key, const std::string* s) {
        if (!s) return;
        w.Key(key);
        w.String(s->data(), static_cast<rapidjson::SizeType>(s->size()));
      };
      text("sub", r.sub);
      text("name", r.name);
      text("value", r.value);
      text("desc", r.desc);
      // Only true flags are written. disabled comes out inverted as "enabled": false, and the
      // comma operator keeps each key with its value on one line.
      if (r.focused) w.Key("focused"), w.Bool(true);
      if (r.selected) w.Key("selected"), w.Bool(true);
      if (r.disabled) w.Key("enabled"), w.Bool(false);
      if (r.hasAt) {
        w.Key("at");
        w.StartArray();
        w.Int64(r.x);
        w.Int64(r.y);
        w.EndArray();
      }
      if (!r.actions.empty()) {
        w.Key("actions");
        w.StartArray();
        for (const std::string& a : r.actions) w.String(a.data(), static_cast<rapidjson::SizeType>(a.size()));
        w.EndArray();
      }
      // n is written only when it is nonzero.
      if (r.n) w.Key("n"), w.Int(r.n);
      w.EndObject();
    }
    w.EndArray();
    w.EndObject();
    bytes = buffer.GetSize();
    benchmark::DoNotOptimize(buffer.GetString());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

}  // namespace

BENCHMARK(BM_Walk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DesktopAnswersOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordsToJsonLine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareWriterFromStructs)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("peak memory: %ld KB after loading the scene, %ld KB after the runs\n", afterSceneKilobytes,
              peakKilobytes());
  return 0;
}
