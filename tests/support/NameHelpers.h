// Names in tests: building contents and names, reading strings and counts, and the operation identifier
// the suites name with. Header-only, through the exported interface alone, so that a suite that links
// the subsystems and one that links the module use the same helpers with their own library.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include "TEVGNName.h"
#include "TEVGNOperationId.h"
#include "TEVGNRefPtr.h"
#include "TEVListPtrTEVGNName.h"
#include "TEVListValTEVUnicodeString.h"
#include "TEVUuid.h"

using NamePtr = TEVGNRefPtr<TEVGNName>;

// The text of this UUID is "aaisem2ekvthpcezvk54zxpo74".
inline constexpr const char* kUuid = "00112233-4455-6677-8899-aabbccddeeff";
// The name of that identifier alone: md5 of its text.
inline constexpr const char* kIdentifierOnly = "960bad0701656d08ea1fb90734d3e2cd";

// GoogleTest prints a name-list entry as the name pointer it holds, not as the proxy's bytes.
inline void PrintTo(const TEVListPtrTEVGNName::Slot& iSlot, std::ostream* oStream) {
  *oStream << static_cast<const void*>(static_cast<TEVGNName*>(iSlot));
}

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

// The name's strings (fails the test when they cannot be read).
inline std::vector<std::string> Texts(const TEVGNName& iName) {
  TEVListValTEVUnicodeString content;
  EXPECT_TRUE(SUCCEEDED(iName.GetContent(content)));
  return Texts(content);
}

// A name from strings through the exported builder: one string gives a simple name, more a composed
// one (fails the test when it cannot be built).
inline NamePtr MakeName(std::initializer_list<const char*> iStrings) {
  TEVListValTEVUnicodeString content = Content(iStrings);
  NamePtr name;
  EXPECT_TRUE(SUCCEEDED(TEVGNName::BuildFromContent(content, name.Out())));
  return name;
}

inline TEVGNRefPtr<TEVGNOperationId> MakeOperationId(const char* iUuid = kUuid) {
  TEVUuid uuid;
  EXPECT_TRUE(TEVUuid::Parse(iUuid, uuid));
  return TEVGNRefPtr<TEVGNOperationId>(new TEVGNOperationId(uuid));
}

// The current reference count of a counted object, read without changing it.
template <class T>
ULONG RefCount(T* iObject) {
  const ULONG count = iObject->AddRef() - 1;
  iObject->Release();
  return count;
}
