#include "effect/Features/ElementDrawer/filter/ElementDrawerFilter.h"

#include <cmath>

#include "foundation/log/VQELog.h"
#include "render_core/core/BaseShaders.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/VertexIndexSource.h"

namespace VQE {

namespace {

constexpr char kFragmentShader[] = R"(precision highp float;
varying vec2 textureCoordinate;
uniform int hasElement;
uniform sampler2D inputImageTexture1;
uniform vec4 color;
void main() {
    if (hasElement == 1) {
        gl_FragColor = color;
    } else {
        gl_FragColor = texture2D(inputImageTexture1, textureCoordinate);
    }
}
)";

// Two triangles (a, b, c) and (b, c, d).
void addFourPointsForVertexSource(const VRC::Vec2& a, const VRC::Vec2& b, const VRC::Vec2& c, const VRC::Vec2& d,
                                  std::vector<VRC::Vec3>& vertices, std::vector<VRC::Vec2>& uvs) {
    for (const VRC::Vec2* p : {&a, &b, &c, &b, &c, &d}) {
        uvs.push_back(*p);
        vertices.emplace_back(2.f * p->x - 1.f, 2.f * p->y - 1.f, 0.f);
    }
}

// de Boor's algorithm for the curve of `degree` at parameter `u`, in the
// knot span [knots[s], knots[s + 1]].
VRC::Vec2 deBoor(float u, int degree, int s, const std::vector<VRC::Vec2>& points, const std::vector<float>& knots) {
    std::vector<VRC::Vec2> d(static_cast<size_t>(degree) + 1);
    for (int j = 0; j <= degree; ++j) d[j] = points[static_cast<size_t>(j + s - degree)];
    for (int r = 1; r <= degree; ++r) {
        for (int j = degree; j >= r; --j) {
            const float left = knots[static_cast<size_t>(j + s - degree)];
            const float right = knots[static_cast<size_t>(j + 1 + s - r)];
            const float alpha = right > left ? (u - left) / (right - left) : 0.f;
            d[j] = VRC::Vec2((1.f - alpha) * d[j - 1].x + alpha * d[j].x, (1.f - alpha) * d[j - 1].y + alpha * d[j].y);
        }
    }
    return d[static_cast<size_t>(degree)];
}

// The curve at t in [0, 1], scaled onto the whole knot range.
VRC::Vec2 bspline(float t, int degree, const std::vector<VRC::Vec2>& points, const std::vector<float>& knots) {
    const int n = static_cast<int>(points.size());
    const float u = t * knots.back();
    int s = degree;
    while (s < n - 1 && !(u >= knots[static_cast<size_t>(s)] && u < knots[static_cast<size_t>(s) + 1])) ++s;
    return deBoor(u, degree, s, points, knots);
}

}  // namespace

ElementDrawerFilter::ElementDrawerFilter(const VRC::Vec4& color) : m_color(color) {
    m_className = "ElementDrawerFilter";
    setTag("ElementDrawerFilter");
    m_needBlend = true;
    m_lines.max_load_factor(1.0f);
}

ElementDrawerFilter::~ElementDrawerFilter() = default;

void ElementDrawerFilter::initialize() {
    // Positions in clip space, "attUV" passed on as "textureCoordinate".
    VQEImageProcessFilter::initialize(VRC::BASE_VERTEX_SHADER, kFragmentShader);
    if (!isInitialized()) return;
    setFloatVec4(m_color, "color");
    // Lines formed before the engine came are drawn as ribbons, not as
    // samples of the frame at the ribbons' places.
    setInteger(m_hasElement, "hasElement");
}

bool ElementDrawerFilter::draw(VRC::CBundle& bundle) {
    if (!m_initialized && m_renderEngine) initialize();
    if (m_meshDirty) rebuildMesh();
    return VQEImageProcessFilter::draw(bundle);
}

void ElementDrawerFilter::addLine(const std::string& name, float width, int32_t interpolateType, int32_t samples) {
    vqe_element_drawer_line_param_st& line = m_lines[name];
    line.width = width;
    line.interpolateType = static_cast<ElementDrawerInterpolateType>(interpolateType);
    line.samples = samples;
    line.points.clear();
}

bool ElementDrawerFilter::setLinePoint(const std::string& name, float x, float y, int32_t index) {
    if (index < 0 || index > kMaxPointIndex) {
        VQE_LOGI("ElementDrawerFilter: point index %d of line %s is outside 0..%d", index, name.c_str(),
                 kMaxPointIndex);
        return false;
    }
    std::vector<VRC::Vec2>& points = m_lines[name].points;
    if (points.size() <= static_cast<size_t>(index)) points.resize(static_cast<size_t>(index) + 1, VRC::Vec2(0.f, 0.f));
    points[static_cast<size_t>(index)] = VRC::Vec2(x, y);
    return true;
}

