#include "ax/walk_row_label.h"

namespace orvel {

void labelWalkedRow(NodeWalk& walk, std::size_t recordIndex, std::size_t elementIndex) {
  if (elementIndex >= walk.names.size() || !walk.names[elementIndex].empty()) return;
  const std::int32_t rowDepth = walk.nodes[recordIndex].depth;
  std::string_view fallback;
  int examined = 0;
  for (std::size_t i = recordIndex + 1; i < walk.nodes.size() && examined < kRowLabelMaxExamined; ++i) {
    std::int32_t depth = walk.nodes[i].depth;
    if (depth <= rowDepth) break;  // past the end of the row's subtree
    if (depth > rowDepth + 3) continue;
    const LabelPair pair = labelOf(walk, i);
    if (!pair.first.empty()) {
      walk.names[elementIndex] = cutUtf16(pair.first, kWalkNameLimit);
      return;
    }
    if (fallback.empty() && !pair.second.empty()) fallback = pair.second;
    ++examined;
  }
  if (!fallback.empty()) walk.names[elementIndex] = cutUtf16(fallback, kWalkNameLimit);
}

}  // namespace orvel
