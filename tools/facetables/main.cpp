// Generates the face-mesh tables that the face meshes ship as data: the
// 240-point standard face and the 295-point mesh's triangles.
//
// The standard face's points 106-239 are the 106-to-240 conversions applied
// to the 106-point standard face, with the rows that the mesh's users rely on
// stored exactly.  The triangles are a Delaunay triangulation of the used
// vertices of the standard 295-point layout; the triangles the mesh must
// contain are put in by flipping the shared edge of two neighbours where the
// triangulation lacks them, and placed first (and last) in the list.
//
// The 351-point mesh's texture table takes the standard face into its layout
// and applies the mesh's own vertex rules (forehead at 0.75, as the 106-point
// table does); its triangles are made the same way over all 339 vertices.
//
// The face makeup's tables are made on the same standard face: the 248-point
// layout's texture coordinates and its triangles with the mouth open and
// closed.
//
// It also writes the standard face as makeup packages give it (106, 240 and
// 287 points) and the face fixture of the demo photo (astronaut.png): its 106
// landmarks and the makeup contours and irises made from them.
//
// The standard deformation profile's triangle table is a Delaunay
// triangulation of its rest mesh with the rows its users rely on put in.
//
// The Tolvane deformation profile's table is made the same way over its rest
// mesh without the six vertices no triangle uses; it is written beside the
// standard profile's table, and so is the table of the engine's pomel face
// point generator (its rest mesh, every vertex used).
//
// The Pomel profile's face mesh is a Delaunay triangulation of its rest mesh
// in the same way; so are the dense 2,270-point face mesh's triangles, whose
// centroid points split the larger triangles of its first 209 points.
//
// Usage: facetables <295 tables .cpp> <351 tables .cpp> <makeup tables .inc> <fixture folder>
//                   <standard profile indices .cpp> [<pomel indices .cpp> [<dense face mesh .cpp>]]

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "effect/Features/FaceDistortionPomel/PomelFacePoints.h"
#include "effect/Features/FaceDistortionV3/TolvaneFacepoints.h"
#include "effect/Features/FaceDistortionV3/facepoints.h"
#include "effect/Features/FaceDistortionV6/DeformationV6.h"
#include "effect/Features/LustrinFaceDistortion/LustrinTolvaneFacePoints.h"
#include "effect/Features/FaceMakeupV2/algorithm/MakeupFaceTables.h"
#include "effect/Features/FaceMakeupV2/algorithm/MakeupGeometry.h"
#include "effect/algorithm/FaceMesh/FaceZV106.h"
#include "effect/algorithm/FaceMesh/FaceZV295.h"
#include "effect/algorithm/FaceMesh/FaceZV351.h"
#include "effect/algorithm/FixedFace/FixedFaceSource.h"
#include "render_core/framework/geometry/Delaunay.h"
#include <opencv2/imgproc.hpp>
#include "render_core/framework/geometry/Vertex.h"

using VRC::Vec2;
using Tri = std::array<int, 3>;

