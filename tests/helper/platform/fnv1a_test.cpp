// The hash snapshot ids come from.
#include "platform/fnv1a.h"

#include <gtest/gtest.h>

namespace orvel::test {
namespace {

TEST(Fnv1a, Is64BitFnv1aFedInAnyPieces) {
  EXPECT_EQ(fnv1a(kFnvOffsetBasis, ""), kFnvOffsetBasis);
  EXPECT_EQ(fnv1a(kFnvOffsetBasis, "hello"), 0xa430d84680aabd0bull);
  // Feeding in pieces is the same as feeding the whole.
  EXPECT_EQ(fnv1a(fnv1a(kFnvOffsetBasis, "hel"), "lo"), 0xa430d84680aabd0bull);
  // Bytes above 0x7f are folded as unsigned bytes.
  std::uint64_t expected = kFnvOffsetBasis;
  for (unsigned char b : {static_cast<unsigned char>(0xc3), static_cast<unsigned char>(0xa9)}) {
    expected = (expected ^ b) * kFnvPrime;
  }
  EXPECT_EQ(fnv1a(kFnvOffsetBasis, "\xc3\xa9"), expected);
}

}  // namespace
}  // namespace orvel::test
