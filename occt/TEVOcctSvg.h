// A picture of a named part: its faces triangulated and drawn in an isometric view, far triangles
// first so that nearer faces hide them, each face coloured by how its name fared between two
// recomputes of the part, with a legend.
#pragma once

#include <string>
#include <vector>

#include "TEVOcctNaming.h"

namespace tevocct {

// How a face's name fared in a recompute: the one face with that name before and after (kept); a name
// that several faces carry in either (ambiguous); a name that only shares strings with names of before
// (changed: merged or split off); a name that before did not have (new).
enum class FaceVerdict { kKept, kAmbiguous, kChanged, kNew };

const char* VerdictWord(FaceVerdict iVerdict);

// The verdict of every cell of iAfter by cell index (faces only are compared; other cells get kKept).
std::vector<FaceVerdict> CompareFaces(const NamedShape& iBefore, const NamedShape& iAfter);

// The SVG document. iTitle is drawn above the part (escaped).
std::string DrawSvg(const NamedShape& iPart, const std::vector<FaceVerdict>& iVerdicts,
                    const std::string& iTitle);

}  // namespace tevocct
