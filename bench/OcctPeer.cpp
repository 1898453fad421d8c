/*
 * Makes one vertex per cell up front, then times the recording of each operation's evolutions into
 * a single OCAF framework. Labels pile up there from call to call, so later calls record into a
 * fuller framework.
 */
#include "OcctPeer.h"

#include <BRep_Builder.hxx>
#include <TDF_Data.hxx>
#include <TDF_Label.hxx>
#include <TNaming_Builder.hxx>
#include <TopoDS_Vertex.hxx>
#include <gp_Pnt.hxx>

#include <chrono>
#include <optional>

struct OcctPeer::Data {
  Handle(TDF_Data) framework = new TDF_Data();
  std::vector<TopoDS_Vertex> shapes;
  int operations = 0;
};

bool OcctPeer::Available() {
  return true;
}

OcctPeer::OcctPeer(int iCells) : _data(std::make_unique<Data>()) {
  BRep_Builder builder;
  _data->shapes.resize(static_cast<std::size_t>(iCells));
  // Each MakeVertex creates a TShape of its own, so naming sees distinct shapes; the index is the
  // cell number.
  for (int i = 0; i < iCells; ++i)
    builder.MakeVertex(_data->shapes[static_cast<std::size_t>(i)], gp_Pnt(i, 0, 0), 1e-7);
}

OcctPeer::~OcctPeer() = default;

double OcctPeer::Record(const std::vector<Evolution>& iEvolutions) {
  const auto start = std::chrono::steady_clock::now();
  // One label per operation, with one sub-label per kind of evolution: a builder records one kind.
  const TDF_Label operation = _data->framework->Root().FindChild(++_data->operations, Standard_True);
  // Constructing a builder attaches a named shape to its label at once, so each waits for its
  // first evolution: an operation with only carried cells gets sub-label 2 alone.
  std::optional<TNaming_Builder> generated, modified;
  for (const Evolution& evolution : iEvolutions) {
    // Cell numbers are not checked and must be below the constructor's iCells.
    const TopoDS_Vertex& made = _data->shapes[static_cast<std::size_t>(evolution.newCell)];
    if (evolution.oldCell < 0) {
      if (!generated) generated.emplace(operation.FindChild(1, Standard_True));
      generated->Generated(made);
    } else {
      if (!modified) modified.emplace(operation.FindChild(2, Standard_True));
      modified->Modify(_data->shapes[static_cast<std::size_t>(evolution.oldCell)], made);
    }
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
