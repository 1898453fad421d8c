#include "TEVSysSimpleHashTable.h"

#include "TEVCollec.h"
#include "TEVSysTestSwitches.h"

TEVSysSimpleHashTable::TEVSysSimpleHashTable(int iSizeHint, PFHash iHash, PFCompare iCompare)
    : _hash(iHash), _compare(iCompare) {
  if (iSizeHint > 0) {
    _nodes.reserve(static_cast<std::size_t>(iSizeHint));
    _chains.reserve(static_cast<std::size_t>(iSizeHint));
    _nodeOf.reserve(static_cast<std::size_t>(iSizeHint));
  }
}

int TEVSysSimpleHashTable::Insert(void* iElement) {
  if (!iElement || !_hash || tev_test::HashTableInsertFails()) return 0;
  if (_nodeOf.count(iElement)) return 0;
  const unsigned int key = _hash(iElement);
  const int index = static_cast<int>(_nodes.size());
  _nodes.push_back(Node{iElement, key, -1});
  _nodeOf.emplace(iElement, index);
  const auto [it, fresh] = _chains.try_emplace(key, Chain{index, index});
  if (!fresh) {
    _nodes[static_cast<std::size_t>(it->second.last)].nextSameKey = index;
    it->second.last = index;
  }
  return 1;
}

void* TEVSysSimpleHashTable::KeyLocate(unsigned int iKey) const {
  const auto it = _chains.find(iKey);
  return it == _chains.end() ? nullptr : _nodes[static_cast<std::size_t>(it->second.first)].element;
}

void* TEVSysSimpleHashTable::NextWithKey(void* iElement) const {
  const auto it = _nodeOf.find(iElement);
  if (it == _nodeOf.end()) return nullptr;
  const int next = _nodes[static_cast<std::size_t>(it->second)].nextSameKey;
  return next < 0 ? nullptr : _nodes[static_cast<std::size_t>(next)].element;
}

void* TEVSysSimpleHashTable::Locate(void* iElement) const {
  if (!iElement || !_hash) return nullptr;
  const auto it = _chains.find(_hash(iElement));
  if (it == _chains.end()) return nullptr;
  for (int i = it->second.first; i >= 0; i = _nodes[static_cast<std::size_t>(i)].nextSameKey) {
    void* candidate = _nodes[static_cast<std::size_t>(i)].element;
    if (candidate == iElement || (_compare && _compare(iElement, candidate) != 0)) return candidate;
  }
  return nullptr;
}

void* TEVSysSimpleHashTable::Get(int iIndex) const {
  if (iIndex < 0 || iIndex >= Size()) TEVCollec::AbortOutOfRange("TEVSysSimpleHashTable", iIndex, Size());
  return _nodes[static_cast<std::size_t>(iIndex)].element;
}
