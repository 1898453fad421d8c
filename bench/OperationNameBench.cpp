// The cost of an operation-derived name against bare MD5s of exactly the bytes that it digests, and the
// cost per name of many names kept alive.
//
// Each case runs as BM_CreateGNName/<case> and as the bare digests of its messages: two stack-context
// MD5s (BM_Md5Nettle, BM_Md5OpenSslLow, whichever is faster is the floor), OpenSSL's EVP interface
// (BM_Md5Evp) and the system layer's digest call (BM_VORSysHash). The ratios are printed at the end.

// The low-level MD5 calls are deprecated in OpenSSL 3; they are measured as a floor only.
#define OPENSSL_SUPPRESS_DEPRECATED

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <nettle/md5.h>
#include <openssl/evp.h>
#include <openssl/md5.h>
#include <sys/resource.h>

#include <string>
#include <vector>

#include "BenchSupport.h"
#include "TEVGNOperationId.h"
#include "TEVGNRefPtr.h"
#include "TEVListPtrTEVGNName.h"
#include "VORSysHash.h"
#include "names/TEVGNNameFactory.h"

namespace {

using NamePtr = TEVGNRefPtr<TEVGNName>;

struct Case {
  const char* label;
  int simpleInputs;   // input names of one 32-character string each
  int composedInput;  // strings of one composed input name (0: none)
};

// The cases of the performance issue: the item text "Pad.1" and the 26-character identifier text make a
// 31-byte prefix; every input string adds 32 bytes.
constexpr Case kCases[] = {
    {"0_inputs", 0, 0}, {"1_simple", 1, 0}, {"2_simple", 2, 0}, {"8_simple", 8, 0}, {"1_composed_of_4", 0, 4},
};

struct Inputs {
  explicit Inputs(const Case& iCase) {
    TEVUuid uuid;
    TEVUuid::Parse("6ba7b810-9dad-11d1-80b4-00c04fd430c8", uuid);
    op.Reset(new TEVGNOperationId(uuid));
    const TEVListValTEVUnicodeString strings = HexStrings(iCase.simpleInputs, 7);
    for (int i = 1; i <= strings.Size(); ++i) {
      TEVListValTEVUnicodeString one;
      one.Append(strings[i]);
      Add(one);
    }
    if (iCase.composedInput > 0) {
      TEVListValTEVUnicodeString many = HexStrings(iCase.composedInput, 11);
      Add(many);
    }
  }
  void Add(TEVListValTEVUnicodeString& ioContent) {
    NamePtr name;
    BenchRequire(TEVGNName::BuildFromContent(ioContent, name.Out()), "BuildFromContent");
    list.Append(name.Get());
    names.push_back(std::move(name));
  }

  // The messages that CreateGNName digests: the prefix followed by each combination (or the prefix
  // alone), one digest for each run of equal combinations.
  std::vector<std::string> Messages() const {
    TEVUnicodeString prefixText;
    BenchRequire(op->GetContent(prefixText), "GetContent");
    const std::string prefix = std::string(prefixText.View()) + std::string(text.View());
    TEVListValTEVUnicodeString combinations;
    if (list.Size() > 0 && FAILED(TEVGNNameFactory::FlattenSortAndStringify(list, combinations))) return {};
    std::vector<std::string> messages;
    if (combinations.Size() == 0) messages.push_back(prefix);
    for (int i = 1; i <= combinations.Size(); ++i) {
      if (i > 1 && combinations[i] == combinations[i - 1]) continue;
      messages.push_back(prefix + std::string(combinations[i].View()));
    }
    return messages;
  }

