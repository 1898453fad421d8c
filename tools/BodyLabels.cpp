/*
 * Keeps text labels on the cells of a body and in its saved model, through two attributes that
 * share the reading and registration helpers here. Attach fills an object and puts it on cells,
 * and Of finds it again by the class's single id. Stream and UnStream must handle the same fields
 * in the same order, since on loading UnStream fills the blank object made by the registered
 * creator.
 */
#include "BodyLabels.h"

#include "TEVBody.h"
#include "TEVMathStream.h"
#include "TEVNUVAttrId.h"

namespace tevgn {

namespace {

std::string ReadText(TEVMathStream& ioStream) {
  // Taken before the read, so that the error points to the start of the text.
  const std::size_t offset = ioStream.ReadOffset();
  char* text = nullptr;
  ioStream.ReadString(text, "");
  // The copy must come before the stream's buffer is freed.
  std::string read = text;
  ::operator delete(text);
  if (read.empty()) throw TEVMathStreamError("an empty label", offset);
  return read;
}

// Registers one of the tool's streamable attributes under its model-file name; true when it is.
bool RegisterToolAttribute(TEVNUVAttrId& ioId, const char* iName, const char* iClass,
                           TEVNUVCreateAttributeFunction iCreate) {
  TEVNUVStreamAttribute::TEVNUVAttrIdSecureInit();
  TEVNUVAttributeDef* definition = nullptr;
  return SUCCEEDED(
             ioId.SecureInit(iName, iClass, &TEVNUVStreamAttribute::_UAID, 1, iCreate, 0, definition)) &&
         definition != nullptr;
}

}  // namespace

TEVNUVAttrId& BodyLabels::Id() {
  static TEVNUVAttrId id;
  return id;
}

TEVNUVAttribute* BodyLabels::CreateEmpty() {
  return new BodyLabels();
}

bool BodyLabels::Register() {
  // The initializer runs once, so a failure is remembered too: later calls return false without a
  // retry.
  static const bool registered =
      RegisterToolAttribute(Id(), "TEVGNToolBodyLabels", "tevgn::BodyLabels", &CreateEmpty);
  return registered;
}

bool BodyLabels::Attach(TEVBody& ioBody, std::string iBody, std::vector<std::string> iCellIds) {
  auto* labels = new BodyLabels();
  if (!labels) return false;
  labels->_body = std::move(iBody);
  labels->_cellIds = std::move(iCellIds);
  bool attached = true;
  // The put stands left of the &&, so a failure on one cell does not keep the labels from the
  // rest.
  for (int c = 1; c <= ioBody.GetCellCount(); ++c)
    attached = SUCCEEDED(ioBody.GetCell(c)->PutAttribute(labels)) && attached;
  labels->Release();  // the cells hold their own references
  return attached;
}

const BodyLabels* BodyLabels::Of(const TEVCell* iCell) {
  return dynamic_cast<const BodyLabels*>(iCell->FindAttribute(&Id()));
}

const std::string* BodyLabels::CellId(int iPosition) const {
  // Position 1 is index 0; with three ids, 0 and 4 both give null. The sign is tested before the
  // cast, which would turn a negative position into a huge number.
  if (iPosition < 1 || static_cast<std::size_t>(iPosition) > _cellIds.size()) return nullptr;
  return &_cellIds[static_cast<std::size_t>(iPosition - 1)];
}

void BodyLabels::Stream(TEVMathStream& ioStream) {
  ioStream.WriteString(_body.c_str(), "");
  ioStream.WriteULong(static_cast<std::uint32_t>(_cellIds.size()), "");
  for (const std::string& id : _cellIds) ioStream.WriteString(id.c_str(), "");
}

void BodyLabels::UnStream(TEVMathStream& ioStream) {
  _body = ReadText(ioStream);
  const std::size_t offset = ioStream.ReadOffset();
  std::uint32_t count = 0;
  // The count is checked before the reserve, so a damaged one cannot ask for a huge allocation:
  // with 20 bytes left, 4 ids pass and 5 are refused.
  ioStream.ReadULong(count, "");
  // Each id takes at least its length and one byte: a larger count is a damaged record.
  if (count > ioStream.Remaining() / 5) throw TEVMathStreamError("a cell count beyond the record", offset);
  _cellIds.clear();
  _cellIds.reserve(count);
  for (std::uint32_t c = 0; c < count; ++c) _cellIds.push_back(ReadText(ioStream));
}

TEVNUVAttrId& OperationLabel::Id() {
  static TEVNUVAttrId id;
  return id;
}

TEVNUVAttribute* OperationLabel::CreateEmpty() {
  return new OperationLabel();
}

bool OperationLabel::Register() {
  static const bool registered =
      RegisterToolAttribute(Id(), "TEVGNToolOperation", "tevgn::OperationLabel", &CreateEmpty);
  return registered;
}

bool OperationLabel::Attach(TEVBody& ioBody, std::string iUuid) {
  if (ioBody.GetCellCount() == 0) return true;
  auto* label = new OperationLabel();
  if (!label) return false;
  label->_uuid = std::move(iUuid);
  const bool attached = SUCCEEDED(ioBody.GetCell(1)->PutAttribute(label));
  label->Release();  // the cell holds its own reference
  return attached;
}

const std::string* OperationLabel::Of(const TEVBody& iBody) {
  if (iBody.GetCellCount() == 0) return nullptr;
  // The result points into the label, so it is good only while that label lives.
  const auto* label = dynamic_cast<const OperationLabel*>(iBody.GetCell(1)->FindAttribute(&Id()));
  return label ? &label->_uuid : nullptr;
}

void OperationLabel::Stream(TEVMathStream& ioStream) {
  ioStream.WriteString(_uuid.c_str(), "");
}

void OperationLabel::UnStream(TEVMathStream& ioStream) {
  _uuid = ReadText(ioStream);
}

}  // namespace tevgn