namespace {

std::vector<Vec2> standardFace240() {
    const Vec2* s = VQE::FaceZV106::stdFace106();
    std::vector<Vec2> std106(s, s + 106);
    std::vector<Vec2> out(std106);
    out.resize(240);
    VQE::FaceZV106 mesh;
    std::vector<Vec2> part(64);
    mesh.cvtEye106to240(std106, part);
    std::copy(part.begin(), part.begin() + 44, out.begin() + 106);
    mesh.cvtBrow106to240(std106, part);
    std::copy(part.begin(), part.begin() + 26, out.begin() + 150);
    mesh.cvtMouth106to240(std106, part);
    std::copy(part.begin(), part.begin() + 64, out.begin() + 176);
    const struct {
        int row;
        float u, v;
    } fixed[] = {{106, 0.366597f, 0.404028f}, {128, 0.633403f, 0.404028f}, {150, 0.331655f, 0.354725f},
                 {163, 0.668345f, 0.354725f}, {176, 0.434929f, 0.590082f}, {236, 0.426186f, 0.593516f},
                 {237, 0.573814f, 0.593516f}};
    for (const auto& f : fixed) {
        const Vec2 was = out[static_cast<size_t>(f.row)];
        if (std::fabs(was.x - f.u) > 0.001f || std::fabs(was.y - f.v) > 0.001f)
            std::fprintf(stderr, "row %d: conversion (%f, %f) far from (%f, %f)\n", f.row, was.x, was.y, f.u, f.v);
        out[static_cast<size_t>(f.row)] = Vec2(f.u, f.v);
    }
    return out;
}

double area2(const std::vector<Vec2>& p, int a, int b, int c) {
    return (static_cast<double>(p[b].x) - p[a].x) * (static_cast<double>(p[c].y) - p[a].y) -
           (static_cast<double>(p[b].y) - p[a].y) * (static_cast<double>(p[c].x) - p[a].x);
}

std::array<int, 3> sorted(Tri t) {
    std::sort(t.begin(), t.end());
    return t;
}

bool has(const std::vector<Tri>& tris, const Tri& want) {
    for (const Tri& t : tris)
        if (sorted(t) == sorted(want)) return true;
    return false;
}

bool hasEdge(const std::vector<Tri>& tris, int a, int b) {
    for (const Tri& t : tris) {
        const bool ha = std::find(t.begin(), t.end(), a) != t.end();
        const bool hb = std::find(t.begin(), t.end(), b) != t.end();
        if (ha && hb) return true;
    }
    return false;
}

// Segments p-q and r-s cross at a point inside both.
bool crosses(const std::vector<Vec2>& p, int a, int b, int c, int d) {
    if (a == c || a == d || b == c || b == d) return false;
    const double d1 = area2(p, a, b, c), d2 = area2(p, a, b, d);
    const double d3 = area2(p, c, d, a), d4 = area2(p, c, d, b);
    return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

// Puts the edge a-b in by flipping, one at a time, the edges that cross it
// (the classic constrained-edge insertion); false when it gets stuck.
bool insertEdge(std::vector<Tri>& tris, const std::vector<Vec2>& p, int a, int b) {
    for (int round = 0; round < 10000 && !hasEdge(tris, a, b); ++round) {
        bool flipped = false;
        for (size_t i = 0; i < tris.size() && !flipped; ++i) {
            for (size_t j = i + 1; j < tris.size() && !flipped; ++j) {
                std::vector<int> shared;
                for (int x : tris[i])
                    if (std::find(tris[j].begin(), tris[j].end(), x) != tris[j].end()) shared.push_back(x);
                if (shared.size() != 2 || !crosses(p, a, b, shared[0], shared[1])) continue;
                int pi = -1, qj = -1;
                for (int x : tris[i])
                    if (x != shared[0] && x != shared[1]) pi = x;
                for (int x : tris[j])
                    if (x != shared[0] && x != shared[1]) qj = x;
                // Only a convex quad can swap its diagonal.
                if (!crosses(p, pi, qj, shared[0], shared[1])) continue;
                tris[i] = {pi, qj, shared[0]};
                tris[j] = {pi, qj, shared[1]};
                flipped = true;
            }
        }
        if (!flipped) return false;
    }
    return hasEdge(tris, a, b);
}

bool putIn(std::vector<Tri>& tris, const std::vector<Vec2>& p, const Tri& want) {
    for (int e = 0; e < 3; ++e)
        if (!insertEdge(tris, p, want[e], want[(e + 1) % 3])) return false;
    return has(tris, want);
}

// Delaunay over the used vertices; `want` first (their vertex order), `last` at the end.
std::vector<Tri> triangulate(const std::vector<Vec2>& pts, const std::set<int>& unused, const std::vector<Tri>& want,
                             const Tri& last) {
    std::vector<Vec2> used;
    std::vector<int> back;
    for (int i = 0; i < static_cast<int>(pts.size()); ++i) {
        if (unused.count(i)) continue;
        used.push_back(pts[static_cast<size_t>(i)]);
        back.push_back(i);
    }
    VRC::Delaunay d;
    d.triangulate(used);
    std::vector<Tri> tris;
    for (const auto& t : d.getTriangles())
        tris.push_back({back[static_cast<size_t>(t.m_p1->m_index)], back[static_cast<size_t>(t.m_p2->m_index)],
                        back[static_cast<size_t>(t.m_p3->m_index)]});
    std::vector<Tri> all(want);
    all.push_back(last);
    for (const Tri& t : all) {
        if (has(tris, t)) continue;
        if (!putIn(tris, pts, t)) std::fprintf(stderr, "triangle %d %d %d cannot be put in\n", t[0], t[1], t[2]);
    }
    std::vector<Tri> out(want);
    for (const Tri& t : tris)
        if (!has(all, t)) out.push_back(t);
    out.push_back(last);
    return out;
}

}  // namespace

namespace {

std::vector<Vec2> standardLayout351(const std::vector<Vec2>& face240) {
    std::vector<VRC::Vec3> v;
    const auto take = [&](int from, int to) {
        for (int i = from; i <= to; ++i) v.emplace_back(face240[static_cast<size_t>(i)]);
    };
    take(0, 32);
    take(43, 51);
    take(80, 83);
    take(106, 149);
    take(176, 239);
    v.resize(VQE::FaceZV351::kVertexCount);
    std::vector<VRC::Vec3> brows;
    for (int i = 150; i <= 175; ++i) brows.emplace_back(face240[static_cast<size_t>(i)]);
    VQE::FaceZV351::deriveVertices(v.data(), brows.data(), brows.data() + 13, 0.75f);
    std::vector<Vec2> out;
    for (const auto& p : v) out.emplace_back(p.x, p.y);
    return out;
}

bool writeTables(const char* path, const char* header, const char* uvName, const std::vector<Vec2>& uv,
                 const char* indexName, const std::vector<Tri>& tris, size_t wantTriangles) {
    FILE* f = std::fopen(path, "w");
    if (!f) {
        std::perror(path);
        return false;
    }
    std::fprintf(f, "// Generated by tools/facetables; do not edit.\n");
    std::fprintf(f, "#include \"%s\"\n\nnamespace VQE {\n\n", header);
    std::fprintf(f, "const float %s[%zu][2] = {\n", uvName, uv.size());
    for (size_t i = 0; i < uv.size(); ++i)
        std::fprintf(f, "    {%.6ff, %.6ff},%s", uv[i].x, uv[i].y, (i % 3 == 2) ? "\n" : "");
    std::fprintf(f, "\n};\n\n// %zu triangles.\nconst uint16_t %s[%zu] = {\n", tris.size(), indexName,
                 3 * wantTriangles);
    for (size_t i = 0; i < tris.size(); ++i)
        std::fprintf(f, "    %d, %d, %d,%s", tris[i][0], tris[i][1], tris[i][2], (i % 4 == 3) ? "\n" : "");
    std::fprintf(f, "\n};\n\n}  // namespace VQE\n");
    std::fclose(f);
    std::fprintf(stderr, "%s: %zu triangles\n", path, tris.size());
    return tris.size() == wantTriangles;
}

}  // namespace

namespace {

// ---- Face makeup tables -------------------------------------------------

std::vector<Vec2> range(const std::vector<Vec2>& v, size_t from, size_t to) {
    return std::vector<Vec2>(v.begin() + static_cast<std::ptrdiff_t>(from), v.begin() + static_cast<std::ptrdiff_t>(to));
}

// The 248-point layout on the standard face: landmarks, the eight points
// around the face, brows, eye contours and the lips in the detector's order.
std::vector<Vec2> standardFace248() {
    namespace EM = LustrinEngine::EffectMakeupV2;
    namespace MV = VQE::MakeupV2;
    const Vec2* s = VQE::FaceZV106::stdFace106();
    const std::vector<Vec2> lm(s, s + 106);
    std::vector<Vec2> out(lm);
    const Vec2 c = lm[46];
    for (int i = 0; i < 8; ++i) {
        const float k = i < 7 ? 2.0f : 3.0f;
        const Vec2& p = lm[static_cast<size_t>(EM::EXTENDPOINTINDEXES[static_cast<size_t>(i)])];
        out.emplace_back(c.x + k * (p.x - c.x), c.y + k * (p.y - c.y));
    }
    const std::vector<Vec2> brows = MV::cvtBrow106to240(lm);
    out.insert(out.end(), brows.begin(), brows.end());
    // The eyes in the detector's order, from which the contour order takes
    // point st2cvEyeMap[i] at position i.
    const std::vector<Vec2> eyes = MV::cvtEye106to240(lm);
    for (size_t e = 0; e < 2; ++e) {
        std::vector<Vec2> detector(22);
        for (size_t i = 0; i < 22; ++i) detector[static_cast<size_t>(EM::st2cvEyeMap[i])] = eyes[22 * e + i];
        out.insert(out.end(), detector.begin(), detector.end());
    }
    const std::vector<Vec2> lips = MV::cvtMouth106to240(lm);
    for (int i = 0; i < 64; ++i) out.push_back(lips[static_cast<size_t>(EM::Pomelcv2stLipsMap[static_cast<size_t>(i)])]);
    return out;
}

bool inPolygon(const std::vector<Vec2>& p, const std::vector<int>& poly, double x, double y) {
    bool in = false;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const Vec2& a = p[static_cast<size_t>(poly[i])];
        const Vec2& b = p[static_cast<size_t>(poly[j])];
        if ((a.y > y) != (b.y > y) && x < (static_cast<double>(b.x) - a.x) * (y - a.y) / (static_cast<double>(b.y) - a.y) + a.x)
            in = !in;
    }
    return in;
}

std::vector<Tri> delaunay(const std::vector<Vec2>& pts, const std::set<int>& unused) {
    std::vector<Vec2> used;
    std::vector<int> back;
    for (int i = 0; i < static_cast<int>(pts.size()); ++i) {
        if (unused.count(i)) continue;
        used.push_back(pts[static_cast<size_t>(i)]);
        back.push_back(i);
    }
    VRC::Delaunay d;
    d.triangulate(used);
    std::vector<Tri> tris;
    for (const auto& t : d.getTriangles()) {
        Tri r{back[static_cast<size_t>(t.m_p1->m_index)], back[static_cast<size_t>(t.m_p2->m_index)],
              back[static_cast<size_t>(t.m_p3->m_index)]};
        // Counter-clockwise in texture space (y down: clockwise on screen).
        if (area2(pts, r[0], r[1], r[2]) < 0) std::swap(r[1], r[2]);
        tris.push_back(r);
    }
    return tris;
}

// Orders tris as: `first` (their own vertex order), the others, `last`.
std::vector<Tri> ordered(const std::vector<Tri>& tris, const std::vector<Tri>& first, const std::vector<Tri>& last) {
    std::vector<Tri> out(first);
    for (const Tri& t : tris)
        if (!has(first, t) && !has(last, t)) out.push_back(t);
    out.insert(out.end(), last.begin(), last.end());
    return out;
}

struct PomelMesh {
    std::vector<Vec2> uv;
    std::vector<Tri> open, closed;
};

// The 248-point mesh: one vertex per position (the contours' copies of
// landmarks win, and the landmarks the contours replace are left out), the
// inner lip outline kept as edges so that the 30 triangles of the mouth
// opening can be left out for an open mouth.
PomelMesh pomelMesh() {
    PomelMesh m;
    m.uv = standardFace248();
    std::set<int> unused;
    for (int i = 33; i <= 42; ++i) unused.insert(i);
    for (int i = 52; i <= 77; ++i) unused.insert(i);
    for (int i = 84; i <= 105; ++i) unused.insert(i);
    std::vector<Tri> tris = delaunay(m.uv, unused);
    std::vector<int> inner;
    for (int i = 201; i <= 217; ++i) inner.push_back(i);
    for (int i = 232; i >= 218; --i) inner.push_back(i);
    for (size_t i = 0; i < inner.size(); ++i) {
        const int a = inner[i], b = inner[(i + 1) % inner.size()];
        if (!insertEdge(tris, m.uv, a, b)) std::fprintf(stderr, "248 mesh: lip edge %d %d cannot be put in\n", a, b);
    }
    const std::vector<Tri> first = {{183, 172, 171}, {236, 235, 13}};
    const Tri lastOpen{247, 232, 246};
    const Tri lastClosed{216, 217, 232};
    for (const Tri& t : {first[0], first[1], lastOpen, lastClosed})
        if (!has(tris, t) && !putIn(tris, m.uv, t))
            std::fprintf(stderr, "248 mesh: triangle %d %d %d cannot be put in\n", t[0], t[1], t[2]);
    std::vector<Tri> opening, rest;
    for (const Tri& t : tris) {
        bool allInner = true;
        for (int v : t) allInner = allInner && v >= 201 && v <= 232;
        double cx = 0, cy = 0;
        for (int v : t) {
            cx += m.uv[static_cast<size_t>(v)].x / 3.0;
            cy += m.uv[static_cast<size_t>(v)].y / 3.0;
        }
        (allInner && inPolygon(m.uv, inner, cx, cy) ? opening : rest).push_back(t);
    }
    m.open = ordered(rest, first, {lastOpen});
    m.closed = m.open;
    const std::vector<Tri> mouth = ordered(opening, {}, {lastClosed});
    m.closed.insert(m.closed.end(), mouth.begin(), mouth.end());
    std::fprintf(stderr, "248 mesh: %zu open, %zu closed triangles\n", m.open.size(), m.closed.size());
    return m;
}

void writeIndexArray(FILE* f, const char* name, const std::vector<Tri>& tris) {
    std::fprintf(f, "// %zu triangles.\nconstexpr uint16_t %s[%zu] = {\n", tris.size(), name, 3 * tris.size());
    for (size_t i = 0; i < tris.size(); ++i)
        std::fprintf(f, "    %d, %d, %d,%s", tris[i][0], tris[i][1], tris[i][2], (i % 4 == 3) ? "\n" : "");
    std::fprintf(f, "\n};\n\n");
}

void writeUVArray(FILE* f, const char* name, const std::vector<Vec2>& uv) {
    std::fprintf(f, "constexpr float %s[%zu] = {\n", name, 2 * uv.size());
    for (size_t i = 0; i < uv.size(); ++i)
        std::fprintf(f, "    %.6ff, %.6ff,%s", uv[i].x, uv[i].y, (i % 3 == 2) ? "\n" : "");
    std::fprintf(f, "\n};\n\n");
}

// One eye's ring mesh.  The ring closes on itself at two vertices that lie
// at the same point (`seam` and `twin`): the triangulation is made without
// the twin, then the triangles around the seam on the lower lid's side take
// the twin instead, and two zero-area triangles join the two where the sides
// meet, so that both stay vertices of one connected mesh.
std::vector<Tri> eyeRingMesh(const std::vector<Vec2>& pts, int seam, int twin, const std::vector<Tri>& first,
                             const std::vector<Tri>& last, const char* name) {
    std::vector<Tri> tris;
    for (const Tri& t : delaunay(pts, {twin}))
        if (std::fabs(area2(pts, t[0], t[1], t[2])) > 1e-12) tris.push_back(t);
    std::vector<Tri> wanted(first);
    wanted.insert(wanted.end(), last.begin(), last.end());
    for (const Tri& t : wanted)
        if (!has(tris, t) && !putIn(tris, pts, t))
            std::fprintf(stderr, "%s: triangle %d %d %d cannot be put in\n", name, t[0], t[1], t[2]);
    const Vec2& a = pts[static_cast<size_t>(seam)];
    const Vec2& b = pts[0];
    const auto side = [&](double x, double y) {
        return (static_cast<double>(b.x) - a.x) * (y - a.y) - (static_cast<double>(b.y) - a.y) * (x - a.x) > 0;
    };
    const bool lower = side(pts[16].x, pts[16].y);
    std::set<int> upperNeighbours, lowerNeighbours;
    for (Tri& t : tris) {
        if (std::find(t.begin(), t.end(), seam) == t.end()) continue;
        double cx = 0, cy = 0;
        for (int v : t) {
            cx += pts[static_cast<size_t>(v)].x / 3.0;
            cy += pts[static_cast<size_t>(v)].y / 3.0;
        }
        const bool onLower = side(cx, cy) == lower;
        for (int& v : t) {
            if (v == seam && onLower) v = twin;
        }
        for (int v : t)
            if (v != seam && v != twin) (onLower ? lowerNeighbours : upperNeighbours).insert(v);
    }
    for (int x : upperNeighbours)
        if (lowerNeighbours.count(x)) tris.push_back({x, seam, twin});
    return ordered(tris, first, last);
}

// Both eyes: the first eye's triangles, then the same moved to the second
// eye (offset added) with their vertex order reversed.
std::vector<Tri> bothEyes(const std::vector<Tri>& eye, int offset) {
    std::vector<Tri> out(eye);
    for (const Tri& t : eye) out.push_back({t[2] + offset, t[1] + offset, t[0] + offset});
    return out;
}

// The Pomel eye texture: the Pomel eye rings of the standard face's eyes as
// the 248-point layout holds them.  The rings are built the right way up:
// built upside down with the same sides they would fold into the eye.
std::vector<Vec2> pomelEyeUV(const std::vector<Vec2>& face248) {
    namespace EM = LustrinEngine::EffectMakeupV2;
    std::vector<Vec2> t(44);
    for (size_t e = 0; e < 2; ++e)
        for (size_t i = 0; i < 22; ++i) {
            const Vec2& p = face248[140 + 22 * e + static_cast<size_t>(EM::st2cvEyeMap[i])];
            t[22 * e + i] = p;
        }
    std::vector<Vec2> uv = VQE::MakeupV2::calEyeOuterContourPomel(t, true);
    const std::vector<Vec2> second = VQE::MakeupV2::calEyeOuterContourPomel(t, false);
    uv.insert(uv.end(), second.begin(), second.end());
    return uv;
}

// The 89 mouth-part points of the standard face: the lip lines (chordal
// splines through the lip landmarks), the jaw below the mouth and the nose
// bottom above it.
std::vector<Vec2> mouthPart89(const std::vector<Vec2>& lm) {
    namespace MV = VQE::MakeupV2;
    const auto spline = [&](std::initializer_list<int> idx, const std::vector<int>& counts) {
        std::vector<Vec2> pts;
        for (int i : idx) pts.push_back(lm[static_cast<size_t>(i)]);
        return MV::catmullromInterpolate(pts, counts, MV::CHORDAL, false);
    };
    std::vector<Vec2> out = spline({84, 85, 86, 87, 88, 89, 90}, {3, 3, 2, 2, 3, 3});
    const std::vector<Vec2> upperInner = spline({96, 97, 98, 99, 100}, {4, 4, 4, 4});
    out.insert(out.end(), upperInner.begin(), upperInner.end());
    const std::vector<Vec2> lowerInner = spline({96, 103, 102, 101, 100}, {4, 4, 4, 4});
    out.insert(out.end(), lowerInner.begin() + 1, lowerInner.begin() + 16);
    const std::vector<Vec2> lowerOuter = spline({84, 95, 94, 93, 92, 91, 90}, {2, 3, 3, 3, 3, 2});
    out.insert(out.end(), lowerOuter.begin() + 1, lowerOuter.begin() + 16);
    for (int i = 8; i <= 25; ++i) out.push_back(lm[static_cast<size_t>(i)]);
    for (int i = 47; i <= 51; ++i) out.push_back(lm[static_cast<size_t>(i)]);
    out.push_back(lm[82]);
    out.push_back(lm[83]);
    return out;
}

// Removes boundary triangles (one edge on the border, the opposite vertex
// inside) from the thinnest up until `want` remain, keeping `keep`; the
// border thus stays one simple loop and every vertex stays used.
void trimBorder(std::vector<Tri>& tris, const std::vector<Vec2>& p, size_t want, const std::vector<Tri>& keep) {
    const auto edgeKey = [](int a, int b) { return a < b ? std::make_pair(a, b) : std::make_pair(b, a); };
    while (tris.size() > want) {
        std::map<std::pair<int, int>, int> uses;
        for (const Tri& t : tris)
            for (int e = 0; e < 3; ++e) ++uses[edgeKey(t[e], t[(e + 1) % 3])];
        std::set<int> border;
        for (const auto& u : uses)
            if (u.second == 1) {
                border.insert(u.first.first);
                border.insert(u.first.second);
            }
        double best = 1e300;
        size_t bestAt = tris.size();
        for (size_t i = 0; i < tris.size(); ++i) {
            const Tri& t = tris[i];
            if (has(keep, t)) continue;
            int outer = 0, opposite = -1;
            for (int e = 0; e < 3; ++e)
                if (uses[edgeKey(t[e], t[(e + 1) % 3])] == 1) {
                    ++outer;
                    opposite = t[(e + 2) % 3];
                }
            if (outer != 1 || border.count(opposite)) continue;
            // Thinness: area over the squared longest edge.
            double longest = 0;
            for (int e = 0; e < 3; ++e) {
                const Vec2& a = p[static_cast<size_t>(t[e])];
                const Vec2& b = p[static_cast<size_t>(t[(e + 1) % 3])];
                longest = std::max(longest, std::pow(static_cast<double>(a.x) - b.x, 2) + std::pow(static_cast<double>(a.y) - b.y, 2));
            }
            const double q = std::fabs(area2(p, t[0], t[1], t[2])) / longest;
            if (q < best) {
                best = q;
                bestAt = i;
            }
        }
        if (bestAt == tris.size()) {
            std::fprintf(stderr, "trim: stuck at %zu triangles\n", tris.size());
            return;
        }
        tris.erase(tris.begin() + static_cast<std::ptrdiff_t>(bestAt));
    }
}

// The mouth region of the 295-point whole face: the jaw below the mouth,
// the lips and the fill points around the mouth and on the chin.
std::vector<Tri> standMouthMesh(const std::vector<Vec2>& face295) {
    std::set<int> unused;
    std::set<int> region;
    for (int i = 9; i <= 23; ++i) region.insert(i);
    for (int i = 116; i <= 179; ++i) region.insert(i);
    for (int i = 247; i <= 251; ++i) region.insert(i);
    for (int i = 267; i <= 292; ++i) region.insert(i);
    for (int i = 0; i < static_cast<int>(face295.size()); ++i)
        if (!region.count(i)) unused.insert(i);
    std::vector<Tri> tris = delaunay(face295, unused);
    const std::vector<Tri> first = {{133, 148, 132}, {148, 133, 149}};
    const Tri last{278, 292, 285};
    for (const Tri& t : {first[0], first[1], last})
        if (!has(tris, t) && !putIn(tris, face295, t))
            std::fprintf(stderr, "stand mouth: triangle %d %d %d cannot be put in\n", t[0], t[1], t[2]);
    std::fprintf(stderr, "stand mouth: %zu triangles before trimming\n", tris.size());
    std::vector<Tri> keep(first);
    keep.push_back(last);
    trimBorder(tris, face295, 196, keep);
    return ordered(tris, first, {last});
}

// Left and right eye triangles alternating, the right ones the left ones
// moved by 87.
std::vector<Tri> alternating(const std::vector<Tri>& left) {
    std::vector<Tri> out;
    for (const Tri& t : left) {
        out.push_back(t);
        out.push_back({t[0] + 87, t[1] + 87, t[2] + 87});
    }
    return out;
}

bool writeMakeupTables(const char* path) {
    const PomelMesh pomel = pomelMesh();
    const Vec2* s = VQE::FaceZV106::stdFace106();
    const std::vector<Vec2> stdEyes = VQE::MakeupV2::cvtEye106to240(std::vector<Vec2>(s, s + 106));
    const std::vector<Vec2> ring = VQE::MakeupV2::calEyeOuterContour(stdEyes);
    std::vector<Tri> eye =
        eyeRingMesh(range(ring, 0, 82), 22, 47, {{4, 18, 3}, {18, 4, 17}, {21, 46, 0}}, {}, "eye part");
    std::fprintf(stderr, "eye part: %zu triangles per eye\n", eye.size());
    // The dense eye mesh begins with 54 triangles of the eye-part mesh: the
    // eye-part mesh lists those it shares with the dense one first.
    const std::vector<Vec2> dense = VQE::MakeupV2::calDenseEyeOuterContour(stdEyes);
    const std::vector<Tri> quoted = {{4, 18, 3}, {18, 4, 17}, {21, 46, 0}};
    const std::vector<Tri> quadSplit = {{75, 84, 87}, {75, 87, 85}};
    std::vector<Tri> wantDense(quoted);
    wantDense.insert(wantDense.end(), quadSplit.begin(), quadSplit.end());
    std::vector<Tri> denseEye = eyeRingMesh(range(dense, 0, 94), 22, 47, wantDense, {}, "dense eye");
    std::vector<Tri> shared(quoted);
    for (const Tri& t : eye)
        if (shared.size() < 54 && !has(quoted, t) && has(denseEye, t)) shared.push_back(t);
    if (shared.size() < 54) std::fprintf(stderr, "dense eye: only %zu triangles shared\n", shared.size());
    eye = ordered(eye, shared, {});
    // Shared triangles keep the eye-part mesh's vertex order.
    std::vector<Tri> denseRest;
    for (const Tri& t : denseEye)
        if (!has(shared, t)) denseRest.push_back(t);
    denseEye = shared;
    denseEye.insert(denseEye.end(), denseRest.begin(), denseRest.end());
    std::fprintf(stderr, "dense eye: %zu triangles per eye\n", denseEye.size());
    // The second eye splits the quadrilateral 75, 84, 87, 85 along 84-85.
    std::vector<Tri> denseBoth = bothEyes(denseEye, 94);
    size_t split = 0;
    for (size_t i = denseEye.size(); i < denseBoth.size(); ++i) {
        Tri back{denseBoth[i][2] - 94, denseBoth[i][1] - 94, denseBoth[i][0] - 94};
        for (size_t q = 0; q < 2; ++q) {
            if (sorted(back) != sorted(quadSplit[q])) continue;
            const Tri other = q == 0 ? Tri{84, 85, 75} : Tri{84, 87, 85};
            denseBoth[i] = {other[2] + 94, other[1] + 94, other[0] + 94};
            ++split;
        }
    }
    if (split != 2) std::fprintf(stderr, "dense eye: quadrilateral not found\n");
    const std::vector<Vec2> mouth = mouthPart89(std::vector<Vec2>(s, s + 106));
    std::vector<Tri> mouthTris = delaunay(mouth, {});
    const std::vector<Tri> mouthFirst = {{86, 85, 88}, {15, 86, 88}};
    for (const Tri& t : mouthFirst)
        if (!has(mouthTris, t) && !putIn(mouthTris, mouth, t))
            std::fprintf(stderr, "mouth part: triangle %d %d %d cannot be put in\n", t[0], t[1], t[2]);
    mouthTris = ordered(mouthTris, mouthFirst, {});
    std::fprintf(stderr, "mouth part: %zu triangles\n", mouthTris.size());
    const std::vector<Vec2> eyeUV = pomelEyeUV(pomel.uv);
    const std::vector<Tri> pomelEye =
        eyeRingMesh(range(eyeUV, 0, 87), 22, 47, {{5, 16, 17}, {16, 5, 6}}, {{86, 66, 84}}, "Pomel eye");
    std::fprintf(stderr, "Pomel eye: %zu triangles per eye\n", pomelEye.size());
    FILE* f = std::fopen(path, "w");
    if (!f) {
        std::perror(path);
        return false;
    }
    std::fprintf(f, "// Generated by tools/facetables; do not edit.\n\n");
    writeUVArray(f, "kPomelMeshUV", pomel.uv);
    writeIndexArray(f, "kPomelMouthOpen", pomel.open);
    writeIndexArray(f, "kPomelMouthClose", pomel.closed);
    writeIndexArray(f, "kEyePart", bothEyes(eye, 82));
    writeIndexArray(f, "kDenseEyePart", denseBoth);
    writeIndexArray(f, "kMouthPart", mouthTris);
    writeUVArray(f, "kPomelEyeUV", eyeUV);
    // The 295-point whole face of the standard face, every group taken from
    // the 240-point standard face as it is.
    std::vector<Vec2> uv295;
    VQE::MakeupV2::convertToBE180Interpolation(VQE::FaceZV295::stdFace240(), true, true, true, uv295);
    writeUVArray(f, "kPomelCV295UV", uv295);
    const std::vector<Tri> standMouth = standMouthMesh(uv295);
    std::fprintf(stderr, "stand mouth: %zu triangles\n", standMouth.size());
    writeIndexArray(f, "kStandMouth", standMouth);
    writeIndexArray(f, "kPomelEyeIndices", alternating(pomelEye));
    std::fclose(f);
    return standMouth.size() == 196 && pomel.open.size() == 341 && pomel.closed.size() == 371 && eye.size() == 157 && pomelEye.size() == 167 &&
           denseEye.size() == 181 && shared.size() == 54 && split == 2 && mouthTris.size() == 156;
}

}  // namespace

