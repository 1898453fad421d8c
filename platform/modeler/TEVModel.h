// A model: the bodies that are saved and loaded together (TEVModelFile.h), in order.
#pragma once

#include <vector>

#include "TEVBody.h"

class TEVSYS_API TEVModel {
 public:
  // Appends the body; its position (1 for the first), or 0 and no change for a null handle.
  int AddBody(const TEVBody_var& iBody);
  int GetBodyCount() const { return static_cast<int>(_bodies.size()); }
  // Positions 1 to GetBodyCount(); any other position aborts.
  const TEVBody_var& GetBody(int iPosition) const;
  void RemoveAll() { _bodies.clear(); }

 private:
  std::vector<TEVBody_var> _bodies;
};
