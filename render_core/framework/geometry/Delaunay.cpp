#include "render_core/framework/geometry/Delaunay.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <utility>

#include "render_core/framework/geometry/Polygon.h"

namespace VRC {

namespace {

// Finite points, each position once (the first of equal ones), in input order.
std::vector<int> usablePoints(const std::vector<Vertex>& points) {
    auto x = [&](int i) { return points[static_cast<size_t>(i)].m_position.x; };
    auto y = [&](int i) { return points[static_cast<size_t>(i)].m_position.y; };
    std::vector<int> finite;
    finite.reserve(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        if (std::isfinite(points[i].m_position.x) && std::isfinite(points[i].m_position.y))
            finite.push_back(static_cast<int>(i));
    }
    std::vector<int> sorted = finite;
    std::stable_sort(sorted.begin(), sorted.end(), [&](int a, int b) { return x(a) < x(b) || (x(a) == x(b) && y(a) < y(b)); });
    std::vector<char> repeated(points.size(), 0);
    for (size_t k = 1; k < sorted.size(); ++k) {
        const int a = sorted[k - 1], b = sorted[k];
        if (x(a) == x(b) && y(a) == y(b)) repeated[static_cast<size_t>(b)] = 1;
    }
    std::vector<int> out;
    out.reserve(finite.size());
    for (int i : finite) {
        if (!repeated[static_cast<size_t>(i)]) out.push_back(i);
    }
    return out;
}

// Incremental Delaunay triangulation by edge flips (Lawson), with the convex
// hull closed by "ghost" triangles that share one vertex at infinity.
//
// Every decision that shapes the mesh is an orientation test, and every flip
// is made only over a strictly convex quadrilateral, so the triangles never
// overlap whatever the rounding of the in-circle test: its rounding can only
// leave a nearly co-circular edge the other way round.  The orientation test
// is exact in sign for float input: the coordinate differences are exact in
// double, so are their products, and one rounded subtraction keeps the sign.
class Builder {
public:
    static constexpr int kGhost = -1;

    explicit Builder(const std::vector<Vertex>& points) : m_points(points) {}

    // Triangles as vertex triples (counter-clockwise, y up), ghosts left out.
    std::vector<std::array<int, 3>> run() {
        std::vector<int> order = usablePoints(m_points);
        std::vector<std::array<int, 3>> out;
        if (!start(order)) return out;
        for (int p : order) insert(p);
        for (const Tri& t : m_tris) {
            if (t.v[0] != kGhost && t.v[1] != kGhost && t.v[2] != kGhost) out.push_back(t.v);
        }
        return out;
    }

private:
    struct Tri {
        std::array<int, 3> v;
        std::array<int, 3> n;  // n[i]: the triangle across the edge opposite v[i]
    };

    double x(int i) const { return m_points[static_cast<size_t>(i)].m_position.x; }
    double y(int i) const { return m_points[static_cast<size_t>(i)].m_position.y; }

    double orient(int a, int b, int c) const {
        return (x(b) - x(a)) * (y(c) - y(a)) - (y(b) - y(a)) * (x(c) - x(a));
    }

    // d strictly inside the circle through the counter-clockwise a, b, c.
    bool inCircle(int a, int b, int c, int d) const {
        const double adx = x(a) - x(d), ady = y(a) - y(d);
        const double bdx = x(b) - x(d), bdy = y(b) - y(d);
        const double cdx = x(c) - x(d), cdy = y(c) - y(d);
        const double det = (adx * adx + ady * ady) * (bdx * cdy - cdx * bdy) -
                           (bdx * bdx + bdy * bdy) * (adx * cdy - cdx * ady) +
                           (cdx * cdx + cdy * cdy) * (adx * bdy - bdx * ady);
        return det > 0.0;
    }