namespace {

// ---- The astronaut fixture ----------------------------------------------

// The 106 landmarks of the demo photo's face: the standard face carried by
// the affine map that best fits six points read off the photo (eye centres,
// nose tip, mouth corners, chin).
std::vector<Vec2> astronautFace106() {
    const struct {
        int landmark;
        double x, y;
    } seen[] = {{74, 204, 102}, {77, 246, 104}, {46, 224, 126}, {84, 204, 140}, {90, 245, 141}, {16, 225, 172}};
    const Vec2* s = VQE::FaceZV106::stdFace106();
    // Normal equations of x' = a u + b v + c (and likewise y').
    double m[3][3] = {}, rx[3] = {}, ry[3] = {};
    for (const auto& p : seen) {
        const double r[3] = {s[p.landmark].x, s[p.landmark].y, 1.0};
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) m[i][j] += r[i] * r[j];
            rx[i] += r[i] * p.x;
            ry[i] += r[i] * p.y;
        }
    }
    const auto solve = [&](const double rhs[3], double out[3]) {
        double a[3][4];
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) a[i][j] = m[i][j];
            a[i][3] = rhs[i];
        }
        for (int c = 0; c < 3; ++c) {
            int piv = c;
            for (int r = c + 1; r < 3; ++r)
                if (std::fabs(a[r][c]) > std::fabs(a[piv][c])) piv = r;
            for (int j = 0; j < 4; ++j) std::swap(a[c][j], a[piv][j]);
            for (int r = 0; r < 3; ++r) {
                if (r == c) continue;
                const double f = a[r][c] / a[c][c];
                for (int j = 0; j < 4; ++j) a[r][j] -= f * a[c][j];
            }
        }
        for (int i = 0; i < 3; ++i) out[i] = a[i][3] / a[i][i];
    };
    double ax[3], ay[3];
    solve(rx, ax);
    solve(ry, ay);
    std::vector<Vec2> out;
    for (int i = 0; i < 106; ++i) {
        const double u = s[i].x, v = s[i].y;
        out.emplace_back(static_cast<float>(ax[0] * u + ax[1] * v + ax[2]),
                         static_cast<float>(ay[0] * u + ay[1] * v + ay[2]));
    }
    return out;
}

