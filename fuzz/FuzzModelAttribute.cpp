#include "FuzzModelAttribute.h"

#include <zlib.h>

#include <cstdlib>

#include "TEVMathStream.h"
#include "TEVNUVAttrId.h"

namespace {

// An attribute that only the seed writer registers.
class OrphanAttribute : public TEVNUVStreamAttribute {
 public:
  static TEVNUVAttrId& Id() {
    static TEVNUVAttrId id;
    return id;
  }
  static TEVNUVAttribute* CreateEmpty() { return new OrphanAttribute(); }
  const TEVNUVAttrId* GetAttributeId() const override { return &Id(); }
  const TEVNUVAttributeDef* GetAttributeDefinition() const override { return Id().GetDefinition(); }
  void Stream(TEVMathStream& ioStream) override { ioStream.WriteULong(0xabcdu, ""); }
  void UnStream(TEVMathStream& ioStream) override {
    std::uint32_t value = 0;
    ioStream.ReadULong(value, "");
  }
};

FuzzModelAttribute* Make(bool iHasText, const std::string& iText, std::vector<std::uint32_t> iValues) {
  auto* attribute = new FuzzModelAttribute();
  if (!attribute) return nullptr;
  attribute->hasText = iHasText;
  attribute->text = iText;
  attribute->values = std::move(iValues);
  return attribute;
}

// Attaches the attribute to the cells and lets go of the creator's reference.
void Put(TEVNUVAttribute* iAttribute, const std::vector<TEVCell*>& iCells) {
  if (!iAttribute) return;
  // The seeds are the fuzzers' ground: one that cannot be built stops the program.
  for (TEVCell* cell : iCells)
    if (cell && FAILED(cell->PutAttribute(iAttribute))) std::abort();
  iAttribute->Release();
}

// A name attribute made by the module's registered creator and filled from a name record, or null
// when the module registered none.
TEVNUVAttribute* NameAttribute(std::vector<unsigned char> iRecord) {
  const TEVNUVAttributeDef* definition = TEVNUVAttributeDef::Find("TEVGNNameAttribute");
  TEVNUVAttribute* made = definition ? definition->CreateAttribute() : nullptr;
  auto* attribute = dynamic_cast<TEVNUVStreamAttribute*>(made);
  if (!attribute) {
    if (made) made->Release();
    return nullptr;
  }
  TEVMathStream record(std::move(iRecord));
  attribute->UnStream(record);
  return attribute;
}

}  // namespace

TEVNUVAttrId& FuzzModelAttribute::Id() {
  static TEVNUVAttrId id;
  return id;
}

void FuzzModelAttribute::Register() {
  static const bool done = [] {
    TEVNUVStreamAttribute::TEVNUVAttrIdSecureInit();
    TEVNUVAttributeDef* definition = nullptr;
    if (FAILED(Id().SecureInit("FuzzModelAttribute", "FuzzModelAttribute", &TEVNUVStreamAttribute::_UAID, 1,
                               &CreateEmpty, 0, definition)))
      std::abort();
    return definition != nullptr;
  }();
  (void)done;
}

void FuzzModelAttribute::Stream(TEVMathStream& ioStream) {
  ioStream.WriteBoolean(hasText, "");
  if (hasText) ioStream.WriteString(text.c_str(), "");
  ioStream.WriteULong(static_cast<std::uint32_t>(values.size()), "");
  for (std::uint32_t value : values) ioStream.WriteULong(value, "");
}

void FuzzModelAttribute::UnStream(TEVMathStream& ioStream) {
  ioStream.ReadBoolean(hasText, "");
  if (hasText) {
    char* read = nullptr;
    ioStream.ReadString(read, "");
    text = read;
    ::operator delete(read);
  }
  std::uint32_t count = 0;
  ioStream.ReadULong(count, "");
  // No reserve: the count is not trusted; each value read is bounded by the record's bytes.
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint32_t value = 0;
    ioStream.ReadULong(value, "");
    values.push_back(value);
  }
}

