// Shared pieces of the attribute suites. This process links the subsystems, not the module, so it runs
// the module's start-up itself, once, before the first test (tests/support/InProcessStartUp.cpp). The
// fixture fails a test that leaves attributes or object-modeler objects alive.
#pragma once

#include <initializer_list>

#include "ModelerObjectsTest.h"
#include "NameHelpers.h"
#include "attributes/TEVGNNameAttribute.h"

using AttributePtr = TEVGNRefPtr<TEVGNNameAttribute>;
using AttributeTest = ModelerObjectsTest;

// A composed name holding exactly these strings (any count, duplicates and empty strings included).
NamePtr MakeComposed(std::initializer_list<const char*> iStrings);

// A new attribute from the registered creator, as the model loader makes one.
AttributePtr MakeEmptyAttribute();
// The attribute's name (null when it holds none).
TEVGNName* NameOf(const TEVNUVAttribute* iAttribute);
