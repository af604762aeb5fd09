#pragma once
// The 248-point face layout shared by the makeup parts and published per face
// in the instance's frame bundle: 106 landmarks, eight points around the
// face, then (when the detector delivered extra contours) eyebrows, eyes and
// lips.  The texture coordinates and triangle lists of the mesh are data of
// the makeup packages' face model; they are installed once per process by
// the makeup side (setMeshTables) and read here.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "render_core/core/Vec2.h"

struct AIFaceInfoBase;
struct AIFaceInfoExtra;

namespace VQE {

// Texture coordinates and triangle lists of the 248-point mesh.  The arrays
// are not copied: they must outlive every use (static tables).
struct Face248MeshTables {
    const float* uv = nullptr;  // 496 floats: u, v of the 248 points
    const uint16_t* mouthOpen = nullptr;
    size_t mouthOpenCount = 0;  // indices, a multiple of 3
    const uint16_t* mouthClose = nullptr;
    size_t mouthCloseCount = 0;
};

class MakeupAlgorithm {
public:
    static constexpr int kFacePoints = 248;

    // The 248 points of one face; without an extra record only 0 to 113 are
    // filled and the others stay (0, 0).
    static void buildFacePoint248(const AIFaceInfoBase* face, const AIFaceInfoExtra* extra,
                                  std::vector<VRC::Vec2>& out);
    // The 64 lip points from the 106 landmarks (chordal Catmull-Rom through
    // the outer and inner lip landmarks).
    static std::vector<VRC::Vec2> cvtMouth106to240(const VRC::Vec2* landmarks106);
    // Copies the 496 texture coordinates into out, which must already hold
    // 496 elements; false (out untouched) without tables or with a short out.
    static bool getFace248UV(std::vector<float>& out);
    // The triangle indices of the mesh with the mouth open or closed as the
    // points show it; false (out emptied) without tables or with fewer than
    // 248 points.
    static bool getFaceIndex(const std::vector<VRC::Vec2>& points, std::vector<uint16_t>& out);
    static bool isMouthOpen(const std::vector<VRC::Vec2>& points);

    // Installs the process-wide tables (null removes them).
    static void setMeshTables(const Face248MeshTables* tables);
    static bool hasMeshTables();
};


}  // namespace VQE
