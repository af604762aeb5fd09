#include "scene_engine/Runtime/Algorithm/Engine/SlamToolkit.h"

#include <cmath>

#include "algorithm_graph/Algorithm/TarnSlam/SlamBuffer.h"
#include "foundation/Math/Quaternionf.h"
#include "foundation/Math/Rotation.h"
#include "foundation/log/LELogSystem.h"
#include "scene_engine/Runtime/Algorithm/Advanced/LTGSceneResultViews.h"
#include "scene_engine/Runtime/Algorithm/Engine/LEAlgorithmResult.h"

namespace Zask {

namespace {

constexpr int32_t kPlane = 1;
constexpr int32_t kAnchor = 5;
constexpr int32_t kTracked = 2;

void setTranslation(LustrinEngine::Matrix4x4f& m, const LustrinEngine::Vector3f& t) {
    m.m_Data[12] = t.x;
    m.m_Data[13] = t.y;
    m.m_Data[14] = t.z;
}

// The SLAM record the node produced, when it is tracking.
SlamResult* trackingRecord(LustrinEngine::LEAlgorithmResult* result, const std::string& nodeName) {
    SlamResult* record = result ? LustrinEngine::recordOf(result->getSlamInfoByName(nodeName)) : nullptr;
    if (!record || !record->enable || record->trackStatus != 1) return nullptr;
    return record;
}

// The hit of slot `index` to fill, or null when that slot holds an inactive
// hit, which a new request must not overwrite.
std::shared_ptr<SlamHitResult> hitFor(std::vector<std::shared_ptr<SlamHitResult>>& hits, int index) {
    if (index >= 0 && static_cast<size_t>(index) < hits.size()) {
        std::shared_ptr<SlamHitResult>& hit = hits[static_cast<size_t>(index)];
        if (!hit) hit = std::make_shared<SlamHitResult>();
        return hit->active ? hit : nullptr;
    }
    auto hit = std::make_shared<SlamHitResult>();
    hit->index = index;
    return hit;
}

void store(std::vector<std::shared_ptr<SlamHitResult>>& hits, int index, const std::shared_ptr<SlamHitResult>& hit) {
    if (index >= 0 && static_cast<size_t>(index) < hits.size()) {
        hits[static_cast<size_t>(index)] = hit;
    } else {
        hits.push_back(hit);
    }
}

}  // namespace

void SlamToolkit::retain() { m_holdCount.fetch_add(1); }

void SlamToolkit::release() {
    // One step: a read followed by a separate decrement could let two
    // releases of the last hold both pass and leave the counter at -1.
    int32_t count = m_holdCount.load();
    while (count > 0 && !m_holdCount.compare_exchange_weak(count, count - 1)) {
    }
}

void SlamToolkit::update(LustrinEngine::LEAlgorithmResult* result, std::string nodeName) {
    SlamResult* record = trackingRecord(result, nodeName);
    if (!record) return;
    for (const auto& hit : m_hitResults) {
        if (!hit || !hit->active) continue;
        for (const auto& trackable : record->anchors) {
            if (!trackable || trackable->name != hit->trackableName) continue;
            if (trackable->kind == kAnchor) {
                hit->trackableMatrix = static_cast<const LEAnchor&>(*trackable).transform;
            } else if (trackable->kind == kPlane) {
                const LustrinEngine::Vector3f newCentre = static_cast<const LEPlaneAnchor&>(*trackable).getCenter();
                const LustrinEngine::Vector3f oldCentre = hit->trackableMatrix.GetPosition();
                setTranslation(hit->trackableMatrix, newCentre);
                setTranslation(hit->offsetMatrix, hit->offsetMatrix.GetPosition() + (newCentre - oldCentre));
            }
        }
    }
}

bool SlamToolkit::rayCastHit(int index, const LustrinEngine::Vector3f& origin,
                             const LustrinEngine::Vector3f& direction, LustrinEngine::LEAlgorithmResult* result,
                             std::string nodeName) {
    SlamResult* record = trackingRecord(result, nodeName);
    if (!record) return false;
    for (const auto& trackable : record->anchors) {
        if (!trackable || trackable->trackingState != kTracked || trackable->kind != kPlane) continue;
        auto& plane = static_cast<LEPlaneAnchor&>(*trackable);
        const LustrinEngine::Vector3f n = LustrinEngine::Normalize(plane.getNormal());
        const LustrinEngine::Vector3f c = plane.getCenter();
        const float d = -LustrinEngine::Dot(n, c);
        LustrinEngine::Vector3f p;
        if (!rayHitPlane(origin, direction, n, d, p)) return false;
        std::shared_ptr<SlamHitResult> hit = hitFor(m_hitResults, index);
        if (!hit) continue;
        hit->trackableName = plane.name;
        setTranslation(hit->trackableMatrix, c);
        LustrinEngine::Quaternionf q;
        LustrinEngine::MatrixToQuaternion(hit->trackableMatrix, q);
        LustrinEngine::Quaternionf inverse(-q.x, -q.y, -q.z, q.w);
        LustrinEngine::QuaternionToMatrix(inverse, hit->offsetMatrix);
        setTranslation(hit->offsetMatrix, c - p);
        hit->valid = true;
        hit->active = true;
        hit->planeHit = true;
        store(m_hitResults, index, hit);
    }
    return true;
}

bool SlamToolkit::hitTest(int index, float x, float y, LustrinEngine::LEAlgorithmResult* result,
                          std::string nodeName) {
    (void)x;
    (void)y;
    SlamResult* record = trackingRecord(result, nodeName);
    if (!record) return false;
    for (const auto& trackable : record->anchors) {
        if (!trackable || trackable->trackingState != kTracked || trackable->kind != kAnchor) continue;
        std::shared_ptr<SlamHitResult> hit = hitFor(m_hitResults, index);
        if (!hit) continue;
        hit->trackableName = trackable->name;
        hit->trackableMatrix = static_cast<const LEAnchor&>(*trackable).transform;
        hit->valid = true;
        hit->active = true;
        hit->planeHit = false;
        store(m_hitResults, index, hit);
    }
    return true;
}

bool SlamToolkit::rayHitPlane(const LustrinEngine::Vector3f& origin, const LustrinEngine::Vector3f& direction,
                              const LustrinEngine::Vector3f& normal, float offset, LustrinEngine::Vector3f& point) {
    const float denominator = LustrinEngine::Dot(direction, normal);
    const float numerator = LustrinEngine::Dot(origin, normal);
    if (std::fabs(denominator) < 1e-6f) return false;
    const float t = (-numerator - offset) / denominator;
    if (t <= 0.0f) return false;
    point = origin + direction * t;
    LE_LOGD("can test ray-plane handler pos(%f, %f, %f)-%f\n", point.x, point.y, point.z, t);
    return true;
}

}  // namespace Zask
