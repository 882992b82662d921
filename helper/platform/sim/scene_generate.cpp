/*
 * Expands a scene's "generate" shape into a table under an existing element: rows of AXRow
 * elements, each holding AXCell elements that contain one AXStaticText. readShape checks the shape
 * and caps the number of elements it would add. generateRows then takes serials from the desktop's
 * counter and, when the parent has a frame, lays the rows and cells out inside it. Every new
 * element gets the shape's delay.
 */
#include "platform/sim/scene_generate.h"

#include <optional>

namespace orvel::sim {
namespace rj = rapidjson;

namespace {

// Height in points of every generated row and cell.
constexpr double kRowHeight = 20;

struct TableShape {
  std::uint64_t rows = 0;
  std::uint64_t cells = 0;
  double delay = 0;
};

bool fail(const std::string& where, const std::string& what, std::string& error) {
  error = where + ": " + what;
  return false;
}

// Keys may come in any order, and any key other than the three is refused. The element count is
// one row plus a cell and a text per cell for each row, rows × (1 + 2 × cells): 3 rows of 4 cells
// make 27. The negated test on "delay" also refuses NaN.
bool readShape(const rj::Value& shape, const std::string& where, TableShape& out, std::string& error) {
  if (!shape.IsObject()) return fail(where, "expected an object", error);
  for (auto& m : shape.GetObject()) {
    std::string key(m.name.GetString(), m.name.GetStringLength());
    if (key == "rows" || key == "cells") {
      if (!m.value.IsUint64()) return fail(where + "." + key, "expected an integer >= 0", error);
      (key == "rows" ? out.rows : out.cells) = m.value.GetUint64();
    } else if (key == "delay") {
      if (!m.value.IsNumber() || !(m.value.GetDouble() >= 0)) return fail(where + ".delay", "expected seconds >= 0", error);
      out.delay = m.value.GetDouble();
    } else {
      return fail(where + "." + key, "unknown key", error);
    }
  }
  // Checked before multiplying, so that huge counts cannot wrap past the limit.
  if (out.rows > kMaxGeneratedElements || out.cells > kMaxGeneratedElements ||
      out.rows * (1 + 2 * out.cells) > kMaxGeneratedElements) {
    return fail(where, "more than " + std::to_string(kMaxGeneratedElements) + " elements", error);
  }
  return true;
}

// A frame exists only when the element has both AXPosition as a point and AXSize as a size.
std::optional<Rect> frameOf(const SimElement& element) {
  auto pos = element.attrs.find("AXPosition");
  auto size = element.attrs.find("AXSize");
  if (pos == element.attrs.end() || size == element.attrs.end() || !pos->second.asPoint() || !size->second.asSize()) {
    return std::nullopt;
  }
  return Rect{pos->second.asPoint()->x, pos->second.asPoint()->y, size->second.asSize()->width,
              size->second.asSize()->height};
}

}  // namespace

bool generateRows(const rj::Value& shape, const std::string& where, Desktop& desktop, SimApp& app,
                  std::uint64_t serial, std::string& error) {
  TableShape rows;
  if (!readShape(shape, where, rows, error)) return false;
  // The table's ids extend the parent's id: parent "t" gets rows "t.r1", cells "t.r1c1" and texts
  // "t.r1c1t".
  const std::string base = app.elements.at(serial).id;
  const std::optional<Rect> area = frameOf(app.elements.at(serial));
  // Returns 0 when the id is already taken. 0 works as "nothing made" because no element has
  // serial 0.
  auto add = [&](std::uint64_t parent, std::string id, const char* role, const std::optional<Rect>& frame) {
    if (app.ids.count(id)) return std::uint64_t{0};
    // The serial counter belongs to the desktop, so serials stay unique across all its apps.
    std::uint64_t made = desktop.nextSerial++;
    SimElement element;
    element.id = id;
    element.parent = parent;
    element.delay = rows.delay;
    element.attrs["AXRole"] = Value::string(role);
    if (frame) {
      element.attrs["AXPosition"] = Value::point({frame->x, frame->y});
      element.attrs["AXSize"] = Value::size({frame->width, frame->height});
    }
    app.ids[id] = made;
    app.elements.emplace(made, std::move(element));
    // New elements go after any children the parent already has.
    app.elements.at(parent).children.push_back(made);
    return made;
  };
  for (std::uint64_t r = 1; r <= rows.rows; ++r) {
    std::string rowId = base + ".r" + std::to_string(r);
    std::optional<Rect> rowFrame;
    // Rows stack downward from the parent's top: with the parent at y = 100, row 3 starts at 100 +
    // 2 × 20 = 140.
    if (area) rowFrame = Rect{area->x, area->y + static_cast<double>(r - 1) * kRowHeight, area->width, kRowHeight};
    std::uint64_t row = add(serial, rowId, "AXRow", rowFrame);
    if (!row) return fail(where, "the generated id \"" + rowId + "\" is taken", error);
    for (std::uint64_t c = 1; c <= rows.cells; ++c) {
      std::string cellId = rowId + "c" + std::to_string(c);
      std::optional<Rect> cellFrame;
      if (rowFrame) {
        // The row's width is split evenly. A 300-point row of 3 cells gives 100-point cells, with
        // cell 2 at x + 100. With 0 cells this loop never runs, so nothing divides by zero.
        double width = rowFrame->width / static_cast<double>(rows.cells);
        cellFrame = Rect{rowFrame->x + static_cast<double>(c - 1) * width, rowFrame->y, width, kRowHeight};
      }
      std::uint64_t cell = add(row, cellId, "AXCell", cellFrame);
      // The text is made only when its cell was made. It shares the cell's frame.
      std::uint64_t text = cell ? add(cell, cellId + "t", "AXStaticText", cellFrame) : 0;
      // Elements added before this point stay in the app when this returns false.
      if (!text) return fail(where, "the generated id \"" + cellId + "\" is taken", error);
      // Each text reads its place, for example "r2c3".
      app.elements.at(text).attrs["AXValue"] =
          Value::string("r" + std::to_string(r) + "c" + std::to_string(c));
    }
  }
  return true;
}

}  // namespace orvel::sim
