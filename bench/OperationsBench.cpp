// Naming many small operations one after the other on a growing model, in the mix of real modeling
// histories (per 100 result cells: 55 new names of type 21 with 0 to 4 inputs and an item text of 0 to
// 17 characters, 33 unchanged cells kept, 11 modified cells carried, some of those items with two
// outputs, 0.3 merges), each operation 30 to 200 cells. BM_Operations/<kind>/<cells>: kind 0 is the
// mix, 1 new names only, 2 kept cells only, 3 modified cells only; cells is the total over the run.
//
// Measured in the same iterations, on the same operations:
//   ns_per_cell        TEVGNSession::CreateNaming, summed over the operations;
//   occt_ns_per_cell   OCCT recording the same evolutions (OcctPeer.h), when it was built;
//   floor_ns_per_cell  the bare MD5s (Nettle, state on the stack) of exactly the messages the names
//                      need: one per new-name item, as the library digests them; each is checked to
//                      give the name the library made, so the floor cannot drift from what is named;
//   heap_bytes_per_cell the heap that the named model holds more than the unnamed one, per named cell.
// The model and journals are built, and the messages gathered, outside the timed parts.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <nettle/md5.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "OcctPeer.h"
#include "TEVBody.h"
#include "TEVCell.h"
#include "TEVGNName.h"
#include "TEVGNOperationId.h"
#include "TEVGNRefPtr.h"
#include "TEVGNSession.h"
#include "TEVListPtrTEVCell.h"
#include "TEVNUVJournalList.h"
#include "VORSysHash.h"
#include "attributes/TEVGNNameAttribute.h"

namespace {

using Clock = std::chrono::steady_clock;

enum class Item { kNew, kKeep, kModify, kMerge };

struct PlannedItem {
  Item kind;
  std::vector<int> inputs;  // cells by their number in the run
  int outputs;
  std::string text;
};

// A small deterministic generator: the same plan on every machine and library.
class Draw {
 public:
  explicit Draw(std::uint32_t iSeed) : _engine(iSeed) {}
  int Below(int iBound) { return static_cast<int>(_engine() % static_cast<std::uint32_t>(iBound)); }

