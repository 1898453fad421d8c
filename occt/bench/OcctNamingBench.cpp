// What naming costs beside the OCCT operation it follows: each benchmark runs one modeling step of the
// example parts with OCCT, then names its result through the bridge, timing both; the counter
// naming_share is the naming's time over the operation's.
#include <benchmark/benchmark.h>
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepFilletAPI_MakeFillet.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <ShapeUpgrade_UnifySameDomain.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "TEVOcctNaming.h"

namespace {

using Clock = std::chrono::steady_clock;
using tevocct::NamedShape;

// Prepares a named input before any timing starts. A failure aborts the program, so no benchmark
// runs on an input without names. The result lives on the heap, so the raw pointers kept in the
// input lists stay valid.
std::unique_ptr<NamedShape> Named(const TopoDS_Shape& iShape, const char* iStep) {
  auto named = std::make_unique<NamedShape>();
  if (FAILED(tevocct::NamePrimitive(iShape, {}, tevocct::OperationFromText(iStep), *named))) std::abort();
  return named;
}

// Runs iOperation (OCCT: makes the result and its history) and iName (the bridge) once per iteration.
void Measure(benchmark::State& ioState, const std::function<void()>& iOperation,
             const std::function<void()>& iName) {
  // Both are sums in seconds over all iterations. The library's own time for an iteration covers
  // the operation and the naming together; these split it.
  double operation = 0;
  double naming = 0;
  for (auto _ : ioState) {
    const Clock::time_point start = Clock::now();
    iOperation();
    // One clock reading ends the operation and starts the naming, so no time is lost or counted
    // twice between them.
    const Clock::time_point between = Clock::now();
    iName();
    const Clock::time_point end = Clock::now();
    operation += std::chrono::duration<double>(between - start).count();
    naming += std::chrono::duration<double>(end - between).count();
  }
  const double n = static_cast<double>(ioState.iterations());
  // Mean per iteration in microseconds: 0.5 s over 1000 iterations gives 500.
  ioState.counters["operation_us"] = operation / n * 1e6;
  ioState.counters["naming_us"] = naming / n * 1e6;
  // The iteration count cancels out here. Naming of 50 us after an operation of 1000 us gives
  // 0.05.
  ioState.counters["naming_share"] = naming / operation;
}

// The slot spans y from -10 to 70 and z from 30 to 50, so it sticks out of the box on both sides
// and at the top. The cut leaves a channel 20 wide and 10 deep, with no tool face lying in a box
// face.
void BM_OcctSlotCut(benchmark::State& ioState) {
  const auto box = Named(BRepPrimAPI_MakeBox(100, 60, 40).Shape(), "box");
  const auto slot = Named(BRepPrimAPI_MakeBox(gp_Pnt(40, -10, 30), 20, 80, 20).Shape(), "slot");
  const std::vector<const NamedShape*> inputs{box.get(), slot.get()};
  // Declared outside the lambdas because the naming reads the shape and the history of the
  // operation just run. Each iteration replaces the object, so destroying the previous one counts
  // as operation time.
  std::unique_ptr<BRepAlgoAPI_Cut> cut;
  Measure(
      ioState, [&] { cut = std::make_unique<BRepAlgoAPI_Cut>(box->Shape(), slot->Shape()); },
      [&] {
        NamedShape named;
        // Aborts on failure, so that the time of a failed naming is never reported. Extracting the
        // history counts as naming time.
        if (FAILED(tevocct::NameStep(cut->Shape(), tevocct::HistoryOf(*cut, inputs), inputs, "cut",
                                     tevocct::OperationFromText("cut"), named)))
          std::abort();
      });
}
BENCHMARK(BM_OcctSlotCut)->Unit(benchmark::kMicrosecond);

void BM_OcctFilletFourEdges(benchmark::State& ioState) {
  const auto box = Named(BRepPrimAPI_MakeBox(100, 60, 40).Shape(), "box");
  const std::vector<const NamedShape*> inputs{box.get()};
  std::vector<TopoDS_Edge> edges;
  // The explorer goes face by face and would meet each edge again from its second face. Stopping
  // at four takes the edges around the box's first face, with no repeats.
  for (TopExp_Explorer edge(box->Shape(), TopAbs_EDGE); edge.More() && edges.size() < 4; edge.Next())
    edges.push_back(TopoDS::Edge(edge.Current()));
  std::unique_ptr<BRepFilletAPI_MakeFillet> fillet;
  Measure(
      ioState,
      [&] {
        fillet = std::make_unique<BRepFilletAPI_MakeFillet>(box->Shape());
        // The edges belong to box->Shape(), the very shape the fillet was made for, and must be
        // added with their radius before Build.
        for (const TopoDS_Edge& edge : edges) fillet->Add(4, edge);
        fillet->Build();
      },
      [&] {
        NamedShape named;
        if (FAILED(tevocct::NameStep(fillet->Shape(), tevocct::HistoryOf(*fillet, inputs), inputs, "fillet",
                                     tevocct::OperationFromText("fillet"), named)))
          std::abort();
      });
}
BENCHMARK(BM_OcctFilletFourEdges)->Unit(benchmark::kMicrosecond);

// The two cubes meet in the plane x = 10. The fuse drops the shared wall but leaves 10 outer
// faces, four pairs of them coplanar; unifying joins those pairs into the 6 faces of one 20 x 10 x
// 10 box, so the naming has to deal with merged faces.
void BM_OcctFuseMerging(benchmark::State& ioState) {
  const auto left = Named(BRepPrimAPI_MakeBox(10, 10, 10).Shape(), "left");
  const auto right = Named(BRepPrimAPI_MakeBox(gp_Pnt(10, 0, 0), 10, 10, 10).Shape(), "right");
  const std::vector<const NamedShape*> inputs{left.get(), right.get()};
  std::unique_ptr<BRepAlgoAPI_Fuse> fuse;
  std::unique_ptr<ShapeUpgrade_UnifySameDomain> unify;
  Measure(
      ioState,
      [&] {
        fuse = std::make_unique<BRepAlgoAPI_Fuse>(left->Shape(), right->Shape());
        // The flags ask for edges and faces to be unified, but not for B-splines to be joined.
        unify = std::make_unique<ShapeUpgrade_UnifySameDomain>(fuse->Shape(), Standard_True, Standard_True,
                                                               Standard_False);
        unify->Build();
      },
      [&] {
        NamedShape named;
        // The final shape is two operations away from the inputs. The fuse's history leads from
        // the inputs to the fused shape and the unifier's from there to the result, so they are
        // composed in that order. The composing counts as naming time.
        const BRepTools_History history =
            tevocct::ComposeHistories({tevocct::HistoryOf(*fuse, inputs), *unify->History()}, inputs);
        if (FAILED(tevocct::NameStep(unify->Shape(), history, inputs, "fuse",
                                     tevocct::OperationFromText("fuse"), named)))
          std::abort();
      });
}
BENCHMARK(BM_OcctFuseMerging)->Unit(benchmark::kMicrosecond);

// A plate drilled with a row of holes: the naming walks every input cell, the operation every face pair.
void BM_OcctDrillHoles(benchmark::State& ioState) {
  // The plate grows with the row: 3 holes give a length of 80 with centres at x = 20, 40 and 60.
  // Holes of radius 6 at a pitch of 20 leave 8 between neighbours, so the tools never touch.
  const int holes = static_cast<int>(ioState.range(0));
  const auto plate = Named(BRepPrimAPI_MakeBox(20.0 * holes + 20, 50, 8).Shape(), "plate");
  // Owns the tools that inputs points to. Growing the vector moves only the owning pointers, not
  // the named shapes.
  std::vector<std::unique_ptr<NamedShape>> tools;
  std::vector<const NamedShape*> inputs{plate.get()};
  TopTools_ListOfShape toolShapes;
  for (int h = 0; h < holes; ++h) {
    // Each cylinder runs from z = -1 to 9 and so passes 1 beyond both sides of the plate, which is
    // 8 thick.
    tools.push_back(Named(
        BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(20.0 + 20 * h, 25, -1), gp::DZ()), 6, 10).Shape(), "hole"));
    inputs.push_back(tools.back().get());
    toolShapes.Append(tools.back()->Shape());
  }
  std::unique_ptr<BRepAlgoAPI_Cut> cut;
  Measure(
      ioState,
      [&] {
        // The empty constructor computes nothing. All tools are set first and Build then cuts them
        // in one operation, which leaves a single history to name from.
        cut = std::make_unique<BRepAlgoAPI_Cut>();
        TopTools_ListOfShape arguments;
        arguments.Append(plate->Shape());
        cut->SetArguments(arguments);
        cut->SetTools(toolShapes);
        cut->Build();
      },
      [&] {
        NamedShape named;
        if (FAILED(tevocct::NameStep(cut->Shape(), tevocct::HistoryOf(*cut, inputs), inputs, "cut",
                                     tevocct::OperationFromText("drill"), named)))
          std::abort();
      });
}
// Runs with 3 and with 30 holes, to show how the naming's share changes as the part grows.
BENCHMARK(BM_OcctDrillHoles)->Arg(3)->Arg(30)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
