// A hash table of element pointers, keyed by the caller's hash function. Each element's key is
// computed once, when it is inserted, and kept; elements of one key form a chain in insertion order.
// The table does not own its elements.
#pragma once

#include <cstddef>
#include <vector>

#include "TEVSysTypes.h"

class TEVSYS_API TEVSysSimpleHashTable {
 public:
  using PFHash = unsigned int (*)(void*);
  using PFCompare = int (*)(void*, void*);

  // The size hint may be 0: the table grows as elements arrive.
  TEVSysSimpleHashTable(int iSizeHint, PFHash iHash, PFCompare iCompare);
  TEVSysSimpleHashTable(const TEVSysSimpleHashTable&) = delete;
  TEVSysSimpleHashTable& operator=(const TEVSysSimpleHashTable&) = delete;
  ~TEVSysSimpleHashTable() = default;

  // 1 when stored. An element that the compare function finds equal to a stored one is stored too (it
  // joins its key's chain). 0 when refused: a null element, the very pointer already stored (its chain
  // position would be ambiguous), or the test switch that makes inserts fail.
  int Insert(void* iElement);
  // Insert for a caller that has just computed the element's key (what the hash function gives for
  // it): the hash function is not called again. Same results as Insert.
  int InsertWithKey(void* iElement, unsigned int iKey);
  // Room for iElements elements in all, of as many distinct keys (as the size hint gives): a caller
  // that knows about how many will come saves the regrowths of both indexes. Never shrinks; stored
  // elements stay where they are.
  void ReserveFor(int iElements);
  // The first element inserted with that key, or null.
  void* KeyLocate(unsigned int iKey) const;
  // The element inserted after the given one with the same key, or null (also for an unknown element).
  void* NextWithKey(void* iElement) const;
  // The first stored element that the compare function finds equal (result non-zero), or null.
  void* Locate(void* iElement) const;

  // Get(i) for i in 0..Size()-1 visits every stored element once, in insertion order
  // (no slot is ever null here); any other index aborts.
  int Size() const { return static_cast<int>(_nodes.size()); }
  void* Get(int iIndex) const;

 private:
  struct Node {
    void* element;
    unsigned int key;
    int nextSameKey;  // index of the next node of the same key, -1 at the end of the chain
  };
  // The two indexes are flat, open-addressed arrays (linear probing, at most half full, a power of two
  // long), so that a lookup in a large table costs about one cache miss rather than a walk through
  // separately allocated nodes.
  struct KeySlot {
    unsigned int key;
    int first;  // -1: the slot is free
    int last;
  };
  struct ElementSlot {
    void* element;  // null: the slot is free
    int node;
  };

  // The slot of the key or of the element, or the free slot where it would go.
  std::size_t KeySlotOf(unsigned int iKey) const;
  std::size_t ElementSlotOf(const void* iElement) const;
  // Stores an element known to be absent under its key; iElementSlot is its free slot in the element
  // index as it is now.
  int Store(void* iElement, unsigned int iKey, std::size_t iElementSlot);
  // Room in the element index for iElements elements and in the key index for iKeys keys.
  void Reserve(std::size_t iElements, std::size_t iKeys);

  PFHash _hash;
  PFCompare _compare;
  std::vector<Node> _nodes;
  std::vector<KeySlot> _keySlots;
  std::vector<ElementSlot> _elementSlots;
  std::size_t _keyCount = 0;
};
