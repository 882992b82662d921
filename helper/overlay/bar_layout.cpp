/*
 * Measures and places the stop bar's parts. Texts are first cut by shownText so measuring stays
 * bounded, and the two measured widths feed layoutBar. barFrame puts the bar on a screen, and
 * barToImage flips bar rectangles into image space for drawing.
 */
#include "overlay/bar_layout.h"

#include <algorithm>
#include <cmath>

#include "overlay/coordinates.h"

namespace orvel {

std::string shownText(const std::string& text) {
  auto continuation = [&text](std::size_t i) { return (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80; };
  std::size_t end = 0;
  // Each pass takes one byte plus at most three following continuation bytes, so "é" (C3 A9)
  // counts as one character; a stray continuation byte starting a pass is counted as a character
  // of its own.
  for (std::size_t count = 0; count < kShownCharacters && end < text.size(); ++count) {
    std::size_t next = end + 1;
    while (next < text.size() && next - end < 4 && continuation(next)) ++next;
    end = next;
  }
  if (end == text.size()) return text;
  return text.substr(0, end) + "\u2026";
}

double stopButtonWidth(const std::string& label) {
  double width = std::min(measureText(shownText(label), kStopLabelFont).width, kStopLabelMaxWidth);
  return std::max(52.0, std::ceil(width) + 30);
}

Size fittedLabelSize(const std::string& text) {
  Size s = measureText(shownText(text), kBarLabelFont);
  return Size{std::ceil(s.width) + 2 * kLabelInset, std::ceil(s.height)};
}

BarLayout layoutBar(Size fittedLabel, double buttonWidth) {
  BarLayout out;
  double l = std::min(fittedLabel.width, kBarLabelMaxWidth);
  double h = fittedLabel.height;
  out.label = Rect{12, roundHalfAway((kBarHeight - h) / 2), l, h};
  // Left to right: 12-point margin, label, 10-point gap, button 1 point above the bottom and 24
  // high, 3-point margin; a 100-point label and 52-point button give width 12 + 100 + 10 + 52 + 3
  // = 177.
  out.button = Rect{12 + l + 10, 1, buttonWidth, 24};
  out.width = 12 + l + 10 + buttonWidth + 3;
  return out;
}

BarLayout layoutBar(const std::string& text, const std::string& stopLabel) {
  return layoutBar(fittedLabelSize(text), stopButtonWidth(stopLabel));
}

Rect barFrame(std::optional<Rect> visible, double barWidth) {
  Rect v = visible.value_or(Rect{});
  return Rect{roundHalfAway(v.x + v.width / 2 - barWidth / 2), v.y + v.height - kBarHeight - 10, barWidth, kBarHeight};
}

Rect barToImage(Rect r) { return Rect{r.x, kBarHeight - (r.y + r.height), r.width, r.height}; }

}  // namespace orvel
