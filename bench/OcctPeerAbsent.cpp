// The peer when CMake did not find OCCT: nothing is recorded, and the benchmarks report it absent.
#include "OcctPeer.h"

struct OcctPeer::Data {};

bool OcctPeer::Available() {
  return false;
}

OcctPeer::OcctPeer(int) {}
OcctPeer::~OcctPeer() = default;

double OcctPeer::Record(const std::vector<Evolution>&) {
  return 0;
}