  TEVGNRefPtr<TEVGNOperationId> op;
  std::vector<NamePtr> names;
  TEVListPtrTEVGNName list;
  TEVUnicodeString text{"Pad.1"};
};

void SetMessageCounters(benchmark::State& state, const std::vector<std::string>& iMessages) {
  std::size_t bytes = 0;
  for (const std::string& m : iMessages) bytes += m.size();
  state.counters["digests"] = static_cast<double>(iMessages.size());
  state.counters["bytes"] = static_cast<double>(bytes);
}

void CreateGNName(benchmark::State& state, const Case& iCase) {
  Inputs inputs(iCase);
  SetMessageCounters(state, inputs.Messages());
  for (auto _ : state) {
    NamePtr name;
    if (FAILED(TEVGNNameFactory::CreateGNName(*inputs.op, inputs.list, inputs.text, name.Out()))) {
      state.SkipWithError("CreateGNName failed");
      break;
    }
    benchmark::DoNotOptimize(name.Get());
  }
}

void Md5Nettle(benchmark::State& state, const Case& iCase) {
  const std::vector<std::string> messages = Inputs(iCase).Messages();
  SetMessageCounters(state, messages);
  for (auto _ : state) {
    for (const std::string& message : messages) {
      md5_ctx ctx;
      unsigned char digest[MD5_DIGEST_SIZE];
      md5_init(&ctx);
      md5_update(&ctx, message.size(), reinterpret_cast<const std::uint8_t*>(message.data()));
      md5_digest(&ctx, sizeof digest, digest);
      benchmark::DoNotOptimize(digest);
    }
  }
}

void Md5OpenSslLow(benchmark::State& state, const Case& iCase) {
  const std::vector<std::string> messages = Inputs(iCase).Messages();
  SetMessageCounters(state, messages);
  for (auto _ : state) {
    for (const std::string& message : messages) {
      MD5_CTX ctx;
      unsigned char digest[MD5_DIGEST_LENGTH];
      MD5_Init(&ctx);
      MD5_Update(&ctx, message.data(), message.size());
      MD5_Final(digest, &ctx);
      benchmark::DoNotOptimize(digest);
    }
  }
}

// EVP at its best: the algorithm fetched once, one context kept and initialised again for every digest.
void Md5Evp(benchmark::State& state, const Case& iCase) {
  const std::vector<std::string> messages = Inputs(iCase).Messages();
  SetMessageCounters(state, messages);
  EVP_MD* md = EVP_MD_fetch(nullptr, "MD5", nullptr);
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  for (auto _ : state) {
    for (const std::string& message : messages) {
      unsigned char digest[EVP_MAX_MD_SIZE];
      unsigned int length = 0;
      EVP_DigestInit_ex2(ctx, md, nullptr);
      EVP_DigestUpdate(ctx, message.data(), message.size());
      EVP_DigestFinal_ex(ctx, digest, &length);
      benchmark::DoNotOptimize(digest);
    }
  }
  EVP_MD_CTX_free(ctx);
  EVP_MD_free(md);
}

void VORSysHash(benchmark::State& state, const Case& iCase) {
  const std::vector<std::string> messages = Inputs(iCase).Messages();
  SetMessageCounters(state, messages);
  for (auto _ : state) {
    for (const std::string& message : messages) {
      unsigned char* digest = nullptr;
      int length = 0;
      VORSysHash_Digest(0, message.data(), static_cast<int>(message.size()), digest, length);
      benchmark::DoNotOptimize(digest);
      ::operator delete(digest);
    }
  }
}

// N names of one simple input each, all kept alive until the end of the iteration: the time per name,
// the heap bytes per live name and the page faults per name. Only the creation is timed: the heap
// statistics walk the allocator's free lists, and the names are released, outside the timing.
//
// Released names go back to the allocator's free lists, so from the second iteration on the names reuse
// memory that is already mapped. With iFreshHeap the allocator gives its free memory back to the system
// after each iteration (malloc_trim), so that every name lands on memory touched for the first time, as
// when a model's names are first created: the difference is the first-touch cost of the pages.
void LiveNames(benchmark::State& state, bool iFreshHeap) {
  const std::size_t n = static_cast<std::size_t>(state.range(0));
  Inputs inputs(kCases[1]);
  std::vector<TEVGNName*> live(n, nullptr);
  double bytes = 0, faults = 0, iterations = 0;
  for (auto _ : state) {
    state.PauseTiming();
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    const std::size_t heapBefore = mallinfo2().uordblks;
    state.ResumeTiming();
    for (std::size_t i = 0; i < n; ++i) {
      if (FAILED(TEVGNNameFactory::CreateGNName(*inputs.op, inputs.list, inputs.text, live[i]))) {
        state.SkipWithError("CreateGNName failed");
        break;
      }
    }
    state.PauseTiming();
    getrusage(RUSAGE_SELF, &after);
    bytes += static_cast<double>(mallinfo2().uordblks - heapBefore);
    faults += static_cast<double>(after.ru_minflt - before.ru_minflt);
    iterations += 1;
    for (TEVGNName*& name : live) {
      if (name) name->Release();
      name = nullptr;
    }
    if (iFreshHeap) malloc_trim(0);
    state.ResumeTiming();
  }
  const double names = iterations * static_cast<double>(n);
  state.counters["ns_per_name"] = benchmark::Counter(
      static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["bytes_per_name"] = names > 0 ? bytes / names : 0;
  state.counters["faults_per_name"] = names > 0 ? faults / names : 0;
}

void BM_FlattenSortAndStringify(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  Inputs inputs(Case{"", count, 0});
  for (auto _ : state) {
    TEVListValTEVUnicodeString combinations;
    const HRESULT hr = TEVGNNameFactory::FlattenSortAndStringify(inputs.list, combinations);
    benchmark::DoNotOptimize(hr);
    benchmark::DoNotOptimize(combinations);
  }
}

void BM_OperationIdText(benchmark::State& state) {
  Inputs inputs(kCases[0]);
  for (auto _ : state) {
    TEVUnicodeString text;
    if (FAILED(inputs.op->GetContent(text))) {
      state.SkipWithError("GetContent failed");
      break;
    }
    benchmark::DoNotOptimize(text);
  }
}

[[maybe_unused]] const bool registered = [] {
  for (const Case& c : kCases) {
    const std::string label = std::string("/") + c.label;
    benchmark::RegisterBenchmark(("BM_CreateGNName" + label).c_str(), CreateGNName, c);
    benchmark::RegisterBenchmark(("BM_Md5Nettle" + label).c_str(), Md5Nettle, c);
    benchmark::RegisterBenchmark(("BM_Md5OpenSslLow" + label).c_str(), Md5OpenSslLow, c);
    benchmark::RegisterBenchmark(("BM_Md5Evp" + label).c_str(), Md5Evp, c);
    benchmark::RegisterBenchmark(("BM_VORSysHash" + label).c_str(), VORSysHash, c);
  }
  // Long enough for several iterations of a million names: a single slow iteration is noise here.
  for (const bool fresh : {false, true}) {
    benchmark::RegisterBenchmark(fresh ? "BM_LiveNamesFreshHeap" : "BM_LiveNames", LiveNames, fresh)
        ->Arg(1000)
        ->Arg(10000)
        ->Arg(100000)
        ->Arg(1000000)
        ->MinTime(2.0)
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace

BENCHMARK(BM_FlattenSortAndStringify)->Arg(1)->Arg(2)->Arg(8);
BENCHMARK(BM_OperationIdText);
