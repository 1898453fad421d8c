// The streamable attribute that the model-loading fuzzer rebuilds, and the seed models it starts
// from. Its record reads every kind of stream item: a flag, then (when set) a text, then a count and
// that many 32-bit values, so hostile flags, lengths and counts in records reach the loader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "TEVModel.h"
#include "TEVNUVStreamAttribute.h"

class FuzzModelAttribute : public TEVNUVStreamAttribute {
 public:
  static TEVNUVAttrId& Id();
  // Registers "FuzzModelAttribute" (once).
  static void Register();
  static TEVNUVAttribute* CreateEmpty() { return new FuzzModelAttribute(); }

  const TEVNUVAttrId* GetAttributeId() const override { return &Id(); }
  const TEVNUVAttributeDef* GetAttributeDefinition() const override { return Id().GetDefinition(); }
  void Stream(TEVMathStream& ioStream) override;
  void UnStream(TEVMathStream& ioStream) override;

  bool hasText = false;
  std::string text;
  std::vector<std::uint32_t> values;
};

// The models whose files seed the fuzzer. With iWithOrphan, one of them also carries an attribute
// registered only by the seed writer, which the fuzzer cannot rebuild (the dropped-record path). When
// the module is loaded, one more model carries name attributes, made through the creator that the
// module registered under "TEVGNNameAttribute".
std::vector<TEVModel> FuzzSeedModels(bool iWithOrphan);

// Runs iCheck on the input, then (when it is long enough to hold one) on a copy whose trailing CRC-32 is
// made right, so that mutations reach the loader past its checksum test.
void FuzzWithFixedChecksum(const std::uint8_t* iData, std::size_t iSize,
                           void (*iCheck)(const unsigned char*, std::size_t));
