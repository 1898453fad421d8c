#include "Run.h"

#include <memory>
#include <new>
#include <span>
#include <stdexcept>
#include <vector>

#include "BodyLabels.h"
#include "Naming.h"
#include "Progress.h"
#include "TEVGNName.h"
#include "TEVGeometry.h"
#include "TEVModel.h"
#include "TEVModelFile.h"
#include "Traces.h"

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

// The history's boundaries on the body, whose cells are the operation's cells in order (element e at
// position e + 1). The history was checked, so the body accepts each.
void RecordBoundaries(const Operation& iOperation, TEVBody& ioBody) {
  std::vector<std::uint32_t> positions;
  for (const CellBoundary& boundary : iOperation.boundaries) {
    const std::span<const std::uint32_t> sizes(iOperation.boundaryGroupSizes.data() + boundary.firstGroup,
                                               boundary.groupCount);
    std::size_t count = 0;
    for (const std::uint32_t size : sizes) count += size;
    positions.resize(count);
    for (std::size_t c = 0; c < count; ++c)
      positions[c] = iOperation.boundaryCells[boundary.firstCell + c] + 1;
    if (FAILED(ioBody.SetBoundary(static_cast<int>(boundary.cell) + 1, sizes, positions)))
      throw std::logic_error("boundary checked as it was read");
  }
}

BuiltOperation BuildBody(const Operation& iOperation) {
  BuiltOperation built;
  built.body = TEVBody::Create();
  Required(built.body.GetPointer());
  built.elements.reserve(iOperation.ElementCount());
  std::vector<std::string> ids;
  ids.reserve(iOperation.CellCount());
  for (std::size_t c = 0; c < iOperation.CellCount(); ++c) {
    built.elements.push_back(Required(built.body->CreateCell(iOperation.CellDimension(c))));
    ids.emplace_back(iOperation.ElementId(c));
  }
  if (!BodyLabels::Attach(*built.body, iOperation.body, std::move(ids)) ||
      !OperationLabel::Attach(*built.body, iOperation.uuidText))
    throw std::bad_alloc();
  RecordBoundaries(iOperation, *built.body);
  built.objects.reserve(iOperation.ObjectCount());
  for (std::size_t o = 0; o < iOperation.ObjectCount(); ++o) {
    built.objects.push_back(TEVGeometry::Create());
    built.elements.push_back(Required(built.objects.back().GetPointer()));
  }
  TEVListPtrTEVCell expected(static_cast<int>(iOperation.NamedCount()));
  for (std::size_t n = 0; n < iOperation.NamedCount(); ++n)
    expected.Append(static_cast<TEVCell*>(built.elements[iOperation.NamedCell(n)]));
  if (FAILED(built.body->SetExpectedCells(expected)))
    throw std::logic_error("expected cells of another body");
  return built;
}

// The journal of the operation's first iEntries entries (all of them by default).
void BuildJournal(const Operation& iOperation, const std::vector<BuiltOperation>& iBuilt,
                  TEVNUVJournalList& oJournal, std::size_t iEntries = std::string::npos) {
  for (std::size_t e = 0; e < iOperation.journal.size() && e < iEntries; ++e) {
    const JournalEntry& entry = iOperation.journal[e];
    if (!entry.isItem) {
      Required(oJournal.AppendEntry());
      continue;
    }
    TEVNUVJournalItem* item = Required(oJournal.AppendItem(entry.type));
    for (const ElementRef& input : iOperation.Inputs(entry))
      if (FAILED(item->AddFirstObj(iBuilt[input.operation].elements[input.element])))
        throw std::logic_error("final journal");
    for (const ElementRef& output : iOperation.Outputs(entry))
      if (FAILED(item->AddLastObj(iBuilt[output.operation].elements[output.element])))
        throw std::logic_error("final journal");
    if (const char* text = iOperation.Text(entry); text && FAILED(item->SetAssociatedInfo(text)))
      throw std::logic_error("final journal");
  }
}

// Whether naming a new body of the operation from the first iEntries entries of its journal fails. The
// earlier operations' bodies (named already) serve as inputs; nothing of them changes.
bool PrefixFails(const Operation& iOperation, std::vector<BuiltOperation>& ioBuilt, std::size_t iEntries) {
  ioBuilt.push_back(BuildBody(iOperation));
  struct Pop {
    std::vector<BuiltOperation>& built;
    ~Pop() { built.pop_back(); }
  } pop{ioBuilt};
  TEVNUVJournalList journal;
  BuildJournal(iOperation, ioBuilt, journal, iEntries);
  return FAILED(NameBody(ioBuilt.back().body, journal, iOperation.uuid));
}

// The journal entry at which the library's naming of the operation failed, or npos when it failed
// after every item had been converted (naming the cells no item named). The library stops at the first
// item it cannot convert, so a journal cut after that item fails and one cut before it does not: the
// entry is found by bisection, the library deciding each time. The operation's own built body (the
// last of ioBuilt) is left as the failed naming left it.
std::size_t FailingEntry(const Operation& iOperation, std::vector<BuiltOperation>& ioBuilt) {
  const TraceCapture quiet;  // these namings are tries: their traces are not the report
  BuiltOperation failed = std::move(ioBuilt.back());
  ioBuilt.pop_back();
  // The smallest failing prefix lies in (good, bad]; the whole journal failed.
  std::size_t good = 0;
  std::size_t bad = iOperation.journal.size();
  if (bad == 0 || PrefixFails(iOperation, ioBuilt, 0)) bad = 0;  // without any item: no entry's doing
  while (bad > good + 1) {
    const std::size_t middle = good + (bad - good) / 2;
    (PrefixFails(iOperation, ioBuilt, middle) ? bad : good) = middle;
  }
  ioBuilt.push_back(std::move(failed));
  return bad == 0 ? std::string::npos : bad - 1;
}

