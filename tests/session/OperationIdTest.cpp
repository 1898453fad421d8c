/*
 * Checks that an operation identifier turns equal UUIDs into the same text, which overwrites what
 * the string held, and that its count starts at one and falls to zero.
 */
#include <gtest/gtest.h>

#include "TEVGNOperationId.h"

namespace {

// The caller gets the object's one reference and must Release it, as the tests do on their last
// lines.
TEVGNOperationId* MakeId(const char* iCanonical) {
  TEVUuid uuid;
  EXPECT_TRUE(TEVUuid::Parse(iCanonical, uuid));
  return new TEVGNOperationId(uuid);
}

}  // namespace

TEST(OperationId, TextIsTheUuidsAndReplacesTheString) {
  TEVGNOperationId* first = MakeId("6ba7b810-9dad-11d1-80b4-00c04fd430c8");
  TEVGNOperationId* second = MakeId("6ba7b810-9dad-11d1-80b4-00c04fd430c8");
  TEVUnicodeString text("previous content");
  EXPECT_EQ(first->GetContent(text), S_OK);
  EXPECT_STREQ(text.CastToCharPtr(), "not3qee5vui5dafuadae7vbqza");
  TEVUnicodeString again, other;
  first->GetContent(again);
  second->GetContent(other);
  EXPECT_TRUE(again == text);
  EXPECT_TRUE(other == text);
  first->Release();
  second->Release();
}

TEST(OperationId, ReferenceCounting) {
  TEVGNOperationId* id = MakeId("00000000-0000-0000-0000-000000000000");
  EXPECT_EQ(id->AddRef(), 2u);
  EXPECT_EQ(id->Release(), 1u);
  EXPECT_EQ(id->Release(), 0u);  // destroyed: the sanitizer build checks there is no leak
}
