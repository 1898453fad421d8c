// A list of name pointers at positions 1 to Size(). It never calls AddRef or Release: whoever puts a
// name into a list decides who releases it. Every operation forwards to the pointer collection of the
// system layer (see TEVRawCollPV.h for the results).
#pragma once

#include "TEVGNModelExport.h"
#include "TEVRawCollPV.h"

class TEVGNName;

class TEVGN_API TEVListPtrTEVGNName : public TEVRawCollPV {
 public:
  using PFCompare = int (*)(TEVGNName*, TEVGNName*);

  // The modifiable entry at a position: reads as a name pointer, assigning stores into the list.
  class Slot {
   public:
    operator TEVGNName*() const {
      return static_cast<TEVGNName*>(_list->TEVRawCollPV::operator[](_position));
    }
    TEVGNName* operator->() const { return *this; }
    Slot& operator=(TEVGNName* iName) {
      _list->TEVRawCollPV::operator[](_position) = static_cast<void*>(iName);
      return *this;
    }
    Slot& operator=(const Slot& iOther) { return *this = static_cast<TEVGNName*>(iOther); }
    Slot(const Slot&) = default;

   private:
    friend class TEVListPtrTEVGNName;
    Slot(TEVListPtrTEVGNName* iList, int iPosition) : _list(iList), _position(iPosition) {}
    TEVListPtrTEVGNName* _list;
    int _position;
  };

  explicit TEVListPtrTEVGNName(int iInitialCapacity = 0);
  TEVListPtrTEVGNName(const TEVListPtrTEVGNName& iOther);
  TEVListPtrTEVGNName(TEVGNName** iArray, int iCount);
  ~TEVListPtrTEVGNName() override;

  TEVListPtrTEVGNName& operator=(const TEVListPtrTEVGNName& iOther);
  int operator==(const TEVListPtrTEVGNName& iOther) const;
  int operator!=(const TEVListPtrTEVGNName& iOther) const;

  // Positions outside 1..Size() abort.
  Slot operator[](int iPosition);
  TEVGNName* operator[](int iPosition) const;

  int Append(TEVGNName* iName);
  int Append(const TEVListPtrTEVGNName& iOther);
  int InsertAt(int iPosition, TEVGNName* iName);
  int Locate(TEVGNName* iName, int iFrom = 1) const;
  int NbOccur(TEVGNName* iName);
  void FillArray(TEVGNName** oArray, int iMax) const;
  void QuickSort(PFCompare iCompare);
  int Remove(const TEVListPtrTEVGNName& iOther);
  void RemoveAll(TEVCollec::MemoryHandling iMemory = TEVCollec::ReleaseAllocatedMemory);
  int RemoveDuplicates(TEVListPtrTEVGNName* oRemoved = nullptr);
  int RemoveNulls();
  void RemovePosition(int iPosition);
  int RemovePosition(int iPosition, unsigned int iCount);
  int RemoveValue(TEVGNName* iName);
  int Size() const;
  void Size(int iNewSize);
  void Swap(int iFirst, int iSecond);

  static int Compare(const TEVListPtrTEVGNName& iFirst, const TEVListPtrTEVGNName& iSecond,
                     PFCompare iCompare);
  static void Intersection(const TEVListPtrTEVGNName& iFirst, const TEVListPtrTEVGNName& iSecond,
                           TEVListPtrTEVGNName& oResult);
};
