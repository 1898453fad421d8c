// What the name manager's suites share beyond the attribute suites' helpers: a body with cells and a
// fresh manager, and a name of another implementation whose key and comparisons a test scripts.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "AttributeTestSupport.h"
#include "TEVBody.h"
#include "TEVCell.h"
#include "attributes/TEVGNAttributeManager.h"

using ManagerPtr = TEVGNRefPtr<TEVGNAttributeManager>;

// The name attribute a cell carries under the module's identifier, or null.
inline TEVNUVAttribute* NameAttributeOf(const TEVCell_var& iCell) {
  return iCell->FindAttribute(TEVGNNameAttribute::ModuleAttributeId());
}

// A name of another implementation, living on the test's stack. Its key is fixed, and its answer to
// IsEqual is scripted for each other name (different by default, or equal, or a failure), so a test
// can line couples up in one key chain and make comparisons fail where it wants. Its content cannot be
// read, so the library's own names fail to compare with it.
class ScriptedName : public TEVGNName {
 public:
  enum class Answer { kDifferent, kEqual, kFail };

  explicit ScriptedName(unsigned int iKey) : _key(iKey) {}
  ScriptedName(const ScriptedName&) = delete;
  ScriptedName& operator=(const ScriptedName&) = delete;
  ~ScriptedName() override = default;

  void Answers(const TEVGNName* iOther, Answer iAnswer) { _answers[iOther] = iAnswer; }

  ULONG AddRef() override { return static_cast<ULONG>(++_count); }
  ULONG Release() override { return static_cast<ULONG>(--_count); }  // never frees: the stack owns it
  HRESULT Stream(TEVMathStream&) override { return E_FAIL; }
  bool IsSimple() const override { return true; }
  HRESULT IsEqual(const TEVGNName* iOther, bool& oEqual) const override {
    oEqual = false;
    const auto it = _answers.find(iOther);
    if (it == _answers.end()) return S_OK;
    if (it->second == Answer::kFail) return E_FAIL;
    oEqual = it->second == Answer::kEqual;
    return S_OK;
  }
  HRESULT Match(const TEVGNName*, bool&) const override { return E_FAIL; }
  HRESULT GetContent(TEVListValTEVUnicodeString&) const override { return E_FAIL; }
  HRESULT GetContentNames(TEVListPtrTEVGNName&) const override { return E_FAIL; }
  HRESULT ComputeHashKey(unsigned int& oKey) const override {
    oKey = _key;
    return S_OK;
  }
  HRESULT Dump(std::ostream&) const override { return S_OK; }

  int Count() const { return _count; }

 private:
  unsigned int _key;
  int _count = 1;
  std::map<const TEVGNName*, Answer> _answers;
};

// A fresh manager and a body with four faces, none named. Like every attribute suite it fails a test
// that leaves attributes or object-modeler objects alive once the manager and the body are gone.
class ManagerFixture : public AttributeTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A new face of the body.
  TEVCell_var NewCell();
  // The name that the cell's name attribute holds, read without the manager; null without one.
  TEVGNName* CellName(const TEVCell_var& iCell);

  TEVBody_var body;
  std::vector<TEVCell_var> cells;
  ManagerPtr manager;
};
