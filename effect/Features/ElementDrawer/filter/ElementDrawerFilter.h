#pragma once
// The filter of "ElementDrawer": named lines, each a list of points (drawn as
// a polyline or smoothed into a clamped cubic B-spline), turned into ribbons
// of a given half width and filled with one colour over the frame.  Nothing
// changes on screen until formLines() rebuilds the mesh; without any ribbon
// the frame passes through.  Frame thread only.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "effect/Features/Base/VQEImageProcessFilter.h"
#include "render_core/core/Vec2.h"
#include "render_core/core/Vec3.h"
#include "render_core/core/Vec4.h"

namespace VQE {

enum ElementDrawerInterpolateType : int32_t {
    ELEMENT_DRAWER_POLYLINE = 0,
    ELEMENT_DRAWER_BSPLINE = 1,
};

struct vqe_element_drawer_line_param_st {
    float width = 0.f;  // half the ribbon width, in filter widths
    ElementDrawerInterpolateType interpolateType = ELEMENT_DRAWER_POLYLINE;
    int32_t samples = 0;  // steps of the spline parameter (B-spline only)
    std::vector<VRC::Vec2> points;  // normalised, y along the frame's rows
};

class ElementDrawerFilter : public VQEImageProcessFilter {
public:
    static constexpr const char* TYPE_NAME = "ElementDrawer";
    // A script's index beyond this would grow a line without bound.
    static constexpr int32_t kMaxPointIndex = 4095;

    explicit ElementDrawerFilter(const VRC::Vec4& color = VRC::Vec4(1.f, 1.f, 1.f, 1.f));
    ~ElementDrawerFilter() override;

    void initialize() override;
    bool draw(VRC::CBundle& bundle) override;

    void addLine(const std::string& name, float width, int32_t interpolateType, int32_t samples);
    // False (logged) for an index outside 0..kMaxPointIndex.
    bool setLinePoint(const std::string& name, float x, float y, int32_t index);
    void removeLine(const std::string& name);
    void formLines();
    void setColor(float r, float g, float b, float a);

    const std::unordered_map<std::string, vqe_element_drawer_line_param_st>& lines() const { return m_lines; }
    const VRC::Vec4& color() const { return m_color; }
    const std::vector<VRC::Vec3>& vertices() const { return m_vertices; }
    const std::vector<VRC::Vec2>& uvs() const { return m_uvs; }
    // 1 while ribbons are drawn, 0 while the frame passes through.
    int32_t hasElement() const { return m_hasElement; }

    // ---- geometry (no GL)
    // The clamped cubic B-spline through `points`, `samples` steps of the
    // parameter; fewer than 4 points (or samples below 1) give the points.
    static std::vector<VRC::Vec2> generateBSpline(const std::vector<VRC::Vec2>& points, int32_t samples,
                                                  int32_t degree = 3);
    // Corners P + w n, P - w n, Q + w n, Q - w n with n normal to PQ on
    // screen, where `aspect` is height / width.
    static void generateRectForTwoPoints(const VRC::Vec2& p, const VRC::Vec2& q, float w, float aspect,
                                         VRC::Vec2 out[4]);
    // Appends the ribbons of `lines` (triangles, positions in NDC) to the lists.
    static void generateVertexSource(const std::unordered_map<std::string, vqe_element_drawer_line_param_st>& lines,
                                     float aspect, std::vector<VRC::Vec3>& vertices, std::vector<VRC::Vec2>& uvs);

private:
    float aspect() const;
    void rebuildMesh();

    std::unordered_map<std::string, vqe_element_drawer_line_param_st> m_lines;
    VRC::Vec4 m_color;
    std::vector<VRC::Vec3> m_vertices;
    std::vector<VRC::Vec2> m_uvs;
    std::vector<int32_t> m_indices;  // stays empty: the ribbons are drawn as plain triangles
    int32_t m_hasElement = 0;
    bool m_meshDirty = false;
};

}  // namespace VQE
