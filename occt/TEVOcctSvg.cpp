/*
 * Compares the face names of two recomputes of a part and draws the later one as SVG text.
 * CompareFaces gives one verdict per cell index, and DrawSvg reads its verdicts by that same
 * index, so they must come from the part being drawn. DrawSvg meshes the shape, projects the
 * triangles that face the viewer, sorts them by depth and writes them out as polygons, followed by
 * the legend. The numeric values of FaceVerdict tie together the words, the colours and the
 * legend's counts, so their orders must change together.
 */
#include "TEVOcctSvg.h"

#include <BRepBndLib.hxx>
#include <BRepMesh_IncrementalMesh.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <Poly_Triangulation.hxx>
#include <TopLoc_Location.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>

namespace tevocct {

namespace {

struct Rgb {
  int r, g, b;
};

// Kept green, ambiguous amber, changed blue, new red.
constexpr std::array<Rgb, 4> kColours{{{70, 160, 90}, {230, 160, 40}, {70, 120, 200}, {210, 60, 60}}};

// Splits a name text at its commas: "a,b" gives "a" and "b". A text without a comma gives itself,
// and an empty text gives one empty string, so the result is never an empty vector.
std::vector<std::string> Strings(const std::string& iNameText) {
  std::vector<std::string> strings;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = iNameText.find(',', start);
    strings.push_back(
        iNameText.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) return strings;
    start = comma + 1;
  }
}

// Works in one pass over the input, so the "&" of an entity it has just written is not escaped
// again.
std::string Escaped(const std::string& iText) {
  std::string text;
  for (const char c : iText) {
    switch (c) {
      case '<':
        text += "&lt;";
        break;
      case '>':
        text += "&gt;";
        break;
      case '&':
        text += "&amp;";
        break;
      case '"':
        text += "&quot;";
        break;
      default:
        text += c;
    }
  }
  return text;
}

struct Triangle {
  std::array<double, 6> screen;  // x, y of each corner
  double depth;                  // larger: nearer the viewer
  int cell;
  double light;  // 0..1
};

}  // namespace

// The value indexes the table directly, so the words must stand in the enumerators' order.
const char* VerdictWord(FaceVerdict iVerdict) {
  static const char* const kWords[] = {"kept", "ambiguous", "changed", "new"};
  return kWords[static_cast<int>(iVerdict)];
}

std::vector<FaceVerdict> CompareFaces(const NamedShape& iBefore, const NamedShape& iAfter) {
  // Counts the faces by full name and also collects the single strings of those names. The counts
  // decide between kept and ambiguous, the strings between changed and new.
  std::map<std::string, int> before;
  std::set<std::string> beforeStrings;
  for (int c = 0; c < iBefore.CellCount(); ++c) {
    if (iBefore.Dimension(c) != 2) continue;
    ++before[iBefore.NameText(c)];
    for (const std::string& text : Strings(iBefore.NameText(c))) beforeStrings.insert(text);
  }
  std::map<std::string, int> after;
  for (int c = 0; c < iAfter.CellCount(); ++c)
    if (iAfter.Dimension(c) == 2) ++after[iAfter.NameText(c)];
  // Sized by all cells, not just faces, so that a cell index can be used on it directly.
  std::vector<FaceVerdict> verdicts(static_cast<std::size_t>(iAfter.CellCount()), FaceVerdict::kKept);
  for (int c = 0; c < iAfter.CellCount(); ++c) {
    if (iAfter.Dimension(c) != 2) continue;
    const std::string& name = iAfter.NameText(c);
    const auto found = before.find(name);
    FaceVerdict& verdict = verdicts[static_cast<std::size_t>(c)];
    if (found != before.end()) {
      // The name must be unique on both sides: carried once before but twice after, both later
      // faces become ambiguous. after[name] inserts nothing, since this face was counted above.
      verdict = found->second == 1 && after[name] == 1 ? FaceVerdict::kKept : FaceVerdict::kAmbiguous;
    } else {
      verdict = FaceVerdict::kNew;
      // One shared string is enough. With "a,b" before, a face now named "a" is changed, while one
      // named "c" is new.
      for (const std::string& text : Strings(name))
        if (beforeStrings.count(text)) verdict = FaceVerdict::kChanged;
    }
  }
  return verdicts;
}

