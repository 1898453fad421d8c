// The cost of an operation-derived name against the bare digests of the same messages.
#include <benchmark/benchmark.h>

#include <vector>

#include "BenchSupport.h"
#include "TEVGNOperationId.h"
#include "TEVGNRefPtr.h"
#include "TEVListPtrTEVGNName.h"
#include "VORSysHash.h"
#include "names/TEVGNNameFactory.h"

namespace {

using NamePtr = TEVGNRefPtr<TEVGNName>;

struct Inputs {
  explicit Inputs(int iCount) {
    TEVUuid uuid;
    TEVUuid::Parse("6ba7b810-9dad-11d1-80b4-00c04fd430c8", uuid);
    op.Reset(new TEVGNOperationId(uuid));
    const TEVListValTEVUnicodeString strings = HexStrings(iCount, 7);
    for (int i = 1; i <= strings.Size(); ++i) {
      TEVListValTEVUnicodeString one;
      one.Append(strings[i]);
      NamePtr name;
      TEVGNName::BuildFromContent(one, name.Out());
      list.Append(name.Get());
      names.push_back(std::move(name));
    }
  }
  // The messages CreateGNName digests: the prefix, then each combination (or the prefix alone).
  std::vector<TEVUnicodeString> Messages() const {
    TEVUnicodeString prefix;
    op->GetContent(prefix);
    prefix += text;
    TEVListValTEVUnicodeString combinations;
    if (list.Size() > 0 && FAILED(TEVGNNameFactory::FlattenSortAndStringify(list, combinations))) return {};
    std::vector<TEVUnicodeString> messages;
    if (combinations.Size() == 0) messages.push_back(prefix);
    for (int i = 1; i <= combinations.Size(); ++i) {
      TEVUnicodeString message = prefix;
      message += combinations[i];
      messages.push_back(message);
    }
    return messages;
  }

  TEVGNRefPtr<TEVGNOperationId> op;
  std::vector<NamePtr> names;
  TEVListPtrTEVGNName list;
  TEVUnicodeString text{"Pad.1"};
};

void BM_CreateGNName(benchmark::State& state) {
  Inputs inputs(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    NamePtr name;
    if (FAILED(TEVGNNameFactory::CreateGNName(*inputs.op, inputs.list, inputs.text, name.Out()))) {
      state.SkipWithError("CreateGNName failed");
      break;
    }
    benchmark::DoNotOptimize(name.Get());
  }
}

void BM_BareDigests(benchmark::State& state) {
  Inputs inputs(static_cast<int>(state.range(0)));
  const std::vector<TEVUnicodeString> messages = inputs.Messages();
  for (auto _ : state) {
    for (const TEVUnicodeString& message : messages) {
      unsigned char* digest = nullptr;
      int length = 0;
      VORSysHash_Digest(0, message.CastToCharPtr(), message.GetLengthInByte(), digest, length);
      benchmark::DoNotOptimize(digest);
      ::operator delete(digest);
    }
  }
  state.counters["digests"] = static_cast<double>(messages.size());
}

void BM_FlattenSortAndStringify(benchmark::State& state) {
  Inputs inputs(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    TEVListValTEVUnicodeString combinations;
    const HRESULT hr = TEVGNNameFactory::FlattenSortAndStringify(inputs.list, combinations);
    benchmark::DoNotOptimize(hr);
    benchmark::DoNotOptimize(combinations);
  }
}

void BM_OperationIdText(benchmark::State& state) {
  Inputs inputs(0);
  for (auto _ : state) {
    TEVUnicodeString text;
    inputs.op->GetContent(text);
    benchmark::DoNotOptimize(text);
  }
}

}  // namespace

BENCHMARK(BM_FlattenSortAndStringify)->Arg(1)->Arg(2)->Arg(8);
BENCHMARK(BM_OperationIdText);
BENCHMARK(BM_CreateGNName)->Arg(0)->Arg(1)->Arg(2)->Arg(8);
BENCHMARK(BM_BareDigests)->Arg(0)->Arg(1)->Arg(2)->Arg(8);
