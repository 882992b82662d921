// The look command over a generated window of 20000 elements and over the demo desktop's text
// editor, beside the floor for the same output: RapidJSON's Writer writing the same records
// straight from plain structs. Warm-up is done before timing, so no fixed wait is measured.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "ax/walk.h"
#include "job/lines.h"
#include "observe/look_args.h"
#include "observe/look_command.h"
#include "observe/nodes_json.h"
#include "observe/warm_up.h"
#include "platform/accessibility.h"
#include "platform/process_state.h"
#include "platform/sim/backend.h"
#include "platform/workspace.h"
#include "service/job_control.h"

namespace {
namespace rj = rapidjson;

// 2222 rows of 4 cells, each cell holding a text: 19998 generated elements, with the window and the
// table 20000.
constexpr const char* kBigScene = R"({
  "displays": [{"id": 1, "bounds": [0, 0, 1512, 982], "pixelWidth": 3024}],
  "apps": [{"pid": 30, "name": "Sheet", "active": true, "ax": {"children": [
    {"role": "AXWindow", "title": "Big", "windowNumber": 301, "children": [
      {"id": "table", "role": "AXTable", "frame": [0, 40, 1400, 900],
       "generate": {"rows": 2222, "cells": 4}}]}]}}],
  "windows": [{"number": 301, "owner": 30, "bounds": [0, 40, 1400, 900], "title": "Big"}]})";
constexpr const char* kBigArgs = R"({"app": "Sheet", "maxNodes": 20000, "maxElements": 20000})";

void install(const char* scene) {
  std::string error;
  orvel::installProcessState(std::make_unique<orvel::ProcessState>());
  orvel::installPlatform(orvel::sim::simPlatformFromScene(scene, error));
  // Walks stop once the running command's deadline has passed: run as one long command.
  orvel::beginJob(1, 1e6);
}

// Prepares the application once, so the timed looks never wait.
void warm(pid_t pid) { orvel::warmUpApp(pid, {}); }

// The reply line as serve writes it (the encoding checked), formatted but not written out.
std::size_t writeLine(rj::Value& result) {
  rj::Document reply(rj::kObjectType);
  auto& a = reply.GetAllocator();
  reply.AddMember("id", 1, a);
  reply.AddMember("ok", true, a);
  reply.AddMember("result", result, a);
  rj::StringBuffer line;
  orvel::formatLine(reply, line);
  return line.GetSize();
}

double peakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024;  // kilobytes on Linux
}

void lookAndWrite(benchmark::State& state, const char* args) {
  rj::Document request;
  request.Parse(args);
  std::size_t bytes = 0;
  for (auto _ : state) {
    orvel::ErrorValue err;
    orvel::Result result = orvel::cmdLook(request, err);
    if (!result) {
      state.SkipWithError(err.message.c_str());
      return;
    }
    bytes = writeLine(*result);
  }
  state.counters["replyKB"] = static_cast<double>(bytes) / 1024;
  state.counters["peakRssMB"] = peakMegabytes();
}

// The whole look, reply line included.
void BM_LookGenerated(benchmark::State& state) {
  install(kBigScene);
  warm(30);
  lookAndWrite(state, kBigArgs);
}

// The walk alone (window and menus), as the look drives it.
void BM_WalkGenerated(benchmark::State& state) {
  install(kBigScene);
  rj::Document request;
  request.Parse(kBigArgs);
  const orvel::WalkLimits limits = orvel::readLookOptions(request).walk;
  orvel::ElementRef app = orvel::accessibility().axCreateApplication(30);
  orvel::Value windows;
  orvel::accessibility().axCopyAttributeValue(app, "AXWindows", windows);
  orvel::ElementRef window = *windows.asList()->front().asElement();
  std::size_t nodes = 0;
  for (auto _ : state) {
    orvel::NodeWalk walk;
    orvel::newNodeWalk(walk, limits, 30, 301, 1, {0, 40, 1400, 900});
    orvel::walkNodes(window, 0, walk);
    orvel::walkMenus(app, walk);
    nodes = walk.nodes.size();
    benchmark::DoNotOptimize(walk.walkHash);
  }
  state.counters["nodes"] = static_cast<double>(nodes);
}

