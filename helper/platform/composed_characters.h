// Composed characters (what a user sees as one character: a letter with its accents, an emoji
// with its skin tone, a family of emoji joined by zero-width joiners, a flag) in UTF-16 text, as
// the platform's text system counts them: positions and lengths stay in UTF-16 code units, and a
// caret or a deletion moves over a whole composed character.
//
// The rules are the common ones for telling where a composed character ends:
// - a surrogate pair is one character, and CR LF one composed character;
// - combining marks (general categories Mn, Me and Mc), variation selectors, the zero-width
//   joiner and non-joiner, emoji skin-tone modifiers (U+1F3FB to U+1F3FF) and tag characters
//   (U+E0020 to U+E007F) belong to the character before them, unless that is a line break or
//   another control character;
// - after a zero-width joiner that follows a pictograph, the next pictograph joins too (U+00A9,
//   U+00AE, U+2000 to U+2BFF pictographs and symbols, U+1F000 to U+1FAFF other than regional
//   indicators and modifiers);
// - two regional indicators in a row are one flag.
// Sequences of conjoining Hangul jamo and Indic conjuncts are not joined: each precomposed
// syllable and each letter is a character of its own. A lone surrogate is one character.
//
// Contract: pure functions; any thread; never block.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orvel {

// The UTF-16 index where the composed character that holds the unit at `at` starts; text.size()
// for `at` at or past the end.
std::size_t composedCharacterStart(std::u16string_view text, std::size_t at);
// The UTF-16 index just after the composed character that holds the unit at `at`; text.size()
// for `at` at or past the end.
std::size_t composedCharacterEnd(std::u16string_view text, std::size_t at);
// The last `units` UTF-16 code units of the UTF-8 text, widened at their start to a whole composed
// character, as UTF-8 (each invalid sequence becomes U+FFFD).
std::string composedTail(std::string_view text, std::size_t units);

}  // namespace orvel
