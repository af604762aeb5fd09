#include "render_core/framework/geometry/Tess.h"

#include <GL/glu.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <new>
#include <utility>
#include <vector>

namespace VRC {
namespace tess {

struct TESStesselator {
    TESSalloc alloc;
    bool reverseContours = false;
    std::vector<std::vector<std::pair<double, double>>> contours;

    // Work state of one tessellation.
    std::vector<std::pair<double, double>> positions;  // inputs, then combined points
    int inputCount = 0;
    std::vector<int> triangles;
    bool error = false;

    // Output, allocated through `alloc`.
    TESSreal* vertices = nullptr;
    TESSindex* vertexIndices = nullptr;
    TESSindex* elements = nullptr;
    int vertexCount = 0;
    int elementCount = 0;

    void* allocate(size_t bytes) {
        if (bytes == 0) bytes = 1;
        return alloc.memalloc(alloc.userData, static_cast<unsigned>(bytes));
    }
    void release(void* p) {
        if (p) alloc.memfree(alloc.userData, p);
    }
    void freeOutput() {
        release(vertices);
        release(vertexIndices);
        release(elements);
        vertices = nullptr;
        vertexIndices = nullptr;
        elements = nullptr;
        vertexCount = elementCount = 0;
    }
};

namespace {

void* defaultAlloc(void*, unsigned int size) { return std::malloc(size); }
void defaultFree(void*, void* p) { std::free(p); }

void* toData(int index) { return reinterpret_cast<void*>(static_cast<intptr_t>(index)); }
int fromData(void* data) { return static_cast<int>(reinterpret_cast<intptr_t>(data)); }

void GLAPIENTRY onBegin(GLenum type, void* user) {
    // An edge-flag callback makes GLU emit independent triangles only.
    if (type != GL_TRIANGLES) static_cast<TESStesselator*>(user)->error = true;
}
void GLAPIENTRY onVertex(void* data, void* user) {
    static_cast<TESStesselator*>(user)->triangles.push_back(fromData(data));
}
void GLAPIENTRY onEdgeFlag(GLboolean, void*) {}
void GLAPIENTRY onCombine(GLdouble coords[3], void* /*data*/[4], GLfloat /*weight*/[4], void** out,
                          void* user) {
    auto* t = static_cast<TESStesselator*>(user);
    t->positions.emplace_back(coords[0], coords[1]);
    *out = toData(static_cast<int>(t->positions.size() - 1));
}
void GLAPIENTRY onError(GLenum, void* user) { static_cast<TESStesselator*>(user)->error = true; }
void GLAPIENTRY onEnd(void*) {}

GLenum gluWinding(int rule) {
    switch (rule) {
        case TESS_WINDING_ODD: return GLU_TESS_WINDING_ODD;
        case TESS_WINDING_NONZERO: return GLU_TESS_WINDING_NONZERO;
        case TESS_WINDING_POSITIVE: return GLU_TESS_WINDING_POSITIVE;
        case TESS_WINDING_NEGATIVE: return GLU_TESS_WINDING_NEGATIVE;
        case TESS_WINDING_ABS_GEQ_TWO: return GLU_TESS_WINDING_ABS_GEQ_TWO;
        default: return 0;
    }
}

// Runs GLU over every contour; fills t->positions and t->triangles.
bool runGlu(TESStesselator* t, GLenum winding) {
    GLUtesselator* glu = gluNewTess();
    if (!glu) return false;
    gluTessCallback(glu, GLU_TESS_BEGIN_DATA, reinterpret_cast<_GLUfuncptr>(&onBegin));
    gluTessCallback(glu, GLU_TESS_VERTEX_DATA, reinterpret_cast<_GLUfuncptr>(&onVertex));
    gluTessCallback(glu, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<_GLUfuncptr>(&onEdgeFlag));
    gluTessCallback(glu, GLU_TESS_COMBINE_DATA, reinterpret_cast<_GLUfuncptr>(&onCombine));
    gluTessCallback(glu, GLU_TESS_ERROR_DATA, reinterpret_cast<_GLUfuncptr>(&onError));
    gluTessCallback(glu, GLU_TESS_END_DATA, reinterpret_cast<_GLUfuncptr>(&onEnd));
    gluTessProperty(glu, GLU_TESS_WINDING_RULE, winding);
    gluTessNormal(glu, 0.0, 0.0, 1.0);

    gluTessBeginPolygon(glu, t);
    int index = 0;
    for (const auto& contour : t->contours) {
        gluTessBeginContour(glu);
        for (const auto& p : contour) {
            GLdouble xyz[3] = {p.first, p.second, 0.0};  // GLU copies the coordinates
            gluTessVertex(glu, xyz, toData(index++));
        }
        gluTessEndContour(glu);
    }
    gluTessEndPolygon(glu);
    gluDeleteTess(glu);
    return !t->error && t->triangles.size() % 3 == 0;
}

}  // namespace

TESStesselator* tessNewTess(TESSalloc* alloc) {
    TESSalloc record;
    if (alloc) record = *alloc;
    if (!record.memalloc || !record.memfree) {
        record.memalloc = &defaultAlloc;
        record.memfree = &defaultFree;
    }
    void* block = record.memalloc(record.userData, sizeof(TESStesselator));
    if (!block) return nullptr;
    auto* t = new (block) TESStesselator();
    t->alloc = record;
    return t;
}

void tessDeleteTess(TESStesselator* t) {
    if (!t) return;
    t->freeOutput();
    const TESSalloc alloc = t->alloc;
    t->~TESStesselator();
    alloc.memfree(alloc.userData, t);
}

void tessAddContour(TESStesselator* t, int size, const void* pointer, int stride, int count) {
    if (!t || !pointer || count <= 0 || size < 2) return;
    const auto* bytes = static_cast<const unsigned char*>(pointer);
    std::vector<std::pair<double, double>> contour;
    contour.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const auto* p = reinterpret_cast<const float*>(bytes + static_cast<size_t>(i) * stride);
        contour.emplace_back(p[0], p[1]);
    }
    t->contours.push_back(std::move(contour));
}

void tessSetOption(TESStesselator* t, int option, int value) {
    if (!t) return;
    if (option == TESS_REVERSE_CONTOURS) t->reverseContours = value != 0;
    // TESS_CONSTRAINED_DELAUNAY_TRIANGULATION: accepted, not available on GLU.
}

int tessTesselate(TESStesselator* t, int windingRule, int elementType, int polySize, int vertexSize,
                  const TESSreal*) {
    if (!t) return 0;
    t->freeOutput();
    if (elementType != TESS_POLYGONS || polySize != 3 || (vertexSize != 2 && vertexSize != 3)) return 0;
    const GLenum winding = gluWinding(windingRule);
    if (!winding) return 0;

    t->positions.clear();
    t->triangles.clear();
    t->error = false;
    if (t->reverseContours) {
        for (auto& c : t->contours) std::vector<std::pair<double, double>>(c.rbegin(), c.rend()).swap(c);
    }
    for (const auto& c : t->contours) t->positions.insert(t->positions.end(), c.begin(), c.end());
    t->inputCount = static_cast<int>(t->positions.size());
    const bool ok = runGlu(t, winding);
    if (t->reverseContours) {  // leave the stored contours as they were given
        for (auto& c : t->contours) std::vector<std::pair<double, double>>(c.rbegin(), c.rend()).swap(c);
    }
    if (!ok) return 0;

    // One output vertex per distinct position among the triangles' corners.
    std::map<std::pair<double, double>, int> byPosition;
    std::vector<int> remap(t->positions.size(), -1);
    std::vector<int> outputSource;
    for (int idx : t->triangles) {
        if (idx < 0 || idx >= static_cast<int>(t->positions.size())) return 0;
        if (remap[idx] >= 0) continue;
        auto it = byPosition.find(t->positions[idx]);
        if (it == byPosition.end()) {
            it = byPosition.emplace(t->positions[idx], static_cast<int>(outputSource.size())).first;
            outputSource.push_back(idx);
        }
        remap[idx] = it->second;
    }
    std::vector<TESSindex> elements;
    elements.reserve(t->triangles.size());
    for (size_t i = 0; i + 2 < t->triangles.size(); i += 3) {
        const int a = remap[t->triangles[i]], b = remap[t->triangles[i + 1]], c = remap[t->triangles[i + 2]];
        if (a == b || b == c || a == c) continue;  // collapsed by merging coincident points
        elements.push_back(a);
        elements.push_back(b);
        elements.push_back(c);
    }

    const size_t nv = outputSource.size();
    t->vertices = static_cast<TESSreal*>(t->allocate(nv * vertexSize * sizeof(TESSreal)));
    t->vertexIndices = static_cast<TESSindex*>(t->allocate(nv * sizeof(TESSindex)));
    t->elements = static_cast<TESSindex*>(t->allocate(elements.size() * sizeof(TESSindex)));
    if (!t->vertices || !t->vertexIndices || !t->elements) {
        t->freeOutput();
        return 0;
    }
    for (size_t v = 0; v < nv; ++v) {
        const int src = outputSource[v];
        t->vertices[v * vertexSize] = static_cast<TESSreal>(t->positions[src].first);
        t->vertices[v * vertexSize + 1] = static_cast<TESSreal>(t->positions[src].second);
        if (vertexSize == 3) t->vertices[v * vertexSize + 2] = 0.0f;
        t->vertexIndices[v] = src < t->inputCount ? src : TESS_UNDEF;
    }
    for (size_t i = 0; i < elements.size(); ++i) t->elements[i] = elements[i];
    t->vertexCount = static_cast<int>(nv);
    t->elementCount = static_cast<int>(elements.size() / 3);
    return 1;
}

int tessGetVertexCount(TESStesselator* t) { return t ? t->vertexCount : 0; }
const TESSreal* tessGetVertices(TESStesselator* t) { return t ? t->vertices : nullptr; }
const TESSindex* tessGetVertexIndices(TESStesselator* t) { return t ? t->vertexIndices : nullptr; }
int tessGetElementCount(TESStesselator* t) { return t ? t->elementCount : 0; }
const TESSindex* tessGetElements(TESStesselator* t) { return t ? t->elements : nullptr; }

}  // namespace tess
}  // namespace VRC
