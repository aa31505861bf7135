// The whole new file in memory.
#include <algorithm>

#include "newformat/layout.h"

// The text is reserved at its computed size first, so that LayOut can append the whole file
// without regrowing, as long as both count the same layout.
std::string CAliasTable::NewFormatText() const {
  std::string text;
  text.reserve(NewFormatSize());
  newformat::LayOut(*this, text);
  return text;
}

std::size_t CAliasTable::NewFormatSize() const {
  using namespace newformat;
  std::size_t size = 0;
  for (std::size_t alias = 0; alias < m_names.size(); ++alias) {
    const CStringArraySlice members = Members(alias);
    // Each name line has the quoted name padded out to kNameWidth (a longer name is never cut),
    // one more byte, and then a line end.
    size += std::max(QuotedSize(m_names[alias], m_leads), kNameWidth) + 1 + kLineEnd.size();
    for (std::size_t m = 0; m < members.size(); ++m) size += QuotedSize(members[m], m_leads);
    // Each break between two members adds a continuation and a line end, so three members add two
    // of each.
    size += (members.size() - 1) * (kContinuation.size() + kLineEnd.size());
  }
  return size;
}
