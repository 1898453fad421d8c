// The base of attributes that are saved and loaded with the model. The model file (TEVModelFile.h)
// saves such an attribute by calling its Stream on a fresh TEVMathStream and keeps the bytes as the
// attribute's record; on load it makes an empty attribute with the creator registered for the
// identifier and calls UnStream on a stream holding exactly that record. UnStream signals a record it
// cannot read by letting the stream's TEVMathStreamError pass; the loader also refuses a record that
// UnStream did not read to its end.
#pragma once

#include "TEVNUVAttrId.h"
#include "TEVNUVAttribute.h"

class TEVMathStream;

class TEVSYS_API TEVNUVStreamAttribute : public TEVNUVAttribute {
 public:
  // The identifier of the streamable-attribute class itself: the parent that derived identifiers give
  // to SecureInit. It is usable once TEVNUVAttrIdSecureInit has been called.
  static TEVNUVAttrId _UAID;
  // Registers _UAID under the name "TEVNUVStreamAttribute" (once; later calls change nothing) and
  // returns the marker 1, which callers keep to know that this was done.
  static short TEVNUVAttrIdSecureInit();

  ~TEVNUVStreamAttribute() override = default;

  // 1 from construction until the attribute was saved or loaded (SetDirty(0)).
  int IsDirty() const override;
  void SetDirty(int iDirty) { _dirty = iDirty != 0; }

  // Writes the attribute's record.
  virtual void Stream(TEVMathStream& ioStream) = 0;
  // Reads a record written by Stream into an attribute made by the registered creator.
  virtual void UnStream(TEVMathStream& ioStream) = 0;
  // 1: the model file saves the attribute.
  virtual int IsStreamable() const;

 protected:
  TEVNUVStreamAttribute() = default;

 private:
  bool _dirty = true;
};