void ElementDrawerFilter::removeLine(const std::string& name) { m_lines.erase(name); }

void ElementDrawerFilter::setColor(float r, float g, float b, float a) {
    m_color = VRC::Vec4(r, g, b, a);
    setFloatVec4(m_color, "color");
}

float ElementDrawerFilter::aspect() const {
    const float w = static_cast<float>(m_viewport.m_width), h = static_cast<float>(m_viewport.m_height);
    return w > 0.f && h > 0.f ? h / w : 1.f;
}

void ElementDrawerFilter::formLines() {
    m_vertices.clear();
    m_uvs.clear();
    generateVertexSource(m_lines, aspect(), m_vertices, m_uvs);
    m_hasElement = m_vertices.empty() ? 0 : 1;
    setInteger(m_hasElement, "hasElement");
    // The GPU mesh is made on the next draw, when the engine is there.
    m_meshDirty = true;
}

void ElementDrawerFilter::rebuildMesh() {
    if (!m_renderEngine) return;
    VRC::VertexIndexSourceManager* manager = m_renderEngine->getVertexIndexSourceManager();
    if (!manager) return;
    m_meshDirty = false;
    if (m_vertices.empty())
        m_vertexIndexSource = manager->createVertexIndexSource(vertexList(), indexList(), uvList(), {}, {});
    else
        m_vertexIndexSource = manager->createVertexIndexSource(m_vertices, {}, m_uvs, {}, {});
    if (m_vertexIndexSource) m_vertexIndexSource->setBeginMode(VRC::BM_TRIANGLES);
}

std::vector<VRC::Vec2> ElementDrawerFilter::generateBSpline(const std::vector<VRC::Vec2>& points, int32_t samples,
                                                            int32_t degree) {
    const int n = static_cast<int>(points.size());
    // A count below 1 would never end the parameter walk: such a line is drawn
    // through its points.
    if (n < degree + 1 || samples < 1) return points;
    std::vector<float> knots;
    knots.reserve(static_cast<size_t>(n + degree + 1));
    for (int i = 0; i < degree; ++i) knots.push_back(0.f);
    for (int i = 0; i <= n - degree; ++i) knots.push_back(static_cast<float>(i));
    for (int i = 0; i < degree; ++i) knots.push_back(static_cast<float>(n - degree));
    std::vector<VRC::Vec2> out;
    const float step = 1.f / static_cast<float>(samples);
    for (float t = 0.f; t <= 1.f; t += step) out.push_back(bspline(t, degree, points, knots));
    return out;
}

void ElementDrawerFilter::generateRectForTwoPoints(const VRC::Vec2& p, const VRC::Vec2& q, float w, float aspect,
                                                   VRC::Vec2 out[4]) {
    const VRC::Vec2 ps(p.x, p.y * aspect), qs(q.x, q.y * aspect);
    const float dx = ps.x - qs.x, dy = ps.y - qs.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    const VRC::Vec2 n = length > 0.f ? VRC::Vec2(-dy / length, dx / length) : VRC::Vec2(0.f, 0.f);
    const VRC::Vec2 corners[4] = {VRC::Vec2(ps.x + w * n.x, ps.y + w * n.y), VRC::Vec2(ps.x - w * n.x, ps.y - w * n.y),
                                  VRC::Vec2(qs.x + w * n.x, qs.y + w * n.y), VRC::Vec2(qs.x - w * n.x, qs.y - w * n.y)};
    for (int i = 0; i < 4; ++i) out[i] = VRC::Vec2(corners[i].x, corners[i].y / aspect);
}

void ElementDrawerFilter::generateVertexSource(
    const std::unordered_map<std::string, vqe_element_drawer_line_param_st>& lines, float aspect,
    std::vector<VRC::Vec3>& vertices, std::vector<VRC::Vec2>& uvs) {
    for (const auto& entry : lines) {
        const vqe_element_drawer_line_param_st& line = entry.second;
        const std::vector<VRC::Vec2> centre = line.interpolateType == ELEMENT_DRAWER_BSPLINE
                                                  ? generateBSpline(line.points, line.samples, 3)
                                                  : line.points;
        if (centre.size() < 2) continue;
        VRC::Vec2 c[4];
        generateRectForTwoPoints(centre[0], centre[1], line.width, aspect, c);
        addFourPointsForVertexSource(c[0], c[1], c[2], c[3], vertices, uvs);
        for (size_t i = 2; i < centre.size(); ++i) {
            VRC::Vec2 d[4];
            generateRectForTwoPoints(centre[i - 1], centre[i], line.width, aspect, d);
            addFourPointsForVertexSource(c[2], c[3], d[0], d[1], vertices, uvs);
            addFourPointsForVertexSource(d[0], d[1], d[2], d[3], vertices, uvs);
            c[2] = d[2];
            c[3] = d[3];
        }
    }
}

}  // namespace VQE
