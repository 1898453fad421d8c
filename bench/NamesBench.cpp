// Building, comparing and hashing names: the name manager's hot path (one hash and the equality tests
// of a key chain per name put on a cell).
#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "BenchSupport.h"
#include "TEVGNName.h"
#include "TEVGNRefPtr.h"

namespace {

using NamePtr = TEVGNRefPtr<TEVGNName>;

// Argument: the number of strings. 1 gives a simple name.
NamePtr Build(int iStrings, int iSeed) {
  TEVListValTEVUnicodeString content = HexStrings(iStrings, iSeed);
  NamePtr name;
  BenchRequire(TEVGNName::BuildFromContent(content, name.Out()), "BuildFromContent");
  return name;
}

// The same strings in reverse order: an equal name that cannot be compared position by position.
NamePtr BuildReversed(int iStrings, int iSeed) {
  TEVListValTEVUnicodeString forward = HexStrings(iStrings, iSeed), content;
  for (int i = forward.Size(); i >= 1; --i) content.Append(forward[i]);
  NamePtr name;
  BenchRequire(TEVGNName::BuildFromContent(content, name.Out()), "BuildFromContent");
  return name;
}

void BM_BuildFromContent(benchmark::State& state) {
  const TEVListValTEVUnicodeString strings = HexStrings(static_cast<int>(state.range(0)), 1);
  for (auto _ : state) {
    TEVListValTEVUnicodeString content = strings;
    TEVGNName* name = nullptr;
    if (FAILED(TEVGNName::BuildFromContent(content, name))) {
      state.SkipWithError("BuildFromContent failed");
      break;
    }
    benchmark::DoNotOptimize(name);
    name->Release();
  }
}

void BM_IsEqual_Equal(benchmark::State& state) {
  const NamePtr a = Build(static_cast<int>(state.range(0)), 1);
  const NamePtr b = BuildReversed(static_cast<int>(state.range(0)), 1);
  for (auto _ : state) {
    bool equal = false;
    if (FAILED(a->IsEqual(b.Get(), equal))) {
      state.SkipWithError("IsEqual failed");
      break;
    }
    benchmark::DoNotOptimize(equal);
  }
}

void BM_IsEqual_Different(benchmark::State& state) {
  const NamePtr a = Build(static_cast<int>(state.range(0)), 1);
  const NamePtr b = Build(static_cast<int>(state.range(0)), 2);
  for (auto _ : state) {
    bool equal = false;
    if (FAILED(a->IsEqual(b.Get(), equal))) {
      state.SkipWithError("IsEqual failed");
      break;
    }
    benchmark::DoNotOptimize(equal);
  }
}

void BM_Match(benchmark::State& state) {
  const NamePtr a = Build(static_cast<int>(state.range(0)), 1);
  const NamePtr b = Build(static_cast<int>(state.range(0)), 2);
  for (auto _ : state) {
    bool match = false;
    if (FAILED(a->Match(b.Get(), match))) {
      state.SkipWithError("Match failed");
      break;
    }
    benchmark::DoNotOptimize(match);
  }
}

void BM_ComputeHashKey(benchmark::State& state) {
  const NamePtr a = Build(static_cast<int>(state.range(0)), 1);
  for (auto _ : state) {
    unsigned int key = 0;
    if (FAILED(a->ComputeHashKey(key))) {
      state.SkipWithError("ComputeHashKey failed");
      break;
    }
    benchmark::DoNotOptimize(key);
  }
}

// The reference for ComputeHashKey: the standard library's hash of the same strings, combined the same way.
void BM_StdHash(benchmark::State& state) {
  const TEVListValTEVUnicodeString strings = HexStrings(static_cast<int>(state.range(0)), 1);
  for (auto _ : state) {
    const std::size_t n = static_cast<std::size_t>(strings.Size());
    std::size_t key = 0;
    for (const TEVUnicodeString& s : strings.View()) key += std::hash<std::string_view>{}(s.View()) / n;
    benchmark::DoNotOptimize(key);
  }
}

// The reference for IsEqual of two equal names: comparing two sets of the same strings, built in
// opposite orders (the sets keep their strings' hashes).
void BM_UnorderedSetEqual(benchmark::State& state) {
  const TEVListValTEVUnicodeString strings = HexStrings(static_cast<int>(state.range(0)), 1);
  std::unordered_set<std::string> a, b;
  for (const TEVUnicodeString& s : strings.View()) a.emplace(s.View());
  for (int i = strings.Size(); i >= 1; --i) b.emplace(strings[i].View());
  for (auto _ : state) {
    bool equal = a == b;
    benchmark::DoNotOptimize(equal);
  }
}

}  // namespace

BENCHMARK(BM_BuildFromContent)->Arg(1)->Arg(2)->Arg(8)->Arg(64);
BENCHMARK(BM_IsEqual_Equal)->Arg(1)->Arg(2)->Arg(8)->Arg(64);
BENCHMARK(BM_IsEqual_Different)->Arg(1)->Arg(2)->Arg(8)->Arg(64);
BENCHMARK(BM_Match)->Arg(1)->Arg(2)->Arg(8)->Arg(64);
BENCHMARK(BM_ComputeHashKey)->Arg(1)->Arg(2)->Arg(8)->Arg(64);
BENCHMARK(BM_StdHash)->Arg(1)->Arg(2)->Arg(8)->Arg(64);
BENCHMARK(BM_UnorderedSetEqual)->Arg(1)->Arg(2)->Arg(8)->Arg(64);
