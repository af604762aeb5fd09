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
// Usage: facetables <output .cpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <vector>

#include "effect/algorithm/FaceMesh/FaceZV106.h"
#include "effect/algorithm/FaceMesh/FaceZV295.h"
#include "render_core/framework/geometry/Delaunay.h"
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

// Flips the edge shared by two triangles so that `want` appears; false when
// no single flip gives it.
bool flipFor(std::vector<Tri>& tris, const std::vector<Vec2>& p, const Tri& want) {
    const std::set<int> w(want.begin(), want.end());
    for (size_t i = 0; i < tris.size(); ++i) {
        for (size_t j = i + 1; j < tris.size(); ++j) {
            std::vector<int> shared;
            for (int a : tris[i])
                if (std::find(tris[j].begin(), tris[j].end(), a) != tris[j].end()) shared.push_back(a);
            if (shared.size() != 2) continue;
            int pi = -1, qj = -1;
            for (int a : tris[i])
                if (a != shared[0] && a != shared[1]) pi = a;
            for (int a : tris[j])
                if (a != shared[0] && a != shared[1]) qj = a;
            const Tri t1 = {pi, qj, shared[0]};
            const Tri t2 = {pi, qj, shared[1]};
            if (sorted(t1) != sorted(want) && sorted(t2) != sorted(want)) continue;
            // The quad must be convex: both new triangles keep area and the total.
            const double before = std::fabs(area2(p, tris[i][0], tris[i][1], tris[i][2])) +
                                  std::fabs(area2(p, tris[j][0], tris[j][1], tris[j][2]));
            const double after = std::fabs(area2(p, t1[0], t1[1], t1[2])) + std::fabs(area2(p, t2[0], t2[1], t2[2]));
            if (std::fabs(before - after) > 1e-9 * std::max(1.0, before)) continue;
            tris[i] = t1;
            tris[j] = t2;
            (void)w;
            return true;
        }
    }
    return false;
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
        if (!flipFor(tris, pts, t)) std::fprintf(stderr, "triangle %d %d %d cannot be put in\n", t[0], t[1], t[2]);
    }
    std::vector<Tri> out(want);
    for (const Tri& t : tris)
        if (!has(all, t)) out.push_back(t);
    out.push_back(last);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output .cpp>\n", argv[0]);
        return 2;
    }
    const std::vector<Vec2> face240 = standardFace240();
    VQE::FaceZV295 mesh;
    std::vector<Vec2> layout;
    mesh.convert240ToBE180Interpolation(face240, layout);
    const std::vector<Tri> tris =
        triangulate(layout, {176, 177, 293, 294}, {{98, 92, 93}, {92, 98, 97}, {0, 204, 190}}, {278, 292, 285});

    FILE* f = std::fopen(argv[1], "w");
    if (!f) {
        std::perror(argv[1]);
        return 1;
    }
    std::fprintf(f, "// Generated by tools/facetables; do not edit.\n");
    std::fprintf(f, "#include \"effect/algorithm/FaceMesh/FaceZV295.h\"\n\nnamespace VQE {\n\n");
    std::fprintf(f, "const float kStdFace240Data[240][2] = {\n");
    for (size_t i = 0; i < face240.size(); ++i)
        std::fprintf(f, "    {%.6ff, %.6ff},%s", face240[i].x, face240[i].y, (i % 3 == 2) ? "\n" : "");
    std::fprintf(f, "\n};\n\n// %zu triangles.\nconst uint16_t kFace240IndicesData[1656] = {\n", tris.size());
    for (size_t i = 0; i < tris.size(); ++i)
        std::fprintf(f, "    %d, %d, %d,%s", tris[i][0], tris[i][1], tris[i][2], (i % 4 == 3) ? "\n" : "");
    std::fprintf(f, "\n};\n\n}  // namespace VQE\n");
    std::fclose(f);
    std::fprintf(stderr, "%zu triangles\n", tris.size());
    return tris.size() == 552 ? 0 : 1;
}
