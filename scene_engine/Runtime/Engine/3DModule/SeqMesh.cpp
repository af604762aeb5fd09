#include "scene_engine/Runtime/Engine/3DModule/SeqMesh.h"

#include <algorithm>
#include <vector>

#include "foundation/log/LELogSystem.h"
#include "scene_engine/Runtime/Engine/Foundation/Geo/AABB.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Property.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Mesh/Mesh.h"

namespace LustrinEngine {

LTG_CLASS_RTTI(SeqMesh, Object, "SeqMesh", "LustrinEngine::SeqMesh",
               Property::bind("readMask", &SeqMesh::m_readMask, 7);
               Property::bind("currentIndex", &SeqMesh::m_currentIndex, 2);
               Property::bind("vertexDataList", &SeqMesh::m_vertexDataList, 7);
               Property::bind("uvDataList", &SeqMesh::m_uvDataList, 7);
               Property::bind("colorDataList", &SeqMesh::m_colorDataList, 7);
               Property::bind("indexDataList", &SeqMesh::m_indexDataList, 7);
               Property::bind("normalDataList", &SeqMesh::m_normalDataList, 7);)

namespace {

bool isNumber(const Variant& v) {
    const VariantType t = v.getType();
    return t == VT_INT64 || t == VT_DOUBLE || t == VT_BOOL;
}

// The numbers of one frame; false for a missing frame or one that is not a
// list of numbers (such frames are skipped).
bool readFrame(const Vector& list, int frame, std::vector<float>& out) {
    out.clear();
    if (frame < 0 || frame >= list.size()) return false;
    const Variant f = list.get(frame);
    if (f.getType() != VT_VECTOR) return false;
    const Vector numbers = static_cast<Vector>(f);
    out.reserve(size_t(numbers.size()));
    for (int i = 0; i < numbers.size(); ++i) {
        const Variant n = numbers.get(i);
        if (!isNumber(n)) return false;
        out.push_back(float(n.asDouble()));
    }
    return true;
}

// A single frame serves every index; a negative index is outside.
int frameOf(const Vector& list, int current) { return list.size() >= 2 ? current : 0; }

}  // namespace

void SeqMesh::updateCapacity(Mesh* mesh) const {
    if (!mesh) return;
    size_t largest = 0;
    std::vector<float> numbers;
    for (int f = 0; f < m_vertexDataList.size(); ++f) {
        if (readFrame(m_vertexDataList, f, numbers)) largest = std::max(largest, numbers.size() / 3);
    }
    const size_t floats = size_t(mesh->getVertexStride()) * largest / 4;
    // Through the mesh so buffer objects learn the new size.
    if (mesh->getVertexStride() > 0)
        mesh->setVertexCount(int(largest));
    else
        mesh->getWritableVertexData().items().resize(floats);
}

void SeqMesh::updateMesh(Mesh* mesh) const {
    if (!mesh) return;
    updateCapacity(mesh);
    const size_t stride = mesh->getVertexStride() / 4;
    std::vector<float>& g = mesh->getWritableVertexData().items();
    std::vector<float> pos, uv, color, normal;
    const bool havePos = readFrame(m_vertexDataList, frameOf(m_vertexDataList, m_currentIndex), pos);
    const size_t n = havePos ? pos.size() / 3 : 0;
    if (m_readMask & kUvs) readFrame(m_uvDataList, frameOf(m_uvDataList, m_currentIndex), uv);
    if (m_readMask & kColors) readFrame(m_colorDataList, frameOf(m_colorDataList, m_currentIndex), color);
    if (m_readMask & kNormals) readFrame(m_normalDataList, frameOf(m_normalDataList, m_currentIndex), normal);
    // Copies `count` numbers of `src` starting at `from` into slots
    // [slot, slot + count) of vertex v, as far as the source and the stride reach.
    auto put = [&](size_t v, size_t slot, const std::vector<float>& src, size_t from, size_t count) {
        for (size_t k = 0; k < count; ++k) {
            if (slot + k >= stride || from + k >= src.size()) return;
            const size_t at = v * stride + slot + k;
            if (at < g.size()) g[at] = src[from + k];
        }
    };
    for (size_t v = 0; v < n; ++v) {
        if (m_readMask & kPositions) put(v, 0, pos, 3 * v, 3);
        if (m_readMask & kUvs) put(v, 3, uv, 2 * v, 2);
        if (m_readMask & kColors) put(v, 5, color, 4 * v, 4);
        if (m_readMask & kNormals) put(v, 9, normal, 3 * v, 3);
    }
    if (m_readMask & kIndices) {
        std::vector<float> indices;
        SubMesh* first = mesh->getSubMesh(0);
        if (first && readFrame(m_indexDataList, m_currentIndex, indices)) {
            const int vertices = mesh->getVertexCount();
            PrimitiveVector<unsigned short> list;
            bool valid = true;
            for (float f : indices) {
                if (f < 0.0f || f >= float(vertices) || f > 65535.0f) {
                    valid = false;
                    break;
                }
                list.items().push_back((unsigned short)(f));
            }
            if (valid)
                first->setTriangles(list);
            else
                LE_LOGT(LE_LOG_ERROR, LE_MESH_ERROR, "SeqMesh: triangle index past the %d vertices, frame %d skipped",
                        vertices, m_currentIndex);
        }
    }
    if (m_readMask > 0) mesh->setVertexDirty();
}

void SeqMesh::expandBounds(AABB& box) const {
    std::vector<float> numbers;
    for (int f = 0; f < m_vertexDataList.size(); ++f) {
        if (!readFrame(m_vertexDataList, f, numbers)) continue;
        for (size_t j = 1; j + 1 < numbers.size(); j += 3)
            box.expandBy(Vector3f(numbers[j - 1], numbers[j], numbers[j + 1]));
    }
}

}  // namespace LustrinEngine
