#pragma once
// One triangle mesh per detected face from the 106 landmarks: vertices in
// frame pixels, the standard texture coordinates of a unit face square and
// triangle indices, the faces of a frame packed one after another.  Package
// scripts build it each frame and draw a face-shaped texture with the three
// lists.  It is also the base of the 295- and 351-point meshes and owns the
// conversions from the 106 landmarks to the denser eye, eyebrow and lip sets.
//
// An instance keeps only the lists of its last build (and the working lists
// of its last conversion); every build replaces them.  The static tables are built once and never change.

#include <cstdint>
#include <vector>

#include "render_core/core/Vec2.h"
#include "render_core/core/Vec3.h"

struct AIFaceInfo;

namespace VQE {

class FaceZV106 {
public:
    static constexpr int kVertexCount = 145;
    static constexpr int kIndexCount = 768;

    FaceZV106() = default;
    virtual ~FaceZV106() = default;

    // Rebuilds the three lists for face_count faces (0 .. 10; others give none).
    virtual void buildFaceMesh(const AIFaceInfo& info);
    virtual bool isValid(const AIFaceInfo& info) const;
    // The argument is ignored here; the 295-point mesh uses it.
    virtual const std::vector<VRC::Vec3>& getMeshUV(int faceCount);
    virtual const std::vector<int32_t>& getMeshIndices(int faceCount);

    const std::vector<VRC::Vec3>& getMeshVertex() const { return m_vertices; }

    // n copies of table as (u, v, 0); a negative n counts as 0.
    void buildStdFaceTexUV(int n, const std::vector<VRC::Vec2>& table);
    // n copies of table, copy k offset by k * stride; a negative n counts as 0.
    void buildStdFaceIndices(int n, const std::vector<uint16_t>& table, uint16_t stride);

    // From the 106 landmarks of one face, overwrite the first 44, 26 and 64
    // entries of out (eye_left + eye_right, eyebrow_left + eyebrow_right and
    // lips of the extra record).  out is grown when it is shorter.
    void cvtEye106to240(const std::vector<VRC::Vec2>& points, std::vector<VRC::Vec2>& out) const;
    void cvtBrow106to240(const std::vector<VRC::Vec2>& points, std::vector<VRC::Vec2>& out) const;
    void cvtMouth106to240(const std::vector<VRC::Vec2>& points, std::vector<VRC::Vec2>& out) const;

    static const std::vector<VRC::Vec2>& stdFaceTexUV106();
    static const std::vector<uint16_t>& face106Indices();
    // The standard face (entries 0-105 of the texture table).
    static const VRC::Vec2* stdFace106();

    // The 39 derived vertices (106 .. 144) of one face from its 106 points;
    // foreheadScale is 0.85 for live faces and 0.75 for the texture table.
    static void deriveRings(VRC::Vec3* v, float foreheadScale);
    // Its two halves: the forehead arc 106 .. 116 from points 0, 32, 74 and
    // 77; the border points 117 .. 144, pushed out by 0.4 from the contour
    // (about the mid-point of 43 and 46) and from the forehead (about 43).
    static void deriveForehead(VRC::Vec3* v, float foreheadScale);
    static void deriveBorders(VRC::Vec3* v);
    // Point k (0..10) of the forehead arc over the axis o -> p, its height
    // scaled by `scale` (0.85 live, 0.75 for standard tables).
    static VRC::Vec3 foreheadArcPoint(const VRC::Vec3& o, const VRC::Vec3& p, int k, float scale);

protected:
    std::vector<VRC::Vec3> m_vertices;
    std::vector<VRC::Vec3> m_uvs;
    std::vector<int32_t> m_indices;

private:
    // Working lists of the eye conversion, kept so that an instance that
    // converts every frame allocates nothing after its first conversion.
    mutable std::vector<VRC::Vec2> m_controls;
    mutable std::vector<VRC::Vec2> m_curves[4];
};

// Script-facing mask generators: the same meshes under other class names.
template <typename T>
class GenFaceMaskWithPolicy : public T {};

}  // namespace VQE
