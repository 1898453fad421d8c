// The peer that the operation benchmarks measure against: OCCT's OCAF naming, recording the same
// evolutions per cell with TNaming_Builder on one TDF label per operation (Generated for a new cell,
// Modify for a carried one), in the same process. Built only when CMake finds OCCT; otherwise
// Available() is false and the benchmarks say so.
#pragma once

#include <memory>
#include <vector>

class OcctPeer {
 public:
  // One cell's evolution: a new cell (oldCell < 0) or a carried one; cells by their number in the run.
  struct Evolution {
    int oldCell;
    int newCell;
  };

  static bool Available();

  // A shape for each of iCells cells, and an empty data framework; not timed.
  explicit OcctPeer(int iCells);
  ~OcctPeer();
  OcctPeer(const OcctPeer&) = delete;
  OcctPeer& operator=(const OcctPeer&) = delete;

  // Records one operation's evolutions on a new label and returns the seconds it took.
  double Record(const std::vector<Evolution>& iEvolutions);

 private:
  struct Data;
  std::unique_ptr<Data> _data;
};
