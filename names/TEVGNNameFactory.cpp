#include "TEVGNNameFactory.h"

#include "TEVGNFail.h"
#include "TEVGNNameComposed.h"
#include "TEVGNRefPtr.h"

HRESULT TEVGNNameFactory::CreateComposedName2(TEVListValTEVUnicodeString& ioStrings, TEVGNName*& oName) {
  oName = nullptr;
  // The size is tested before duplicates go, so "a","a" gives a composed name of the one string "a".
  if (ioStrings.Size() < 2) return TEVGNFail(100, "TEVGNNameFactory::CreateComposedName2");
  ioStrings.RemoveDuplicates();
  oName = new TEVGNNameComposed(ioStrings);
  return S_OK;
}

HRESULT TEVGNNameFactory::CreateComposedName(const TEVListPtrTEVGNName& iNames, TEVGNName*& oName) {
  oName = nullptr;
  const int n = iNames.Size();
  if (n < 2) return TEVGNFail(100, "TEVGNNameFactory::CreateComposedName");
  TEVListValTEVUnicodeString strings;
  for (int k = 1; k <= n; ++k) {
    const TEVGNName* name = iNames[k];
    if (!name) return TEVGNFail(200, "TEVGNNameFactory::CreateComposedName");
    if (FAILED(name->GetContent(strings))) return TEVGNFail(300, "TEVGNNameFactory::CreateComposedName");
  }
  strings.RemoveDuplicates();
  // Built directly: even a single remaining string gives a composed name.
  oName = new TEVGNNameComposed(strings);
  return S_OK;
}

HRESULT TEVGNNameFactory::ComposeGNNames(const TEVListPtrTEVGNName& iNames, TEVGNName*& oName) {
  oName = nullptr;
  TEVGNRefPtr<TEVGNName> composed;
  if (SUCCEEDED(CreateComposedName(iNames, composed.Out())) && composed) {
    oName = composed.Detach();
    return S_OK;
  }
  return TEVGNFail(100, "TEVGNNameFactory::ComposeGNNames");
}