std::vector<TEVModel> FuzzSeedModels(bool iWithOrphan) {
  FuzzModelAttribute::Register();
  std::vector<TEVModel> models;

  models.emplace_back();  // no body at all

  TEVModel bare;
  bare.AddBody(TEVBody::Create());
  models.push_back(bare);

  // Cells of every dimension, shared and single attributes, an expected list with a null entry.
  TEVModel shared;
  TEVBody_var body = TEVBody::Create();
  std::vector<TEVCell*> cells;
  for (int dimension : {0, 1, 1, 2, 3}) cells.push_back(body->CreateCell(dimension));
  Put(Make(true, "shared", {1, 2, 3}), {cells[0], cells[2], cells[4]});
  Put(Make(false, "", {}), {cells[1]});
  Put(Make(true, "", {0xffffffffu}), {cells[3]});
  TEVListPtrTEVCell expected;
  for (TEVCell* cell : {cells[4], static_cast<TEVCell*>(nullptr), cells[0], cells[1]}) expected.Append(cell);
  if (FAILED(body->SetExpectedCells(expected))) std::abort();
  shared.AddBody(body);
  TEVBody_var second = TEVBody::Create();
  TEVCell* lone = second->CreateCell(2);
  Put(Make(true, "second body", {7}), {lone});
  shared.AddBody(second);
  models.push_back(shared);

  // Name records of every kind: simple, composed, composed of one string, of repeated and empty
  // strings, and of none (a complete record that the name refuses to write again).
  if (TEVNUVAttributeDef::Find("TEVGNNameAttribute")) {
    TEVModel names;
    TEVBody_var named = TEVBody::Create();
    std::vector<TEVCell*> nameCells;
    for (int dimension : {0, 1, 2, 2, 1, 3}) nameCells.push_back(named->CreateCell(dimension));
    Put(NameAttribute({1, 3, 0, 0, 0, 'a', 'b', 'c'}), {nameCells[0], nameCells[3]});
    Put(NameAttribute({0, 2, 0, 0, 0, 1, 0, 0, 0, 'a', 1, 0, 0, 0, 'b'}), {nameCells[1]});
    Put(NameAttribute({0, 1, 0, 0, 0, 1, 0, 0, 0, 'q'}), {nameCells[2]});
    Put(NameAttribute({0, 3, 0, 0, 0, 1, 0, 0, 0, 'a', 1, 0, 0, 0, 'a', 0, 0, 0, 0}), {nameCells[4]});
    Put(NameAttribute({0, 0, 0, 0, 0}), {nameCells[5]});
    Put(Make(true, "beside the names", {5}), {nameCells[0]});
    names.AddBody(named);
    models.push_back(names);
  }

  if (iWithOrphan) {
    static const bool registered = [] {
      TEVNUVAttributeDef* definition = nullptr;
      if (FAILED(OrphanAttribute::Id().SecureInit("FuzzOrphanAttribute", "FuzzOrphanAttribute",
                                                  &TEVNUVStreamAttribute::_UAID, 1,
                                                  &OrphanAttribute::CreateEmpty, 0, definition)))
        std::abort();
      return definition != nullptr;
    }();
    (void)registered;
    TEVModel orphan;
    TEVBody_var withOrphan = TEVBody::Create();
    TEVCell* a = withOrphan->CreateCell(1);
    TEVCell* b = withOrphan->CreateCell(1);
    Put(OrphanAttribute::CreateEmpty(), {a, b});
    Put(Make(true, "kept", {}), {b});
    orphan.AddBody(withOrphan);
    models.push_back(orphan);
  }
  return models;
}

void FuzzWithFixedChecksum(const std::uint8_t* iData, std::size_t iSize,
                           void (*iCheck)(const unsigned char*, std::size_t)) {
  iCheck(iData, iSize);
  if (iSize < 16) return;
  std::vector<unsigned char> fixed(iData, iData + iSize);
  const auto crc = static_cast<std::uint32_t>(crc32(0L, fixed.data(), static_cast<uInt>(iSize - 4)));
  for (int i = 0; i < 4; ++i)
    fixed[iSize - 4 + static_cast<std::size_t>(i)] = static_cast<unsigned char>(crc >> (8 * i));
  iCheck(fixed.data(), fixed.size());
}