// Centre first, then 19 points on a circle of 0.2 eye widths, starting at
// the top and going towards the face's left like the standard iris.
std::vector<Vec2> iris(const Vec2& c, float eyeWidth) {
    std::vector<Vec2> out{c};
    const double r = 0.2 * eyeWidth;
    for (int k = 0; k < 19; ++k) {
        const double a = -1.5707963267948966 - 2.0 * 3.141592653589793 * k / 19.0;
        out.emplace_back(static_cast<float>(c.x + r * std::cos(a)), static_cast<float>(c.y + r * std::sin(a)));
    }
    return out;
}

void writePoints(FILE* f, const char* name, const std::vector<Vec2>& pts, bool last) {
    std::fprintf(f, "  \"%s\": [", name);
    for (size_t i = 0; i < pts.size(); ++i)
        std::fprintf(f, "%s[%.3f, %.3f]", i ? (i % 6 == 0 ? ",\n    " : ", ") : "\n    ", pts[i].x, pts[i].y);
    std::fprintf(f, "\n  ]%s\n", last ? "" : ",");
}

// A standard-face key-point file: the point count, then one "x y" line per point.
bool writeStandardFace(const std::string& path, const std::vector<Vec2>& pts) {
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f) {
        std::perror(path.c_str());
        return false;
    }
    std::fprintf(f, "%zu\n", pts.size());
    for (const Vec2& p : pts) std::fprintf(f, "%.6f %.6f\n", p.x, p.y);
    std::fclose(f);
    return true;
}

