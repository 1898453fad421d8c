/*
 * Gives a single cell its own text label and carries it through the model file. Attach puts a new
 * object on the cell and Of looks it up by the shared id, while on loading the registered creator
 * makes a blank label for UnStream to fill and check.
 */
#include "CellLabel.h"

#include "TEVCell.h"
#include "TEVMathStream.h"
#include "TEVNUVAttrId.h"

namespace tevgn {

TEVNUVAttrId& CellLabel::Id() {
  static TEVNUVAttrId id;
  return id;
}

TEVNUVAttribute* CellLabel::CreateEmpty() {
  return new CellLabel();
}

bool CellLabel::Register() {
  static const bool registered = [] {
    TEVNUVStreamAttribute::TEVNUVAttrIdSecureInit();
    TEVNUVAttributeDef* definition = nullptr;
    Id().SecureInit("TEVGNToolCellLabel", "tevgn::CellLabel", &TEVNUVStreamAttribute::_UAID, 1, &CreateEmpty,
                    0, definition);
    return definition != nullptr;
  }();
  return registered;
}

bool CellLabel::Attach(TEVCell* iCell, std::string iText) {
  auto* label = new CellLabel();
  if (!label) return false;
  label->_text = std::move(iText);
  const bool attached = SUCCEEDED(iCell->PutAttribute(label));
  label->Release();  // the cell holds its own reference
  return attached;
}

const std::string* CellLabel::Of(const TEVCell* iCell) {
  const auto* label = dynamic_cast<const CellLabel*>(iCell->FindAttribute(&Id()));
  return label ? &label->_text : nullptr;
}

void CellLabel::Stream(TEVMathStream& ioStream) {
  ioStream.WriteString(_text.c_str(), "");
}

void CellLabel::UnStream(TEVMathStream& ioStream) {
  const std::size_t offset = ioStream.ReadOffset();
  char* text = nullptr;
  ioStream.ReadString(text, "");
  _text = text;
  ::operator delete(text);
  // Only the first dot counts, and it needs text on both sides: "Box.3" and "A.b.c" pass, while
  // "Box", ".3" and "Box." (dot 3, size 4) are refused.
  const std::size_t dot = _text.find('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 == _text.size())
    throw TEVMathStreamError("a cell label is not Body.id", offset);
}

}  // namespace tevgn