    // The first triangle from the first three points not on one line; the
    // points it uses leave `order`.  False when every point is on one line.
    bool start(std::vector<int>& order) {
        if (order.size() < 3) return false;
        const int a = order[0], b = order[1];
        size_t k = 2;
        while (k < order.size() && orient(a, b, order[k]) == 0.0) ++k;
        if (k == order.size()) return false;
        int c = order[k];
        int bb = b;
        if (orient(a, bb, c) < 0.0) std::swap(bb, c);
        order.erase(order.begin() + static_cast<std::ptrdiff_t>(k));
        order.erase(order.begin(), order.begin() + 2);
        m_tris.push_back({{a, bb, c}, {-1, -1, -1}});
        m_tris.push_back({{bb, a, kGhost}, {-1, -1, -1}});
        m_tris.push_back({{c, bb, kGhost}, {-1, -1, -1}});
        m_tris.push_back({{a, c, kGhost}, {-1, -1, -1}});
        relink({0, 1, 2, 3}, {});
        m_last = 0;
        return true;
    }

    bool isGhost(int t) const {
        const Tri& tri = m_tris[static_cast<size_t>(t)];
        return tri.v[0] == kGhost || tri.v[1] == kGhost || tri.v[2] == kGhost;
    }

    // Side of p against the edge opposite corner i of triangle t (positive:
    // on the triangle's side); for a ghost, only its hull edge counts.
    double side(int t, int i, int p) const {
        const Tri& tri = m_tris[static_cast<size_t>(t)];
        const int u = tri.v[static_cast<size_t>((i + 1) % 3)], w = tri.v[static_cast<size_t>((i + 2) % 3)];
        if (u == kGhost || w == kGhost) return 1.0;
        return orient(u, w, p);
    }

    // A real triangle holding p (on its border included), or a ghost whose
    // hull edge p lies strictly beyond.
    int locate(int p) {
        int t = m_last;
        if (t < 0 || isGhost(t)) t = firstReal();
        uint32_t turn = static_cast<uint32_t>(p);
        for (size_t steps = 0; steps < 4 * m_tris.size() + 16; ++steps) {
            const Tri& tri = m_tris[static_cast<size_t>(t)];
            // A varying first edge keeps the walk from circling.
            turn = turn * 1103515245u + 12345u;
            const int first = static_cast<int>((turn >> 16) % 3);
            int next = -1;
            for (int k = 0; k < 3 && next < 0; ++k) {
                const int i = (first + k) % 3;
                if (side(t, i, p) < 0.0) next = tri.n[static_cast<size_t>(i)];
            }
            if (next < 0) return t;
            if (isGhost(next)) return next;  // beyond the hull edge just crossed
            t = next;
        }
        // The walk only fails on a mesh that is not Delaunay; search it all.
        for (size_t k = 0; k < m_tris.size(); ++k) {
            const int c = static_cast<int>(k);
            if (isGhost(c)) continue;
            if (side(c, 0, p) >= 0.0 && side(c, 1, p) >= 0.0 && side(c, 2, p) >= 0.0) return c;
        }
        for (size_t k = 0; k < m_tris.size(); ++k) {
            const int c = static_cast<int>(k);
            if (isGhost(c) && ghostSide(c, p) > 0.0) return c;
        }
        return -1;
    }

    int firstReal() const {
        for (size_t k = 0; k < m_tris.size(); ++k) {
            if (!isGhost(static_cast<int>(k))) return static_cast<int>(k);
        }
        return 0;
    }

    // p against a ghost's hull edge: positive beyond the hull.
    double ghostSide(int t, int p) const {
        const Tri& tri = m_tris[static_cast<size_t>(t)];
        for (int i = 0; i < 3; ++i) {
            if (tri.v[static_cast<size_t>(i)] == kGhost)
                return orient(tri.v[static_cast<size_t>((i + 1) % 3)], tri.v[static_cast<size_t>((i + 2) % 3)], p);
        }
        return 0.0;
    }