// The standard face in the three layouts that makeup packages give: the 106
// landmarks; the 240-point list of the extra-contour models (landmarks, two
// brows, two eyes and the lips, eyes and lips in the detector's orders); and
// the 287-point list of the 248-point profile (its layout, then the iris and
// its feather ring, stored upside down as that profile reads them).
bool writeStandardFaces(const std::string& dir) {
    namespace EM = LustrinEngine::EffectMakeupV2;
    namespace MV = VQE::MakeupV2;
    const Vec2* s = VQE::FaceZV106::stdFace106();
    const std::vector<Vec2> lm(s, s + 106);
    std::vector<Vec2> face240(lm);
    const std::vector<Vec2> brows = MV::cvtBrow106to240(lm);
    face240.insert(face240.end(), brows.begin(), brows.end());
    const std::vector<Vec2> eyes = MV::cvtEye106to240(lm);
    for (size_t e = 0; e < 2; ++e) {
        std::vector<Vec2> detector(22);
        for (size_t i = 0; i < 22; ++i) detector[static_cast<size_t>(EM::st2cvEyeMap[i])] = eyes[22 * e + i];
        face240.insert(face240.end(), detector.begin(), detector.end());
    }
    const std::vector<Vec2> lips = MV::cvtMouth106to240(lm);
    for (size_t i = 0; i < 64; ++i) face240.push_back(lips[static_cast<size_t>(EM::cv2stLipsMap[i])]);
    std::vector<Vec2> face287 = standardFace248();
    for (size_t r = 0; r < 39; ++r) face287.emplace_back(EM::PomelPupilUV[3 * r], 1.0f - EM::PomelPupilUV[3 * r + 1]);
    return writeStandardFace(dir + "/standface106.txt", lm) && writeStandardFace(dir + "/standface240.txt", face240) &&
           writeStandardFace(dir + "/standface287.txt", face287);
}

