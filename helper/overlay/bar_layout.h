// The stop bar's layout: a capsule 26 points high holding the label and the Stop button, centred
// 10 points below the top of the screen's visible area.
//
// Contract: pure arithmetic apart from measuring text (text.h's thread rule); never blocks.
// Coordinates: bar rectangles are in the bar's own space with the origin at its bottom-left
// corner, y upwards (as the toolkit lays views out); the bar frame is bottom-left screen points.
#pragma once

#include <optional>
#include <string>

#include "overlay/text.h"
#include "platform/value.h"

namespace orvel {

inline constexpr double kBarHeight = 26;
inline constexpr double kBarLabelMaxWidth = 420;
inline constexpr Font kBarLabelFont{12, FontWeight::Medium};
inline constexpr Font kStopLabelFont{11, FontWeight::Semibold};
// A text label's fitting size holds the text and the label's 2-point inset on either side; the
// text is drawn that far in.
inline constexpr double kLabelInset = 2;

// The Stop button's width for its label: the label's width rounded up plus 30, at least 52.
double stopButtonWidth(const std::string& label);

// The label's fitting size: its text plus the insets, rounded up to whole points.
Size fittedLabelSize(const std::string& text);

struct BarLayout {
  Rect label;   // in the bar, bottom-left origin
  Rect button;  // in the bar, bottom-left origin
  double width = 0;
};

// Lays out a label of the fitted size (cut at 420 points) and a button of the given width.
BarLayout layoutBar(Size fittedLabel, double buttonWidth);
// The same from the texts.
BarLayout layoutBar(const std::string& text, const std::string& stopLabel);

// Where the bar goes on a screen whose visible area (bottom-left points) is `visible`: centred
// across, its top 10 points below the visible area's top. Without a screen the area is all zeros.
Rect barFrame(std::optional<Rect> visible, double barWidth);

// A rectangle of the bar's space in image space (origin top-left, y downwards).
Rect barToImage(Rect r);

}  // namespace orvel
