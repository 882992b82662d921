// The stop bar's layout: a capsule 26 points high holding the label and the Stop button, centred
// 10 points below the top of the screen's visible area. Texts are measured only as far as they
// can show: the label and the Stop button's label are each cut at 420 points.
//
// Contract: pure arithmetic apart from measuring text (text.h's thread rule); never blocks, and
// costs the same for a text of megabytes as for one of a line.
// Coordinates: bar rectangles are in the bar's own space with the origin at its bottom-left
// corner, y upwards (as the toolkit lays views out); the bar frame is bottom-left screen points.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "overlay/text.h"
#include "platform/value.h"

namespace orvel {

inline constexpr double kBarHeight = 26;
inline constexpr double kBarLabelMaxWidth = 420;
// The Stop button's label is cut like the bar's, so that the bar stays an image cairo can make.
inline constexpr double kStopLabelMaxWidth = 420;
inline constexpr Font kBarLabelFont{12, FontWeight::Medium};
inline constexpr Font kStopLabelFont{11, FontWeight::Semibold};
// A text label's fitting size holds the text and the label's 2-point inset on either side; the
// text is drawn that far in.
inline constexpr double kLabelInset = 2;

// How many characters of a text are measured and drawn at most. At 11 points, the smallest size
// shown, every character that takes any room is at least about a point wide (the hair space; most
// are 3 to 10), so this many fill 420 points unless nearly all of them are zero-width marks, which
// show nothing anyway.
inline constexpr std::size_t kShownCharacters = 1024;

// The part of a text that can show in the bar: the text itself when it has at most
// kShownCharacters characters, else those first characters and an ellipsis ("…"), which a cut
// at 420 points then hides behind its own. Cutting what it gave changes nothing. Characters are
// counted in UTF-8 without checking it: a lead byte and up to three continuation bytes are one.
std::string shownText(const std::string& text);

// The Stop button's width for its label: the label's width (at most 420 points) rounded up plus
// 30, at least 52.
double stopButtonWidth(const std::string& label);

// The label's fitting size: its shown text plus the insets, rounded up to whole points.
Size fittedLabelSize(const std::string& text);

struct BarLayout {
  Rect label;   // in the bar, bottom-left origin
  Rect button;  // in the bar, bottom-left origin
  double width = 0;
};

// Lays out a label of the fitted size (cut at 420 points) and a button of the given width.
BarLayout layoutBar(Size fittedLabel, double buttonWidth);
// The same from the texts (measured as shownText gives them).
BarLayout layoutBar(const std::string& text, const std::string& stopLabel);

// Where the bar goes on a screen whose visible area (bottom-left points) is `visible`: centred
// across, its top 10 points below the visible area's top. Without a screen the area is all zeros.
Rect barFrame(std::optional<Rect> visible, double barWidth);

// A rectangle of the bar's space in image space (origin top-left, y downwards).
Rect barToImage(Rect r);

}  // namespace orvel