bool writeAstronaut(const std::string& dir) {
    namespace MV = VQE::MakeupV2;
    const std::vector<Vec2> lm = astronautFace106();
    const std::string facePath = dir + "/astronaut_face106.json";
    FILE* f = std::fopen(facePath.c_str(), "w");
    if (!f) {
        std::perror(facePath.c_str());
        return false;
    }
    std::fprintf(f, "{\n  \"note\": \"Generated by tools/facetables: the standard face carried by the affine map that best "
                    "fits landmarks 74, 77, 46, 84, 90 and 16 to (204, 102), (246, 104), (224, 126), (204, 140), "
                    "(245, 141) and (225, 172), points read off astronaut.png\",\n");
    std::fprintf(f, "  \"image\": \"astronaut.png\",\n  \"width\": 512,\n  \"height\": 512,\n  \"id\": 1,\n");
    std::fprintf(f, "  \"yaw\": 0,\n  \"pitch\": 0,\n  \"roll\": 0,\n");
    writePoints(f, "points", lm, true);
    std::fprintf(f, "}\n");
    std::fclose(f);
    const std::string makeupPath = dir + "/astronaut_makeup.json";
    f = std::fopen(makeupPath.c_str(), "w");
    if (!f) {
        std::perror(makeupPath.c_str());
        return false;
    }
    std::fprintf(f, "{\n  \"note\": \"Generated by tools/facetables from astronaut_face106.json: contours from the "
                    "106-to-240 converters, 20-point irises on circles of 0.2 eye widths around landmarks 74 and 77\",\n");
    writePoints(f, "eyes", MV::cvtEye106to240(lm), false);
    writePoints(f, "brows", MV::cvtBrow106to240(lm), false);
    writePoints(f, "lips", MV::cvtMouth106to240(lm), false);
    writePoints(f, "leftIris", iris(lm[74], MV::distance(lm[52], lm[55])), false);
    writePoints(f, "rightIris", iris(lm[77], MV::distance(lm[58], lm[61])), true);
    std::fprintf(f, "}\n");
    std::fclose(f);
    return true;
}

}  // namespace

// A plasticine mesh's table: the frame quad over the four corner vertices
// after the generated ones, then a triangulation of the rest mesh with the
// rows the mesh's users rely on placed first.
bool writePlasticineTable(const std::string& path, const std::vector<VQE::BasicMeshVertex>& vertices,
                          const std::vector<Tri>& first, const char* what, const char* header, const char* name,
                          size_t triangles) {
    std::vector<Vec2> pts;
    for (const auto& v : vertices) pts.emplace_back(v.x, v.y);
    std::vector<Tri> tris = delaunay(pts, {});
    for (const Tri& t : first) {
        if (has(tris, t)) continue;
        if (!putIn(tris, pts, t)) {
            std::fprintf(stderr, "triangle %d %d %d cannot be put in\n", t[0], t[1], t[2]);
            return false;
        }
    }
    const std::vector<Tri> all = ordered(tris, first, {});
    const int n = static_cast<int>(vertices.size());
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f) return false;
    std::fprintf(f,
                 "// Generated by tools/facetables: the triangles of the %s mesh,\n"
                 "// behind the frame quad over the corner vertices %d to %d.\n"
                 "#include \"%s\"\n\n"
                 "namespace LustrinEngine {\n\n// %zu triangles over vertices 0 to %d.\n"
                 "const std::vector<uint16_t> %s = {\n    %d, %d, %d, %d, %d, %d,\n",
                 what, n, n + 3, header, all.size(), n - 1, name, n, n + 1, n + 2, n, n + 3, n + 2);
    for (size_t i = 0; i < all.size(); ++i)
        std::fprintf(f, "%s%d, %d, %d,%s", i % 6 == 0 ? "    " : " ", all[i][0], all[i][1], all[i][2],
                     (i % 6 == 5 || i + 1 == all.size()) ? "\n" : "");
    std::fprintf(f, "};\n\n}  // namespace LustrinEngine\n");
    return std::fclose(f) == 0 && (triangles == 0 || all.size() == triangles);
}

std::vector<VQE::Point2f_> referenceLandmarks() {
    const VQE::FixedFace face = VQE::FixedFaceSource::syntheticFace(720, 1280, 200.f, Vec2(360.f, 560.f));
    std::vector<VQE::Point2f_> landmarks;
    for (const Vec2& p : face.points) landmarks.push_back({p.x, p.y});
    return landmarks;
}

// The standard deformation profile's rest mesh (290 vertices) of the
// standard face at an eye distance of 200 px on a 720 x 1280 frame.
bool writeStandardProfileTable(const char* path) {
    const std::vector<VQE::Point2f_> landmarks = referenceLandmarks();
    VQE::facepoints generator;
    generator.setOrganParameter(VQE::Lmfiveorgan_st(), VQE::facepoints::kDefaultEyeType);
    std::vector<VQE::BasicMeshVertex> vertices(VQE::facepoints::kVertexCount);
    generator.computeMeshVertex_SDK(landmarks.data(), nullptr, 0, 0.f, vertices.data(), 720, 1280);
    return writePlasticineTable(path, vertices, {{40, 0, 78}, {0, 40, 1}, {0, 80, 38}, {80, 0, 81}},
                                "standard deformation profile's",
                                "effect/Features/FaceDistortionV3/PlasticineTolvaneIndices.h",
                                "Plasticine_tolvane_Indices", 0);
}

