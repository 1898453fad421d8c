/*
 * Gives each test a body with four unnamed cells and a fresh manager, and lets go of them before
 * the base class ends the test.
 */
#include "ManagerTestSupport.h"

void ManagerFixture::SetUp() {
  AttributeTest::SetUp();
  body = TEVBody::Create();
  ASSERT_TRUE(body);
  for (int i = 0; i < 4; ++i) cells.push_back(NewCell());
  manager = ManagerPtr(new TEVGNAttributeManager);
}

void ManagerFixture::TearDown() {
  manager.Reset();
  cells.clear();
  body = TEVBody_var();
  AttributeTest::TearDown();
}

TEVCell_var ManagerFixture::NewCell() {
  TEVCell_var cell(body->CreateCell(2));
  EXPECT_TRUE(cell);
  return cell;
}

TEVGNName* ManagerFixture::CellName(const TEVCell_var& iCell) {
  const TEVNUVAttribute* attribute = NameAttributeOf(iCell);
  // NameOf records a failure for null, so an unnamed cell is answered here.
  return attribute ? NameOf(attribute) : nullptr;
}