    void insert(int p) {
        const int t = locate(p);
        if (t < 0) return;
        std::vector<int> made;
        if (isGhost(t)) {
            made = split3(t, p);
        } else {
            int onEdge = -1, zeros = 0;
            for (int i = 0; i < 3; ++i) {
                if (side(t, i, p) == 0.0) {
                    onEdge = i;
                    ++zeros;
                }
            }
            if (zeros >= 2) return;  // on a corner: the position is taken
            made = zeros == 1 ? split4(t, onEdge, p) : split3(t, p);
        }
        legalize(made, p);
        for (int t : made) {
            if (!isGhost(t)) m_last = t;
        }
    }

    // Triangle t (corners a, b, c) becomes (a, b, p), (b, c, p), (c, a, p).
    std::vector<int> split3(int t, int p) {
        const std::array<int, 3> v = m_tris[static_cast<size_t>(t)].v;
        const std::vector<int> outside = neighbours({t});
        const int t1 = newTri(), t2 = newTri();
        m_tris[static_cast<size_t>(t)].v = {v[0], v[1], p};
        m_tris[static_cast<size_t>(t1)].v = {v[1], v[2], p};
        m_tris[static_cast<size_t>(t2)].v = {v[2], v[0], p};
        relink({t, t1, t2}, outside);
        return {t, t1, t2};
    }

    // p on the edge opposite corner i of t: t and the triangle across become
    // two triangles each.
    std::vector<int> split4(int t, int i, int p) {
        const Tri tri = m_tris[static_cast<size_t>(t)];
        const int s = tri.n[static_cast<size_t>(i)];
        const int a = tri.v[static_cast<size_t>(i)], b = tri.v[static_cast<size_t>((i + 1) % 3)],
                  c = tri.v[static_cast<size_t>((i + 2) % 3)];
        const int d = opposite(s, b, c);
        const std::vector<int> outside = neighbours({t, s});
        const int t1 = newTri(), s1 = newTri();
        m_tris[static_cast<size_t>(t)].v = {a, b, p};
        m_tris[static_cast<size_t>(t1)].v = {a, p, c};
        m_tris[static_cast<size_t>(s)].v = {c, p, d};
        m_tris[static_cast<size_t>(s1)].v = {p, b, d};
        relink({t, t1, s, s1}, outside);
        return {t, t1, s, s1};
    }

    // The corner of s that is neither b nor c.
    int opposite(int s, int b, int c) const {
        for (int v : m_tris[static_cast<size_t>(s)].v) {
            if (v != b && v != c) return v;
        }
        return kGhost;
    }

    int newTri() {
        m_tris.push_back({{kGhost, kGhost, kGhost}, {-1, -1, -1}});
        return static_cast<int>(m_tris.size() - 1);
    }

    // The triangles next to `group` that are not in it.
    std::vector<int> neighbours(const std::vector<int>& group) const {
        std::vector<int> out;
        for (int t : group) {
            for (int n : m_tris[static_cast<size_t>(t)].n) {
                if (n >= 0 && std::find(group.begin(), group.end(), n) == group.end()) out.push_back(n);
            }
        }
        return out;
    }

    // Index of the corner opposite the directed edge u -> w in t, or -1.
    int edgeIndex(int t, int u, int w) const {
        const Tri& tri = m_tris[static_cast<size_t>(t)];
        for (int i = 0; i < 3; ++i) {
            if (tri.v[static_cast<size_t>((i + 1) % 3)] == u && tri.v[static_cast<size_t>((i + 2) % 3)] == w) return i;
        }
        return -1;
    }

    // Links every edge of the rebuilt triangles to the triangle holding the
    // same edge the other way round, among themselves and `outside`.
    void relink(const std::vector<int>& rebuilt, const std::vector<int>& outside) {
        for (int t : rebuilt) {
            for (int i = 0; i < 3; ++i) {
                const Tri& tri = m_tris[static_cast<size_t>(t)];
                const int u = tri.v[static_cast<size_t>((i + 1) % 3)], w = tri.v[static_cast<size_t>((i + 2) % 3)];
                int found = -1;
                for (const std::vector<int>* list : {&rebuilt, &outside}) {
                    for (int o : *list) {
                        if (o == t || found >= 0) continue;
                        const int j = edgeIndex(o, w, u);
                        if (j < 0) continue;
                        found = o;
                        m_tris[static_cast<size_t>(o)].n[static_cast<size_t>(j)] = t;
                    }
                }
                m_tris[static_cast<size_t>(t)].n[static_cast<size_t>(i)] = found;
            }
        }
    }

