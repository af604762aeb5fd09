#include "effect/algorithm/FixedFace/FixedFaceSource.h"

#include <cjson/cJSON.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "effect/algorithm/FaceMesh/FaceZV106.h"
#include "effect/base/RequirementKeys.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/CBundle.h"
#include "render_core/util/file/File.h"
#include "render_core/util/file/FileUtil.h"

namespace VQE {

namespace {

constexpr int kLandmarks = 106;

double numberOr(const cJSON* root, const char* key, double fallback) {
    const cJSON* item = cJSON_GetObjectItemCaseSensitive(root, key);
    return cJSON_IsNumber(item) ? item->valuedouble : fallback;
}

}  // namespace

bool FixedFaceSource::loadFaceFile(const std::string& path, FixedFace& out) {
    std::unique_ptr<VRC::File> file = VRC::FileUtil::readFile(path.c_str());
    if (!file || !file->getData() || file->isEmpty()) {
        VQE_LOGE("FixedFaceSource: face file %s cannot be read", path.c_str());
        return false;
    }
    std::unique_ptr<cJSON, void (*)(cJSON*)> root(
        cJSON_ParseWithLength(reinterpret_cast<const char*>(file->getData()), static_cast<size_t>(file->getSize())),
        cJSON_Delete);
    const cJSON* list = root ? cJSON_GetObjectItemCaseSensitive(root.get(), "points") : nullptr;
    if (!cJSON_IsArray(list) || cJSON_GetArraySize(list) != kLandmarks) {
        VQE_LOGE("FixedFaceSource: %s holds no list of %d points", path.c_str(), kLandmarks);
        return false;
    }
    FixedFace face;
    const cJSON* p = nullptr;
    cJSON_ArrayForEach(p, list) {
        const cJSON* x = cJSON_GetArrayItem(p, 0);
        const cJSON* y = cJSON_GetArrayItem(p, 1);
        if (cJSON_GetArraySize(p) != 2 || !cJSON_IsNumber(x) || !cJSON_IsNumber(y)) {
            VQE_LOGE("FixedFaceSource: %s has a point that is not [x, y]", path.c_str());
            return false;
        }
        face.points.emplace_back(static_cast<float>(x->valuedouble), static_cast<float>(y->valuedouble));
    }
    face.width = static_cast<int>(numberOr(root.get(), "width", 0));
    face.height = static_cast<int>(numberOr(root.get(), "height", 0));
    if (face.width <= 0 || face.height <= 0) {
        VQE_LOGE("FixedFaceSource: %s has no image size", path.c_str());
        return false;
    }
    face.id = static_cast<int>(numberOr(root.get(), "id", 1));
    face.yaw = static_cast<float>(numberOr(root.get(), "yaw", 0));
    face.pitch = static_cast<float>(numberOr(root.get(), "pitch", 0));
    face.roll = static_cast<float>(numberOr(root.get(), "roll", 0));
    const double action = numberOr(root.get(), "action", 0);
    if (!(action >= 0 && action <= 4294967295.0) || action != std::floor(action)) {
        VQE_LOGE("FixedFaceSource: %s has an \"action\" that is not a 32-bit set of bits", path.c_str());
        return false;
    }
    face.action = static_cast<uint32_t>(action);
    out = std::move(face);
    return true;
}

FixedFace FixedFaceSource::syntheticFace(int width, int height, float eyeDistance, const VRC::Vec2& centre,
                                         float rollDegrees) {
    const VRC::Vec2* s = FaceZV106::stdFace106();
    const VRC::Vec2 e((s[74].x + s[77].x) * 0.5f, (s[74].y + s[77].y) * 0.5f);
    const float d = std::hypot(s[77].x - s[74].x, s[77].y - s[74].y);
    const float k = d > 0.f ? eyeDistance / d : 0.f;
    // The face module's sign: a positive roll moves the mouth to the right of
    // the eyes (y down), a turn by -roll in image coordinates.
    const float a = -rollDegrees * 3.14159265358979f / 180.f;
    const float c = std::cos(a), sn = std::sin(a);
    FixedFace face;
    face.width = width;
    face.height = height;
    face.roll = rollDegrees;
    for (int i = 0; i < kLandmarks; ++i) {
        const float x = (s[i].x - e.x) * k;
        const float y = (s[i].y - e.y) * k;
        face.points.emplace_back(centre.x + c * x - sn * y, centre.y + sn * x + c * y);
    }
    return face;
}

bool FixedFaceSource::loadBodyFile(const std::string& path, FixedBody& out) {
    std::unique_ptr<VRC::File> file = VRC::FileUtil::readFile(path.c_str());
    if (!file || !file->getData() || file->isEmpty()) {
        VQE_LOGE("FixedFaceSource: body file %s cannot be read", path.c_str());
        return false;
    }
    std::unique_ptr<cJSON, void (*)(cJSON*)> root(
        cJSON_ParseWithLength(reinterpret_cast<const char*>(file->getData()), static_cast<size_t>(file->getSize())),
        cJSON_Delete);
    const cJSON* list = root ? cJSON_GetObjectItemCaseSensitive(root.get(), "points") : nullptr;
    if (!cJSON_IsArray(list) || cJSON_GetArraySize(list) != SkeletonBody::kKeyPoints) {
        VQE_LOGE("FixedFaceSource: %s holds no list of %d key points", path.c_str(), SkeletonBody::kKeyPoints);
        return false;
    }
    FixedBody body;
    const cJSON* p = nullptr;
    cJSON_ArrayForEach(p, list) {
        if (cJSON_IsNull(p)) {
            body.points.emplace_back(0.0f, 0.0f, 0.0f);
            continue;
        }
        const cJSON* x = cJSON_GetArrayItem(p, 0);
        const cJSON* y = cJSON_GetArrayItem(p, 1);
        const cJSON* score = cJSON_GetArrayItem(p, 2);
        if (cJSON_GetArraySize(p) != 3 || !cJSON_IsNumber(x) || !cJSON_IsNumber(y) || !cJSON_IsNumber(score)) {
            VQE_LOGE("FixedFaceSource: %s has a key point that is neither [x, y, score] nor null", path.c_str());
            return false;
        }
        body.points.emplace_back(static_cast<float>(x->valuedouble), static_cast<float>(y->valuedouble),
                                 static_cast<float>(score->valuedouble));
    }
    body.width = static_cast<int>(numberOr(root.get(), "width", 0));
    body.height = static_cast<int>(numberOr(root.get(), "height", 0));
    if (body.width <= 0 || body.height <= 0) {
        VQE_LOGE("FixedFaceSource: %s has no image size", path.c_str());
        return false;
    }
    out = std::move(body);
    return true;
}

int FixedFaceSource::refreshAlgorithm(const VqeRequirement& requirement) {
    m_requirement = requirement;
    return 0;
}

void FixedFaceSource::setDisplayMetric(int32_t width, int32_t height) {
    m_displayWidth = width;
    m_displayHeight = height;
}

void FixedFaceSource::publishBody(const VqeRequirement& requirement, int width, int height, VRC::CBundle* bundle) {
    m_skeleton.clear();
    VqeRequirement skeleton;
    requirementOfKey("skeletonDetect", skeleton);
    if (skeleton.algorithmReq.none() || !requirement.contains(skeleton) || m_body.points.size() != SkeletonBody::kKeyPoints || m_body.width <= 0 ||
        m_body.height <= 0 || width <= 0 || height <= 0)
        return;
    const float sx = static_cast<float>(width) / static_cast<float>(m_body.width);
    const float sy = static_cast<float>(height) / static_cast<float>(m_body.height);
    SkeletonBody& body = m_skeleton.bodies[0];
    float left = 1e30f, top = 1e30f, right = -1e30f, bottom = -1e30f;
    for (int i = 0; i < SkeletonBody::kKeyPoints; ++i) {
        const VRC::Vec3& p = m_body.points[static_cast<size_t>(i)];
        SkeletonKeyPoint& k = body.key_points[i];
        k.is_detect = p.z > 0.0f;
        if (!k.is_detect) continue;
        k.x = p.x * sx;
        k.y = p.y * sy;
        k.score = p.z;
        left = std::min(left, k.x);
        top = std::min(top, k.y);
        right = std::max(right, k.x);
        bottom = std::max(bottom, k.y);
    }
    if (left > right) return;
    body.rect = {left, bottom, right, top};
    body.id = 0;
    m_skeleton.body_count = 1;
    m_skeleton.width = static_cast<float>(width);
    m_skeleton.height = static_cast<float>(height);
    if (bundle) bundle->SetHandle("skeletondetect", &m_skeleton);
}

void FixedFaceSource::publish(const VqeRequirement& requirement, int width, int height, VRC::CBundle* bundle) {
    publishBody(requirement, width, height, bundle);
    m_record.clear();
    if (!requirement.hasAlgorithm(FACE_DETECT_BIT) || width <= 0 || height <= 0) return;
    AIFaceInfo& info = m_record.face_info;
    int count = 0;
    for (const FixedFace& face : m_faces) {
        if (count >= algorithm_result_face_st::kMaxFaces) break;
        if (face.points.size() != kLandmarks || face.width <= 0 || face.height <= 0) continue;
        const float sx = static_cast<float>(width) / static_cast<float>(face.width);
        const float sy = static_cast<float>(height) / static_cast<float>(face.height);
        AIFaceInfoBase& base = info.base_infos[count];
        float left = 1e30f, top = 1e30f, right = -1e30f, bottom = -1e30f;
        for (int i = 0; i < kLandmarks; ++i) {
            const float x = face.points[static_cast<size_t>(i)].x * sx;
            const float y = face.points[static_cast<size_t>(i)].y * sy;
            base.points_array[i].x = x;
            base.points_array[i].y = y;
            base.visible_array[i] = 1.f;
            left = std::min(left, x);
            top = std::min(top, y);
            right = std::max(right, x);
            bottom = std::max(bottom, y);
        }
        base.rect.left = static_cast<int32_t>(std::floor(left));
        base.rect.top = static_cast<int32_t>(std::floor(top));
        base.rect.right = static_cast<int32_t>(std::ceil(right));
        base.rect.bottom = static_cast<int32_t>(std::ceil(bottom));
        base.score = 1.f;
        base.yaw = face.yaw;
        base.pitch = face.pitch;
        base.roll = face.roll;
        base.eye_dist = std::hypot(base.points_array[77].x - base.points_array[74].x,
                                   base.points_array[77].y - base.points_array[74].y);
        base.id = face.id;
        base.action = face.action;
        ++count;
    }
    info.face_count = count;
    m_record.image_face_info = info;
    // The faces are given at the frame's size: image and display are one.
    m_record.image_width = width;
    m_record.image_height = height;
    m_record.scale_x = m_record.scale_y = 1.0;
    if (bundle && count > 0) {
        bundle->SetHandle("facedetect", &m_record);
        // Like the detector without a mouth model: an empty mask list.
        bundle->SetHandle("mouth_mask", &m_mouthMasks);
    }
}

int FixedFaceSource::processWithBuffer(const uint8_t*, int32_t width, int32_t height, int32_t, int32_t,
                                       VRC::CBundle& bundle, float scaleX, float scaleY) {
    const int w = m_displayWidth > 0 ? m_displayWidth : static_cast<int>(std::lround(width * scaleX));
    const int h = m_displayHeight > 0 ? m_displayHeight : static_cast<int>(std::lround(height * scaleY));
    publish(m_requirement, w, h, &bundle);
    return 0;
}

int FixedFaceSource::createFrameTask(const FrameTaskInfo& task) {
    // Later sources of a frame keep the first one's faces.
    if (task.taskId != 0) return 0;
    const int w = m_displayWidth > 0 ? m_displayWidth : static_cast<int>(std::lround(task.width * task.relativeWidth));
    const int h =
        m_displayHeight > 0 ? m_displayHeight : static_cast<int>(std::lround(task.height * task.relativeHeight));
    publish(task.requirement, w, h, task.bundle);
    return 0;
}

algorithm_internal_result_st* FixedFaceSource::getAlgorithmResult(const std::bitset<128>& bits) {
    std::bitset<128> face;
    face.set(FACE_DETECT_BIT);
    if (bits == face && m_record.face_info.face_count > 0) return &m_record;
    VqeRequirement skeleton;
    requirementOfKey("skeletonDetect", skeleton);
    if (bits == skeleton.algorithmReq && m_skeleton.body_count > 0) return &m_skeleton;
    return nullptr;
}

}  // namespace VQE
