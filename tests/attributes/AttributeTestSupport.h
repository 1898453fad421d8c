// Shared pieces of the attribute suites. This process links the subsystems, not the module, so it runs
// the module's three start-up steps itself, once, before the first test (AttributeTestSupport.cpp).
// The fixture also fails a test that leaves attributes or object-modeler objects alive.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "TEVGNName.h"
#include "TEVGNRefPtr.h"
#include "TraceFixture.h"
#include "attributes/TEVGNNameAttribute.h"

using NamePtr = TEVGNRefPtr<TEVGNName>;
using AttributePtr = TEVGNRefPtr<TEVGNNameAttribute>;

// A name from strings through the exported builder (fails the test when it cannot be built).
NamePtr MakeName(std::initializer_list<const char*> iStrings);
// A composed name holding exactly these strings (any count, duplicates and empty strings included).
NamePtr MakeComposed(std::initializer_list<const char*> iStrings);
std::vector<std::string> Texts(const TEVGNName& iName);
// The current reference count, read without changing it.
ULONG RefCount(TEVGNName* iName);

// A new attribute from the registered creator, as the model loader makes one.
AttributePtr MakeEmptyAttribute();
// The attribute's name (null when it holds none).
TEVGNName* NameOf(const TEVNUVAttribute* iAttribute);

class AttributeTest : public TraceFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

 private:
  long _liveAttributes = 0;
  long _liveObjects = 0;
};
