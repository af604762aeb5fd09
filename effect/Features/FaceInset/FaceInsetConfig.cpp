#include "effect/Features/FaceInset/FaceInsetConfig.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "effect/Features/FaceInset/parser/FaceInsetParser.h"
#include "render_core/core/CBundle.h"

namespace VQE {

const float kForeheadTemplate[11][2] = {{1.16f, -0.45f}, {1.08f, -0.62f}, {0.97f, -0.78f}, {0.83f, -0.9f},
                                        {0.67f, -0.97f}, {0.5f, -1.f},    {0.33f, -0.97f}, {0.17f, -0.9f},
                                        {0.03f, -0.78f}, {-0.08f, -0.62f}, {-0.16f, -0.45f}};

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;
constexpr double kArcStep = 0.3490658601125081;  // 20 degrees

// A whole decimal index, or -1.
int parseIndex(const std::string& text) {
    if (text.empty()) return -1;
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || !end || *end != '\0' || v < 0 || v > std::numeric_limits<int>::max()) return -1;
    return static_cast<int>(v);
}

VRC::Vec2 unit(const VRC::Vec2& v, bool& ok) {
    const float len = std::sqrt(v.x * v.x + v.y * v.y);
    ok = len > 0.f && std::isfinite(len);
    return ok ? VRC::Vec2(v.x / len, v.y / len) : VRC::Vec2(0.f, 0.f);
}

VRC::Vec2 xy(const VRC::Vec3& v) { return VRC::Vec2(v.x, v.y); }

}  // namespace

bool FaceInsetConfig::updateGlobalInfo(VRC::CBundle& bundle) {
    m_faceResult = static_cast<const algorithm_result_face_st*>(bundle.GetHandle("facedetect"));
    m_displayWidth = bundle.GetInt("display_width");
    m_displayHeight = bundle.GetInt("display_height");
    return m_faceResult != nullptr;
}

int FaceInsetConfig::getInsetNum() const { return m_config ? static_cast<int>(m_config->insets.size()) : 0; }

std::string FaceInsetConfig::getInsetKeyName(int i) const {
    if (i < 0 || i >= getInsetNum()) return std::string();
    return m_config->insets[static_cast<size_t>(i)].keyname;
}

VRC::Vec2 FaceInsetConfig::getForeHeadPoint(int i) const {
    const VRC::Vec2 l = (landmark(104) + landmark(0)) * 0.5f;
    const VRC::Vec2 r = (landmark(105) + landmark(32)) * 0.5f;
    const VRC::Vec2 a = r - l;
    const float s = kForeheadTemplate[i][0], t = 0.85f * kForeheadTemplate[i][1];
    return l + a * s + VRC::Vec2(-a.y, a.x) * t;
}

VRC::Vec2 FaceInsetConfig::getFaceBorderPoint(int i) const {
    if (i < 17) {
        const VRC::Vec2 c = (landmark(43) + landmark(46)) * 0.5f;
        return landmark(2 * i) * 1.4f - c * 0.4f;
    }
    return getForeHeadPoint(i - 17) * 1.4f - landmark(43) * 0.4f;
}

bool FaceInsetConfig::getPointFromRef(const vqe_face_inset_mix_point_st& mix, VRC::Vec2& out) const {
    float alpha = 1.f;
    return getPointFromRef(mix, out, alpha);
}

bool FaceInsetConfig::getPointFromRef(const vqe_face_inset_mix_point_st& mix, VRC::Vec2& out, float& alpha) const {
    if (!mix.valid) return false;
    alpha = mix.alpha;
    VRC::Vec2 sum(0.f, 0.f);
    for (const vqe_face_inset_point_st& point : mix.points) {
        VRC::Vec2 p(0.f, 0.f);
        const AIRect& rect = m_face.rect;
        if (point.idx == "topleft") {
            p = VRC::Vec2(float(rect.left), float(rect.top));
        } else if (point.idx == "topright") {
            p = VRC::Vec2(float(rect.right), float(rect.top));
        } else if (point.idx == "bottomleft") {
            p = VRC::Vec2(float(rect.left), float(rect.bottom));
        } else if (point.idx == "bottomright") {
            p = VRC::Vec2(float(rect.right), float(rect.bottom));
        } else {
            const int index = parseIndex(point.idx);
            int limit = -1;
            if (point.relationType == "face106") limit = VORPA_AI_FACE_POINT_NUM;
            else if (point.relationType == "forehead") limit = kForeheadPoints;
            else if (point.relationType == "faceBorder") limit = kFaceBorderPoints;
            if (limit > 0 && (index < 0 || index >= limit)) {
                out = sum;
                return false;
            }
            if (point.relationType == "face106") p = landmark(index);
            else if (point.relationType == "forehead") p = getForeHeadPoint(index);
            else if (point.relationType == "faceBorder") p = getFaceBorderPoint(index);
        }
        sum = sum + p * point.weight;
    }
    out = sum;
    return true;
}

