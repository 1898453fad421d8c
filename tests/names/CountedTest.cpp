// The reference-counting contract over the counted classes of the names subsystem.
#include "CountedContract.h"
#include "NameTestSupport.h"
#include "TEVGNOperationId.h"
#include "names/TEVGNNameComposed.h"

namespace {

struct SimpleNameTraits {
  using Type = TEVGNName;
  static Type* Make() { return MakeName({"a"}).Detach(); }
};

struct ComposedNameTraits {
  using Type = TEVGNName;
  static Type* Make() { return MakeName({"a", "b", "c"}).Detach(); }
};

// A composed name without strings, which only a name record can hold.
struct EmptyComposedNameTraits {
  using Type = TEVGNName;
  static Type* Make() { return new TEVGNNameComposed(TEVListValTEVUnicodeString()); }
};

struct OperationIdTraits {
  using Type = TEVGNOperationId;
  static Type* Make() {
    TEVUuid uuid;
    EXPECT_TRUE(TEVUuid::Parse("6ba7b810-9dad-11d1-80b4-00c04fd430c8", uuid));
    return new TEVGNOperationId(uuid);
  }
};

using CountedClasses =
    ::testing::Types<SimpleNameTraits, ComposedNameTraits, EmptyComposedNameTraits, OperationIdTraits>;
INSTANTIATE_TYPED_TEST_SUITE_P(Names, CountedContract, CountedClasses);

}  // namespace
