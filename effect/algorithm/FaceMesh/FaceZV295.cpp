#include "effect/algorithm/FaceMesh/FaceZV295.h"

#include <algorithm>

#include "effect/algorithm/FaceMesh/FacePointOperation.h"
#include "foundation/log/VQELog.h"

namespace VQE {

using VRC::Vec2;
using VRC::Vec3;
using Op = FacePointOperation;

namespace {

void copyContourAndNose(const std::vector<Vec2>& points, std::vector<Vec2>& out) {
    for (size_t i = 0; i <= 32; ++i) out[i] = points[i];
    const std::vector<Vec2> nose = Op::getSubArray(points, {43, 44, 45, 46, 47, 48, 49, 50, 51, 80, 81, 82, 83});
    std::copy(nose.begin(), nose.end(), out.begin() + 33);
}

}  // namespace

const std::vector<Vec2>& FaceZV295::stdFace240() {
    static const std::vector<Vec2> face = [] {
        std::vector<Vec2> f;
        for (const auto& e : kStdFace240Data) f.emplace_back(e[0], e[1]);
        return f;
    }();
    return face;
}

const std::vector<uint16_t>& FaceZV295::face240Indices() {
    static const std::vector<uint16_t> t(std::begin(kFace240IndicesData), std::end(kFace240IndicesData));
    return t;
}

FaceZV295::FaceZV295() {
    m_extra.resize(static_cast<size_t>(m_countExtra));
    convert240ToBE180Interpolation(stdFace240(), m_stdUV);
    m_topology.assign(face240Indices().begin(), face240Indices().end());
}

void FaceZV295::convert106ToBE180(const std::vector<Vec2>& points, std::vector<Vec2>& out) const {
    out.assign(180, Vec2());
    if (points.size() < 106) {
        VQE_LOG(6, "FaceZV295: %d landmarks, 106 needed", static_cast<int>(points.size()));
        return;
    }
    copyContourAndNose(points, out);
    std::vector<Vec2> part(64);
    cvtEye106to240(points, part);
    std::copy(part.begin(), part.begin() + 44, out.begin() + 46);
    cvtBrow106to240(points, part);
    std::copy(part.begin(), part.begin() + 26, out.begin() + 90);
    cvtMouth106to240(points, part);
    std::copy(part.begin(), part.begin() + 64, out.begin() + 116);
}

void FaceZV295::convert240ToBE180(const std::vector<Vec2>& points, std::vector<Vec2>& out) {
    out.assign(180, Vec2());
    if (points.size() < 240) {
        VQE_LOG(6, "FaceZV295: %d standard points, 240 needed", static_cast<int>(points.size()));
        return;
    }
    copyContourAndNose(points, out);
    std::copy(points.begin() + 106, points.begin() + 240, out.begin() + 46);
}

std::vector<Vec2> FaceZV295::interpolationPoints(const std::vector<Vec2>& P) {
    std::vector<Vec2> extra(115);
    if (P.size() < 180) return extra;
    const Vec2 c1 = Op::centroid(std::vector<Vec2>(P.begin() + 46, P.begin() + 68));
    const Vec2 c2 = Op::centroid(std::vector<Vec2>(P.begin() + 68, P.begin() + 90));
    const std::vector<Vec2> F = Op::calcForeheadPoints(c1, c2, P[0], P[32]);
    std::copy(F.begin(), F.end(), extra.begin());
    const std::vector<Vec2> anchors = Op::addAnchorPoints(P, F);
    std::copy(anchors.begin(), anchors.end(), extra.begin() + 11);
    const std::vector<Vec2> border = Op::addBorderPoints(P, F);
    std::copy(border.begin(), border.end(), extra.begin() + 24);
    const std::vector<Vec2> fill = Op::addFacePoints(P);
    std::copy(fill.begin(), fill.end(), extra.begin() + 52);
    extra[113] = c1;
    extra[114] = c2;
    return extra;
}

void FaceZV295::interpolateBE180(std::vector<Vec2>& P) {
    if (P.size() != 180) return;
    m_extra = interpolationPoints(P);
    P.insert(P.end(), m_extra.begin(), m_extra.end());
}

void FaceZV295::convert106ToBE180Interpolation(const std::vector<Vec2>& points, std::vector<Vec2>& out) {
    convert106ToBE180(points, out);
    interpolateBE180(out);
}

void FaceZV295::convert240ToBE180Interpolation(const std::vector<Vec2>& points, std::vector<Vec2>& out) {
    convert240ToBE180(points, out);
    interpolateBE180(out);
}

void FaceZV295::buildFaceMesh106p(const std::vector<std::vector<float>>& faces) {
    m_vertices.clear();
    m_vertices.reserve(faces.size() * static_cast<size_t>(m_count295));
    std::vector<Vec2> landmarks(static_cast<size_t>(m_count106));
    std::vector<Vec2> out;
    for (const std::vector<float>& face : faces) {
        if (face.size() < 2 * static_cast<size_t>(m_count106)) {
            VQE_LOG(6, "FaceZV295 buildFaceMesh106p: %d floats, 212 needed", static_cast<int>(face.size()));
            continue;
        }
        for (size_t i = 0; i < landmarks.size(); ++i) landmarks[i] = Vec2(face[2 * i], face[2 * i + 1]);
        convert106ToBE180Interpolation(landmarks, out);
        for (const Vec2& p : out) m_vertices.emplace_back(p.x, p.y, 0.0f);
    }
}

const std::vector<Vec3>& FaceZV295::getMeshUV(int n) {
    m_uvs.clear();
    for (int k = 0; k < n; ++k)
        for (const Vec2& t : m_stdUV) m_uvs.emplace_back(t.x, t.y, 0.0f);
    return m_uvs;
}

const std::vector<int32_t>& FaceZV295::getMeshIndices(int n) {
    m_indices.clear();
    for (int k = 0; k < n; ++k)
        for (int32_t i : m_topology) m_indices.push_back(i + k * m_count295);
    return m_indices;
}

template class GenFaceMaskWithPolicy<FaceZV295>;

}  // namespace VQE