    // Flips the edges opposite p until each passes the in-circle test.
    void legalize(const std::vector<int>& made, int p) {
        std::vector<int> stack = made;
        while (!stack.empty()) {
            const int t = stack.back();
            stack.pop_back();
            const int k = cornerOf(t, p);
            if (k < 0) continue;
            const Tri tri = m_tris[static_cast<size_t>(t)];
            const int s = tri.n[static_cast<size_t>(k)];
            if (s < 0) continue;
            const int u = tri.v[static_cast<size_t>((k + 1) % 3)], w = tri.v[static_cast<size_t>((k + 2) % 3)];
            const int q = opposite(s, u, w);
            if (!shouldFlip(u, w, p, q)) continue;
            // t = (u, w, p) and s = (w, u, q) become (u, q, p) and (q, w, p).
            const std::vector<int> outside = neighbours({t, s});
            m_tris[static_cast<size_t>(t)].v = {u, q, p};
            m_tris[static_cast<size_t>(s)].v = {q, w, p};
            relink({t, s}, outside);
            stack.push_back(t);
            stack.push_back(s);
        }
    }

    int cornerOf(int t, int p) const {
        const Tri& tri = m_tris[static_cast<size_t>(t)];
        for (int i = 0; i < 3; ++i) {
            if (tri.v[static_cast<size_t>(i)] == p) return i;
        }
        return -1;
    }

    // Edge u - w between (u, w, p) and (w, u, q); p is a real point.
    bool shouldFlip(int u, int w, int p, int q) const {
        if (q == kGhost) return false;  // the point at infinity lies in no circle
        // The new triangles (u, q, p) and (q, w, p) must both turn the right
        // way: the quadrilateral is strictly convex.
        if (u != kGhost && orient(u, q, p) <= 0.0) return false;
        if (w != kGhost && orient(q, w, p) <= 0.0) return false;
        // A ghost's circle is the open half-plane beyond its hull edge; the
        // convexity test above is then the whole test.
        if (u == kGhost || w == kGhost) return true;
        return inCircle(u, w, p, q);
    }

