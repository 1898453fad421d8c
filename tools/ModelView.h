// A saved model as the inspecting commands see it: its bodies and cells with their labels, dimensions,
// names and name attributes. The view owns the loaded model, which keeps every name alive.
#pragma once

#include <cstddef>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "TEVModel.h"

class TEVGNName;
class TEVNUVAttribute;
struct TEVModelLoadReport;

namespace tevgn {

class NameReader;

struct CellView {
  std::string label;  // "Body.id", or "@B.C" (body and cell positions) when the cell has no label
  int position = 0;   // 1-based, in its body
  int dimension = 0;
  TEVGNName* name = nullptr;                   // lent by the model; null for a cell without name
  const TEVNUVAttribute* attribute = nullptr;  // its name attribute, or null
  // The label of its name attribute in this model, the same in every output: attributes are numbered
  // 1, 2, ... in the order they first appear over the model's bodies and cells; 0 without one.
  std::size_t attributeNumber = 0;
  // The name's strings, as the name holds them: read once per name object and shared by every cell that
  // carries that name (a name of many strings on many cells costs one copy); empty without a name.
  const std::vector<std::string>* strings = &NoStrings();
  bool simple = false;

  static const std::vector<std::string>& NoStrings();
};

struct BodyView {
  std::string name;  // from its cells' labels; "@B" when they carry none
  int position = 0;
  std::string operation;  // the UUID of the operation that made it, when the model says; else empty
  std::vector<CellView> cells;
};

class ModelView {
 public:
  ModelView();
  ~ModelView();
  ModelView(const ModelView&) = delete;
  ModelView& operator=(const ModelView&) = delete;

  // Loads the model file. False, with the loader's message (what is wrong and at which byte), for a file
  // that cannot be read or is refused. Attributes the loader dropped are kept as warnings.
  bool Load(const std::string& iPath, std::string& oError);
  // The same from the bytes of a model file; iPath is what the outputs call the model.
  bool LoadFromBytes(const unsigned char* iBytes, std::size_t iSize, const std::string& iPath,
                     std::string& oError);

  const std::string& Path() const { return _path; }
  const std::vector<BodyView>& Bodies() const { return _bodies; }
  // How many distinct name attributes the model's cells carry (the highest attribute number).
  std::size_t AttributeCount() const { return _attributeCount; }
  const TEVModel& Model() const { return _model; }
  const std::vector<std::string>& Warnings() const { return _warnings; }

  // The body of that name, or null.
  const BodyView* FindBody(const std::string& iName) const;
  // The cell of a reference "Body.id" (or "@B.C"), or null.
  const CellView* FindCell(const std::string& iReference) const;
  // The body's expected cells that carry its operation's identifier-only name, the name of the cells
  // that no journal item named (empty when the model does not say which operation made the body).
  std::vector<const CellView*> IdentifierOnlyCells(const BodyView& iBody) const;

 private:
  std::string _path;
  TEVModel _model;
  // Shared by the load from a file and from bytes: the views of a loaded model.
  bool Build(const TEVModelLoadReport& iReport, std::string& oError);

  std::unique_ptr<NameReader> _reader;
  std::vector<std::unique_ptr<const std::vector<std::string>>> _strings;  // one per distinct name
  std::vector<BodyView> _bodies;
  std::size_t _attributeCount = 0;
  std::vector<std::string> _warnings;
};

const char* DimensionName(int iDimension);
// The name's strings joined by commas, as the name's own dump writes them.
std::string JoinStrings(const std::vector<std::string>& iStrings);

}  // namespace tevgn