std::string DrawSvg(const NamedShape& iPart, const std::vector<FaceVerdict>& iVerdicts,
                    const std::string& iTitle) {
  // The mesh's fineness follows the part's size.
  Bnd_Box box;
  BRepBndLib::Add(iPart.Shape(), box);
  // These bounds stand in for a shape without extent, giving a size of 1.
  double xmin = 0, ymin = 0, zmin = 0, xmax = 1, ymax = 1, zmax = 1;
  if (!box.IsVoid()) box.Get(xmin, ymin, zmin, xmax, ymax, zmax);
  // The floor keeps the mesh tolerance above zero for a part shrunk to a point.
  const double size = std::max({xmax - xmin, ymax - ymin, zmax - zmin, 1e-9});
  // The constructor does the meshing and stores the triangles in the shape's own faces, where the
  // loop below reads them, so this must come first. The tolerance is an absolute length, 0.5 for a
  // part of size 100, and 0.3 is the angular tolerance in radians.
  BRepMesh_IncrementalMesh mesh(iPart.Shape(), size / 200, Standard_False, 0.3);

  // The isometric view from (1, -1, 1): right, up and towards the viewer.
  const gp_Vec right = gp_Vec(1, 1, 0).Normalized();
  // The three view vectors are perpendicular to each other and of length 1, so the dot products
  // below give undistorted picture coordinates and depth.
  const gp_Vec up = gp_Vec(-1, 1, 2).Normalized();
  const gp_Vec toViewer = gp_Vec(1, -1, 1).Normalized();
  const gp_Vec light = gp_Vec(0.3, -0.5, 1).Normalized();

  std::vector<Triangle> triangles;
  for (int c = 0; c < iPart.CellCount(); ++c) {
    if (iPart.Dimension(c) != 2) continue;
    const TopoDS_Face& face = TopoDS::Face(iPart.CellShape(c));
    TopLoc_Location location;
    const Handle(Poly_Triangulation) triangulation = BRep_Tool::Triangulation(face, location);
    // A face that the mesher gave no triangles is left out of the picture, though the legend still
    // counts it.
    if (triangulation.IsNull()) continue;
    // The nodes are stored in the triangulation's own frame; the face's location moves them to
    // their place in the part.
    const gp_Trsf place = location.Transformation();
    const bool reversed = face.Orientation() == TopAbs_REVERSED;
    for (int t = 1; t <= triangulation->NbTriangles(); ++t) {
      int n[3];
      triangulation->Triangle(t).Get(n[0], n[1], n[2]);
      // The stored corner order follows the surface, not the face. Swapping two corners of a
      // reversed face turns the normal outwards, without which the test for hidden triangles would
      // drop the wrong side.
      if (reversed) std::swap(n[1], n[2]);
      gp_Pnt p[3];
      for (int k = 0; k < 3; ++k) p[k] = triangulation->Node(n[k]).Transformed(place);
      const gp_Vec normal = gp_Vec(p[0], p[1]).Crossed(gp_Vec(p[0], p[2]));
      // The cross product's length is twice the triangle's area, so the first test drops slivers
      // and keeps a zero vector away from Normalized below.
      if (normal.Magnitude() < 1e-15 || normal.Dot(toViewer) <= 0) continue;  // facing away: hidden
      Triangle triangle;
      triangle.depth = 0;
      for (int k = 0; k < 3; ++k) {
        const gp_Vec v(p[k].XYZ());
        triangle.screen[static_cast<std::size_t>(2 * k)] = v.Dot(right);
        // SVG's y axis points down, hence the minus sign.
        triangle.screen[static_cast<std::size_t>(2 * k + 1)] = -v.Dot(up);
        // Adds up to the mean depth of the three corners, the single value by which the whole
        // triangle is sorted.
        triangle.depth += v.Dot(toViewer) / 3;
      }
      triangle.cell = c;
      // A face turned away from the light still gets 0.55 of its colour; one that looks straight
      // at it gets all of it.
      triangle.light = 0.55 + 0.45 * std::max(0.0, normal.Normalized().Dot(light));
      triangles.push_back(triangle);
    }
  }
  // SVG paints in document order, so the nearest triangles must come last. The stable sort leaves
  // equal depths in cell order, which keeps the output repeatable.
  std::stable_sort(triangles.begin(), triangles.end(),
                   [](const Triangle& a, const Triangle& b) { return a.depth < b.depth; });

  // Without triangles the picture is 1 by 1, so the scale and the height below stay finite.
  double left = 0, top = 0, rightmost = 1, bottom = 1;
  if (!triangles.empty()) {
    // Starts from a real corner, because the initial 0 and 1 may lie outside the part's projection
    // and would widen the picture.
    left = rightmost = triangles[0].screen[0];
    top = bottom = triangles[0].screen[1];
  }
  for (const Triangle& triangle : triangles)
    for (int k = 0; k < 3; ++k) {
      left = std::min(left, triangle.screen[static_cast<std::size_t>(2 * k)]);
      rightmost = std::max(rightmost, triangle.screen[static_cast<std::size_t>(2 * k)]);
      top = std::min(top, triangle.screen[static_cast<std::size_t>(2 * k + 1)]);
      bottom = std::max(bottom, triangle.screen[static_cast<std::size_t>(2 * k + 1)]);
    }
  constexpr double kWidth = 640;
  constexpr double kMargin = 20;
  constexpr double kHeader = 40;
  constexpr double kLegend = 30;
  // The width is fixed and the height follows at the same scale: a projection 100 wide and 80 high
  // gets scale 6 and height 40 + 480 + 30 + 40 = 590.
  const double scale = (kWidth - 2 * kMargin) / std::max(rightmost - left, 1e-9);
  const double height = kHeader + (bottom - top) * scale + kLegend + 2 * kMargin;

  // Counts faces, not triangles, and includes those hidden from view.
  std::array<int, 4> counts{};
  for (int c = 0; c < iPart.CellCount(); ++c)
    if (iPart.Dimension(c) == 2 && static_cast<std::size_t>(c) < iVerdicts.size())
      ++counts[static_cast<std::size_t>(iVerdicts[static_cast<std::size_t>(c)])];

  std::ostringstream svg;
  char number[64];
  // Returns a copy of the shared buffer, so several calls can stand in one output expression.
  auto put = [&](double iValue) {
    std::snprintf(number, sizeof number, "%.2f", iValue);
    return std::string(number);
  };
  svg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << put(kWidth) << "\" height=\"" << put(height)
      << "\" viewBox=\"0 0 " << put(kWidth) << " " << put(height) << "\">\n"
      << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n"
      << "<text x=\"" << put(kMargin) << "\" y=\"26\" font-family=\"sans-serif\" font-size=\"16\">"
      << Escaped(iTitle) << "</text>\n<g stroke-linejoin=\"round\" stroke-width=\"0.6\">\n";
  for (const Triangle& triangle : triangles) {
    // A cell beyond the end of the verdicts is drawn as kept, so an empty vector gives a plain
    // picture.
    const FaceVerdict verdict = static_cast<std::size_t>(triangle.cell) < iVerdicts.size()
                                    ? iVerdicts[static_cast<std::size_t>(triangle.cell)]
                                    : FaceVerdict::kKept;
    const Rgb base = kColours[static_cast<std::size_t>(verdict)];
    char colour[16];
    std::snprintf(colour, sizeof colour, "#%02x%02x%02x", static_cast<int>(base.r * triangle.light),
                  static_cast<int>(base.g * triangle.light), static_cast<int>(base.b * triangle.light));
    svg << "<polygon points=\"";
    for (int k = 0; k < 3; ++k)
      svg << (k ? " " : "")
          << put(kMargin + (triangle.screen[static_cast<std::size_t>(2 * k)] - left) * scale) << ","
          << put(kHeader + kMargin + (triangle.screen[static_cast<std::size_t>(2 * k + 1)] - top) * scale);
    // The outline has the fill's colour, which covers the hairline gaps that renderers tend to
    // leave between adjoining polygons.
    svg << "\" fill=\"" << colour << "\" stroke=\"" << colour << "\"/>\n";
  }
  svg << "</g>\n<g font-family=\"sans-serif\" font-size=\"13\">\n";
  // Entries start at x = 20, 170, 320 and 470, and are written even when their count is 0.
  for (std::size_t v = 0; v < kColours.size(); ++v) {
    const double x = kMargin + 150.0 * static_cast<double>(v);
    const double y = height - kMargin - 12;
    char swatch[16];
    std::snprintf(swatch, sizeof swatch, "#%02x%02x%02x", kColours[v].r, kColours[v].g, kColours[v].b);
    svg << "<rect x=\"" << put(x) << "\" y=\"" << put(y) << "\" width=\"14\" height=\"14\" fill=\"" << swatch
        << "\"/><text x=\"" << put(x + 20) << "\" y=\"" << put(y + 12) << "\">"
        << VerdictWord(static_cast<FaceVerdict>(v)) << " (" << counts[v] << ")</text>\n";
  }
  svg << "</g>\n</svg>\n";
  return svg.str();
}

}  // namespace tevocct
