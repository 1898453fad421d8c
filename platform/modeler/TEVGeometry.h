// Geometric objects of the modeler. TEVGeometry is the base of every geometric object; a cell is one
// kind (TEVCell.h). A plain TEVGeometry made by Create stands for the modeler's other, non-cell
// geometry (a point, a curve, a surface), which journals may list among an operation's objects.
#pragma once

#include "TEVVar.h"

class TEVGeometry_var;

class TEVSYS_API TEVGeometry : public TEVBaseUnknown {
 public:
  // The implementation meta-class "TEVGeometry", based on TEVBaseUnknown.
  static const TEVMetaClass* MetaObject();
  const TEVMetaClass* GetClassMeta() const override;

  // A new non-cell geometric object, held by the handle; a null handle when memory is short.
  static TEVGeometry_var Create();

 protected:
  TEVGeometry() = default;
  ~TEVGeometry() override = default;
};

TEV_DECLARE_VAR(TEVGeometry_var, TEVGeometry);
