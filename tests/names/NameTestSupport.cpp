/*
 * Builds test names with BuildFromContent, so duplicates are dropped and refused content fails the
 * test.
 */
#include "NameTestSupport.h"

#include <gtest/gtest.h>

NamePtr MakeName(std::initializer_list<const char*> iStrings) {
  TEVListValTEVUnicodeString content = Content(iStrings);
  NamePtr name;
  EXPECT_TRUE(SUCCEEDED(TEVGNName::BuildFromContent(content, name.Out())));
  return name;
}
