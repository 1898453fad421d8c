// Shared pieces of the modeler suites: a streamable attribute class of the tests' own, registered
// once under "TestTagAttribute", and a fixture that registers it before each test and, like every
// suite of modeler objects, fails a test that leaves object-modeler objects or attributes alive.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "ModelerObjectsTest.h"
#include "TEVMathStream.h"
#include "TEVModelerTestSwitches.h"
#include "TEVNUVStreamAttribute.h"

// A text and a number. Its record: the text, then the number.
class TestTagAttribute : public TEVNUVStreamAttribute {
 public:
  static TEVNUVAttrId& Id();
  static TEVNUVAttributeDef* Definition();
  // Registers the identifier (once) and returns its definition.
  static TEVNUVAttributeDef* Register();
  static TEVNUVAttribute* CreateEmpty() { return new TestTagAttribute(); }
  // Null when the attribute allocator gives no memory.
  static TestTagAttribute* Make(const std::string& iText, std::uint32_t iValue);

  const TEVNUVAttrId* GetAttributeId() const override { return &Id(); }
  const TEVNUVAttributeDef* GetAttributeDefinition() const override { return Definition(); }
  void Stream(TEVMathStream& ioStream) override {
    ioStream.WriteString(text.c_str(), "");
    ioStream.WriteULong(value, "");
  }
  void UnStream(TEVMathStream& ioStream) override;

  int puts = 0;  // how often a cell attached it
  void PutObject(TEVBaseUnknown*) override { ++puts; }

  std::string text;
  std::uint32_t value = 0;
};

// An attribute that is not streamable, so that the model file leaves it out.
class TestTransientAttribute : public TEVNUVAttribute {
 public:
  static TEVNUVAttrId& Id();
  const TEVNUVAttrId* GetAttributeId() const override { return &Id(); }
  const TEVNUVAttributeDef* GetAttributeDefinition() const override { return nullptr; }
};

class ModelerTest : public ModelerObjectsTest {
 protected:
  void SetUp() override;
};
