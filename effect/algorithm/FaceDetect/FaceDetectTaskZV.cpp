#include "effect/algorithm/FaceDetect/FaceDetectTaskZV.h"

#include <cstring>

#include "effect/effect_framework/event/VqeEvent.h"
#include "foundation/log/VQELog.h"
#include "vision/api/FaceApi.h"

namespace VQE {

namespace {

void scalePoints(AIPoint* points, int count, float sx, float sy) {
    for (int i = 0; i < count; ++i) {
        points[i].x *= sx;
        points[i].y *= sy;
    }
}

template <class MaskList>
void fillMask(MaskList* list, const vision::AIFaceMaskInfo& source, int32_t n, float sx, float sy) {
    if (!list) return;
    if (!list->reserve(n)) {
        list->clear();
        return;
    }
    int32_t filled = 0;
    for (int32_t i = 0; i < n && i < vision::AI_MAX_FACE_NUM; ++i) {
        const vision::AIFaceMask& mask = source.face_mask[i];
        // Entries hold at most 256 x 256 bytes; a larger (or malformed) mask
        // would overrun the entry.
        if (mask.mask_size < 0 || mask.mask_size > FaceDetectTaskZV::kMaxMaskSize ||
            (mask.mask_size > 0 && !mask.mask)) {
            VQE_LOG(6, "FaceDetectTaskZV: mask of face %d refused, size %d", i, mask.mask_size);
            continue;
        }
        algorithm_face_mask_entry_st& entry = list->entries[filled++];
        entry.face_mask_size = mask.mask_size;
        if (mask.mask_size > 0) std::memcpy(entry.mask, mask.mask, size_t(mask.mask_size) * size_t(mask.mask_size));
        if (mask.warp_mat) {
            for (int k = 0; k < 6; ++k) entry.warp_mat[k] = mask.warp_mat[k];
            entry.warp_mat[0] /= sx;
            entry.warp_mat[1] /= sx;
            entry.warp_mat[3] /= sy;
            entry.warp_mat[4] /= sy;
        }
        entry.id = mask.face_id;
    }
    list->count = filled;
}

}  // namespace

void FaceDetectTaskZV::setImage(const uint8_t* data, int32_t width, int32_t height, int32_t rotation,
                                double timestamp) {
    storeImage(data, width, height, rotation, timestamp);
}

void FaceDetectTaskZV::doExecute() {
    auto* record = dynamic_cast<algorithm_result_face_st*>(result());
    if (!m_detector) {
        VQE_LOG(3, "FaceDetectTaskZV: Error!!! No detector !!!!!");
        return;
    }
    if (!record) {
        VQE_LOG(3, "FaceDetectTaskZV: Error!!! No result container !!!!!");
        return;
    }
    if (!m_data) {
        VQE_LOG(3, "FaceDetectTaskZV: Image data is null!");
        return;
    }
    int32_t moduleFormat = 0;
    int32_t bytesPerRow = 0;
    switch (m_pixelFormat) {
        case 5:
            VQE_LOG(3, "FaceDetectTaskZV: Not support yuv!");
            return;
        case 4:
            VQE_LOG(3, "FaceDetectTaskZV: Not support gray!");
            return;
        case 3:
            moduleFormat = 3;
            bytesPerRow = m_width * 3;
            break;
        case 0:
        case 1:
            bytesPerRow = m_width * 4;
            break;
        default:
            // The module would read 4 bytes per pixel from an image that has fewer.
            VQE_LOG(3, "FaceDetectTaskZV: pixel format %d not supported", m_pixelFormat);
            return;
    }

    // Cleared in place: a zeroed temporary would be as large as the record.
    vision::AIFaceInfo& raw = m_raw;
    std::memset(static_cast<void*>(&raw), 0, sizeof(raw));
    m_hasFace = false;
    const uint64_t config = m_fast ? (m_config | kFastConfig) : m_config;
    const int32_t code = vision::callModule(&vision::FaceApi::FS_DoPredict, vision::kVisionNoModule, m_detector,
                                            static_cast<const void*>(m_data), moduleFormat, m_width, m_height,
                                            bytesPerRow, m_rotation, config, &raw);
    if (code != 0) return;

    int32_t n = raw.face_count;
    if (n < 0) n = 0;
    if (n > vision::AI_MAX_FACE_NUM) n = vision::AI_MAX_FACE_NUM;
    raw.face_count = n;
    m_hasFace = n >= 1;
    record->face_info = raw;
    record->image_face_info = raw;
    record->image_data = m_data;
    record->image_width = m_width;
    record->image_height = m_height;
    record->image_bytes_per_row = bytesPerRow;
    record->image_pixel_format = m_pixelFormat;
    record->image_rotate_mode = m_rotation;
    record->scale_x = m_xScale;
    record->scale_y = m_yScale;
    record->timestamp = m_timestamp;

    readMasks(*record, n);

    if (n >= 1) {
        rescale(*record, n);
        vision::AIFaceOcclusionInfo occlusion{};
        vision::callModule(&vision::FaceApi::FS_GetFaceOcclusionInfo, vision::kVisionNoModule, m_detector,
                           &occlusion);
        for (int32_t i = 0; i < algorithm_result_face_st::kMaxFaces; ++i) {
            record->occlusion[i].prob = occlusion.faces[i].prob;
            record->occlusion[i].id = occlusion.faces[i].id;
        }
        record->occlusion_count = n;
    } else {
        record->occlusion_count = 0;
    }
    postEvent(*record, n);
    m_previous = raw;
}

void FaceDetectTaskZV::rescale(algorithm_result_face_st& record, int32_t n) const {
    const float sx = m_xScale;
    const float sy = m_yScale;
    for (int32_t i = 0; i < n; ++i) {
        AIFaceInfoBase& base = record.face_info.base_infos[i];
        scalePoints(base.points_array, 106, sx, sy);
        base.rect.left = static_cast<int32_t>(static_cast<float>(base.rect.left) * sx);
        base.rect.right = static_cast<int32_t>(static_cast<float>(base.rect.right) * sx);
        base.rect.top = static_cast<int32_t>(static_cast<float>(base.rect.top) * sy);
        base.rect.bottom = static_cast<int32_t>(static_cast<float>(base.rect.bottom) * sy);
        base.eye_dist *= sx;
        AIFaceInfoExtra& extra = record.face_info.extra_infos[i];
        if (extra.eye_count != -1) {
            scalePoints(extra.eye_left, 22, sx, sy);
            scalePoints(extra.eye_right, 22, sx, sy);
        }
        if (extra.eyebrow_count != -1) {
            scalePoints(extra.eyebrow_left, 13, sx, sy);
            scalePoints(extra.eyebrow_right, 13, sx, sy);
        }
        if (extra.lips_count != -1) scalePoints(extra.lips, 64, sx, sy);
        if (extra.iris_count != -1) {
            scalePoints(extra.left_iris, 20, sx, sy);
            scalePoints(extra.right_iris, 20, sx, sy);
        }
    }
}

void FaceDetectTaskZV::readMasks(algorithm_result_face_st& record, int32_t n) {
    const bool masks = (m_config & kMaskConfig) != 0;
    if (masks && (m_config & kMouthTeethConfig)) {
        vision::AIFaceMaskInfo mouth{};
        vision::callModule(&vision::FaceApi::FS_GetMouthMaskResult, vision::kVisionNoModule, m_detector, m_config,
                           &mouth);
        fillMask(m_mouth.get(), mouth, n, m_xScale, m_yScale);
        record.mouth_mask = m_mouth;
        vision::AIFaceMaskInfo teeth{};
        vision::callModule(&vision::FaceApi::FS_GetTeenMaskResult, vision::kVisionNoModule, m_detector, m_config,
                           &teeth);
        fillMask(m_teeth.get(), teeth, n, m_xScale, m_yScale);
        record.teeth_mask = m_teeth;
    } else {
        if (m_mouth) m_mouth->clear();
        if (m_teeth) m_teeth->clear();
        record.mouth_mask.reset();
        record.teeth_mask.reset();
    }
    if (masks && (m_config & kFaceMaskConfig)) {
        vision::AIFaceMaskInfo face{};
        vision::callModule(&vision::FaceApi::FS_GetFaceMaskResult, vision::kVisionNoModule, m_detector, m_config,
                           &face);
        fillMask(m_face.get(), face, n, m_xScale, m_yScale);
        record.face_mask = m_face;
    } else {
        if (m_face) m_face->clear();
        record.face_mask.reset();
    }
}

void FaceDetectTaskZV::postEvent(const algorithm_result_face_st& record, int32_t n) {
    if (!m_event) m_event = std::make_unique<VQS::NtfEvent<algorithm_result_face_st>>();
    m_event->m_layer = VQS::EVENT_QUEUE_LAYER_3;
    algorithm_result_face_st& data = m_event->data();
    data = record;
    if (n < 1) {
        outsideNtfEvent(m_event.get());
        return;
    }
    AIFaceInfo& faces = data.face_info;
    int32_t kept = 0;
    for (int32_t i = 0; i < n; ++i) {
        if (record.occlusion[i].prob >= kOcclusionLimit) continue;
        if (kept != i) {
            faces.base_infos[kept] = faces.base_infos[i];
            faces.extra_infos[kept] = faces.extra_infos[i];
            data.occlusion[kept] = data.occlusion[i];
        }
        ++kept;
    }
    for (int32_t i = kept; i < n; ++i) {
        faces.base_infos[i] = AIFaceInfoBase();
        faces.extra_infos[i] = AIFaceInfoExtra();
        data.occlusion[i] = AIFaceOcclusionEntry();
    }
    faces.face_count = kept;
    data.occlusion_count = kept;
    // The event's second copy matches its faces, as consumers read either.
    data.image_face_info = faces;
    outsideNtfEvent(m_event.get());
}

}  // namespace VQE
