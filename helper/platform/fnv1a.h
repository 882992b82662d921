// 64-bit FNV-1a, the hash that snapshot ids come from: the walk folds a window's content into it,
// and the screen command the text of its image.
//
// Contract: pure functions; any thread; never block. Kept here, at the bottom, because both the
// walk and the commands above it hash with it.
#pragma once

#include <cstdint>
#include <string_view>

namespace orvel {

inline constexpr std::uint64_t kFnvOffsetBasis = 14695981039346656037ull;
inline constexpr std::uint64_t kFnvPrime = 1099511628211ull;

// Folds the bytes into the hash: hash = (hash XOR byte) * kFnvPrime, modulo 2^64, byte by byte.
// Start from kFnvOffsetBasis; folding a text in pieces equals folding it whole. Inline: the walk
// folds a few short texts for every element it reads.
inline std::uint64_t fnv1a(std::uint64_t hash, std::string_view bytes) {
  for (unsigned char byte : bytes) {
    hash ^= byte;
    hash *= kFnvPrime;
  }
  return hash;
}

}  // namespace orvel
