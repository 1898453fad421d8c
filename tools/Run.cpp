#include "Run.h"

#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

#include "BodyLabels.h"
#include "Naming.h"
#include "Progress.h"
#include "TEVGeometry.h"
#include "TEVModel.h"
#include "TEVModelFile.h"

namespace tevgn {

namespace {

// The modeler objects of one operation: its body, and its cells and objects by element position.
struct BuiltOperation {
  TEVBody_var body;
  std::vector<TEVGeometry*> elements;  // cells lent by the body, objects held by `objects`
  std::vector<TEVGeometry_var> objects;
};

// The modeler's allocators give null when memory is short; the tool treats that as it treats a failed
// global allocation.
template <class T>
T* Required(T* iPointer) {
  if (!iPointer) throw std::bad_alloc();
  return iPointer;
}

BuiltOperation BuildBody(const Operation& iOperation) {
  BuiltOperation built;
  built.body = TEVBody::Create();
  Required(built.body.GetPointer());
  built.elements.reserve(iOperation.ElementCount());
  std::vector<std::string> ids;
  ids.reserve(iOperation.cells.size());
  for (const CellEntry& cell : iOperation.cells) {
    built.elements.push_back(Required(built.body->CreateCell(cell.dimension)));
    ids.push_back(cell.id);
  }
  if (!BodyLabels::Attach(*built.body, iOperation.body, std::move(ids))) throw std::bad_alloc();
  built.objects.reserve(iOperation.objects.size());
  for (std::size_t o = 0; o < iOperation.objects.size(); ++o) {
    built.objects.push_back(TEVGeometry::Create());
    built.elements.push_back(Required(built.objects.back().GetPointer()));
  }
  TEVListPtrTEVCell expected(static_cast<int>(iOperation.named.size()));
  for (const std::size_t position : iOperation.named)
    expected.Append(static_cast<TEVCell*>(built.elements[position]));
  if (FAILED(built.body->SetExpectedCells(expected)))
    throw std::logic_error("expected cells of another body");
  return built;
}

void BuildJournal(const Operation& iOperation, const std::vector<BuiltOperation>& iBuilt,
                  TEVNUVJournalList& oJournal) {
  for (const JournalEntry& entry : iOperation.journal) {
    if (!entry.item) {
      Required(oJournal.AppendEntry());
      continue;
    }
    TEVNUVJournalItem* item = Required(oJournal.AppendItem(entry.item->type));
    for (const ElementRef& input : entry.item->inputs)
      if (FAILED(item->AddFirstObj(iBuilt[input.operation].elements[input.element])))
        throw std::logic_error("final journal");
    for (const ElementRef& output : entry.item->outputs)
      if (FAILED(item->AddLastObj(iBuilt[output.operation].elements[output.element])))
        throw std::logic_error("final journal");
    if (entry.item->text && FAILED(item->SetAssociatedInfo(entry.item->text->c_str())))
      throw std::logic_error("final journal");
  }
}

void PrintChain(std::ostream& iErr, const std::vector<TEVSysTrace>& iTraces) {
  if (iTraces.empty()) {
    iErr << "  (the library reported no failure trace)\n";
    return;
  }
  iErr << "  failure traces, innermost first:\n";
  for (const TEVSysTrace& trace : iTraces) iErr << "    " << trace.code << " " << trace.name << "\n";
}

// Builds, names and checks every operation into oModel; an ExitCode.
int NameOperations(const History& iHistory, const RunOptions& iOptions, Progress& ioProgress,
                   std::ostream& iErr, TEVModel& oModel) {
  if (!BodyLabels::Register()) {
    iErr << "tevgn: cannot register the body label attribute\n";
    return kBadInput;
  }
  TraceCapture capture([&](const TEVSysTrace& iTrace) {
    if (!iOptions.echoTraces) return;
    ioProgress.Finish();
    iErr << "trace: " << iTrace.code << " " << iTrace.name << "\n";
  });

  std::vector<BuiltOperation> built;
  built.reserve(iHistory.operations.size());
  std::size_t cells = 0;
  for (std::size_t o = 0; o < iHistory.operations.size(); ++o) {
    const Operation& operation = iHistory.operations[o];
    built.push_back(BuildBody(operation));
    const std::string what =
        "operation " + std::to_string(o + 1) + " (" + operation.body + ", " + operation.uuidText + ")";
    {
      TEVNUVJournalList journal;
      BuildJournal(operation, built, journal);
      capture.Clear();
      if (FAILED(NameBody(built.back().body, journal, operation.uuid))) {
        ioProgress.Finish();
        iErr << "tevgn: " << what << ": naming failed\n";
        PrintChain(iErr, capture.Traces());
        return kNamingFailure;
      }
    }
    capture.Clear();
    if (FAILED(CheckBody(built.back().body))) {
      ioProgress.Finish();
      iErr << "tevgn: " << what << ": check failed: a cell that must carry a name has none\n";
      PrintChain(iErr, capture.Traces());
      return kNamingFailure;
    }
    cells += operation.cells.size();
    ioProgress.Update(o + 1, cells);
  }
  for (const BuiltOperation& operation : built) oModel.AddBody(operation.body);
  return kSuccess;
}

}  // namespace

int NameHistory(const History& iHistory, const RunOptions& iOptions, std::ostream& iErr, TEVModel& oModel) {
  Progress progress(iErr, false, iHistory.operations.size());
  return NameOperations(iHistory, iOptions, progress, iErr, oModel);
}

int RunHistory(const History& iHistory, const std::string& iModelPath, const RunOptions& iOptions,
               std::ostream& iOut, std::ostream& iErr) {
  Progress progress(iErr, iOptions.progress && !iOptions.quiet, iHistory.operations.size());
  TEVModel model;
  if (const int code = NameOperations(iHistory, iOptions, progress, iErr, model); code != kSuccess)
    return code;
  progress.Phase("saving");
  std::string error;
  if (FAILED(TEVModelFile::Save(model, iModelPath, error))) {
    progress.Finish();
    iErr << "tevgn: cannot save the model: " << error << "\n";
    return kBadInput;
  }
  progress.Finish();
  if (!iOptions.quiet)
    iOut << "named " << iHistory.CellCount() << " cells of " << iHistory.operations.size()
         << " operations; saved " << iModelPath << "\n";
  return kSuccess;
}

}  // namespace tevgn
