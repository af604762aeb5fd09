#pragma once
// Pre-baked per-frame geometry played on a mesh.  Each list holds frames of
// numbers; a list with one frame serves every index.  The frame chosen by
// currentIndex is written into fixed float slots of each vertex: positions
// 0-2, texture coordinates 3-4, colours 5-8, normals 9-11, so a driven mesh
// uses the layout POSITION, TEXCOORD0, COLOR, NORMAL.  Slots at or past the
// mesh's stride are never written.

#include "scene_engine/Runtime/Engine/Foundation/Rtti/Object.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/RTTIType.h"
#include "scene_engine/Runtime/Engine/Foundation/Vector.h"

namespace LustrinEngine {

class Mesh;
struct AABB;

class SeqMesh : public Object {
    LTG_DECLARE_RTTI(SeqMesh)
public:
    enum ReadBits { kPositions = 1, kUvs = 2, kColors = 4, kIndices = 8, kNormals = 16 };

    // Sizes the vertex data for the largest positions frame.
    void updateCapacity(Mesh* mesh) const;
    // Writes the current frame; marks the vertices dirty when readMask > 0.
    void updateMesh(Mesh* mesh) const;
    // Grows the box by every position of every frame.
    void expandBounds(AABB& box) const;

    int m_readMask = 27;
    int m_currentIndex = 0;
    Vector m_vertexDataList;
    Vector m_uvDataList;
    Vector m_colorDataList;
    Vector m_indexDataList;
    Vector m_normalDataList;
};

}  // namespace LustrinEngine
