// Small helpers of the name suites: building contents and names, reading counts and contents.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "TEVGNName.h"
#include "TEVGNRefPtr.h"
#include "TEVListValTEVUnicodeString.h"

using NamePtr = TEVGNRefPtr<TEVGNName>;

inline TEVListValTEVUnicodeString Content(std::initializer_list<const char*> iStrings) {
  TEVListValTEVUnicodeString list;
  for (const char* s : iStrings) list.Append(TEVUnicodeString(s));
  return list;
}

inline TEVListValTEVUnicodeString Content(const std::vector<std::string>& iStrings) {
  TEVListValTEVUnicodeString list;
  for (const std::string& s : iStrings) list.Append(TEVUnicodeString(s.c_str()));
  return list;
}

inline std::vector<std::string> Texts(const TEVListValTEVUnicodeString& iList) {
  std::vector<std::string> out;
  for (int i = 1; i <= iList.Size(); ++i) out.emplace_back(iList[i].CastToCharPtr());
  return out;
}

inline std::vector<std::string> Texts(const TEVGNName& iName) {
  TEVListValTEVUnicodeString content;
  iName.GetContent(content);
  return Texts(content);
}

// The current reference count, read without changing it.
inline ULONG RefCount(TEVGNName* iName) {
  const ULONG count = iName->AddRef() - 1;
  iName->Release();
  return count;
}

// A name from strings through the exported builder (fails the test when it cannot be built).
NamePtr MakeName(std::initializer_list<const char*> iStrings);