// The engine's pomel generator's rest mesh (300 vertices) of the same face.
bool writePlasticinePomelTable(const std::string& path) {
    namespace PM = LustrinEngine::namespace_pomel;
    const std::vector<VQE::Point2f_> landmarks = referenceLandmarks();
    PM::Lmfiveorgan organs;
    organs.setAllToValue(0.f);
    PM::facepoints generator;
    generator.setOrganParameter(organs, PM::LEYE_ONE);
    std::vector<VQE::BasicMeshVertex> vertices(PM::facepoints::kVertexCount);
    generator.computeMeshVertex_SDK(landmarks.data(), nullptr, 0, 0.f, vertices.data(), 720.f, 1280.f);
    return writePlasticineTable(path, vertices, {{40, 0, 78}, {0, 40, 1}, {38, 80, 118}, {80, 38, 81}},
                                "engine's pomel face point generator's",
                                "effect/Features/LustrinFaceDistortion/PlasticinePomelIndices.h",
                                "Plasticine_pomel_Indices", 585);
}

// The Tolvane deformation profile's rest mesh (311 vertices) of the same
// face, triangulated without the vertices the profile leaves out, with the
// rows its users rely on placed first; written as the profile's table.
bool writeTolvaneProfileTable(const std::string& path) {
    namespace TN = VQE::namespace_tolvane_new;
    const VQE::FixedFace face = VQE::FixedFaceSource::syntheticFace(720, 1280, 200.f, Vec2(360.f, 560.f));
    std::vector<VQE::Point2f_> landmarks;
    for (const Vec2& p : face.points) landmarks.push_back({p.x, p.y});
    TN::facepoints generator;
    generator.setOrganParameter(TN::Lmfiveorgan_st(), TN::facepoints::kDefaultEyeType, 1, 1);
    std::vector<VQE::BasicMeshVertex> vertices(TN::facepoints::kVertexCount);
    generator.computeMeshVertex_SDK(landmarks.data(), nullptr, 0, 0.f, vertices.data(), 720, 1280, 0.f);
    std::vector<Vec2> pts;
    for (const auto& v : vertices) pts.emplace_back(v.x, v.y);
    const std::vector<int>& skip = TN::facepoints::unusedVertices();
    const std::vector<Tri> first = {{253, 229, 264}, {240, 263, 252}, {91, 92, 11}, {52, 227, 51}};
    std::vector<Tri> tris = delaunay(pts, std::set<int>(skip.begin(), skip.end()));
    for (const Tri& t : first) {
        if (has(tris, t)) continue;
        if (!putIn(tris, pts, t)) {
            std::fprintf(stderr, "triangle %d %d %d cannot be put in\n", t[0], t[1], t[2]);
            return false;
        }
    }
    const std::vector<Tri> all = ordered(tris, first, {});
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f) return false;
    std::fprintf(f,
                 "// Generated by tools/facetables: the triangles of the Tolvane deformation profile's mesh\n"
                 "// over its 311 generated vertices.\n"
                 "#include \"effect/Features/FaceDistortionV3/TolvaneProfileIndices.h\"\n\n"
                 "namespace VQE {\nnamespace namespace_tolvane_new {\n\n// %zu triangles.\n"
                 "const std::vector<uint16_t> TolvaneMeshIndices = {\n",
                 all.size());
    for (size_t i = 0; i < all.size(); ++i)
        std::fprintf(f, "%s%d, %d, %d,%s", i % 6 == 0 ? "    " : " ", all[i][0], all[i][1], all[i][2],
                     (i % 6 == 5 || i + 1 == all.size()) ? "\n" : "");
    std::fprintf(f, "};\n\n}  // namespace namespace_tolvane_new\n}  // namespace VQE\n");
    return std::fclose(f) == 0 && all.size() == 595;
}

// The Pomel profile's face mesh (366 vertices) at rest on the standard face
// at an eye distance of 200 px on a 720 x 1280 frame: a Delaunay
// triangulation with the rows its users rely on put in first and last.
bool writePomelTable(const char* path) {
    const VQE::FixedFace face = VQE::FixedFaceSource::syntheticFace(720, 1280, 200.f, Vec2(360.f, 560.f));
    std::vector<VQE::Point2f_> landmarks;
    for (const Vec2& p : face.points) landmarks.push_back({p.x, p.y});
    VQE::namespace_pomel::facepoints generator;
    generator.setOrganParameter(VQE::namespace_pomel::Lmfiveorgan(), VQE::namespace_pomel::facepoints::kDefaultEyeType);
    std::vector<VQE::BasicMeshVertex> vertices(VQE::namespace_pomel::facepoints::kVertexCount);
    generator.computeMeshVertex_SDK(landmarks.data(), nullptr, 0, vertices.data(), 0.f, 720, 1280);
    std::vector<Vec2> pts;
    for (const auto& v : vertices) pts.emplace_back(v.x, v.y);
    const std::vector<Tri> first = {{192, 155, 263}, {263, 155, 187}, {191, 192, 262}, {262, 192, 263}, {262, 263, 186}};
    const std::vector<Tri> last = {{321, 344, 350}, {354, 118, 365}};
    std::vector<Tri> tris = delaunay(pts, {});
    bool ok = true;
    for (const std::vector<Tri>* group : {&first, &last})
        for (const Tri& t : *group) {
            if (has(tris, t)) continue;
            if (!putIn(tris, pts, t)) {
                std::fprintf(stderr, "pomel mesh: triangle %d %d %d cannot be put in\n", t[0], t[1], t[2]);
                ok = false;
            }
        }
    const std::vector<Tri> all = ordered(tris, first, last);
    FILE* f = std::fopen(path, "w");
    if (!f) return false;
    std::fprintf(f,
                 "// Generated by tools/facetables: the triangles of the Pomel face mesh at rest.\n"
                 "#include \"effect/Features/FaceDistortionPomel/PomelFaceMeshIndices.h\"\n\n"
                 "namespace VQE {\nnamespace namespace_pomel {\n\n// %zu triangles over vertices 0 to 365.\n"
                 "const std::vector<uint16_t> faceMeshIndices = {\n",
                 all.size());
    for (size_t i = 0; i < all.size(); ++i)
        std::fprintf(f, "%s%d, %d, %d,%s", i % 6 == 0 ? "    " : " ", all[i][0], all[i][1], all[i][2],
                     (i % 6 == 5 || i + 1 == all.size()) ? "\n" : "");
    std::fprintf(f, "};\n\n}  // namespace namespace_pomel\n}  // namespace VQE\n");
    return std::fclose(f) == 0 && ok;
}