    const std::vector<Vertex>& m_points;
    std::vector<Tri> m_tris;
    int m_last = -1;
};

// The first triangulator, Bowyer-Watson over a finite super-triangle in
// float.  Its triangles are kept wherever they are right, so meshes and
// tables built from it stay as they are; where rounding or the super-triangle
// left overlaps, gaps or a point inside a circumcircle, the flip builder's
// triangles are used instead.
std::vector<std::array<int, 3>> bowyerWatson(std::vector<Vertex>& vertices) {
    std::vector<std::array<int, 3>> out;
    if (vertices.empty()) return out;
    float minX = vertices[0].m_position.x, minY = vertices[0].m_position.y;
    float maxX = minX, maxY = minY;
    for (const Vertex& v : vertices) {
        minX = std::min(minX, v.m_position.x);
        minY = std::min(minY, v.m_position.y);
        maxX = std::max(maxX, v.m_position.x);
        maxY = std::max(maxY, v.m_position.y);
    }
    const float dx = maxX - minX;
    const float dy = maxY - minY;
    const float deltaMax = dx < dy ? dy : dx;
    const float midX = (minX + maxX) / 2;
    const float midY = (minY + maxY) / 2;
    Vertex p1(midX - 20 * deltaMax, midY - deltaMax);
    Vertex p2(midX, midY + 20 * deltaMax);
    Vertex p3(midX + 20 * deltaMax, midY - deltaMax);
    std::vector<Triangle> triangles;
    triangles.emplace_back(&p1, &p2, &p3);
    for (size_t n = 0; n < vertices.size(); ++n) {
        Vertex& vertex = vertices[n];
        bool repeated = false;
        for (size_t k = 0; k < n && !repeated; ++k) repeated = vertices[k].almostEqual(vertex);
        if (repeated) continue;
        Polygon polygon;
        for (Triangle& t : triangles) {
            if (t.circumCircleContains(vertex)) {
                t.setBad(true);
                polygon.addEdge(t.m_e1);
                polygon.addEdge(t.m_e2);
                polygon.addEdge(t.m_e3);
            }
        }
        triangles.erase(std::remove_if(triangles.begin(), triangles.end(), [](const Triangle& t) { return t.isBad(); }),
                        triangles.end());
        std::vector<Edge>& edges = polygon.getEdgeList();
        for (size_t i = 0; i < edges.size(); ++i) {
            for (size_t j = i + 1; j < edges.size(); ++j) {
                if (edges[i].almostEqual(edges[j])) {
                    edges[i].setBad(true);
                    edges[j].setBad(true);
                }
            }
        }
        edges.erase(std::remove_if(edges.begin(), edges.end(), [](const Edge& e) { return e.isBad(); }), edges.end());
        for (const Edge& e : edges) triangles.emplace_back(e.m_first, e.m_second, &vertex);
    }
    for (const Triangle& t : triangles) {
        if (t.containsVertex(p1) || t.containsVertex(p2) || t.containsVertex(p3)) continue;
        out.push_back({t.m_p1->m_index, t.m_p2->m_index, t.m_p3->m_index});
    }
    return out;
}

uint64_t edgeKey(int a, int b) { return (static_cast<uint64_t>(static_cast<uint32_t>(a)) << 32) | static_cast<uint32_t>(b); }

// Whether `tris` is a Delaunay triangulation of the points `used`: every
// triangle has area, no two overlap (no directed edge twice once all turn
// the same way), they cover the convex hull, every point is a corner, and
// every inner edge passes the in-circle test (co-circular ties allowed).
bool isDelaunay(const std::vector<Vertex>& points, const std::vector<int>& used,
                const std::vector<std::array<int, 3>>& tris) {
    if (used.size() < 3) return tris.empty();
    if (tris.empty()) return false;
    auto px = [&](int i) { return static_cast<double>(points[static_cast<size_t>(i)].m_position.x); };
    auto py = [&](int i) { return static_cast<double>(points[static_cast<size_t>(i)].m_position.y); };
    auto orient = [&](int a, int b, int c) {
        return (px(b) - px(a)) * (py(c) - py(a)) - (py(b) - py(a)) * (px(c) - px(a));
    };
    std::unordered_map<uint64_t, int> opposite;  // directed edge -> the corner across it
    opposite.reserve(tris.size() * 3);
    std::vector<char> corner(points.size(), 0);
    double area = 0.0;
    for (std::array<int, 3> t : tris) {
        const double o = orient(t[0], t[1], t[2]);
        if (!(std::fabs(o) > 0.0)) return false;
        if (o < 0.0) std::swap(t[1], t[2]);
        area += std::fabs(o) / 2;
        for (int k = 0; k < 3; ++k) {
            corner[static_cast<size_t>(t[static_cast<size_t>(k)])] = 1;
            const uint64_t key = edgeKey(t[static_cast<size_t>(k)], t[static_cast<size_t>((k + 1) % 3)]);
            if (!opposite.emplace(key, t[static_cast<size_t>((k + 2) % 3)]).second) return false;
        }
    }
    for (int i : used) {
        if (!corner[static_cast<size_t>(i)]) return false;
    }
    // The convex hull's area (monotone chain over the used points).
    std::vector<int> sorted = used;
    std::sort(sorted.begin(), sorted.end(), [&](int a, int b) { return px(a) < px(b) || (px(a) == px(b) && py(a) < py(b)); });
    std::vector<int> hull(2 * sorted.size());
    size_t k = 0;
    for (size_t i = 0; i < sorted.size(); ++i) {
        while (k >= 2 && orient(hull[k - 2], hull[k - 1], sorted[i]) <= 0) --k;
        hull[k++] = sorted[i];
    }
    for (size_t i = sorted.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && orient(hull[k - 2], hull[k - 1], sorted[i - 1]) <= 0) --k;
        hull[k++] = sorted[i - 1];
    }
    hull.resize(k - 1);
    double hullArea = 0.0;
    for (size_t i = 0; i < hull.size(); ++i) {
        const int a = hull[i], b = hull[(i + 1) % hull.size()];
        hullArea += px(a) * py(b) - px(b) * py(a);
    }
    hullArea = std::fabs(hullArea) / 2;
    // Triangles that overlap cover more than the hull.  A few slivers along
    // the hull that the super-triangle took are tolerated: the tables made
    // from this triangulator lack them, and no triangle there overlaps.
    if (area > hullArea * (1.0 + 1e-9)) return false;
    for (const auto& entry : opposite) {
        const int u = static_cast<int>(entry.first >> 32), w = static_cast<int>(entry.first & 0xffffffffu);
        auto across = opposite.find(edgeKey(w, u));
        if (across == opposite.end()) continue;  // a hull edge
        const int p = entry.second, q = across->second;
        const double adx = px(u) - px(q), ady = py(u) - py(q);
        const double bdx = px(w) - px(q), bdy = py(w) - py(q);
        const double cdx = px(p) - px(q), cdy = py(p) - py(q);
        const double det = (adx * adx + ady * ady) * (bdx * cdy - cdx * bdy) -
                           (bdx * bdx + bdy * bdy) * (adx * cdy - cdx * ady) +
                           (cdx * cdx + cdy * cdy) * (adx * bdy - bdx * ady);
        const double scale = std::max({std::fabs(adx), std::fabs(ady), std::fabs(bdx), std::fabs(bdy), std::fabs(cdx),
                                       std::fabs(cdy)});
        // Float input puts nearly co-circular points a little either side.
        if (det > 1e-6 * scale * scale * scale * scale) return false;
    }
    return true;
}

}  // namespace

