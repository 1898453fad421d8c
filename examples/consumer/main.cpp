// Names from strings and an operation identifier, through the installed TEVGNModel package.
#include <iostream>

#include "TEVGNModelVersion.h"
#include "TEVGNName.h"
#include "TEVGNOperationId.h"
#include "TEVGNRefPtr.h"

int main() {
  std::cout << "TEVGNModel " << TEVGN_VERSION_STRING << "\n";

  // One string gives a simple name, several a composed name. The smart pointer holds the one reference
  // the builder hands out and releases it on every path.
  TEVListValTEVUnicodeString content;
  content.Append(TEVUnicodeString("a"));
  content.Append(TEVUnicodeString("b"));
  TEVGNRefPtr<TEVGNName> name;
  if (FAILED(TEVGNName::BuildFromContent(content, name.Out()))) return 1;

  TEVListValTEVUnicodeString reversed;
  reversed.Append(TEVUnicodeString("b"));
  reversed.Append(TEVUnicodeString("a"));
  TEVGNRefPtr<TEVGNName> other;
  if (FAILED(TEVGNName::BuildFromContent(reversed, other.Out()))) return 1;

  bool equal = false;
  if (FAILED(name->IsEqual(other.Get(), equal))) return 1;
  if (FAILED(name->Dump(std::cout))) return 1;  // "Composed name : a,b"
  std::cout << "equal to b,a: " << (equal ? "yes" : "no") << "\n";

  // The identifier of an operation: every name the operation creates derives from its text.
  TEVUuid uuid;
  if (!TEVUuid::Parse("6ba7b810-9dad-11d1-80b4-00c04fd430c8", uuid)) return 1;
  TEVGNRefPtr<TEVGNOperationId> operation(new TEVGNOperationId(uuid));
  TEVUnicodeString text;
  if (FAILED(operation->GetContent(text))) return 1;
  std::cout << "operation text: " << text.CastToCharPtr() << "\n";
  return equal ? 0 : 1;
}