void FaceInsetConfig::addVertex(const VRC::Vec2& p, float alpha, std::vector<VRC::Vec3>& vertices,
                                std::vector<VRC::Vec2>& uvs, std::vector<float>& alphas) const {
    vertices.emplace_back(p.x, p.y, 0.f);
    uvs.emplace_back(p.x / float(m_displayWidth), p.y / float(m_displayHeight));
    alphas.push_back(alpha);
}

bool FaceInsetConfig::buildOutline(const vqe_face_inset_info_st& inset, std::vector<VRC::Vec3>& vertices,
                                   std::vector<VRC::Vec2>& uvs, std::vector<float>& alphas,
                                   std::vector<uint16_t>& indices) {
    if (m_displayWidth <= 0 || m_displayHeight <= 0 || inset.srcPoints.empty()) return false;
    std::vector<VRC::Vec2> points;
    std::vector<float> pointAlphas;
    VRC::Vec2 centroid(0.f, 0.f);
    for (const vqe_face_inset_mix_point_st& mix : inset.srcPoints) {
        VRC::Vec2 p;
        float alpha = 1.f;
        if (!getPointFromRef(mix, p, alpha)) return false;
        // A region partly off the display cannot be cut out whole.
        if (!(p.x >= 0.f && p.x <= float(m_displayWidth) && p.y >= 0.f && p.y <= float(m_displayHeight))) return false;
        points.push_back(p);
        pointAlphas.push_back(alpha);
        centroid = centroid + p;
    }
    const size_t n = points.size();
    centroid = centroid * (1.f / float(n));
    addVertex(centroid, 1.f, vertices, uvs, alphas);
    for (size_t k = 0; k < n; ++k) addVertex(points[k], pointAlphas[k], vertices, uvs, alphas);
    const uint16_t last = static_cast<uint16_t>(n);
    for (uint16_t k = 2; k <= last; ++k) indices.insert(indices.end(), {uint16_t(k - 1), 0, k});
    indices.insert(indices.end(), {last, 0, 1});
    return true;
}

bool FaceInsetConfig::updatePaddingDefault(const vqe_face_inset_info_st& inset, std::vector<VRC::Vec3>& vertices,
                                           std::vector<VRC::Vec2>& uvs, std::vector<float>& alphas,
                                           std::vector<uint16_t>& indices) {
    if (!buildOutline(inset, vertices, uvs, alphas, indices)) return false;
    float width = inset.paddingScale * m_eyeDistance;
    if (inset.positions.size() >= 2) {
        VRC::Vec2 p0, p1;
        if (!getPointFromRef(inset.positions[0].point, p0) || !getPointFromRef(inset.positions[1].point, p1))
            return false;
        width = inset.paddingScale * p0.distance(p1);
    }
    const int n = static_cast<int>(vertices.size()) - 1;
    if (n > 65535 / 16) return false;
    const auto outline = [&](int k) { return xy(vertices[static_cast<size_t>(k)]); };
    int lastRim = -1;        // newest rim vertex
    int lastRimOwner = -1;   // the outline vertex it belongs to
    int firstRim = -1, firstRimOwner = -1;
    const auto push = [&](const VRC::Vec2& p) {
        addVertex(p, 0.f, vertices, uvs, alphas);
        return static_cast<int>(vertices.size()) - 1;
    };
    const auto tri = [&](int a, int b, int c) {
        indices.insert(indices.end(), {uint16_t(a), uint16_t(b), uint16_t(c)});
    };
    // The band from the previous rim over the outline vertices up to k.
    const auto bridge = [&](int k, int nextRim) {
        if (lastRim < 0) return;
        for (int t = lastRimOwner; t != k; t = t % n + 1) tri(lastRim, t, t % n + 1);
        tri(lastRim, k, nextRim);
    };
    for (int k = 1; k <= n; ++k) {
        const VRC::Vec2 cur = outline(k);
        const VRC::Vec2 prev = outline(k == 1 ? n : k - 1);
        const VRC::Vec2 next = outline(k == n ? 1 : k + 1);
        bool ok1 = false, ok2 = false;
        const VRC::Vec2 d1 = unit(cur - prev, ok1);
        const VRC::Vec2 d2 = unit(next - cur, ok2);
        // A point that coincides with a neighbour has no direction to widen along.
        if (!ok1 || !ok2) continue;
        const VRC::Vec2 normalIn(d1.y, -d1.x), normalOut(d2.y, -d2.x);
        const float a1 = std::atan2(-d1.x, d1.y), a2 = std::atan2(-d2.x, d2.y);
        const float diff = a2 - a1;
        const int next_index = static_cast<int>(vertices.size());
        bridge(k, next_index);
        int rim = -1;
        if ((diff >= 0.f && diff <= kPi) || (diff >= -kTwoPi && diff <= -kPi)) {
            rim = push(cur + normalIn * width);
            const double end = a2 < a1 ? double(a2) + kTwoPi : double(a2);
            for (double angle = a1; angle < end; angle += kArcStep) {
                const int v = push(cur + VRC::Vec2(float(std::cos(angle)), float(std::sin(angle))) * width);
                tri(rim, k, v);
                rim = v;
            }
            const int v = push(cur + normalOut * width);
            tri(rim, k, v);
            rim = v;
        } else {
            bool ok = false;
            const VRC::Vec2 dir = unit(d2 - d1, ok);
            rim = push(cur + dir * width);
        }
        if (firstRim < 0) {
            firstRim = next_index;
            firstRimOwner = k;
        }
        lastRim = rim;
        lastRimOwner = k;
    }
    // Close the band between the last and the first outline vertex.
    if (firstRim >= 0) bridge(firstRimOwner, firstRim);
    return true;
}

