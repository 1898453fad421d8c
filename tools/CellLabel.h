// The tool's own attribute: the label "Body.id" of a cell, as the history wrote it. Model files keep
// bodies and cells by position only; the label, saved with the model like any streamable attribute,
// lets dump, resolve and diff speak of cells by the names the history gave them.
#pragma once

#include <string>

#include "TEVNUVStreamAttribute.h"

class TEVCell;

namespace tevgn {

class CellLabel : public TEVNUVStreamAttribute {
 public:
  // Registers the identifier "TEVGNToolCellLabel" with its creator (once), so that loading a model
  // rebuilds the labels. True when it is registered.
  static bool Register();
  static TEVNUVAttrId& Id();

  // Attaches a new label to the cell. False when memory is short.
  static bool Attach(TEVCell* iCell, std::string iText);
  // The label text of a cell, or null when it carries none.
  static const std::string* Of(const TEVCell* iCell);

  const TEVNUVAttrId* GetAttributeId() const override { return &Id(); }
  const TEVNUVAttributeDef* GetAttributeDefinition() const override { return Id().GetDefinition(); }
  void Stream(TEVMathStream& ioStream) override;
  // Refuses (with the stream's error) a record that is not a label "Body.id".
  void UnStream(TEVMathStream& ioStream) override;

 private:
  static TEVNUVAttribute* CreateEmpty();
  CellLabel() = default;

  std::string _text;
};

}  // namespace tevgn