void PrintChain(std::ostream& iErr, const std::vector<TEVSysTrace>& iTraces, bool iShownAlready) {
  if (iTraces.empty()) {
    iErr << "  (the library reported no failure trace)\n";
    return;
  }
  if (iShownAlready) {
    iErr << "  (its failure traces are the trace lines above, innermost first)\n";
    return;
  }
  iErr << "  failure traces, innermost first:\n";
  for (const TEVSysTrace& trace : iTraces) iErr << "    " << DescribeTrace(trace) << "\n";
}

// What a message says of an operation: "SOURCE:LINE:COLUMN: operation N (Body, uuid)".
std::string OperationText(const History& iHistory, std::size_t iOperation) {
  const Operation& operation = iHistory.operations[iOperation];
  return Where(iHistory, operation.position) + "operation " + std::to_string(iOperation + 1) + " (" +
         operation.body + ", " + operation.uuidText + ")";
}

// The operation's expected cells that carry its identifier-only name, by position in its cells.
std::vector<std::size_t> CellsOfIdentifierName(const Operation& iOperation, const BuiltOperation& iBuilt) {
  std::vector<std::size_t> cells;
  if (iOperation.NamedCount() < 2) return cells;
  const TEVGNRefPtr<TEVGNName> identifier = IdentifierOnlyName(iOperation.uuid);
  if (!identifier) return cells;
  const NameReader reader;
  for (std::size_t n = 0; n < iOperation.NamedCount(); ++n) {
    const std::size_t position = iOperation.NamedCell(n);
    TEVGNName* name = reader.NameOf(static_cast<TEVCell*>(iBuilt.elements[position]));
    bool equal = false;
    if (name && SUCCEEDED(identifier->IsEqual(name, equal)) && equal) cells.push_back(position);
  }
  return cells;
}

// Builds, names and checks every operation into oModel; an ExitCode.
int NameOperations(const History& iHistory, const RunOptions& iOptions, Progress& ioProgress,
                   std::ostream& iErr, TEVModel& oModel) {
  if (!BodyLabels::Register() || !OperationLabel::Register()) {
    iErr << "tevgn: cannot register the tool's label attributes\n";
    return kBadInput;
  }
  TraceCapture capture([&](const TEVSysTrace& iTrace) {
    if (!iOptions.echoTraces) return;
    ioProgress.Finish();
    iErr << "trace: " << DescribeTrace(iTrace) << "\n";
  });

  std::vector<BuiltOperation> built;
  built.reserve(iHistory.operations.size());
  std::size_t cells = 0;
  bool shared = false;
  for (std::size_t o = 0; o < iHistory.operations.size(); ++o) {
    const Operation& operation = iHistory.operations[o];
    built.push_back(BuildBody(operation));
    {
      TEVNUVJournalList journal;
      BuildJournal(operation, built, journal);
      capture.Clear();
      if (FAILED(NameBody(built.back().body, journal, operation.uuid))) {
        ioProgress.Finish();
        const std::vector<TEVSysTrace> traces = capture.Traces();
        const std::size_t entry = FailingEntry(operation, built);
        if (entry == std::string::npos) {
          iErr << OperationText(iHistory, o)
               << ": naming failed after the journal's items, naming the cells no item named\n";
        } else {
          const JournalEntry& failed = operation.journal[entry];
          const char* type = failed.isItem ? NameOfItemType(failed.type) : nullptr;
          iErr << Where(iHistory, failed.position) << "operation " << o + 1 << " (" << operation.body << ", "
               << operation.uuidText << "), journal entry " << entry + 1;
          if (failed.isItem) {
            iErr << " (";
            if (type) {
              iErr << type;
            } else {
              iErr << "type " << failed.type;
            }
            iErr << ")";
          }
          iErr << ": naming failed\n";
        }
        PrintChain(iErr, traces, iOptions.echoTraces);
        return kNamingFailure;
      }
    }
    capture.Clear();
    if (FAILED(CheckBody(built.back().body))) {
      ioProgress.Finish();
      iErr << OperationText(iHistory, o) << ": check failed: a cell that must carry a name has none\n";
      PrintChain(iErr, capture.Traces(), iOptions.echoTraces);
      return kNamingFailure;
    }
    const std::vector<std::size_t> identifierCells = CellsOfIdentifierName(operation, built.back());
    if (identifierCells.size() >= 2) {
      ioProgress.Finish();
      shared = true;
      const std::string where = OperationText(iHistory, o);
      const std::size_t colon = where.find(": ") + 2;  // after SOURCE:LINE:COLUMN
      std::vector<std::string> labels;
      for (const std::size_t position : identifierCells)
        labels.push_back(operation.body + "." + std::string(operation.ElementId(position)));
      iErr << where.substr(0, colon) << (iOptions.strict ? "error: " : "warning: ") << where.substr(colon)
           << ": " << DescribeIdentifierOnlyCells(labels) << "\n";
    }
    cells += operation.CellCount();
    ioProgress.Update(o + 1, cells);
  }
  if (shared && iOptions.strict) {
    iErr << "tevgn: --strict: no model written\n";
    return kNamingFailure;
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
