// Building, comparing and hashing names: the name manager's hot path (one hash and the equality tests
// of a key chain per name put on a cell).
#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "TEVGNName.h"
#include "TEVGNRefPtr.h"

namespace {

using NamePtr = TEVGNRefPtr<TEVGNName>;

// Argument: the number of strings. 1 gives a simple name.
NamePtr Build(int iStrings, int iSeed) {
  TEVListValTEVUnicodeString content = HexStrings(iStrings, iSeed);
  NamePtr name;
  TEVGNName::BuildFromContent(content, name.Out());
  return name;
}

// The same strings in reverse order: an equal name that cannot be compared position by position.
NamePtr BuildReversed(int iStrings, int iSeed) {
  TEVListValTEVUnicodeString forward = HexStrings(iStrings, iSeed), content;
  for (int i = forward.Size(); i >= 1; --i) content.Append(forward[i]);
  NamePtr name;
  TEVGNName::BuildFromContent(content, name.Out());
  return name;
}

void BM_BuildFromContent(benchmark::State& state) {
  const TEVListValTEVUnicodeString strings = HexStrings(static_cast<int>(state.range(0)), 1);
  for (auto _ : state) {
    TEVListValTEVUnicodeString content = strings;
    TEVGNName* name = nullptr;
    TEVGNName::BuildFromContent(content, name);
    benchmark::DoNotOptimize(name);
    name->Release();
  }
}

void BM_IsEqual_Equal(benchmark::State& state) {
  const NamePtr a = Build(static_cast<int>(state.range(0)), 1);
  const NamePtr b = BuildReversed(static_cast<int>(state.range(0)), 1);
  for (auto _ : state) {
    bool equal = false;
    a->IsEqual(b.Get(), equal);
    benchmark::DoNotOptimize(equal);
  }
}

void BM_IsEqual_Different(benchmark::State& state) {
  const NamePtr a = Build(static_cast<int>(state.range(0)), 1);
  const NamePtr b = Build(static_cast<int>(state.range(0)), 2);
  for (auto _ : state) {
    bool equal = false;
    a->IsEqual(b.Get(), equal);
    benchmark::DoNotOptimize(equal);
  }
}

void BM_Match(benchmark::State& state) {
  const NamePtr a = Build(static_cast<int>(state.range(0)), 1);
  const NamePtr b = Build(static_cast<int>(state.range(0)), 2);
  for (auto _ : state) {
    bool match = false;
    a->Match(b.Get(), match);
    benchmark::DoNotOptimize(match);
  }
}

void BM_ComputeHashKey(benchmark::State& state) {
  const NamePtr a = Build(static_cast<int>(state.range(0)), 1);
  for (auto _ : state) {
    unsigned int key = 0;
    a->ComputeHashKey(key);
    benchmark::DoNotOptimize(key);
  }
}

}  // namespace

BENCHMARK(BM_BuildFromContent)->Arg(1)->Arg(2)->Arg(8)->Arg(64);
BENCHMARK(BM_IsEqual_Equal)->Arg(1)->Arg(2)->Arg(8)->Arg(64);
BENCHMARK(BM_IsEqual_Different)->Arg(1)->Arg(2)->Arg(8)->Arg(64);
BENCHMARK(BM_Match)->Arg(1)->Arg(2)->Arg(8)->Arg(64);
BENCHMARK(BM_ComputeHashKey)->Arg(1)->Arg(2)->Arg(8)->Arg(64);
