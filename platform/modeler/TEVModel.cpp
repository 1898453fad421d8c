/*
 * Keeps bodies in insertion order, refusing null handles and turning positions that start at 1
 * into vector indexes from 0.
 */
#include "TEVModel.h"

#include "TEVCollec.h"

int TEVModel::AddBody(const TEVBody_var& iBody) {
  if (!iBody) return 0;
  _bodies.push_back(iBody);
  return GetBodyCount();
}

const TEVBody_var& TEVModel::GetBody(int iPosition) const {
  if (iPosition < 1 || iPosition > GetBodyCount())
    TEVCollec::AbortOutOfRange("TEVModel", iPosition, GetBodyCount());
  return _bodies[static_cast<std::size_t>(iPosition - 1)];
}
