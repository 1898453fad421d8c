// What simple and composed names share: the reference count, equality, matching, the kind flag of the
// name record and building a name from a list of strings.
#pragma once

#include <cstddef>
#include <span>

#include "TEVGNName.h"

class TEVGNNameRoot : public TEVGNName {
 public:
  ULONG AddRef() override;
  ULONG Release() override;
  // Writes the kind flag that opens every name record; both kinds call it first.
  HRESULT Stream(TEVMathStream& ioStream) override;
  HRESULT IsEqual(const TEVGNName* iOther, bool& oEqual) const override;
  HRESULT Match(const TEVGNName* iOther, bool& oMatch) const override;

  [[nodiscard]] static HRESULT BuildFromContent(TEVListValTEVUnicodeString& ioContent, TEVGNName*& oName);
  // Reads one name record; the new name's one reference belongs to the caller.
  [[nodiscard]] static HRESULT Unstream(TEVMathStream& ioStream, TEVGNName*& oName);

  // The name's strings in content order, read in place (what GetContent would append).
  virtual std::span<const TEVUnicodeString> ContentView() const = 0;

  // The name as one of the library's own kinds, or null for another implementation of TEVGNName.
  // Cheaper than a dynamic_cast: the two concrete kinds are final and compared by type.
  static const TEVGNNameRoot* OwnKind(const TEVGNName& iName);

  // Names live long and go one by one: they come from the small-block chunks (TEVSmallBlocks.h). A
  // shortage raises std::bad_alloc, as the global operator new does.
  static void* operator new(std::size_t iBytes);
  static void operator delete(void* iName, std::size_t iBytes) noexcept;

 protected:
  TEVGNNameRoot() = default;
  ~TEVGNNameRoot() override = default;

  // The key that ComputeHashKey gives, kept by the concrete kind's constructor: a name never changes,
  // and a manager asks for the key of each name it meets at least twice (lookup, then insert).
  void KeepHashKey(bool iHasKey, unsigned int iKey) {
    _hasHashKey = iHasKey;
    _hashKey = iKey;
  }
  bool HasHashKey() const { return _hasHashKey; }
  unsigned int HashKey() const { return _hashKey; }

 private:
  int _count = 1;
  unsigned int _hashKey = 0;
  bool _hasHashKey = false;
};
