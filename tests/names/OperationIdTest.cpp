/*
 * Checks that GetContent replaces what the string held with the operation id's text, and that
 * equal UUIDs give equal texts.
 */
#include <gtest/gtest.h>

#include "TEVGNOperationId.h"
#include "TEVGNRefPtr.h"

namespace {

using OperationIdPtr = TEVGNRefPtr<TEVGNOperationId>;

OperationIdPtr MakeId(const char* iCanonical) {
  TEVUuid uuid;
  EXPECT_TRUE(TEVUuid::Parse(iCanonical, uuid));
  return OperationIdPtr(new TEVGNOperationId(uuid));
}

}  // namespace

TEST(OperationId, TextIsTheUuidsAndReplacesTheString) {
  OperationIdPtr first = MakeId("6ba7b810-9dad-11d1-80b4-00c04fd430c8");
  OperationIdPtr second = MakeId("6ba7b810-9dad-11d1-80b4-00c04fd430c8");
  TEVUnicodeString text("previous content");
  EXPECT_EQ(first->GetContent(text), S_OK);
  // The text is the UUID's 16 bytes in lowercase base32 without padding: 128 bits at 5 per
  // character need 26 characters. The first byte, 6b, begins with 01101, which is 13 and gives n.
  EXPECT_STREQ(text.CastToCharPtr(), "not3qee5vui5dafuadae7vbqza");
  TEVUnicodeString again, other;
  EXPECT_EQ(first->GetContent(again), S_OK);
  EXPECT_EQ(second->GetContent(other), S_OK);
  EXPECT_TRUE(again == text);
  EXPECT_TRUE(other == text);
}