// The dense 2,270-point face mesh at rest on the same standard face.  Its
// centroid points come from splitting, one after the other, the largest
// triangle of a triangulation of the first 209 points at its centroid (so
// triple t names only earlier points); its triangles are a Delaunay
// triangulation of all the points.  Areas are measured in frame pixels.
bool writeDeformationTables(const char* path) {
    namespace old = VQE::namespace_pomelold;
    const VQE::FixedFace face = VQE::FixedFaceSource::syntheticFace(720, 1280, 200.f, Vec2(360.f, 560.f));
    std::vector<VQE::Point2f_> landmarks;
    for (const Vec2& p : face.points) landmarks.push_back({p.x / 720.f, p.y / 1280.f});
    std::vector<VQE::Point2f_> mesh(old::kMeshPoints);
    old::lm_compute_interpolation_points(landmarks.data(), mesh.data(), 0.f, nullptr, 0);
    const auto pixels = [&mesh](int count) {
        std::vector<Vec2> out;
        for (int i = 0; i < count; ++i) out.emplace_back(mesh[static_cast<size_t>(i)].x * 720.f, mesh[static_cast<size_t>(i)].y * 1280.f);
        return out;
    };
    std::vector<Vec2> pts = pixels(old::kInnerFirst);
    std::vector<Tri> tris = delaunay(pts, {});
    std::vector<uint16_t> inner;
    for (int t = 0; t < old::kInnerCount; ++t) {
        size_t best = 0;
        double bestArea = -1.0;
        for (size_t i = 0; i < tris.size(); ++i) {
            const double a = std::fabs(area2(pts, tris[i][0], tris[i][1], tris[i][2]));
            if (a > bestArea) {
                bestArea = a;
                best = i;
            }
        }
        const Tri split = tris[best];
        const int c = old::kInnerFirst + t;
        for (int v : split) inner.push_back(static_cast<uint16_t>(v));
        pts.emplace_back((pts[static_cast<size_t>(split[0])].x + pts[static_cast<size_t>(split[1])].x + pts[static_cast<size_t>(split[2])].x) / 3.f,
                         (pts[static_cast<size_t>(split[0])].y + pts[static_cast<size_t>(split[1])].y + pts[static_cast<size_t>(split[2])].y) / 3.f);
        tris[best] = {split[0], split[1], c};
        tris.push_back({split[1], split[2], c});
        tris.push_back({split[2], split[0], c});
    }
    old::lm_compute_interpolation_points(landmarks.data(), mesh.data(), 0.f, inner.data(), old::kInnerCount);
    const std::vector<Vec2> all = pixels(old::kMeshPoints);
    // OpenCV's subdivision keeps to exact arithmetic over two thousand
    // points spread well beyond the frame.
    cv::Subdiv2D subdiv(cv::Rect(-20000, -20000, 40000, 40000));
    std::map<std::pair<float, float>, int> index;
    for (size_t i = 0; i < all.size(); ++i) {
        subdiv.insert(cv::Point2f(all[i].x, all[i].y));
        index[{all[i].x, all[i].y}] = static_cast<int>(i);
    }
    std::vector<cv::Vec6f> list;
    subdiv.getTriangleList(list);
    std::vector<Tri> faces;
    for (const cv::Vec6f& t : list) {
        Tri r{};
        bool inside = true;
        for (int k = 0; k < 3 && inside; ++k) {
            const auto it = index.find({t[2 * k], t[2 * k + 1]});
            inside = it != index.end();
            if (inside) r[static_cast<size_t>(k)] = it->second;
        }
        // Triangles on the subdivision's outer corners are no part of the mesh.
        if (!inside) continue;
        if (area2(all, r[0], r[1], r[2]) < 0) std::swap(r[1], r[2]);
        faces.push_back(r);
    }
    FILE* f = std::fopen(path, "w");
    if (!f) return false;
    std::fprintf(f,
                 "// Generated by tools/facetables: the dense face mesh's centroid triples and triangles.\n"
                 "#include \"effect/Features/FaceDistortionV6/FaceDeformationIndices.h\"\n\n"
                 "namespace LustrinEngine {\n\n// %d triples.\nconst std::vector<uint16_t> indices_inner = {\n",
                 old::kInnerCount);
    for (size_t i = 0; i < inner.size(); i += 3)
        std::fprintf(f, "%s%d, %d, %d,%s", (i / 3) % 6 == 0 ? "    " : " ", inner[i], inner[i + 1], inner[i + 2],
                     ((i / 3) % 6 == 5 || i + 3 == inner.size()) ? "\n" : "");
    std::fprintf(f, "};\n\n// %zu triangles over points 0 to 2269.\nconst std::vector<uint16_t> s_faceDeformationIndex = {\n",
                 faces.size());
    for (size_t i = 0; i < faces.size(); ++i)
        std::fprintf(f, "%s%d, %d, %d,%s", i % 6 == 0 ? "    " : " ", faces[i][0], faces[i][1], faces[i][2],
                     (i % 6 == 5 || i + 1 == faces.size()) ? "\n" : "");
    std::fprintf(f, "};\n\n}  // namespace LustrinEngine\n");
    std::fprintf(stderr, "dense face mesh: %zu triangles\n", faces.size());
    return std::fclose(f) == 0;
}

int main(int argc, char** argv) {
    if (argc < 6) {
        std::fprintf(stderr,
                     "usage: %s <295 tables .cpp> <351 tables .cpp> <makeup tables .inc> <fixture folder> "
                     "<standard profile indices .cpp> [<pomel indices .cpp> [<dense face mesh .cpp>]]\n",
                     argv[0]);
        return 2;
    }
    const std::vector<Vec2> face240 = standardFace240();
    VQE::FaceZV295 mesh;
    std::vector<Vec2> layout;
    mesh.convert240ToBE180Interpolation(face240, layout);
    const std::vector<Tri> tris295 =
        triangulate(layout, {176, 177, 293, 294}, {{98, 92, 93}, {92, 98, 97}, {0, 204, 190}}, {278, 292, 285});
    const std::vector<Vec2> layout351 = standardLayout351(face240);
    const std::vector<Tri> tris351 =
        triangulate(layout351, {}, {{82, 232, 83}, {232, 82, 75}, {0, 176, 164}}, {337, 34, 338});
    const bool ok295 = writeTables(argv[1], "effect/algorithm/FaceMesh/FaceZV295.h", "kStdFace240Data", face240,
                                   "kFace240IndicesData", tris295, 552);
    const bool ok351 = writeTables(argv[2], "effect/algorithm/FaceMesh/FaceZV351.h", "kStdFaceTexUV351Data",
                                   layout351, "kFace351IndicesData", tris351, 648);
    const bool okMakeup = writeMakeupTables(argv[3]);
    const bool okFixture = writeAstronaut(argv[4]) && writeStandardFaces(argv[4]);
    const bool okProfile = writeStandardProfileTable(argv[5]);
    const std::string standardTable(argv[5]);
    const size_t slash = standardTable.find_last_of('/');
    const std::string tolvaneTable =
        (slash == std::string::npos ? std::string() : standardTable.substr(0, slash + 1)) + "TolvaneProfileIndices.cpp";
    const bool okTolvane = writeTolvaneProfileTable(tolvaneTable);
    const std::string folder = slash == std::string::npos ? std::string() : standardTable.substr(0, slash + 1);
    const bool okPlasticinePomel = writePlasticinePomelTable(folder + "PlasticinePomelIndices.cpp");
    const bool okPomel = argc < 7 || writePomelTable(argv[6]);
    const bool okDense = argc < 8 || writeDeformationTables(argv[7]);
    return ok295 && ok351 && okMakeup && okFixture && okProfile && okTolvane && okPlasticinePomel && okPomel && okDense
               ? 0
               : 1;
}
