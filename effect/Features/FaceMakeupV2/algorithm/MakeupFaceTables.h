#pragma once
// Index and coordinate tables of the face makeup meshes, built once at load
// time and read-only afterwards.  Index tables hold three 16-bit vertex
// indices per triangle; the comment of each gives its vertex layout.  Tables
// that triangulate a layout are made by tools/facetables from the one
// standard face and committed; the rest are fixed data.

#include <cstdint>
#include <vector>

namespace LustrinEngine {
namespace EffectMakeupV2 {

using IndexTable = std::vector<uint16_t>;

// Face over the 106 landmarks (163 triangles), with the 11 forehead points
// 106-116 (184), and with the 28 border points 117-144 (256); each is a prefix
// of the next.
extern const IndexTable gFaceTriangles;
extern const IndexTable gFaceTrianglesWithForehead;
extern const IndexTable gFaceTrianglesWithForeheadBorder;
// Eye part over 2 x 82 eye-ring points (314); a second name for the same table.
extern const IndexTable gEyePartTriangles;
extern const IndexTable kTriangleIndexBE180EyeInterpolation;
// Dense eye part over 2 x 94 points (362).
extern const IndexTable kTriangleIndexDenseBE180EyeInterpolation;
// Mouth part over the 89 mouth points (156).
extern const IndexTable gMouthPartTriangle;
// Mouth region over the 295-point interpolated face (196).
extern const IndexTable gStandMouthTriangle;
// Brows over 2 x 34 brow points (118); a second name for the same table.
extern const IndexTable gBrowPartTriangles;
extern const IndexTable kTriangleIndexBE180BrowInterpolation;
// Pupils over 2 x 39 pupil vertices (114); Pomel_PupilIndex is the same table.
extern const IndexTable gStandPupilTriangle;
extern const IndexTable gEyePartRectTriangle;
extern const IndexTable gBrowPartRectTriangle;
// Whole face over the 295-point interpolated face (552).
extern const IndexTable kTriangleIndexBE180FaceInterpolation;
// Lower-lip strip over 30 local vertices (33).
extern const IndexTable kMouthIndex;

// Standard iris outline in the unit square, centre first (20 u, v pairs).
extern const std::vector<float> gStandPupilPoints;
// Anchors of the makeup MLS warp in the 295-point face, and their weights.
extern const std::vector<int> gFaceIndexForMls;
extern const std::vector<float> gFaceIndexForMlsWeight;
extern const std::vector<int> kLipv4SampleIndex;

// The 248-point (Pomel) profile.
extern const std::vector<int> EXTENDPOINTINDEXES;
extern const IndexTable Pomel_MouthOpenIndices;   // 341 triangles
extern const IndexTable Pomel_MouthCloseIndices;  // the open list + 30 over the mouth opening
extern const std::vector<float> PomelMeshUV;      // 248 u, v pairs
extern const IndexTable PomelEyeIndices;          // 334 triangles, left and right eye alternating
extern const std::vector<float> PomelEyeUV;       // 174 u, v pairs
extern const IndexTable Pomel_PupilIndex;
extern const std::vector<float> PomelPupilUV;     // 78 rows of u, v, alpha
extern const std::vector<float> PomelCV295UV;     // 295 u, v pairs
extern const std::vector<int> Pomelcv2stLipsMap;
extern const std::vector<int> Pomelcv2stEyeMap;

// Reorder tables between the detector's contour orders and ours.
extern const std::vector<int> cv2stLipsMap;
extern const std::vector<int> cv2stEyeMap;
extern const std::vector<int> st2cvEyeMap;
extern const std::vector<int> cv2cvLipsMap;
extern const std::vector<int> cv2cvEyeMap;

}  // namespace EffectMakeupV2
}  // namespace LustrinEngine
