/*
 * Gives the untyped pointer collection a typed face: names go in as void pointers and come out
 * cast back to TEVGNName. No reference count changes on the way, so a stored pointer is valid only
 * while someone else holds a reference. Positions start at 1, which matters wherever a C array
 * meets the list.
 */
#include "TEVListPtrTEVGNName.h"

TEVListPtrTEVGNName::TEVListPtrTEVGNName(int iInitialCapacity) : TEVRawCollPV(iInitialCapacity) {}
TEVListPtrTEVGNName::TEVListPtrTEVGNName(const TEVListPtrTEVGNName& iOther) : TEVRawCollPV(iOther) {}
// The base is built before the body can check the count, so a negative count is replaced by 0 for
// the capacity and refused afterwards.
TEVListPtrTEVGNName::TEVListPtrTEVGNName(TEVGNName** iArray, int iCount)
    : TEVRawCollPV(iCount > 0 ? iCount : 0) {
  // A null array is accepted with a count of 0 and gives an empty list.
  if (iCount < 0 || (iCount > 0 && !iArray)) TEVCollec::AbortOutOfRange("TEVListPtrTEVGNName", iCount, 0);
  for (int i = 0; i < iCount; ++i) TEVRawCollPV::Append(static_cast<void*>(iArray[i]));
}
TEVListPtrTEVGNName::~TEVListPtrTEVGNName() = default;

TEVListPtrTEVGNName& TEVListPtrTEVGNName::operator=(const TEVListPtrTEVGNName& iOther) {
  if (this != &iOther) TEVRawCollPV::operator=(iOther);
  return *this;
}

int TEVListPtrTEVGNName::operator==(const TEVListPtrTEVGNName& iOther) const {
  // Derived from the base's inequality, so the two operators cannot disagree.
  return TEVRawCollPV::operator!=(iOther) == 0 ? 1 : 0;
}
int TEVListPtrTEVGNName::operator!=(const TEVListPtrTEVGNName& iOther) const {
  return TEVRawCollPV::operator!=(iOther);
}

TEVListPtrTEVGNName::Slot TEVListPtrTEVGNName::operator[](int iPosition) {
  (void)TEVRawCollPV::operator[](iPosition);  // checks the position now, not at the slot's first use
  // The slot keeps the list and the position, not the entry's address, and looks the entry up at
  // each use. After an insertion or removal it may therefore denote another name, and it must not
  // outlive the list.
  return Slot(this, iPosition);
}
TEVGNName* TEVListPtrTEVGNName::operator[](int iPosition) const {
  return static_cast<TEVGNName*>(TEVRawCollPV::operator[](iPosition));
}

int TEVListPtrTEVGNName::Append(TEVGNName* iName) {
  return TEVRawCollPV::Append(static_cast<void*>(iName));
}
int TEVListPtrTEVGNName::Append(const TEVListPtrTEVGNName& iOther) {
  return TEVRawCollPV::Append(iOther);
}
int TEVListPtrTEVGNName::InsertAt(int iPosition, TEVGNName* iName) {
  return TEVRawCollPV::InsertAt(iPosition, static_cast<void*>(iName));
}
int TEVListPtrTEVGNName::Locate(TEVGNName* iName, int iFrom) const {
  return TEVRawCollPV::Locate(static_cast<void*>(iName), iFrom);
}
int TEVListPtrTEVGNName::NbOccur(TEVGNName* iName) {
  return TEVRawCollPV::NbOccur(static_cast<void*>(iName));
}
void TEVListPtrTEVGNName::FillArray(TEVGNName** oArray, int iMax) const {
  if (!oArray || iMax <= 0) return;
  // Copies the smaller of the two counts: with 2 names and iMax 3, positions 1 and 2 go to
  // oArray[0] and oArray[1], and oArray[2] keeps its old value.
  const int n = Size() < iMax ? Size() : iMax;
  for (int i = 1; i <= n; ++i) oArray[i - 1] = (*this)[i];
}
void TEVListPtrTEVGNName::QuickSort(PFCompare iCompare) {
  TEVRawCollPV::QuickSort<TEVGNName>(iCompare);
}
int TEVListPtrTEVGNName::Remove(const TEVListPtrTEVGNName& iOther) {
  return TEVRawCollPV::Remove(iOther);
}
// A caller that owns the entries' references must release them first, as the pointers are gone
// afterwards.
void TEVListPtrTEVGNName::RemoveAll(TEVCollec::MemoryHandling iMemory) {
  TEVRawCollPV::RemoveAll(iMemory);
}
int TEVListPtrTEVGNName::RemoveDuplicates(TEVListPtrTEVGNName* oRemoved) {
  return TEVRawCollPV::RemoveDuplicates(oRemoved);
}
int TEVListPtrTEVGNName::RemoveNulls() {
  return TEVRawCollPV::RemoveNulls();
}
void TEVListPtrTEVGNName::RemovePosition(int iPosition) {
  TEVRawCollPV::RemovePosition(iPosition);
}
int TEVListPtrTEVGNName::RemovePosition(int iPosition, unsigned int iCount) {
  return TEVRawCollPV::RemovePosition(iPosition, iCount);
}
int TEVListPtrTEVGNName::RemoveValue(TEVGNName* iName) {
  return TEVRawCollPV::RemoveValue(static_cast<void*>(iName));
}
int TEVListPtrTEVGNName::Size() const {
  return TEVRawCollPV::Size();
}
void TEVListPtrTEVGNName::Size(int iNewSize) {
  (void)TEVRawCollPV::Size(iNewSize, nullptr);
}
void TEVListPtrTEVGNName::Swap(int iFirst, int iSecond) {
  TEVRawCollPV::Swap(iFirst, iSecond);
}

int TEVListPtrTEVGNName::Compare(const TEVListPtrTEVGNName& iFirst, const TEVListPtrTEVGNName& iSecond,
                                 PFCompare iCompare) {
  return TEVRawCollPV::Compare<TEVGNName>(iFirst, iSecond, iCompare);
}
// Names in the result carry no reference of their own; releasing them on its account would take
// away one that belongs to another holder.
void TEVListPtrTEVGNName::Intersection(const TEVListPtrTEVGNName& iFirst, const TEVListPtrTEVGNName& iSecond,
                                       TEVListPtrTEVGNName& oResult) {
  TEVRawCollPV::Intersection(iFirst, iSecond, oResult);
}