const Delaunay& Delaunay::triangulate(const std::vector<Vertex>& points) {
    m_triangles.clear();
    m_edges.clear();
    m_vertices.clear();
    m_vertices.reserve(points.size());
    for (const Vertex& p : points) m_vertices.emplace_back(p.m_position);
    for (size_t n = 0; n < m_vertices.size(); ++n) m_vertices[n].m_index = static_cast<int>(n);
    if (m_vertices.empty()) return *this;

    const std::vector<int> used = usablePoints(m_vertices);
    const bool allFinite = std::all_of(m_vertices.begin(), m_vertices.end(), [](const Vertex& v) {
        return std::isfinite(v.m_position.x) && std::isfinite(v.m_position.y);
    });
    // The first triangulator has no answer for points at infinity or NaN.
    std::vector<std::array<int, 3>> tris;
    if (allFinite) tris = bowyerWatson(m_vertices);
    if (!allFinite || !isDelaunay(m_vertices, used, tris)) tris = Builder(m_vertices).run();
    for (const std::array<int, 3>& t : tris) {
        m_triangles.emplace_back(&m_vertices[static_cast<size_t>(t[0])], &m_vertices[static_cast<size_t>(t[1])],
                                 &m_vertices[static_cast<size_t>(t[2])]);
    }
    m_edges.reserve(m_triangles.size() * 3);
    for (const Triangle& t : m_triangles) {
        m_edges.push_back(t.m_e1);
        m_edges.push_back(t.m_e2);
        m_edges.push_back(t.m_e3);
    }
    return *this;
}

const Delaunay& Delaunay::triangulate(const std::vector<Vec2>& points) {
    std::vector<Vertex> vertices;
    vertices.reserve(points.size());
    for (const Vec2& p : points) vertices.emplace_back(p);
    return triangulate(vertices);
}

const Delaunay& Delaunay::triangulate(const std::vector<Vec3>& points) {
    std::vector<Vertex> vertices;
    vertices.reserve(points.size());
    for (const Vec3& p : points) vertices.emplace_back(p.x, p.y);
    return triangulate(vertices);
}

}  // namespace VRC
