#include "TEVGNSession.h"

#include <memory>

#include "TEVBody.h"
#include "TEVGNJournalTranslator.h"
#include "TEVGNNameManager.h"
#include "TEVGNOperationId.h"
#include "TEVNUVJournalList.h"
#include "attributes/TEVGNAttributeManager.h"
#include "names/TEVGNFail.h"

TEVGNSession& TEVGNSession::operator=(const TEVGNSession&) {
  return *this;
}

TEVGNSession& TEVGNSession::operator=(TEVGNSession&&) {
  return *this;
}

HRESULT TEVGNSession::CreateNaming(const TEVBody_var& iBody, TEVNUVJournalList& ioJournal,
                                   TEVGNOperationId& ioOperationId) {
  if (!iBody) return TEVGNFail(100, "TEVGNSession::CreateNaming");
  // One translator per call, on the stack; ended, with its manager, on every path, an exception's
  // included, and before the call returns, after the trace of a failure.
  HRESULT result = S_OK;
  {
    TEVGNJournalTranslator translator(ioOperationId);
    if (FAILED(translator.ConvertJournalToNaming(iBody, ioJournal)))
      result = TEVGNFail(300, "TEVGNSession::CreateNaming");
  }
  return result;
}

HRESULT TEVGNSession::CheckNaming(const TEVBody_var& iBody) {
  if (!iBody) return TEVGNFail(100, "TEVGNSession::CheckNaming");
  if (FAILED(TEVGNJournalTranslator::CheckNaming(iBody))) return TEVGNFail(200, "TEVGNSession::CheckNaming");
  return S_OK;
}

HRESULT TEVGNSession::CreateNameManager(TEVGNNameManager*& oManager) {
  oManager = nullptr;
  oManager = new TEVGNAttributeManager();
  return S_OK;
}
