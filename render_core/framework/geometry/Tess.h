#pragma once
// A small polygon tessellator with a libtess2-style interface, running on the
// GLU tessellator.  Contours are added one by one and tessellated together;
// the output is a deduplicated vertex list and triangles indexing it.
//
// Only triangle output (TESS_POLYGONS with polygon size 3) is offered.  The
// tessellator object and its output arrays are allocated through the caller's
// allocator record, so a failing allocator makes creation or tessellation
// fail instead of crashing.  Constrained Delaunay triangulation is accepted as
// an option and ignored: GLU has no equivalent and the triangles stay valid.

namespace VRC {
namespace tess {

typedef float TESSreal;
typedef int TESSindex;
struct TESStesselator;

constexpr TESSindex TESS_UNDEF = ~static_cast<TESSindex>(0);

enum TessWindingRule {
    TESS_WINDING_ODD,
    TESS_WINDING_NONZERO,
    TESS_WINDING_POSITIVE,
    TESS_WINDING_NEGATIVE,
    TESS_WINDING_ABS_GEQ_TWO,
};

enum TessElementType {
    TESS_POLYGONS,
    TESS_CONNECTED_POLYGONS,
    TESS_BOUNDARY_CONTOURS,
};

enum TessOption {
    TESS_CONSTRAINED_DELAUNAY_TRIANGULATION,
    TESS_REVERSE_CONTOURS,
};

// Allocation record.  memrealloc is not used.  The bucket sizes and extra
// vertices are accepted for compatibility; GLU manages its own memory.
struct TESSalloc {
    void* (*memalloc)(void* userData, unsigned int size) = nullptr;
    void* (*memrealloc)(void* userData, void* ptr, unsigned int size) = nullptr;
    void (*memfree)(void* userData, void* ptr) = nullptr;
    void* userData = nullptr;
    int meshEdgeBucketSize = 0;
    int meshVertexBucketSize = 0;
    int meshFaceBucketSize = 0;
    int dictNodeBucketSize = 0;
    int regionBucketSize = 0;
    int extraVertices = 0;
};

// Null when the allocator fails or the GLU tessellator cannot be created.
// A null allocator record uses malloc and free.
TESStesselator* tessNewTess(TESSalloc* alloc);
void tessDeleteTess(TESStesselator* tess);
// size: 2 or 3 coordinates per point (z is ignored); stride in bytes.
void tessAddContour(TESStesselator* tess, int size, const void* pointer, int stride, int count);
void tessSetOption(TESStesselator* tess, int option, int value);
// 1 on success, 0 on failure (unsupported element type or polygon size, a
// GLU error, an allocation failure).  vertexSize 2 or 3; normal is ignored
// (the contours are taken to lie in the xy plane).
int tessTesselate(TESStesselator* tess, int windingRule, int elementType, int polySize, int vertexSize,
                  const TESSreal* normal);

int tessGetVertexCount(TESStesselator* tess);
const TESSreal* tessGetVertices(TESStesselator* tess);
// Input index of each output vertex (in the order the points were added over
// all contours), TESS_UNDEF for vertices created at intersections.
const TESSindex* tessGetVertexIndices(TESStesselator* tess);
int tessGetElementCount(TESStesselator* tess);
const TESSindex* tessGetElements(TESStesselator* tess);

}  // namespace tess
}  // namespace VRC
