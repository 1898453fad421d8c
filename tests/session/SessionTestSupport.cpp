/*
 * Builds the model that the session tests work on and reads back what the cells carry. Each
 * building step checks its own result with EXPECT, so a broken set-up shows as a failure of the
 * test, which nevertheless goes on. Reading goes from the cell to its attribute, to the name, to
 * the strings.
 */
#include "SessionTestSupport.h"

#include "TEVCell.h"
#include "TEVGeometry.h"
#include "TEVListPtrTEVCell.h"
#include "attributes/TEVGNAttributeManager.h"
#include "attributes/TEVGNNameAttribute.h"
#include "attributes/TEVGNNameAttributeExt.h"

// The operation identifier and the geometry stay as they are; only the body and the journal are
// replaced.
void SessionFixture::Restart() {
  body = TEVBody::Create();
  journal = std::make_unique<TEVNUVJournalList>();
}

TEVCell* SessionFixture::NewCell(int iDimension) {
  TEVCell* cell = body->CreateCell(iDimension);
  EXPECT_NE(cell, nullptr);
  return cell;
}

TEVNUVJournalItem* SessionFixture::AddItem(int iType, std::initializer_list<TEVGeometry*> iInputs,
                                           std::initializer_list<TEVGeometry*> iOutputs, const char* iText) {
  TEVNUVJournalItem* item = journal->AppendItem(iType);
  EXPECT_NE(item, nullptr);
  for (TEVGeometry* object : iInputs) EXPECT_EQ(item->AddFirstObj(object), S_OK);
  for (TEVGeometry* object : iOutputs) EXPECT_EQ(item->AddLastObj(object), S_OK);
  if (iText) {
    EXPECT_EQ(item->SetAssociatedInfo(iText), S_OK);
  }
  return item;
}

void SessionFixture::Expect(std::initializer_list<TEVBaseUnknown*> iObjects) {
  TEVListPtrTEVCell cells;
  for (TEVBaseUnknown* object : iObjects) cells.AppendObject(object);
  EXPECT_EQ(body->SetExpectedCells(cells), S_OK);
}

void SessionFixture::GiveName(TEVCell* iCell, std::initializer_list<const char*> iStrings) {
  NamePtr name = MakeName(iStrings);
  TEVGNRefPtr<TEVGNAttributeManager> earlier(new TEVGNAttributeManager());
  EXPECT_EQ(earlier->AddNameToCell(TEVCell_var(iCell), name.Get()), S_OK);
}

TEVNUVAttribute* SessionFixture::AttributeOf(TEVCell* iCell) {
  // Attributes are counted from 1, so this is the first one.
  return iCell->GetAttributeCount() == 0 ? nullptr : iCell->GetAttributeAt(1);
}

TEVGNName* SessionFixture::NameOf(TEVCell* iCell) {
  TEVNUVAttribute* attribute = AttributeOf(iCell);
  if (!attribute) return nullptr;
  TEVGNName* name = nullptr;
  // The cast is unchecked: it holds only while name attributes are the only kind these cells
  // carry.
  EXPECT_EQ(static_cast<TEVGNNameAttribute*>(attribute)->GetName(name), S_OK);
  return name;
}

std::vector<std::string> SessionFixture::StringsOf(TEVCell* iCell) {
  const TEVGNName* name = NameOf(iCell);
  return name ? Texts(*name) : std::vector<std::string>{};
}
