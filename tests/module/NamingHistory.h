// One solid's modeling history, as a modeler would name it through the module's exported interface: a
// block, then a pad on the block's top face, then a fillet of the pad's four top edges. Each operation
// builds its result body and journal from the previous result and names the body with
// TEVGNSession::CreateNaming under its own operation identifier, so every name derives from the names
// of the operation before it.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "TEVBody.h"
#include "TEVSysTypes.h"

class NamingHistory {
 public:
  struct Step {
    std::string operation;            // "Block", "Pad", "Fillet"
    TEVBody_var body;                 // the named result
    std::vector<std::string> labels;  // the label of each cell, by position (labels[0] is cell 1)
  };

  // Builds and names the three operations in order; S_OK when all were named and checked.
  HRESULT Run();
  const std::vector<Step>& Steps() const { return _steps; }
  // The cell of a step's body by its label, or null.
  TEVCell* Find(int iStep, const std::string& iLabel) const;

  // One line per cell of every step: "<operation> <label> <simple|composed> <strings, comma-separated>",
  // or "<operation> <label> none" for a cell without a name.
  std::string Listing() const;
  // The same for bodies of the steps' operations and labels given separately (for instance bodies
  // loaded back from a model file, whose cells keep their positions).
  static std::string Listing(const std::vector<std::string>& iOperations,
                             const std::vector<std::vector<std::string>>& iLabels,
                             const std::vector<TEVBody_var>& iBodies);

 private:
  std::vector<Step> _steps;
  std::vector<std::map<std::string, TEVCell*>> _cells;
};
