#include "render_core/framework/geometry/TessPackage.h"

#include <cmath>
#include <cstdlib>
#include <utility>

#include "foundation/log/VQELog.h"
#include "render_core/core/RenderObject.h"

namespace VRC {
namespace tess {

namespace {

constexpr size_t kMaxPositions = 65536;  // 16-bit indices
constexpr float kPi = 3.14159265358979323846f;

// Owns a tessellator for the span of one operation.
class ScopedTess {
public:
    ScopedTess(TESStesselator*& slot, TESSalloc* alloc) : m_slot(slot) { m_slot = tessNewTess(alloc); }
    ~ScopedTess() {
        tessDeleteTess(m_slot);
        m_slot = nullptr;
    }
    TESStesselator* get() const { return m_slot; }

private:
    TESStesselator*& m_slot;
};

void addContours(TESStesselator* t, const std::vector<std::vector<Vec2>>& contours) {
    static_assert(sizeof(Vec2) == 2 * sizeof(float), "Vec2 must be two packed floats");
    for (const auto& c : contours) {
        if (c.empty()) continue;
        tessAddContour(t, 2, c.data(), static_cast<int>(sizeof(Vec2)), static_cast<int>(c.size()));
    }
}

}  // namespace

TessPackage::TessPackage() {
    m_alloc.memalloc = &TessPackage::stdAlloc;
    m_alloc.memrealloc = nullptr;
    m_alloc.memfree = &TessPackage::stdFree;
    m_alloc.userData = &m_allocatedBytes;
    m_alloc.extraVertices = 256;
}

bool TessPackage::triangulation(const std::vector<std::vector<Vec2>>& contours, BoundingBox& box,
                                float depth, bool normals, bool tangents, UVType uvType,
                                int orientation, RenderObject* object, Vec3* centre) {
    if (!object) return false;
    TessMesh mesh;
    BoundingBox result = box;
    Vec3 shift;
    if (!triangulation(contours, result, depth, normals, tangents, uvType, orientation, mesh,
                       centre ? &shift : nullptr)) {
        return false;
    }
    box = result;
    if (centre) *centre = shift;
    object->setAttributeArray("attPosition", mesh.positions, BU_STATIC);
    object->setAttributeArray("attUV", mesh.uvs, BU_STATIC);
    if (!mesh.normals.empty()) object->setAttributeArray("attNormal", mesh.normals, BU_STATIC);
    if (!mesh.tangents.empty()) {
        object->setAttributeArray("attTangent", mesh.tangents, BU_STATIC);
        object->setAttributeArray("attBigTangent", mesh.bitangents, BU_STATIC);
    }
    object->setIndexArray(mesh.indices, BU_STATIC);
    return true;
}

bool TessPackage::triangulation(const std::vector<std::vector<Vec2>>& contours, BoundingBox& box,
                                float depth, bool normals, bool tangents, UVType uvType,
                                int orientation, TessMesh& mesh, Vec3* centre) {
    BoundingBox b(Vec3(box.m_min.x, box.m_min.y, 0.0f), Vec3(box.m_max.x, box.m_max.y, depth));
    Vec3 c;
    if (centre) c = (b.m_min + b.m_max) * 0.5f;
    b = BoundingBox(b.m_min - c, b.m_max - c);
    const float minX = b.m_min.x, minY = b.m_min.y;
    const float size = std::max(std::fabs(b.m_max.x - b.m_min.x), std::fabs(b.m_max.y - b.m_min.y));
    const Vec3 sphereCentre = (b.m_min + b.m_max) / 2.0f;
    // A flat extrusion has no wall height to spread the wall band over.
    const float wallScale = depth != 0.0f ? 0.4f / depth : 0.0f;
    const bool perFaceWalls = normals || tangents;

    ScopedTess scoped(m_tess, &m_alloc);
    TESStesselator* t = scoped.get();
    if (!t) return false;
    tessSetOption(t, TESS_CONSTRAINED_DELAUNAY_TRIANGULATION, 1);

    TessMesh out;
    auto uvOf = [&](const Vec3& p, float u, float v) {
        if (uvType == UV_PLANAR) return Vec2(u, v);
        Vec2 uv;
        if (uvType == UV_SPHERE) computeSphereUV(p, sphereCentre, uv);
        return uv;
    };
    auto emit = [&](const Vec2& xy, float z, float u, float v) {
        const Vec3 p = Vec3(xy.x, xy.y, z) - c;
        out.positions.push_back(p);
        out.uvs.push_back(uvOf(p, u, v));
    };
    auto tri = [&](size_t a, size_t bb, size_t d) {
        out.indices.push_back(static_cast<unsigned short>(a));
        out.indices.push_back(static_cast<unsigned short>(bb));
        out.indices.push_back(static_cast<unsigned short>(d));
    };

    // Side walls.
    for (const auto& P : contours) {
        const size_t n = P.size();
        if (n == 0) continue;
        if (out.positions.size() + n * (perFaceWalls ? 4 : 2) > kMaxPositions) return false;
        const size_t B = out.positions.size();
        size_t C = 0;
        float s = 0.0f;
        for (size_t i = 1; i <= n; ++i) {
            const Vec2& cur = orientation == 1 ? P[n - i] : P[i - 1];
            const Vec2& next = orientation == 1 ? P[n - 1 - (i % n)] : P[i % n];
            const size_t H = B + C;
            if (perFaceWalls) {
                emit(cur, depth, 0.4f, s);
                emit(cur, 0.0f, 0.6f, s);
                s += (cur - next).length() * wallScale;
                emit(next, depth, 0.4f, s);
                emit(next, 0.0f, 0.6f, s);
                tri(H, H + 3, H + 1);
                tri(H, H + 2, H + 3);
                C += 4;
            } else {
                emit(cur, depth, 0.4f, s);
                emit(cur, 0.0f, 0.6f, s);
                s += (cur - next).length() * wallScale;
                tri(H, B + (C + 3) % (2 * n), H + 1);
                tri(H, B + (C + 2) % (2 * n), B + (C + 3) % (2 * n));
                C += 2;
            }
        }
    }
    addContours(t, contours);
    out.wallPositionCount = static_cast<int>(out.positions.size());
    out.wallTriangleCount = static_cast<int>(out.indices.size() / 3);

    if (!tessTesselate(t, TESS_WINDING_NONZERO, TESS_POLYGONS, m_polySize, 2, nullptr)) return false;

    // Caps: two vertices per tessellated vertex, z = 0 then z = depth.
    const int vertexCount = tessGetVertexCount(t);
    const TESSreal* verts = tessGetVertices(t);
    if (out.positions.size() + 2 * static_cast<size_t>(vertexCount) > kMaxPositions) {
        VQE_LOGE("TessPackage: mesh needs more than %zu positions", kMaxPositions);
        return false;
    }
    const size_t F = out.positions.size();
    for (int k = 0; k < vertexCount; ++k) {
        const Vec2 xy(verts[2 * k], verts[2 * k + 1]);
        const float u = size > 0.0f ? (xy.x - c.x - minX) / size : 0.0f;
        const float v = size > 0.0f ? 1.0f - (xy.y - c.y - minY) / size : 0.0f;
        emit(xy, 0.0f, 0.6f + 0.4f * u, v);
        emit(xy, depth, 0.4f - 0.4f * u, v);
    }
    const int elementCount = tessGetElementCount(t);
    const TESSindex* elems = tessGetElements(t);
    for (int e = 0; e < elementCount; ++e) {
        const TESSindex* p = elems + e * m_polySize;
        if (p[0] == TESS_UNDEF || p[1] == TESS_UNDEF || p[2] == TESS_UNDEF) continue;
        unsigned short front[3], back[3];
        for (int j = 0; j < 3; ++j) {
            front[j] = static_cast<unsigned short>(F + 2 * p[j]);
            back[j] = static_cast<unsigned short>(F + 2 * p[j] + 1);
        }
        updateCCW(front, out.positions, false);
        updateCCW(back, out.positions, true);
        out.indices.insert(out.indices.end(), front, front + 3);
        out.indices.insert(out.indices.end(), back, back + 3);
    }

    if (tangents) {
        out.normals.assign(out.positions.size(), Vec3::ZERO);
        out.tangents.assign(out.positions.size(), Vec3::ZERO);
        out.bitangents.assign(out.positions.size(), Vec3::ZERO);
        for (size_t i = 0; i + 2 < out.indices.size(); i += 3)
            updateTriNormalTangent(&out.indices[i], out.positions, out.uvs, out.normals, out.tangents,
                                   out.bitangents);
        normVertexNormal(out.normals);
        normVertexNormal(out.tangents);
        normVertexNormal(out.bitangents);
    } else if (normals) {
        out.normals.assign(out.positions.size(), Vec3::ZERO);
        for (size_t i = 0; i + 2 < out.indices.size(); i += 3)
            updateTriNormal(&out.indices[i], out.positions, out.normals);
        normVertexNormal(out.normals);
    }

    mesh = std::move(out);
    box = b;
    if (centre) *centre = c;
    return true;
}

bool TessPackage::triangulation(std::vector<float>& vertices, std::vector<unsigned short>& indices,
                                const std::vector<std::vector<Vec2>>& contours, bool reverse) {
    ScopedTess scoped(m_tess, &m_alloc);
    TESStesselator* t = scoped.get();
    if (!t) return false;
    tessSetOption(t, TESS_CONSTRAINED_DELAUNAY_TRIANGULATION, 1);
    tessSetOption(t, TESS_REVERSE_CONTOURS, reverse ? 1 : 0);
    addContours(t, contours);
    if (!tessTesselate(t, TESS_WINDING_NONZERO, TESS_POLYGONS, m_polySize, 2, nullptr)) return false;

    const int vertexCount = tessGetVertexCount(t);
    const size_t base = vertices.size() / 2;
    if (base + static_cast<size_t>(vertexCount) > kMaxPositions) {
        VQE_LOGE("TessPackage: triangulation needs more than %zu vertices", kMaxPositions);
        return false;
    }
    const TESSreal* verts = tessGetVertices(t);
    vertices.reserve(vertices.size() + 2 * static_cast<size_t>(vertexCount));
    vertices.insert(vertices.end(), verts, verts + 2 * vertexCount);
    const int elementCount = tessGetElementCount(t);
    const TESSindex* elems = tessGetElements(t);
    for (int e = 0; e < elementCount; ++e) {
        const TESSindex* p = elems + e * m_polySize;
        if (p[0] == TESS_UNDEF || p[1] == TESS_UNDEF || p[2] == TESS_UNDEF) continue;
        for (int j = 0; j < 3; ++j) indices.push_back(static_cast<unsigned short>(base + p[j]));
    }
    return true;
}

int TessPackage::checkCCW(unsigned short* tri, std::vector<Vec3>& positions) {
    const Vec3& p0 = positions[tri[0]];
    const Vec3& p1 = positions[tri[1]];
    const Vec3& p2 = positions[tri[2]];
    const double ux = p1.x - p0.x, uy = p1.y - p0.y;
    const double wx = p2.x - p0.x, wy = p2.y - p0.y;
    const double cross = ux * wy - uy * wx;
    if (cross > 1e-10) return 1;
    if (cross < -1e-10) return -1;
    if (ux * wx + uy * wy < -1e-10) return 2;
    if (ux * ux + uy * uy < wx * wx + wy * wy) return -2;
    return 0;
}

int TessPackage::updateCCW(unsigned short* tri, std::vector<Vec3>& positions, bool ccw) {
    const int r = checkCCW(tri, positions);
    if ((!ccw && r > 0) || (ccw && r <= 0)) std::swap(tri[0], tri[2]);
    return r;
}

void TessPackage::updateTriNormal(unsigned short* tri, std::vector<Vec3>& positions,
                                  std::vector<Vec3>& normals) {
    const Vec3& p0 = positions[tri[0]];
    const Vec3& p1 = positions[tri[1]];
    const Vec3& p2 = positions[tri[2]];
    Vec3 n = (p2 - p1).crossProduct(p0 - p1);
    n.normalize();
    for (int j = 0; j < 3; ++j) normals[tri[j]] += n;
}

void TessPackage::updateTriNormalTangent(unsigned short* tri, std::vector<Vec3>& positions,
                                         std::vector<Vec2>& uvs, std::vector<Vec3>& normals,
                                         std::vector<Vec3>& tangents, std::vector<Vec3>& bitangents) {
    const Vec3& p0 = positions[tri[0]];
    const Vec3& p1 = positions[tri[1]];
    const Vec3& p2 = positions[tri[2]];
    const Vec3 e2 = p2 - p1, e1 = p0 - p1;
    Vec3 n = e2.crossProduct(e1);
    n.normalize();
    const Vec2 d2 = (uvs[tri[2]] - uvs[tri[1]]) + 1e-10f;
    const Vec2 d1 = (uvs[tri[0]] - uvs[tri[1]]) + 1e-10f;
    Vec3 tangent = e1 * d2.y - e2 * d1.y;
    tangent.normalize();
    Vec3 bitangent = e1 * d2.x - e2 * d1.x;
    bitangent.normalize();
    if (tangent.crossProduct(bitangent).dotProduct(n) < 0.0f) {
        tangent = -tangent;
        bitangent = -bitangent;
    }
    for (int j = 0; j < 3; ++j) {
        normals[tri[j]] += n;
        tangents[tri[j]] += tangent;
        bitangents[tri[j]] += bitangent;
    }
}

void TessPackage::normVertexNormal(std::vector<Vec3>& vectors) {
    for (Vec3& v : vectors) v.normalize();
}

void TessPackage::computeSphereUV(const Vec3& p, const Vec3& centre, Vec2& uv) {
    Vec3 d = p - centre;
    d.normalize();
    const float y = std::max(-1.0f, std::min(1.0f, d.y));  // keep acos defined under rounding
    uv.x = std::atan2(d.z, d.x) * 0.5f / kPi + 0.5f;
    uv.y = std::acos(y) / kPi;
}

point TessPackage::PointOnQuadBeizer(point* p, float t) {
    const point a{p[0].x + (p[1].x - p[0].x) * t, p[0].y + (p[1].y - p[0].y) * t};
    const point b{p[1].x + (p[2].x - p[1].x) * t, p[1].y + (p[2].y - p[1].y) * t};
    return point{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

void* TessPackage::stdAlloc(void* userData, unsigned size) {
    if (userData) *static_cast<int*>(userData) += static_cast<int>(size);
    return std::malloc(size);
}

void TessPackage::stdFree(void*, void* p) { std::free(p); }

void* TessPackage::poolAlloc(void* userData, unsigned size) {
    auto* pool = static_cast<MemPool*>(userData);
    if (!pool) return nullptr;
    const long long rounded = (static_cast<long long>(size) + 7) & ~7LL;
    if (pool->size + rounded < pool->cap) {
        unsigned char* p = pool->buf + pool->size;
        pool->size += static_cast<int>(rounded);
        return p;
    }
    VQE_LOGE("out of mem: %d < %d!\n", static_cast<int>(pool->size + rounded), pool->cap);
    return nullptr;
}

void TessPackage::poolFree(void*, void*) {}

}  // namespace tess
}  // namespace VRC