// Serialising the records of one walk: building the reply's "nodes" and writing the line.
void BM_SerialiseGenerated(benchmark::State& state) {
  install(kBigScene);
  rj::Document request;
  request.Parse(kBigArgs);
  const orvel::WalkLimits limits = orvel::readLookOptions(request).walk;
  orvel::ElementRef app = orvel::accessibility().axCreateApplication(30);
  orvel::Value windows;
  orvel::accessibility().axCopyAttributeValue(app, "AXWindows", windows);
  orvel::NodeWalk walk;
  orvel::newNodeWalk(walk, limits, 30, 301, 1, {0, 40, 1400, 900});
  orvel::walkNodes(*windows.asList()->front().asElement(), 0, walk);
  for (auto _ : state) {
    rj::Document doc(rj::kObjectType);
    doc.AddMember("nodes", orvel::nodesJson(walk.nodes, doc.GetAllocator()), doc.GetAllocator());
    benchmark::DoNotOptimize(writeLine(doc));
  }
}

// The floor: the same records from plain structs straight into RapidJSON's Writer.
struct PlainRecord {
  int d = 0;
  std::string role;
  std::string name;
  std::string value;
  bool hasValue = false;
  int atX = 0;
  int atY = 0;
  bool hasAt = false;
  std::vector<std::string> actions;
  int n = 0;
};

// The floor with the Writer's default flags, and (Flags = kWriteValidateEncodingFlag) with the
// encoding check every reply line of serve pays.
template <unsigned Flags>
void BM_BareWriter(benchmark::State& state) {
  install(kBigScene);
  rj::Document request;
  request.Parse(kBigArgs);
  const orvel::WalkLimits limits = orvel::readLookOptions(request).walk;
  orvel::ElementRef app = orvel::accessibility().axCreateApplication(30);
  orvel::Value windows;
  orvel::accessibility().axCopyAttributeValue(app, "AXWindows", windows);
  orvel::NodeWalk walk;
  orvel::newNodeWalk(walk, limits, 30, 301, 1, {0, 40, 1400, 900});
  orvel::walkNodes(*windows.asList()->front().asElement(), 0, walk);
  std::vector<PlainRecord> records;
  for (const auto& r : walk.nodes) {
    PlainRecord p;
    p.d = r.depth;
    p.role = r.role;
    p.name = r.name.value_or("");
    p.hasValue = r.value.has_value();
    p.value = r.value.value_or("");
    p.hasAt = r.at.has_value();
    if (r.at) {
      p.atX = static_cast<int>(r.at->x);
      p.atY = static_cast<int>(r.at->y);
    }
    p.actions = r.actions;
    p.n = r.n;
    records.push_back(std::move(p));
  }
  for (auto _ : state) {
    rj::StringBuffer buffer;
    rj::Writer<rj::StringBuffer, rj::UTF8<>, rj::UTF8<>, rj::CrtAllocator, Flags> writer(buffer);
    writer.StartObject();
    writer.Key("nodes");
    writer.StartArray();
    for (const PlainRecord& p : records) {
      writer.StartObject();
      writer.Key("d");
      writer.Int(p.d);
      writer.Key("role");
      writer.String(p.role.data(), static_cast<rj::SizeType>(p.role.size()));
      if (!p.name.empty()) {
        writer.Key("name");
        writer.String(p.name.data(), static_cast<rj::SizeType>(p.name.size()));
      }
      if (p.hasValue) {
        writer.Key("value");
        writer.String(p.value.data(), static_cast<rj::SizeType>(p.value.size()));
      }
      if (p.hasAt) {
        writer.Key("at");
        writer.StartArray();
        writer.Int(p.atX);
        writer.Int(p.atY);
        writer.EndArray();
      }
      if (!p.actions.empty()) {
        writer.Key("actions");
        writer.StartArray();
        for (const auto& a : p.actions) writer.String(a.data(), static_cast<rj::SizeType>(a.size()));
        writer.EndArray();
      }
      if (p.n) {
        writer.Key("n");
        writer.Int(p.n);
      }
      writer.EndObject();
    }
    writer.EndArray();
    writer.EndObject();
    benchmark::DoNotOptimize(buffer.GetSize());
  }
}

// A look at the demo desktop's text editor, a small window, after its warm-up.
void BM_LookDemoEditor(benchmark::State& state) {
  install(orvel::sim::kDemoScene);
  rj::Document request;
  request.Parse(R"({"app": "TextEdit"})");
  orvel::ErrorValue err;
  orvel::cmdLook(request, err);  // the first look warms up and waits
  lookAndWrite(state, R"({"app": "TextEdit"})");
}

}  // namespace

BENCHMARK(BM_BareWriter<rj::kWriteDefaultFlags>)->Name("BM_BareWriterGenerated")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareWriter<rj::kWriteValidateEncodingFlag>)
    ->Name("BM_BareWriterCheckedGenerated")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SerialiseGenerated)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WalkGenerated)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LookGenerated)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LookDemoEditor)->Unit(benchmark::kMicrosecond);
