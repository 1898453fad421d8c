/*
 * Turns a failure trace, a function name plus a numeric code, into a sentence a reader can act on.
 * One constant table holds the wording, and everything else reads from it: the whole table is
 * handed out as a view, a single pair is looked up by a linear scan, and the text of a trace is
 * built on top of that lookup. A pair without a row is an expected case: the lookup answers null
 * and the text falls back to the code and name alone. Nothing here changes after start-up, so
 * calls need no order and share no mutable state.
 */
#include "Traces.h"

#include <algorithm>
#include <iterator>

namespace tevgn {

namespace {

// The key of a row is name and code together, since neither is unique alone: code 100 occurs under
// many functions, and TEVGNNameSimple::CreateSimpleName has both 100 and 200. Keep each pair
// single, because the lookup stops at the first match and a second row would never be found. Names
// are matched letter for letter, including case: TEVGNNameAttribute::UnStream and
// TEVGNNameRoot::Unstream are spelled differently here, and a row spelled otherwise than its trace
// is not found. Codes may have gaps. The array's size comes from its rows, so adding one needs no
// count to be updated.
constexpr TracePoint kTracePoints[] = {
    // Names: building, comparing, hashing and reading names.
    {"TEVGNNameSimple::CreateSimpleName", 100, "a simple name cannot be made of an empty string"},
    {"TEVGNNameSimple::CreateSimpleName", 200, "a name string cannot hold a NUL character"},
    {"TEVGNNameSimple::Unstream", 100, "a simple name record holds an empty string or a NUL character"},
    {"TEVGNNameSimple::ComputeHashKey", 100, "a simple name holds an empty string: it has no hash key"},
    {"TEVGNNameComposed::Stream", 200,
     "a composed name without strings cannot be saved (its count is written, nothing after it)"},
    {"TEVGNNameComposed::GetContentNames", 100,
     "a string of the composed name is empty: no simple name can be made of it"},
    {"TEVGNNameComposed::ComputeHashKey", 100, "a composed name without strings has no hash key"},
    {"TEVGNNameComposed::Unstream", 100, "a string of a composed name record holds a NUL character"},
    {"TEVGNNameRoot::IsEqual", 200, "the other name is missing or its strings cannot be read"},
    {"TEVGNNameRoot::Match", 200, "the other name is missing or its strings cannot be read"},
    {"TEVGNNameRoot::BuildFromContent", 100, "a name cannot be built from no string"},
    {"TEVGNNameRoot::BuildFromContent", 200, "a name cannot be built from one empty string"},
    {"TEVGNNameRoot::Unstream", 100, "a simple name record cannot be read into a name"},
    {"TEVGNNameRoot::Unstream", 200, "a composed name record cannot be read into a name"},
    {"TEVGNNameFactory::CreateComposedName2", 100, "a composed name needs at least two strings"},
    {"TEVGNNameFactory::CreateComposedName2", 200, "a name string cannot hold a NUL character"},
    {"TEVGNNameFactory::CreateComposedName", 100, "a composition needs at least two names"},
    {"TEVGNNameFactory::CreateComposedName", 200, "a name to compose is missing"},
    {"TEVGNNameFactory::CreateComposedName", 300, "the strings of a name to compose cannot be read"},
    {"TEVGNNameFactory::CreateComposedName", 400,
     "the names to compose hold more strings together than one name may (kTEVGNMaxNameStrings)"},
    {"TEVGNNameFactory::ComposeGNNames", 100, "the input cells' names cannot be composed (merge item)"},
    {"TEVGNNameFactory::FlattenSortAndStringify", 100, "there are no input names to combine"},
    {"TEVGNNameFactory::FlattenSortAndStringify", 200, "an input name is missing"},
    {"TEVGNNameFactory::FlattenSortAndStringify", 300, "the strings of an input name cannot be read"},
    {"TEVGNNameFactory::FlattenSortAndStringify", 400,
     "the input names hold more strings together than one name may (kTEVGNMaxNameStrings)"},
    {"TEVGNNameFactory::CreateGNName", 200, "the input cells' names cannot be combined"},
    {"TEVGNNameFactory::CreateGNName", 300,
     "the digest failed: the message is too long for it, or it gave a digest of another length"},
    {"TEVGNNameFactory::CreateGNName", 400,
     "the input names hold more strings together than one name may (kTEVGNMaxNameStrings)"},
    // Attributes: names on cells.
    {"TEVGNNameAttribute::Stream", 100, "a name attribute without name cannot be saved"},
    {"TEVGNNameAttribute::Stream", 200, "the attribute's name cannot be saved"},
    {"TEVGNNameAttribute::UnStream", 100, "a name attribute record cannot be read into a name"},
    {"TEVGNNameToNameAttribute::Hash", 100, "the name table was asked the key of no entry"},
    {"TEVGNNameToNameAttribute::Hash", 300, "the name table cannot compute the key of a name"},
    {"TEVGNNameToNameAttribute::Compare", 100, "the name table was asked to compare a missing entry"},
    {"TEVGNNameToNameAttribute::Compare", 200, "the name table cannot compare two names"},
    {"TEVGNAttributeManager::GetOrCreateAttributeFromName", 100, "no name was given for the attribute"},
    {"TEVGNAttributeManager::GetOrCreateAttributeFromName", 200, "no memory for the name's new attribute"},
    {"TEVGNAttributeManager::GetOrCreateAttributeFromName", 400,
     "the name table refused the name's new attribute"},
    {"TEVGNAttributeManager::GetOrCreateAttributeFromName", 500,
     "the name table holds the name without an attribute"},
    {"TEVGNAttributeManager::GetCouple", 200,
     "the name's hash key or its comparison with the first equal-key entry failed (a new attribute "
     "follows)"},
    {"TEVGNAttributeManager::GetCouple", 300,
     "a comparison with a later equal-key entry failed (the entry found before it is used)"},
    {"TEVGNAttributeManager::AddNameToCell", 100, "no cell was given to put the name on"},
    {"TEVGNAttributeManager::AddNameToCell", 200, "no name attribute could be found or made for the name"},
    {"TEVGNAttributeManager::GetNameOfCell", 100, "no cell was given to read the name of"},
    {"TEVGNAttributeManager::GetNameOfCell", 200, "the cell carries no name"},
    {"TEVGNAttributeManager::GetNameOfCell", 300, "the cell's name attribute holds no name"},
    {"TEVGNAttributeManager::TransferName", 100, "no source cell was given to pass the name on from"},
    {"TEVGNAttributeManager::TransferName", 200, "no target cell was given to pass the name on to"},
    {"TEVGNAttributeManager::TransferName", 300,
     "the input cell carries no name to pass on (keep or modify item)"},
    {"TEVGNAttributeManager::BatchGet", 100, "no body was given"},
    {"TEVGNAttributeManager::BatchGet", 200, "an expected cell of the body is missing"},
    {"TEVGNAttributeManager::BatchGet", 300, "an expected cell of the body carries no name"},
    // Session: journals to names.
    {"TEVGNJournalTranslator::ConvertJournalToNaming", 100, "a journal item could not be turned into names"},
    {"TEVGNJournalTranslator::ConvertJournalToNaming", 200, "the body's expected cells cannot be read"},
    {"TEVGNJournalTranslator::ConvertJournalToNaming", 300, "an expected cell of the body is missing"},
    {"TEVGNJournalTranslator::ConvertJournalToNaming", 400,
     "the operation's identifier-only name, for the cells no item named, cannot be made"},
    {"TEVGNJournalTranslator::ConvertJournalToNaming", 500,
     "the operation's identifier-only name, for the cells no item named, came out empty"},
    {"TEVGNJournalTranslator::ConvertJournalToNaming", 600,
     "a cell that no item named cannot receive the operation's identifier-only name"},
    {"TEVGNJournalTranslator::ConvertItemToNaming", 100,
     "an input of a create or merge item is not a cell or carries no name"},
    {"TEVGNJournalTranslator::ConvertItemToNaming", 200, "a merge item's input names cannot be composed"},
    {"TEVGNJournalTranslator::ConvertItemToNaming", 300, "a create item's new name cannot be made"},
    {"TEVGNJournalTranslator::ConvertItemToNaming", 500, "an output of a create or merge item is not a cell"},
    {"TEVGNJournalTranslator::ConvertItemToNaming", 600,
     "an output of a create or merge item cannot receive the name"},
    {"TEVGNJournalTranslator::ConvertItemToNaming", 700, "a keep or modify item needs exactly one input"},
    {"TEVGNJournalTranslator::ConvertItemToNaming", 800, "the input of a keep or modify item is not a cell"},
    {"TEVGNJournalTranslator::ConvertItemToNaming", 900, "an output of a keep or modify item is not a cell"},
    {"TEVGNJournalTranslator::ConvertItemToNaming", 1000,
     "the input's name cannot be passed on to an output (keep or modify item)"},
    {"TEVGNJournalTranslator::ConvertItemToNaming", 1100,
     "an output of the item is a cell of another body than the one being named"},
    {"TEVGNJournalTranslator::GetNamesOf", 200, "an input is not a cell or carries no name"},
    {"TEVGNJournalTranslator::CheckNaming", 100, "an expected cell of the body carries no name"},
    {"TEVGNSession::CreateNaming", 100, "no body was given to name"},
    {"TEVGNSession::CreateNaming", 300, "the journal could not be turned into names"},
    {"TEVGNSession::CheckNaming", 100, "no body was given to check"},
    {"TEVGNSession::CheckNaming", 200, "an expected cell of the body carries no name"},
    // Resolve: qualified references, their record and JSON form, and the resolver.
    {"TEVGNQualifiedReference::Write", 100,
     "a reference that no record can hold: a kind outside 0-3, no name, an empty string or one with a NUL, a "
     "role outside the list"},
    {"TEVGNQualifiedReference::Read", 100, "a reference record cut short: shorter than the smallest record"},
    {"TEVGNQualifiedReference::Read", 200, "not a reference record (bad magic)"},
    {"TEVGNQualifiedReference::Read", 300, "a reference record of a version this library does not read"},
    {"TEVGNQualifiedReference::Read", 400, "a reference record damaged (checksum mismatch)"},
    {"TEVGNQualifiedReference::Read", 500,
     "a reference record with a kind outside 0-3 or a strength other than 0 or 1"},
    {"TEVGNQualifiedReference::Read", 600, "a count or a string of a reference record beyond its end"},
    {"TEVGNQualifiedReference::Read", 700,
     "a reference record whose name has no string, or with an empty string or one with a NUL"},
    {"TEVGNQualifiedReference::Read", 800, "a reference record with an unknown neighbour role"},
    {"TEVGNQualifiedReference::Read", 900, "bytes after the end of a reference record"},
    {"TEVGNQualifiedReference::WriteJson", 100,
     "a reference that no record can hold has no JSON form either"},
    {"TEVGNQualifiedReference::WriteJson", 200,
     "a string of the reference is not well-formed UTF-8: JSON cannot hold it (its record can)"},
    {"TEVGNQualifiedReference::WriteJson", 300,
     "a caller's own member without key, or with the key of another member"},
    {"TEVGNQualifiedReference::ReadJson", 100, "a reference's JSON form larger than the reader reads"},
    {"TEVGNQualifiedReference::ReadJson", 200,
     "a reference's JSON form that is not JSON (syntax, UTF-8, escapes, text after it)"},
    {"TEVGNQualifiedReference::ReadJson", 300,
     "a member of a reference's JSON form holds a value of the wrong type"},
    {"TEVGNQualifiedReference::ReadJson", 400, "a number of a reference's JSON form out of range"},
    {"TEVGNQualifiedReference::ReadJson", 500, "a member of a reference's JSON form given twice"},
    {"TEVGNQualifiedReference::ReadJson", 600, "an unknown member in a reference's JSON form"},
    {"TEVGNQualifiedReference::ReadJson", 700, "a member missing from a reference's JSON form"},
    {"TEVGNQualifiedReference::ReadJson", 800,
     "a value no reference holds: an unknown version, kind or role, an empty string or one with a NUL, a "
     "name without string"},
    {"TEVGNQualifiedReference::ReadJson", 900,
     "the record of a reference's JSON form is not hex or is refused"},
    {"TEVGNQualifiedReference::ReadJson", 1000,
     "a member of a reference's JSON form does not say what its record says"},
    {"TEVGNResolver::Index", 100, "no body was given to index"},
    {"TEVGNResolver::Index", 200, "the name of a cell of the body cannot be read"},
    {"TEVGNResolver::CreateReference", 100, "the resolver has indexed no body"},
    {"TEVGNResolver::CreateReference", 200, "the position is not a cell of the indexed body"},
    {"TEVGNResolver::CreateReference", 300, "the cell carries no name: it has no reference"},
    {"TEVGNResolver::CreateReference", 400, "the cell's dimension is not 0 to 3"},
    {"TEVGNResolver::Resolve", 100, "the resolver has indexed no body"},
    {"TEVGNStabilityReport::Compare", 100, "a body's cells or names cannot be read into the report"},
    {"TEVGNStabilityReport::GetResolution", 100,
     "the line is not one of the report's, or has no such resolution"},
};

}  // namespace

// The span refers to the constant array itself, with no copy made. It stays valid for the whole
// run, and callers can keep it or pointers to its rows without owning anything. The rows come in
// the order they are written above, which is also the order in which the traces command prints
// them, so moving a row changes that output.
std::span<const TracePoint> TracePoints() {
  return kTracePoints;
}

// Both parts of the key have to match exactly. Code 100 with "TEVGNNameSimple::Unstream" gives the
// meaning about an empty string or a NUL character, while code 200 with the same name gives null,
// because that function has no row for 200. Null is a normal answer, so callers have to test it
// before using the text. The scan visits the rows one by one, which suits a small table read only
// when a trace is reported.
const char* MeaningOfTrace(int iCode, std::string_view iName) {
  // The integer test comes first, so the names are compared only for rows whose code already fits.
  // Comparing a string_view with the row's pointer compares characters, not addresses, so a name
  // that comes from another literal or from a buffer still matches. The lambda may capture the
  // arguments by reference because the search ends before this function returns.
  const auto it =
      std::find_if(std::begin(kTracePoints), std::end(kTracePoints),
                   [&](const TracePoint& iPoint) { return iPoint.code == iCode && iName == iPoint.name; });
  // The end iterator points past the last row and must not be dereferenced, hence the test before
  // reading the meaning. The pointer returned is to a string literal, so it outlives the call and
  // must not be freed.
  return it == std::end(kTracePoints) ? nullptr : it->meaning;
}

// Code 200 from TEVGNAttributeManager::GetNameOfCell becomes "200
// TEVGNAttributeManager::GetNameOfCell: the cell carries no name". With code 250, which has no
// row, the result is "250 TEVGNAttributeManager::GetNameOfCell", with neither colon nor trailing
// space. No line break is added; the callers in the tool write their own indentation and line end.
std::string DescribeTrace(const TEVSysTrace& iTrace) {
  // The number is converted to a string first so that the following + operators concatenate; an
  // int plus a literal would be pointer arithmetic instead.
  std::string text = std::to_string(iTrace.code) + " " + iTrace.name;
  // The null test is required, as appending a null character pointer is undefined behaviour. The
  // separator is added together with the meaning, so an unknown trace does not end in a dangling
  // colon. It is wrapped in a std::string because two character pointers cannot be added.
  if (const char* meaning = MeaningOfTrace(iTrace.code, iTrace.name)) text += std::string(": ") + meaning;
  return text;
}

}  // namespace tevgn
