/*
 * Creates, streams and reads back names of one string. A caller's text and a record's text both
 * end in the moving CreateSimpleName, so the same refusals hold for both.
 */
#include "TEVGNNameSimple.h"

#include "TEVGNFail.h"
#include "TEVGNStreamText.h"
#include "TEVMathStream.h"

HRESULT TEVGNNameSimple::CreateSimpleName(const TEVUnicodeString& iText, TEVGNName*& oName) {
  // The temporary copy leaves the caller's text intact and selects the moving overload; passing
  // iText itself would call this function again without end.
  return CreateSimpleName(TEVUnicodeString(iText), oName);
}

HRESULT TEVGNNameSimple::CreateSimpleName(TEVUnicodeString&& iText, TEVGNName*& oName) {
  oName = nullptr;
  if (iText.GetLengthInChar() == 0) return TEVGNFail(100, "TEVGNNameSimple::CreateSimpleName");
  if (TEVGNHoldsNul(iText)) return TEVGNFail(200, "TEVGNNameSimple::CreateSimpleName");
  oName = new TEVGNNameSimple(std::move(iText));
  return S_OK;
}

HRESULT TEVGNNameSimple::Stream(TEVMathStream& ioStream) {
  // The kind flag goes first because TEVGNNameRoot::Unstream reads it to choose which Unstream
  // takes the rest.
  TEVGNNameRoot::Stream(ioStream);
  ioStream.WriteString(_text.CastToCharPtr(), "");
  return S_OK;
}

HRESULT TEVGNNameSimple::Unstream(TEVMathStream& ioStream, TEVGNName*& oName) {
  oName = nullptr;
  if (FAILED(CreateSimpleName(TEVGNReadStreamText(ioStream), oName)))
    return TEVGNFail(100, "TEVGNNameSimple::Unstream");
  return S_OK;
}

HRESULT TEVGNNameSimple::GetContent(TEVListValTEVUnicodeString& ioContent) const {
  ioContent.Append(_text);
  return S_OK;
}

// A simple name has no parts to hand out.
HRESULT TEVGNNameSimple::GetContentNames(TEVListPtrTEVGNName& /*oNames*/) const {
  return E_FAIL;
}

HRESULT TEVGNNameSimple::ComputeHashKey(unsigned int& oKey) const {
  oKey = 0;
  // Fails only for an empty text given straight to a constructor, since CreateSimpleName refuses
  // one.
  if (!HasHashKey()) return TEVGNFail(100, "TEVGNNameSimple::ComputeHashKey");
  oKey = HashKey();
  return S_OK;
}

HRESULT TEVGNNameSimple::Dump(std::ostream& ioStream) const {
  ioStream << "Simple name : " << _text.CastToCharPtr() << std::endl;
  return S_OK;
}
