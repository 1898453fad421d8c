// Building names: composed names from strings, compositions of names and the names that operations
// derive from their identifier, an item text and input names.
#pragma once

#include <span>
#include <string_view>

#include "TEVGNName.h"
#include "TEVListPtrTEVGNName.h"

class TEVGNOperationId;

class TEVGNNameFactory {
 public:
  // A composed name from two or more strings; the caller's list loses its duplicates. A string with a
  // NUL inside is refused (trace 200): a record cannot hold it.
  [[nodiscard]] static HRESULT CreateComposedName2(TEVListValTEVUnicodeString& ioStrings, TEVGNName*& oName);

  // The composition of two or more names: one composed name holding every string of every name once.
  [[nodiscard]] static HRESULT ComposeGNNames(const TEVListPtrTEVGNName& iNames, TEVGNName*& oName);
  [[nodiscard]] static HRESULT CreateComposedName(const TEVListPtrTEVGNName& iNames, TEVGNName*& oName);

  // The name an operation gives: 32-character lowercase hexadecimal digests of the identifier's text,
  // the given text and one combination of the input names' strings each. No input names give the
  // simple name of the digest of the identifier's text and the given text.
  [[nodiscard]] static HRESULT CreateGNName(TEVGNOperationId& iOperationId, const TEVListPtrTEVGNName& iNames,
                                            const TEVUnicodeString& iText, TEVGNName*& oName);
  // The same, with the text's bytes read in place (a journal item's text, without a copy).
  [[nodiscard]] static HRESULT CreateGNNameWithText(TEVGNOperationId& iOperationId,
                                                    const TEVListPtrTEVGNName& iNames, std::string_view iText,
                                                    TEVGNName*& oName);

  // The same, the input names given in the caller's array (a journal translator's, read in place).
  [[nodiscard]] static HRESULT CreateGNNameOfNames(TEVGNOperationId& iOperationId,
                                                   std::span<TEVGNName* const> iNames, std::string_view iText,
                                                   TEVGNName*& oName);

  // One string per combination of the input names' contents: the sorted, duplicate-free entries of
  // the combination, concatenated. There are as many combinations as strings in all contents.
  [[nodiscard]] static HRESULT FlattenSortAndStringify(const TEVListPtrTEVGNName& iNames,
                                                       TEVListValTEVUnicodeString& oCombinations);

  // Ascending byte order; 0 when either string is missing.
  [[nodiscard]] static int CompareStrings(const TEVUnicodeString* iFirst, const TEVUnicodeString* iSecond);
};