bool FaceInsetConfig::updatePaddingCustom(const vqe_face_inset_info_st& inset, std::vector<VRC::Vec3>& vertices,
                                          std::vector<VRC::Vec2>& uvs, std::vector<float>& alphas,
                                          std::vector<uint16_t>& indices) {
    if (!buildOutline(inset, vertices, uvs, alphas, indices)) return false;
    for (const vqe_face_inset_mix_point_st& mix : inset.paddingPoints) {
        VRC::Vec2 p;
        float alpha = 1.f;
        if (!getPointFromRef(mix, p, alpha)) return false;
        addVertex(p, alpha, vertices, uvs, alphas);
    }
    return true;
}

void FaceInsetConfig::updateIndexCustom(const vqe_face_inset_info_st& inset, std::vector<uint16_t>& indices) {
    indices.clear();
    // Triangles of the package name vertices it made; whole triangles only.
    const size_t whole = inset.indexList.size() / 3 * 3;
    indices.assign(inset.indexList.begin(), inset.indexList.begin() + static_cast<std::ptrdiff_t>(whole));
}

bool FaceInsetConfig::updateShaderParam(const vqe_face_inset_info_st& inset, std::vector<VRC::Vec3>& vertices,
                                        std::vector<VRC::Vec2>& uvs, std::vector<float>& alphas,
                                        std::vector<uint16_t>& indices) {
    if (inset.paddingPoints.empty()) return updatePaddingDefault(inset, vertices, uvs, alphas, indices);
    if (!updatePaddingCustom(inset, vertices, uvs, alphas, indices)) return false;
    updateIndexCustom(inset, indices);
    // An index beyond the vertices would read outside the vertex buffers.
    for (uint16_t i : indices)
        if (i >= vertices.size()) {
            indices.clear();
            return false;
        }
    return true;
}

FaceInsetRect FaceInsetConfig::getMinRect(const std::vector<VRC::Vec3>& vertices, float angle) const {
    FaceInsetRect rect;
    if (vertices.empty()) return rect;
    float minX = vertices[0].x, maxX = vertices[0].x, minY = vertices[0].y, maxY = vertices[0].y;
    for (const VRC::Vec3& v : vertices) {
        minX = std::min(minX, v.x), maxX = std::max(maxX, v.x);
        minY = std::min(minY, v.y), maxY = std::max(maxY, v.y);
    }
    const float mx = (minX + maxX) * 0.5f, my = (minY + maxY) * 0.5f;
    const float c = std::cos(angle), s = std::sin(angle);
    float rminX = std::numeric_limits<float>::max(), rminY = rminX;
    float rmaxX = -rminX, rmaxY = -rminX;
    for (const VRC::Vec3& v : vertices) {
        const float dx = v.x - mx, dy = v.y - my;
        const float rx = c * dx - s * dy, ry = s * dx + c * dy;
        rminX = std::min(rminX, rx), rmaxX = std::max(rmaxX, rx);
        rminY = std::min(rminY, ry), rmaxY = std::max(rmaxY, ry);
    }
    rect.x = rminX + mx;
    rect.y = rminY + my;
    rect.w = rmaxX - rminX;
    rect.h = rmaxY - rminY;
    return rect;
}