 private:
  std::mt19937 _engine;
};

// The operations of one run, and the model they build: every cell has a number, its body is that of
// its operation; operation 0 is the base, named before the timed run.
struct Plan {
  struct Operation {
    std::vector<PlannedItem> items;
    int firstCell;
    int cells;
  };
  std::vector<Operation> operations;
  std::vector<bool> composed;  // a cell whose name is composed (made or carried from a merge)
  int cells = 0;
};

Item DrawKind(Draw& ioDraw, int iKind) {
  if (iKind == 1) return Item::kNew;
  if (iKind == 2) return Item::kKeep;
  if (iKind == 3) return Item::kModify;
  const int r = ioDraw.Below(1000);
  if (r < 553) return Item::kNew;
  if (r < 886) return Item::kKeep;
  if (r < 997) return Item::kModify;
  return Item::kMerge;
}

Plan MakePlan(int iKind, int iTotalCells) {
  Draw draw(20u + static_cast<std::uint32_t>(iKind));
  Plan plan;
  // The base: 200 new cells without inputs, each with a text of its own.
  Plan::Operation base{{}, 0, 200};
  for (int i = 0; i < 200; ++i) base.items.push_back({Item::kNew, {}, 1, "base." + std::to_string(i)});
  plan.operations.push_back(base);
  plan.cells = 200;
  plan.composed.assign(200, false);
  while (plan.cells < 200 + iTotalCells) {
    const Plan::Operation& before = plan.operations.back();
    // 30 to 200 cells, most operations small.
    int size = draw.Below(10) < 9 ? 30 + draw.Below(20) : 50 + draw.Below(151);
    size = std::min(size, 200 + iTotalCells - plan.cells);
    Plan::Operation op{{}, plan.cells, 0};
    // Inputs of new names come from the operation before and the one before it (cells with simple names).
    const int poolFirst =
        plan.operations.size() > 1 ? plan.operations[plan.operations.size() - 2].firstCell : before.firstCell;
    const int poolEnd = before.firstCell + before.cells;
    auto simpleCell = [&] {
      for (;;) {
        const int cell = poolFirst + draw.Below(poolEnd - poolFirst);
        if (!plan.composed[static_cast<std::size_t>(cell)]) return cell;
      }
    };
    while (op.cells < size) {
      PlannedItem item{DrawKind(draw, iKind), {}, 1, {}};
      if (item.kind == Item::kNew) {
        const int r = draw.Below(100);
        const int inputs = r < 16 ? 0 : r < 24 ? 1 : r < 76 ? 2 : r < 98 ? 3 : 4;
        for (int k = 0; k < inputs; ++k) item.inputs.push_back(simpleCell());
        if (draw.Below(10) >= 3) {
          const int length = 3 + draw.Below(15);
          for (int c = 0; c < length; ++c) item.text.push_back(static_cast<char>('a' + draw.Below(26)));
        }
      } else if (item.kind == Item::kMerge) {
        item.inputs = {simpleCell(), simpleCell()};
      } else {
        // A carried cell of the operation before; a modified one sometimes becomes two.
        item.inputs = {before.firstCell + draw.Below(before.cells)};
        if (item.kind == Item::kModify && draw.Below(5) == 0 && op.cells + 2 <= size) item.outputs = 2;
      }
      const bool composed =
          item.kind == Item::kMerge ||
          (item.kind != Item::kNew && plan.composed[static_cast<std::size_t>(item.inputs[0])]);
      for (int o = 0; o < item.outputs; ++o) plan.composed.push_back(composed);
      op.cells += item.outputs;
      plan.cells += item.outputs;
      op.items.push_back(std::move(item));
    }
    plan.operations.push_back(std::move(op));
  }
  return plan;
}

// The model of a plan: a body per operation, a journal per operation, an identifier per operation.
struct Model {
  explicit Model(const Plan& iPlan) {
    cells.reserve(static_cast<std::size_t>(iPlan.cells));
    for (std::size_t k = 0; k < iPlan.operations.size(); ++k) {
      const Plan::Operation& op = iPlan.operations[k];
      TEVBody_var body = TEVBody::Create();
      TEVListPtrTEVCell expected;
      for (int i = 0; i < op.cells; ++i) {
        cells.push_back(body->CreateCell(i % 3));
        expected.Append(cells.back());
      }
      BenchRequire(body->SetExpectedCells(expected), "SetExpectedCells");
      auto journal = std::make_unique<TEVNUVJournalList>();
      int next = op.firstCell;
      for (const PlannedItem& planned : op.items) {
        const int type = planned.kind == Item::kNew      ? kTEVNUVItemCreate
                         : planned.kind == Item::kKeep   ? kTEVNUVItemKeep
                         : planned.kind == Item::kModify ? kTEVNUVItemModify
                                                         : kTEVNUVItemMerge;
        TEVNUVJournalItem* item = journal->AppendItem(type);
        for (int input : planned.inputs)
          BenchRequire(item->AddFirstObj(cells[static_cast<std::size_t>(input)]), "AddFirstObj");
        for (int o = 0; o < planned.outputs; ++o)
          BenchRequire(item->AddLastObj(cells[static_cast<std::size_t>(next++)]), "AddLastObj");
        if (!planned.text.empty())
          BenchRequire(item->SetAssociatedInfo(planned.text.c_str()), "SetAssociatedInfo");
      }
      char text[48];
      std::snprintf(text, sizeof text, "6ba7b810-9dad-11d1-80b4-%012zx", k + 1);
      TEVUuid uuid;
      if (!TEVUuid::Parse(text, uuid)) BenchRequire(E_FAIL, "Parse");
      identifiers.emplace_back(new TEVGNOperationId(uuid));
      bodies.push_back(std::move(body));
      journals.push_back(std::move(journal));
    }
  }
  std::vector<TEVCell*> cells;  // held by their bodies
  std::vector<TEVBody_var> bodies;
  std::vector<std::unique_ptr<TEVNUVJournalList>> journals;
  std::vector<TEVGNRefPtr<TEVGNOperationId>> identifiers;
};

std::string NameString(TEVCell* iCell) {
  auto* attribute =
      static_cast<TEVGNNameAttribute*>(iCell->FindAttribute(TEVGNNameAttribute::ModuleAttributeId()));
  TEVGNName* name = nullptr;
  if (!attribute || FAILED(attribute->GetName(name)) || !name) BenchRequire(E_FAIL, "a named cell");
  TEVListValTEVUnicodeString content;
  BenchRequire(name->GetContent(content), "GetContent");
  return std::string(content[1].View());
}

// The messages that the plan's names need, read from the named model: per new-name item, the
// operation's identifier text, the item text and the sorted distinct input strings; with the name
// each must give.
struct Messages {
  std::vector<std::vector<std::string>> perOperation;
  std::vector<std::vector<std::string>> expected;
};

Messages GatherMessages(const Plan& iPlan, Model& iModel) {
  Messages messages;
  for (std::size_t k = 1; k < iPlan.operations.size(); ++k) {
    const Plan::Operation& op = iPlan.operations[k];
    TEVUnicodeString prefix;
    BenchRequire(iModel.identifiers[k]->GetContent(prefix), "GetContent");
    std::vector<std::string> list, names;
    int next = op.firstCell;
    for (const PlannedItem& item : op.items) {
      if (item.kind == Item::kNew) {
        std::vector<std::string> inputs;
        for (int input : item.inputs)
          inputs.push_back(NameString(iModel.cells[static_cast<std::size_t>(input)]));
        std::sort(inputs.begin(), inputs.end());
        inputs.erase(std::unique(inputs.begin(), inputs.end()), inputs.end());
        std::string message = std::string(prefix.View()) + item.text;
        for (const std::string& s : inputs) message += s;
        list.push_back(std::move(message));
        names.push_back(NameString(iModel.cells[static_cast<std::size_t>(next)]));
      }
      next += item.outputs;
    }
    messages.perOperation.push_back(std::move(list));
    messages.expected.push_back(std::move(names));
  }
  return messages;
}

std::string Md5Hex(const std::string& iMessage) {
  md5_ctx context;
  md5_init(&context);
  md5_update(&context, iMessage.size(), reinterpret_cast<const std::uint8_t*>(iMessage.data()));
  std::uint8_t digest[MD5_DIGEST_SIZE];
  md5_digest(&context, sizeof digest, digest);
  char text[2 * MD5_DIGEST_SIZE + 1];
  for (int i = 0; i < MD5_DIGEST_SIZE; ++i) std::snprintf(text + 2 * i, 3, "%02x", digest[i]);
  return text;
}

// The floor of one operation: the bare digests of its messages, made by the system layer's digest
// (the fastest MD5 at hand: whole blocks through the compression function), so that the library is
// measured against the digest it really uses. Md5Hex, which checks the messages against the names,
// stays an independent implementation.
double DigestFloor(const std::vector<std::string>& iMessages) {
  const Clock::time_point start = Clock::now();
  for (const std::string& message : iMessages) {
    unsigned char digest[MD5_DIGEST_SIZE];
    int length = 0;
    if (VORSysHash_DigestTo(0, message.data(), static_cast<int>(message.size()), digest, sizeof digest,
                            length) < 0)
      std::abort();  // a digest that the library itself makes cannot fail here
    benchmark::DoNotOptimize(digest);
  }
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Names one operation (not the base); a separate function so that callgrind can count it alone.
[[gnu::noinline]] double NameOperation(Model& ioModel, std::size_t iOperation) {
  const Clock::time_point start = Clock::now();
  const HRESULT hr = TEVGNSession().CreateNaming(ioModel.bodies[iOperation], *ioModel.journals[iOperation],
                                                 *ioModel.identifiers[iOperation]);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  BenchRequire(hr, "CreateNaming");
  return seconds;
}

[[gnu::noinline]] double RecordPeer(OcctPeer& ioPeer, const std::vector<OcctPeer::Evolution>& iEvolutions) {
  return ioPeer.Record(iEvolutions);
}

[[gnu::noinline]] double DigestOperationFloor(const std::vector<std::string>& iMessages) {
  return DigestFloor(iMessages);
}

std::vector<std::vector<OcctPeer::Evolution>> PeerEvolutions(const Plan& iPlan) {
  std::vector<std::vector<OcctPeer::Evolution>> all;
  for (std::size_t k = 1; k < iPlan.operations.size(); ++k) {
    const Plan::Operation& op = iPlan.operations[k];
    std::vector<OcctPeer::Evolution> evolutions;
    int next = op.firstCell;
    for (const PlannedItem& item : op.items) {
      const bool carried = item.kind == Item::kKeep || item.kind == Item::kModify;
      for (int o = 0; o < item.outputs; ++o) evolutions.push_back({carried ? item.inputs[0] : -1, next++});
    }
    all.push_back(std::move(evolutions));
  }
  return all;
}

std::size_t HeapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

void BM_Operations(benchmark::State& state) {
  TEVGNStartUp::Run();
  const int kind = static_cast<int>(state.range(0));
  const int total = static_cast<int>(state.range(1));
  const Plan plan = MakePlan(kind, total);
  const std::vector<std::vector<OcctPeer::Evolution>> evolutions = PeerEvolutions(plan);
  const int named = plan.cells - 200;
  double project = 0, peer = 0, floor = 0, heap = 0;
  long long cells = 0;
  for (auto _ : state) {
    state.PauseTiming();
    double seconds = 0;
    {
      auto model = std::make_unique<Model>(plan);
      BenchRequire(TEVGNSession().CreateNaming(model->bodies[0], *model->journals[0], *model->identifiers[0]),
                   "CreateNaming of the base");
      const std::size_t before = HeapInUse();
      for (std::size_t k = 1; k < plan.operations.size(); ++k) seconds += NameOperation(*model, k);
      heap += static_cast<double>(HeapInUse() - before);
      const Messages messages = GatherMessages(plan, *model);
      for (std::size_t k = 0; k < messages.perOperation.size(); ++k) {
        for (std::size_t m = 0; m < messages.perOperation[k].size(); ++m) {
          if (Md5Hex(messages.perOperation[k][m]) != messages.expected[k][m])
            BenchRequire(E_FAIL, "the floor's message");
        }
        floor += DigestOperationFloor(messages.perOperation[k]);
      }
    }
    if (OcctPeer::Available()) {
      OcctPeer occt(plan.cells);
      for (const auto& op : evolutions) peer += RecordPeer(occt, op);
    }
    state.ResumeTiming();
    state.SetIterationTime(seconds);
    project += seconds;
    cells += named;
  }
  const double perCell = 1e9 / static_cast<double>(cells);
  state.counters["ns_per_cell"] = project * perCell;
  state.counters["floor_ns_per_cell"] = floor * perCell;
  state.counters["x_floor"] = project / floor;
  if (OcctPeer::Available()) {
    state.counters["occt_ns_per_cell"] = peer * perCell;
    state.counters["x_occt"] = project / peer;
  }
  state.counters["heap_bytes_per_cell"] = heap / static_cast<double>(cells);
  state.counters["operations"] = static_cast<double>(plan.operations.size() - 1);
}

}  // namespace

BENCHMARK(BM_Operations)
    ->ArgNames({"kind", "cells"})
    ->Args({0, 1000})
    ->Args({0, 10000})
    ->Args({0, 100000})
    ->Args({0, 1000000})
    ->Args({1, 100000})
    ->Args({2, 100000})
    ->Args({3, 100000})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
