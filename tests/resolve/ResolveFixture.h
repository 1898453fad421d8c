// Bodies with boundaries and names for the resolution suites: a strip of faces side by side (the pieces
// of a split face), a named cube, and the resolver over a body.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "NameHelpers.h"
#include "TEVBody.h"
#include "TEVGNNameManager.h"
#include "TEVGNResolver.h"
#include "TraceFixture.h"
#include "attributes/TEVGNAttributeManager.h"

class ResolveFixture : public TraceFixture {
 public:
  // A strip of pieces side by side: piece i has the loop (top i, vertical i + 1, bottom i, vertical i);
  // verticals 0 and n are the strip's ends, the others the cuts between pieces. Vertices go unnamed.
  // Cells are made in piece order, or in the reverse order (a recompute that numbers them anew).
  struct StripNames {
    std::vector<std::string> faces, tops, bottoms,
        verticals;  // n, n, n, n + 1 names ("" leaves a cell unnamed)
    bool reversed = false;
  };
  struct Strip {
    TEVBody_var body = TEVBody::Create();
    std::vector<TEVCell*> faces, tops, bottoms, verticals;
  };

  Strip MakeStrip(const StripNames& iNames) {
    Strip strip;
    const std::size_t n = iNames.faces.size();
    std::vector<TEVCell*> top(n + 1), bottom(n + 1);
    for (std::size_t k = 0; k <= n; ++k) {
      top[k] = strip.body->CreateCell(0);
      bottom[k] = strip.body->CreateCell(0);
    }
    strip.tops.resize(n);
    strip.bottoms.resize(n);
    strip.verticals.resize(n + 1);
    strip.faces.resize(n);
    for (std::size_t step = 0; step <= n; ++step) {
      const std::size_t k = iNames.reversed ? n - step : step;
      strip.verticals[k] = Edge(strip.body, top[k], bottom[k], iNames.verticals[k]);
    }
    for (std::size_t step = 0; step < n; ++step) {
      const std::size_t i = iNames.reversed ? n - 1 - step : step;
      strip.tops[i] = Edge(strip.body, top[i], top[i + 1], iNames.tops[i]);
      strip.bottoms[i] = Edge(strip.body, bottom[i], bottom[i + 1], iNames.bottoms[i]);
    }
    for (std::size_t step = 0; step < n; ++step) {
      const std::size_t i = iNames.reversed ? n - 1 - step : step;
      TEVCell* face = strip.body->CreateCell(2);
      EXPECT_EQ(strip.body->SetFaceLoops(
                    face, {{strip.tops[i], strip.verticals[i + 1], strip.bottoms[i], strip.verticals[i]}}),
                S_OK);
      Name(face, iNames.faces[i]);
      strip.faces[i] = face;
    }
    return strip;
  }

  TEVCell* Edge(const TEVBody_var& iBody, TEVCell* iStart, TEVCell* iEnd, const std::string& iName) {
    TEVCell* edge = iBody->CreateCell(1);
    EXPECT_EQ(iBody->SetEdgeVertices(edge, {iStart, iEnd}), S_OK);
    Name(edge, iName);
    return edge;
  }

  // Puts a name of the comma-separated strings on the cell; "" leaves it unnamed.
  void Name(TEVCell* iCell, const std::string& iStrings) {
    if (iStrings.empty()) return;
    std::vector<std::string> strings;
    std::size_t start = 0;
    for (std::size_t comma; (comma = iStrings.find(',', start)) != std::string::npos; start = comma + 1)
      strings.push_back(iStrings.substr(start, comma - start));
    strings.push_back(iStrings.substr(start));
    TEVListValTEVUnicodeString content = Content(strings);
    NamePtr name;
    ASSERT_EQ(TEVGNName::BuildFromContent(content, name.Out()), S_OK);
    ASSERT_EQ(manager->AddNameToCell(TEVCell_var(iCell), name.Get()), S_OK);
  }

  TEVGNResolver Indexed(const TEVBody_var& iBody) {
    TEVGNResolver resolver;
    EXPECT_EQ(resolver.Index(iBody, *manager), S_OK);
    return resolver;
  }

  TEVGNQualifiedReference ReferenceTo(const TEVBody_var& iBody, const TEVCell* iCell) {
    TEVGNQualifiedReference reference;
    EXPECT_EQ(Indexed(iBody).CreateReference(iCell->GetTag(), reference), S_OK);
    return reference;
  }

  TEVGNResolution ResolveIn(const TEVBody_var& iBody, const TEVGNQualifiedReference& iReference) {
    TEVGNResolution resolution;
    EXPECT_EQ(Indexed(iBody).Resolve(iReference, resolution), S_OK);
    return resolution;
  }

  TEVGNRefPtr<TEVGNNameManager> manager{new TEVGNAttributeManager()};
};
