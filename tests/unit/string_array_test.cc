/*
 * Tests CStringArray, an array of byte strings that may be empty or hold zero and high bytes. The
 * tests cover growth through push_back, clear and reuse, copying a tail with AppendFrom, reading a
 * run through Slice views, and equality. Each test turns its result into std::vector<std::string>
 * through Strings, so expectations compare as plain strings.
 */
#include "table/string_array.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

// Copies each element through operator[] into a std::string. The "b\0c" row below shows that this
// conversion keeps embedded zero bytes.
std::vector<std::string> Strings(const CStringArray& array) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < array.size(); ++i) out.emplace_back(array[i]);
  return out;
}

// Bytes and ends grow apart: every element must survive each move, whatever
// its length or bytes.
TEST(CStringArray, KeepsEveryElementThroughGrowth) {
  // The "b\0c"s literal uses the string suffix so the zero byte stays inside; a plain literal
  // would end at it. Empty, one-byte, 40-byte and 300-byte elements are mixed so that growth
  // happens with every kind already stored.
  const std::vector<std::string> elements = {"a",  "",  std::string(40, 'x'),  "b\0c"s, "\xff",
                                             "dd", "e", std::string(300, 'y'), "",      "f"};
  CStringArray array;
  std::vector<std::string> expected;
  for (const std::string& element : elements) {
    array.push_back(element);
    expected.push_back(element);
    // ASSERT stops at the first push that damages an earlier element, rather than repeating the
    // same failure for every later step.
    ASSERT_EQ(Strings(array), expected);
  }
  // After clear, new elements must start again at index 0.
  array.clear();
  EXPECT_TRUE(array.empty());
  array.push_back("again");
  EXPECT_EQ(Strings(array), std::vector<std::string>{"again"});
}

TEST(CStringArray, AppendFromCopiesTheTail) {
  const CStringArray from = {"name", "ann", "", "bob"};
  const struct {
    std::size_t first;
    std::vector<std::string> result;
  } cases[] = {
      {0, {"kept", "name", "ann", "", "bob"}},
      {1, {"kept", "ann", "", "bob"}},
      {3, {"kept", "bob"}},
      {4, {"kept"}},
  };
  for (const auto& c : cases) {
    CStringArray to = {"kept"};
    // first 0 copies all four elements, including the empty third one; first 4 equals from's size
    // and must append nothing.
    to.AppendFrom(from, c.first);
    EXPECT_EQ(Strings(to), c.result) << c.first;
  }
}

TEST(CStringArray, SliceViewsARun) {
  const CStringArray array = {"a", "bb", "", "ccc", "d"};
  const struct {
    std::size_t first, count;
    std::vector<std::string> elements;
  } cases[] = {
      {0, 5, {"a", "bb", "", "ccc", "d"}},
      {1, 3, {"bb", "", "ccc"}},
      {4, 1, {"d"}},
      {2, 0, {}},
  };
  for (const auto& c : cases) {
    // A count of 0 gives an empty view, so slice.empty() must agree with count == 0 in every row.
    const CStringArraySlice slice = array.Slice(c.first, c.count);
    std::vector<std::string> byIndex, byIteration;
    for (std::size_t i = 0; i < slice.size(); ++i) byIndex.emplace_back(slice[i]);
    for (const std::string_view s : slice) byIteration.emplace_back(s);
    EXPECT_EQ(byIndex, c.elements) << c.first;
    EXPECT_EQ(byIteration, c.elements) << c.first;
    EXPECT_EQ(slice.empty(), c.count == 0);
  }
}

TEST(CStringArray, ComparesElementsNotLayout) {
  CStringArray grown;
  for (const char* s : {"a", "b", "c"}) grown.push_back(s);
  grown.clear();
  grown.push_back("ab");
  // grown held "a", "b", "c" before clear. Equality must compare only the current elements, so
  // {"ab"} is equal, while {"a", "b"} differs even though its bytes join to the same text.
  EXPECT_EQ(grown, (CStringArray{"ab"}));
  EXPECT_NE(grown, (CStringArray{"a", "b"}));
}

}  // namespace
