// The history a recipe's run writes, read back by the tool's reader: it records what bounds every cell
// of every body as the bridge built it, a model named from it answers the same boundary relations as
// the bridge's bodies, and the boundaries change no name.
#include <gtest/gtest.h>

#include <BRepTools.hxx>
#include <BRepTools_WireExplorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Iterator.hxx>
#include <TopoDS_Wire.hxx>
#include <nlohmann/json.hpp>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "History.h"
#include "Naming.h"
#include "Run.h"
#include "TEVGNName.h"
#include "TEVListValTEVUnicodeString.h"
#include "TEVModel.h"
#include "TEVOcctRecipe.h"

namespace {

using tevocct::RecipeRun;

std::vector<std::uint32_t> Copy(std::span<const std::uint32_t> iCells) {
  return {iCells.begin(), iCells.end()};
}

// Names every operation of the history into a model; fails the test on a naming failure.
void NameInto(const std::string& iText, TEVModel& oModel) {
  const tevgn::History history = tevgn::ParseHistory(iText, "run.history.json");
  std::ostringstream errors;
  ASSERT_EQ(tevgn::NameHistory(history, tevgn::RunOptions{}, errors, oModel), tevgn::kSuccess)
      << errors.str();
}

std::string NameText(const tevgn::NameReader& iReader, TEVCell* iCell) {
  TEVGNName* name = iReader.NameOf(iCell);
  TEVListValTEVUnicodeString content;
  if (!name || FAILED(name->GetContent(content))) return "(no name)";
  std::string text;
  for (int s = 1; s <= content.Size(); ++s) text += (s > 1 ? "," : "") + std::string(content[s].View());
  return text;
}

TEST(OcctHistoryTest, ABoxsHistoryRecordsEveryFacesLoopAndEveryEdgesVertices) {
  const RecipeRun run = tevocct::RunRecipe(
      R"({"version": 1, "steps": [{"id": "box", "box": {"size": [10, 20, 30]}}]})", "box.json", {});
  const nlohmann::json history = nlohmann::json::parse(run.HistoryText());
  const nlohmann::json& operation = history["operations"][0];
  ASSERT_TRUE(operation.contains("boundaries"));
  const nlohmann::json& boundaries = operation["boundaries"];
  const auto idsOf = [](const nlohmann::json& iList) {
    std::vector<std::string> ids;
    for (const nlohmann::json& id : iList) ids.push_back(id.get<std::string>());
    return ids;
  };
  const auto allOf = [&](const char* iKind) { return idsOf(operation["cells"][iKind]); };
  ASSERT_EQ(allOf("faces").size(), 6u);
  ASSERT_EQ(allOf("edges").size(), 12u);
  for (const std::string& face : allOf("faces")) {
    SCOPED_TRACE(face);
    ASSERT_TRUE(boundaries.contains(face));
    ASSERT_EQ(boundaries[face].size(), 1u);  // one loop
    EXPECT_EQ(boundaries[face][0].size(), 4u);
  }
  for (const std::string& edge : allOf("edges")) {
    SCOPED_TRACE(edge);
    ASSERT_TRUE(boundaries.contains(edge));
    const std::vector<std::string> vertices = idsOf(boundaries[edge]);
    ASSERT_EQ(vertices.size(), 2u);
    EXPECT_NE(vertices[0], vertices[1]);
  }
  ASSERT_TRUE(boundaries.contains("s1"));
  ASSERT_EQ(boundaries["s1"].size(), 1u);  // one shell of the six faces
  EXPECT_EQ(boundaries["s1"][0].size(), 6u);
  for (const std::string& vertex : allOf("vertices")) EXPECT_FALSE(boundaries.contains(vertex)) << vertex;
}

TEST(OcctHistoryTest, AModelNamedFromTheHistoryHasTheBridgesBoundariesAndTheSameNames) {
  // Faces with several loops (the holes through the plate), seams, split and filleted faces.
  for (const char* recipe : {"slotted-block.json", "fillet-chain.json", "hole-pattern.json"}) {
    SCOPED_TRACE(recipe);
    const RecipeRun run = tevocct::RunRecipeFile(std::string(TEVGN_EXAMPLES_DIR) + "/occt/" + recipe, {});
    const std::string text = run.HistoryText();
    TEVModel model;
    ASSERT_NO_FATAL_FAILURE(NameInto(text, model));
    ASSERT_EQ(model.GetBodyCount(), static_cast<int>(run.bodies.size()));
    // The same history without its boundaries.
    nlohmann::json bare = nlohmann::json::parse(text);
    for (nlohmann::json& operation : bare["operations"]) operation.erase("boundaries");
    TEVModel bareModel;
    ASSERT_NO_FATAL_FAILURE(NameInto(bare.dump(), bareModel));
    const tevgn::NameReader reader;
    for (int b = 1; b <= model.GetBodyCount(); ++b) {
      const TEVBody& bridge = *run.bodies[static_cast<std::size_t>(b - 1)].named->Body().GetPointer();
      const TEVBody& named = *model.GetBody(b).GetPointer();
      const TEVBody& bareBody = *bareModel.GetBody(b).GetPointer();
      SCOPED_TRACE(run.bodies[static_cast<std::size_t>(b - 1)].name);
      ASSERT_EQ(named.GetCellCount(), bridge.GetCellCount());
      EXPECT_TRUE(named.HasBoundaries());
      EXPECT_FALSE(bareBody.HasBoundaries());
      for (int p = 1; p <= bridge.GetCellCount(); ++p) {
        SCOPED_TRACE(p);
        ASSERT_EQ(named.GetBoundaryGroupCount(p), bridge.GetBoundaryGroupCount(p));
        for (int g = 1; g <= bridge.GetBoundaryGroupCount(p); ++g)
          EXPECT_EQ(Copy(named.GetBoundaryGroup(p, g)), Copy(bridge.GetBoundaryGroup(p, g)));
        EXPECT_EQ(Copy(named.GetCellsBoundedBy(p)), Copy(bridge.GetCellsBoundedBy(p)));
        EXPECT_EQ(Copy(named.GetAdjacentFaces(p)), Copy(bridge.GetAdjacentFaces(p)));
        EXPECT_EQ(NameText(reader, named.GetCell(p)), NameText(reader, bareBody.GetCell(p)));
      }
    }
  }
}

// The bridge walks most wires itself; each loop it records is the one the wire explorer walks, the outer
// wire first, on every body of the examples (fillets, cuts, cylinders with seams).
TEST(OcctHistoryTest, EveryLoopRunsAsTheWireExplorerWalksIt) {
  for (const char* recipe : {"slotted-block.json", "fillet-chain.json", "hole-pattern.json"}) {
    SCOPED_TRACE(recipe);
    const RecipeRun run = tevocct::RunRecipeFile(std::string(TEVGN_EXAMPLES_DIR) + "/occt/" + recipe, {});
    for (const tevocct::RecipeBody& body : run.bodies) {
      SCOPED_TRACE(body.name);
      const tevocct::NamedShape& named = *body.named;
      for (int c = 0; c < named.CellCount(); ++c) {
        if (named.Dimension(c) != 2) continue;
        const TopoDS_Face& face = TopoDS::Face(named.CellShape(c));
        const TopoDS_Wire outer = BRepTools::OuterWire(face);
        std::vector<TopoDS_Wire> wires{outer};
        for (TopoDS_Iterator it(face); it.More(); it.Next())
          if (!it.Value().IsSame(outer)) wires.push_back(TopoDS::Wire(it.Value()));
        const TEVBody& modelBody = *named.Body().GetPointer();
        ASSERT_EQ(modelBody.GetBoundaryGroupCount(c + 1), static_cast<int>(wires.size()));
        for (std::size_t w = 0; w < wires.size(); ++w) {
          std::vector<std::uint32_t> walked;
          for (BRepTools_WireExplorer edge(wires[w], face); edge.More(); edge.Next())
            walked.push_back(static_cast<std::uint32_t>(named.CellIndex(edge.Current()) + 1));
          EXPECT_EQ(Copy(modelBody.GetBoundaryGroup(c + 1, static_cast<int>(w) + 1)), walked) << "face " << c;
        }
      }
    }
  }
}

}  // namespace
