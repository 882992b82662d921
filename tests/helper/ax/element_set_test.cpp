// The walk's visited set: platform equality, not object identity, decides; colliding hashes and
// growth keep every element findable.
#include "ax/element_set.h"

#include <gtest/gtest.h>

#include <memory>
#include <typeinfo>

namespace orvel::test {
namespace {

// An element handle equal to any other with the same id; its hash is the id cut to `buckets`
// values, so that many elements share one.
class IdHandle final : public ElementHandle {
 public:
  IdHandle(int id, std::size_t buckets) : id_(id), buckets_(buckets) {}
  bool equals(const ElementHandle& other) const override {
    return typeid(other) == typeid(IdHandle) && static_cast<const IdHandle&>(other).id_ == id_;
  }
  std::size_t hash() const override { return static_cast<std::size_t>(id_) % buckets_; }

 private:
  int id_;
  std::size_t buckets_;
};

ElementRef element(int id, std::size_t buckets = 1000000) {
  return ElementRef(std::make_shared<const IdHandle>(id, buckets));
}

TEST(ElementSet, AnEqualReferenceMadeAnewCountsAsSeen) {
  ElementSet set;
  EXPECT_FALSE(set.contains(element(1)));
  EXPECT_TRUE(set.insert(element(1)));
  EXPECT_TRUE(set.contains(element(1))) << "another handle object for the same element";
  EXPECT_FALSE(set.insert(element(1)));
  EXPECT_FALSE(set.contains(element(2)));
  EXPECT_FALSE(set.insert(ElementRef())) << "an empty reference names nothing";
  EXPECT_FALSE(set.contains(ElementRef()));
  EXPECT_EQ(set.size(), 1u);
}

TEST(ElementSet, EveryElementStaysFindableThroughCollisionsAndGrowth) {
  struct Case {
    const char* name;
    std::size_t buckets;  // distinct hash values
    std::size_t reserved;
  };
  const Case cases[] = {
      {"distinct hashes, no room reserved", 1000000, 0},
      {"all hashes equal", 1, 0},
      {"few hashes, room for some", 7, 100},
      {"room for all", 1000000, 3000},
  };
  for (const Case& c : cases) {
    ElementSet set;
    set.reserve(c.reserved);
    const int count = c.buckets == 1 ? 300 : 3000;
    for (int id = 0; id < count; ++id) ASSERT_TRUE(set.insert(element(id, c.buckets))) << c.name << " " << id;
    EXPECT_EQ(set.size(), static_cast<std::size_t>(count)) << c.name;
    for (int id = 0; id < count; ++id) {
      ASSERT_TRUE(set.contains(element(id, c.buckets))) << c.name << " " << id;
      ASSERT_FALSE(set.insert(element(id, c.buckets))) << c.name << " " << id;
    }
    EXPECT_FALSE(set.contains(element(count, c.buckets))) << c.name;
    EXPECT_EQ(set.size(), static_cast<std::size_t>(count)) << c.name;
  }
}

}  // namespace
}  // namespace orvel::test
