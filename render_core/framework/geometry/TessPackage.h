#pragma once
// Triangulation of closed 2D contours (glyph outlines, shapes) into render
// meshes: an extruded, closed 3D mesh with caps and side walls, texture
// coordinates and optional normals, tangents and bitangents; or a flat 2D
// triangulation.
//
// A package is created once and reused; each operation creates its own
// tessellator through the package's allocator record and releases it before
// returning.  Failures return false and leave the outputs untouched.  Indices
// are 16-bit: a mesh that would need more than 65536 positions is refused.

#include <cstdint>
#include <vector>

#include "render_core/core/Vec2.h"
#include "render_core/core/Vec3.h"
#include "render_core/framework/geometry/Tess.h"
#include "render_core/framework/spatial/BoundingBox.h"

namespace VRC {

class RenderObject;

namespace tess {

struct point {
    float x;
    float y;
};

// A fixed block for poolAlloc: allocations advance `size` through `buf`.
struct MemPool {
    unsigned char* buf = nullptr;
    int cap = 0;
    int size = 0;
};

// The arrays of an extruded mesh, as they are handed to a render object.
struct TessMesh {
    std::vector<Vec3> positions;
    std::vector<Vec2> uvs;
    std::vector<Vec3> normals;     // empty unless normals or tangents were asked for
    std::vector<Vec3> tangents;    // empty unless tangents were asked for
    std::vector<Vec3> bitangents;  // empty unless tangents were asked for
    std::vector<unsigned short> indices;
    int wallPositionCount = 0;
    int wallTriangleCount = 0;
};

class TessPackage {
public:
    // 0 planar (an atlas of three vertical bands: back cap, walls, front cap),
    // 1 spherical; other values give zero texture coordinates.
    enum UVType : int32_t { UV_PLANAR = 0, UV_SPHERE = 1 };

    TessPackage();
    ~TessPackage() = default;
    // The allocator record points at this object's counter.
    TessPackage(const TessPackage&) = delete;
    TessPackage& operator=(const TessPackage&) = delete;

    // Extrudes the contours from z = 0 to z = depth into `object` ("attPosition",
    // "attUV", optionally "attNormal", "attTangent", "attBigTangent", indices).
    // box: the contours' 2D bounds on entry, the mesh's 3D bounds on return.
    // orientation 1 walks every contour backwards (FreeType's PostScript fill).
    // centre, when given, receives the box centre the mesh was shifted by.
    bool triangulation(const std::vector<std::vector<Vec2>>& contours, BoundingBox& box, float depth,
                       bool normals, bool tangents, UVType uvType, int orientation,
                       RenderObject* object, Vec3* centre);
    // The same into plain arrays.
    bool triangulation(const std::vector<std::vector<Vec2>>& contours, BoundingBox& box, float depth,
                       bool normals, bool tangents, UVType uvType, int orientation, TessMesh& mesh,
                       Vec3* centre);
    // Flat triangulation: appends x, y pairs to vertices and triangles to indices.
    bool triangulation(std::vector<float>& vertices, std::vector<unsigned short>& indices,
                       const std::vector<std::vector<Vec2>>& contours, bool reverse);

    // Orientation of a triangle in the xy plane: 1 counter-clockwise, -1
    // clockwise; collinear: 2 when P0 lies between the others, -2 when P1 is
    // nearer P0 than P2 is, else 0.
    static int checkCCW(unsigned short* triangle, std::vector<Vec3>& positions);
    // Makes the triangle clockwise (ccw false) or counter-clockwise (ccw true)
    // by swapping its first and third index; returns checkCCW's answer.
    static int updateCCW(unsigned short* triangle, std::vector<Vec3>& positions, bool ccw);
    static void updateTriNormal(unsigned short* triangle, std::vector<Vec3>& positions,
                                std::vector<Vec3>& normals);
    static void updateTriNormalTangent(unsigned short* triangle, std::vector<Vec3>& positions,
                                       std::vector<Vec2>& uvs, std::vector<Vec3>& normals,
                                       std::vector<Vec3>& tangents, std::vector<Vec3>& bitangents);
    static void normVertexNormal(std::vector<Vec3>& vectors);
    static void computeSphereUV(const Vec3& p, const Vec3& centre, Vec2& uv);
    static point PointOnQuadBeizer(point* p, float t);

    // Allocator functions for the tessellator record.
    static void* stdAlloc(void* userData, unsigned size);
    static void stdFree(void* userData, void* p);
    static void* poolAlloc(void* userData, unsigned size);
    static void poolFree(void* userData, void* p);

    // The record every operation's tessellator allocates through; may be
    // replaced (e.g. by a pool) by the owner.
    TESSalloc& allocator() { return m_alloc; }
    int allocatedBytes() const { return m_allocatedBytes; }

private:
    TESSalloc m_alloc;
    TESStesselator* m_tess = nullptr;
    int m_polySize = 3;
    int m_allocatedBytes = 0;
};

}  // namespace tess
}  // namespace VRC
