/*
 * Gives two test attribute classes their ids and registers one of them before the base fixture's
 * setup runs for each test.
 */
#include "ModelerFixture.h"

#include "TEVNUVAttrId.h"

TEVNUVAttrId& TestTagAttribute::Id() {
  // Built on the first call, then shared, so Definition() sees the id that Register() initialised.
  static TEVNUVAttrId id;
  return id;
}

TEVNUVAttributeDef* TestTagAttribute::Definition() {
  return Id().GetDefinition();
}

TEVNUVAttributeDef* TestTagAttribute::Register() {
  // The static initialiser runs once per process, ahead of the first SecureInit; SecureInit itself
  // repeats on every call.
  static const short marker = TEVNUVStreamAttribute::TEVNUVAttrIdSecureInit();
  (void)marker;
  TEVNUVAttributeDef* definition = nullptr;
  EXPECT_EQ(Id().SecureInit("TestTagAttribute", "TestTagAttribute", &TEVNUVStreamAttribute::_UAID, 1,
                            &CreateEmpty, 0, definition),
            S_OK);
  return definition;
}

TestTagAttribute* TestTagAttribute::Make(const std::string& iText, std::uint32_t iValue) {
  auto* attribute = new TestTagAttribute();
  if (!attribute) return nullptr;
  attribute->text = iText;
  attribute->value = iValue;
  return attribute;
}

void TestTagAttribute::UnStream(TEVMathStream& ioStream) {
  char* read = nullptr;
  ioStream.ReadString(read, "");
  // Copies the characters into the string before the buffer is released.
  text = read;
  ::operator delete(read);
  ioStream.ReadULong(value, "");
}

TEVNUVAttrId& TestTransientAttribute::Id() {
  static TEVNUVAttrId id;
  return id;
}

void ModelerTest::SetUp() {
  TestTagAttribute::Register();
  ModelerObjectsTest::SetUp();
}
