#include "effect/Features/BigMouth/PartsPick/PartsPickPolicy.h"

#include <cfloat>
#include <cmath>

#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"

namespace VQE {

namespace {

// The process-wide creator table.
std::map<int, PartsPickPolicyFactory::Creator> s_partsPickPolicyRegistration;

}  // namespace

void PartsPickPolicy::initVertices(int count) {
    m_vertexCount = count;
    m_positions.assign(static_cast<size_t>(count), VRC::Vec3(0.f, 0.f, 0.f));
    m_uv.assign(static_cast<size_t>(count), VRC::Vec2(0.f, 0.f));
    m_indices.clear();
    for (int i = 0; i < count; ++i) m_indices.push_back(static_cast<uint16_t>(i));
}

void PartsPickPolicy::apply(const AIFaceInfoBase& face, int width, int height) {
    m_width = width;
    m_height = height;
    processPartsPoints(face);
}

void PartsPickPolicy::adjustPartsPoints(const AIFaceInfoBase& face) {
    std::vector<VRC::Vec2> points;
    convertPartsPoints(face, points);
    if (m_width <= 0 || m_height <= 0 || points.size() < static_cast<size_t>(m_vertexCount)) return;
    const float w = static_cast<float>(m_width);
    const float h = static_cast<float>(m_height);
    float minX = FLT_MAX, minY = FLT_MAX, maxX = -FLT_MAX, maxY = -FLT_MAX;
    for (int k = 0; k < m_vertexCount; ++k) {
        const VRC::Vec2& p = points[static_cast<size_t>(k)];
        VRC::Vec3& pos = m_positions[static_cast<size_t>(k)];
        pos = VRC::Vec3(2.f * p.x / w - 1.f, 2.f * p.y / h - 1.f, 0.f);
        m_uv[static_cast<size_t>(k)] = VRC::Vec2(p.x / w, p.y / h);
        minX = std::fmin(minX, pos.x);
        minY = std::fmin(minY, pos.y);
        maxX = std::fmax(maxX, pos.x);
        maxY = std::fmax(maxY, pos.y);
    }
    m_boundBox[0] = minX;
    m_boundBox[1] = minY;
    m_boundBox[2] = maxX;
    m_boundBox[3] = maxY;
    m_partWidth = std::fabs(maxX - minX);
    m_partHeight = std::fabs(maxY - minY);
    m_center = VRC::Vec2((maxX + minX) / 2.f, (maxY + minY) / 2.f);
}

constexpr int MouthPickPolicy::kLandmarks[13];
constexpr int NosePickPolicy::kLandmarks[7];

void MouthPickPolicy::convertPartsPoints(const AIFaceInfoBase& face, std::vector<VRC::Vec2>& out) {
    for (int i : kLandmarks) out.emplace_back(face.points_array[i].x, face.points_array[i].y);
}

void NosePickPolicy::convertPartsPoints(const AIFaceInfoBase& face, std::vector<VRC::Vec2>& out) {
    for (int i : kLandmarks) out.emplace_back(face.points_array[i].x, face.points_array[i].y);
}

bool MouthPickPolicy::registerPartsPickPolicy() {
    PartsPickPolicyFactory::registerPartsPickPolicy(2, [] { return new MouthPickPolicy(); });
    return true;
}

bool NosePickPolicy::registerPartsPickPolicy() {
    PartsPickPolicyFactory::registerPartsPickPolicy(1, [] { return new NosePickPolicy(); });
    return true;
}

std::map<int, PartsPickPolicyFactory::Creator>& PartsPickPolicyFactory::table() {
    return s_partsPickPolicyRegistration;
}

void PartsPickPolicyFactory::registerPartsPickPolicy(int type, Creator creator) { table()[type] = std::move(creator); }

PartsPickPolicy* PartsPickPolicyFactory::makePartsPickPolicy(int type) {
    auto it = table().find(type);
    if (it == table().end() || !it->second) return nullptr;
    return it->second();
}

}  // namespace VQE