bool FaceInsetConfig::updateTransMatrix(const vqe_face_inset_info_st& inset, const std::vector<VRC::Vec3>& vertices,
                                        VRC::Mat4& mvp, VRC::Mat4& info) {
    if (inset.positions.empty() || vertices.empty()) return false;
    VRC::Vec2 p0(0.f, 0.f), p1(0.f, 0.f);
    if (!getPointFromRef(inset.positions[0].point, p0)) return false;
    const bool two = inset.positions.size() >= 2;
    if (two && !getPointFromRef(inset.positions[1].point, p1)) return false;
    const float angle = (inset.rotateType != 0 ? inset.rotate : m_face.roll + inset.rotate) * kPi / 180.f;
    const FaceInsetRect rect = getMinRect(vertices, angle);
    m_lastRect = rect;
    // A region without extent still makes a (one-pixel) texture.
    const float w = std::max(rect.w, 1e-3f), h = std::max(rect.h, 1e-3f);
    // The rectangle was measured on the vertices turned about the centre m of
    // their bounding box, so the crop turns about m and then moves the
    // rectangle's corner to the origin: a pixel inside the turned rectangle
    // lands inside the texture.
    float minX = vertices[0].x, maxX = minX, minY = vertices[0].y, maxY = minY;
    for (const VRC::Vec3& v : vertices) {
        minX = std::min(minX, v.x), maxX = std::max(maxX, v.x);
        minY = std::min(minY, v.y), maxY = std::max(maxY, v.y);
    }
    const float mx = (minX + maxX) * 0.5f, my = (minY + maxY) * 0.5f;
    const float c = std::cos(angle), s = std::sin(angle);
    // crop(v) = (R (v - m) + m - corner) / (w, h), in [0, 1] over the rectangle.
    const float tx = -(c * mx - s * my) + mx - rect.x;
    const float ty = -(s * mx + c * my) + my - rect.y;
    const VRC::Mat4 crop(c / w, -s / w, 0.f, tx / w,  //
                         s / h, c / h, 0.f, ty / h,    //
                         0.f, 0.f, 1.f, 0.f,           //
                         0.f, 0.f, 0.f, 1.f);
    const VRC::Mat4 toClip(2.f, 0.f, 0.f, -1.f, 0.f, 2.f, 0.f, -1.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 0.f, 1.f);
    mvp = toClip * crop;
    const auto cropped = [&](const VRC::Vec2& p) {
        const VRC::Vec4 r = crop * VRC::Vec4(p.x, p.y, 0.f, 1.f);
        return VRC::Vec2(r.x, r.y);
    };
    const VRC::Vec2 c0 = cropped(p0);
    const VRC::Vec2 c1 = two ? cropped(p1) : VRC::Vec2(0.f, 0.f);
    info = VRC::Mat4(c0.x, c0.y, c1.x, c1.y,                                                          //
                     rect.w / float(m_displayWidth), rect.h / float(m_displayHeight), angle, 0.f,  //
                     m_face.roll, m_face.pitch, m_face.yaw, 0.f,                                   //
                     m_eyeDistance, 0.f, 0.f, 0.f);
    return true;
}

bool FaceInsetConfig::updateSingleInset(int i, std::vector<VRC::Vec3>& vertices, std::vector<VRC::Vec2>& uvs,
                                        std::vector<float>& alphas, std::vector<uint16_t>& indices, VRC::Mat4& mvp,
                                        VRC::Mat4& info) {
    if (!m_config || i < 0 || i >= getInsetNum()) return false;
    const vqe_face_inset_info_st& inset = m_config->insets[static_cast<size_t>(i)];
    if (!inset.valid) return false;
    if (m_faceResult) {
        const int count = std::min(m_faceResult->face_info.face_count, int(algorithm_result_face_st::kMaxFaces));
        if (inset.faceID < 0 || inset.faceID >= count) return false;
        m_face = m_faceResult->face_info.base_infos[inset.faceID];
    }
    m_eyeDistance = landmark(73).distance(landmark(76));
    if (!updateShaderParam(inset, vertices, uvs, alphas, indices)) return false;
    return updateTransMatrix(inset, vertices, mvp, info);
}

}  // namespace VQE
