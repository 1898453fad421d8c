// The tool's own attribute: the labels of a body, its name and the ids of its cells in order, as the
// history wrote them. Model files keep bodies and cells by position only; this attribute, saved with
// the model like any streamable attribute, lets dump, resolve and diff speak of cells by the names the
// history gave them. Every cell of the body carries the one attribute object, so the file holds it
// once per body; a cell finds its own id by its position.
#pragma once

#include <string>
#include <vector>

#include "TEVNUVStreamAttribute.h"

class TEVBody;
class TEVCell;

namespace tevgn {

class BodyLabels : public TEVNUVStreamAttribute {
 public:
  // Registers the identifier "TEVGNToolBodyLabels" with its creator (once), so that loading a model
  // rebuilds the labels. True when it is registered.
  static bool Register();
  static TEVNUVAttrId& Id();

  // Puts the labels on every cell of the body; iCellIds holds one id per cell, in the body's order.
  // False when memory is short.
  static bool Attach(TEVBody& ioBody, std::string iBody, std::vector<std::string> iCellIds);
  // The labels that the cell carries, or null.
  static const BodyLabels* Of(const TEVCell* iCell);

  const std::string& Body() const { return _body; }
  // The id of the cell at the position (1-based), or null when the labels do not cover it.
  const std::string* CellId(int iPosition) const;
  std::size_t CellCount() const { return _cellIds.size(); }

  const TEVNUVAttrId* GetAttributeId() const override { return &Id(); }
  const TEVNUVAttributeDef* GetAttributeDefinition() const override { return Id().GetDefinition(); }
  void Stream(TEVMathStream& ioStream) override;
  // Refuses (with the stream's error) a record whose count the record cannot hold or whose texts are
  // empty.
  void UnStream(TEVMathStream& ioStream) override;

 private:
  static TEVNUVAttribute* CreateEmpty();
  BodyLabels() = default;

  std::string _body;
  std::vector<std::string> _cellIds;
};

// The tool's attribute of the operation that made a body: its UUID as the history wrote it, so that
// `check` can tell the operation's identifier-only name (the name of the cells that no journal item
// named) from the others. It is carried by the body's first cell only: one record and one reference per
// body. Models saved before it existed load without it.
class OperationLabel : public TEVNUVStreamAttribute {
 public:
  // Registers the identifier "TEVGNToolOperation" with its creator (once). True when it is registered.
  static bool Register();
  static TEVNUVAttrId& Id();

  // Puts the label on the body's first cell (a body without cells takes none). False when memory is
  // short.
  static bool Attach(TEVBody& ioBody, std::string iUuid);
  // The UUID text of the operation that made the body, or null when the body carries none.
  static const std::string* Of(const TEVBody& iBody);

  const TEVNUVAttrId* GetAttributeId() const override { return &Id(); }
  const TEVNUVAttributeDef* GetAttributeDefinition() const override { return Id().GetDefinition(); }
  void Stream(TEVMathStream& ioStream) override;
  // Refuses (with the stream's error) an empty UUID text.
  void UnStream(TEVMathStream& ioStream) override;

 private:
  static TEVNUVAttribute* CreateEmpty();
  OperationLabel() = default;

  std::string _uuid;
};

}  // namespace tevgn
