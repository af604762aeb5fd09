#include "effect/algorithm/HeadSegment/HeadSegmentAlgorithm.h"

#include <algorithm>
#include <cstring>

#include "effect/algorithm/DetectorWrapperSupport.h"
#include "effect/base/ResourceFinder.h"
#include "effect/effect_framework/algorithm/AlgorithmFactory.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"
#include "effect/effect_framework/algorithm/AlgorithmResultHeadSeg.h"
#include "effect/effect_framework/algorithm/ModelLoadInfo.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/CBundle.h"
#include "render_core/util/file/FileResource.h"

namespace VQE {

namespace {

const char* const kModelNames[] = {"headsegmodel/zv_headseg_v6.0.model"};

}  // namespace

std::atomic<int32_t> HeadSegmentAlgorithm::FaceIndex{0};

void HeadSegmentTask::setImageData(const uint8_t* data, int32_t width, int32_t height, int32_t rotation,
                                   double timestamp) {
    m_input.image = data;
    m_input.width = width;
    m_input.height = height;
    m_input.rotation = rotation;
    storeImage(data, width, height, rotation, timestamp);
}

void HeadSegmentTask::setFaceResult(const algorithm_result_face_st* faces, int32_t faceIndex) {
    m_input.face_count = 0;
    m_input.faces = m_faces;
    if (!faces) return;
    const int32_t c = std::min(faces->face_info.face_count, int32_t(algorithm_result_face_st::kMaxFaces));
    int32_t first = 0;
    int32_t count = 0;
    if (faceIndex < 0) {
        count = std::min(c, int32_t(kMaxFaces));
    } else if (faceIndex < c) {
        first = faceIndex;
        count = 1;
    }
    const float sx = m_xScale != 0.0f ? m_xScale : 1.0f;
    const float sy = m_yScale != 0.0f ? m_yScale : 1.0f;
    for (int32_t k = 0; k < count; ++k) {
        const AIFaceInfoBase& face = faces->face_info.base_infos[first + k];
        vision::HeadSegFace& entry = m_faces[k];
        entry.face_id = face.id;
        for (int p = 0; p < vision::AI_FACE_POINT_NUM; ++p) {
            entry.points[p].x = face.points_array[p].x / sx;
            entry.points[p].y = face.points_array[p].y / sy;
        }
    }
    m_input.face_count = count;
}

void HeadSegmentTask::doExecute() {
    auto* record = dynamic_cast<algorithm_result_head_seg_st*>(result());
    if (!m_handler) {
        VQE_LOG(4, " No handle !!!!!");
        return;
    }
    if (!m_data) {
        VQE_LOG(4, " No imageData !!!!!");
        return;
    }
    if (!record) {
        VQE_LOG(4, " No result container !!!!!");
        return;
    }
    if (m_input.face_count <= 0) {
        VQE_LOG(4, " No face !!!!!");
        record->head_count = 0;
        return;
    }
    if (m_pixelFormat != 0 && m_pixelFormat != 1) {
        // The module is told 4 bytes per pixel.
        VQE_LOG(3, "HeadSegmentTask: pixel format %d not supported", m_pixelFormat);
        return;
    }
    m_input.bytes_per_row = m_width * 4;
    m_input.pixel_format = 0;
    m_output = vision::HeadSegOutput{};
    const int32_t code =
        vision::callModule(&vision::HeadSegApi::HSeg_DoHeadSeg, vision::kVisionNoModule, m_handler, &m_input, &m_output);
    if (code != 0 || !m_output.results) {
        // Masks left from an earlier frame would sit on the wrong heads.
        VQE_LOG(6, "HSeg_DoHeadSeg fail:%d", code);
        record->head_count = 0;
        return;
    }
    const int32_t n = std::max(0, std::min(m_output.count, int32_t(algorithm_result_head_seg_st::kMaxHeads)));
    int32_t filled = 0;
    for (int32_t i = 0; i < n; ++i) {
        const vision::HeadSegResult& r = m_output.results[i];
        const int64_t bytes = int64_t(r.width) * int64_t(r.height) * int64_t(r.channel);
        if (r.width < 0 || r.height < 0 || r.channel < 0 || bytes > algorithm_head_seg_entry_st::kMaskBytes ||
            (bytes > 0 && !r.mask)) {
            VQE_LOG(6, "HeadSegmentTask: mask %d x %d x %d does not fit its slot, skipped", r.width, r.height,
                    r.channel);
            continue;
        }
        algorithm_head_seg_entry_st& slot = record->heads[filled++];
        if (bytes > 0) std::memcpy(slot.mask, r.mask, size_t(bytes));
        for (int k = 0; k < 6; ++k) slot.affine[k] = r.matrix[k];
        slot.scale[0] = m_xScale;
        slot.scale[1] = m_yScale;
    }
    record->head_count = filled;
    record->timestamp = m_timestamp;
}

HeadSegmentAlgorithm::HeadSegmentAlgorithm() {
    useBitAndSlots<algorithm_result_head_seg_st>(35, m_type, m_results);
}

HeadSegmentAlgorithm::~HeadSegmentAlgorithm() { release(); }

int HeadSegmentAlgorithm::registerAlgorithm() { return registerWrapper<HeadSegmentAlgorithm>(35); }

int HeadSegmentAlgorithm::init(ResourceFinder* finder) {
    if (m_handle) return 0;
    std::shared_ptr<ModelLoadEventInfo> event = newLoadEvent(m_modelLoadInfo);
    void* handle = nullptr;
    const int32_t created =
        vision::callModule(&vision::HeadSegApi::HSeg_CreateHandler, vision::kVisionNoModule, &handle);
    if (created != 0 || !handle) {
        // Nothing can be called on a module that does not exist.
        VQE_LOG(6, "create headSeg handle error");
        event->setError(created != 0 ? created : -1);
        return -1;
    }
    m_handle = handle;
    vision::callModule(&vision::HeadSegApi::HSeg_SetConfig, vision::kVisionNoModule, m_handle, m_config[0],
                       m_config[1]);
    const int32_t tracking =
        vision::callModule(&vision::HeadSegApi::HSeg_SetParam, vision::kVisionNoModule, m_handle, 1, 1.0f);
    const int32_t maxFaces =
        vision::callModule(&vision::HeadSegApi::HSeg_SetParam, vision::kVisionNoModule, m_handle, 2, 2.0f);

    long long size = 0;
    std::unique_ptr<unsigned char[]> content = readModelFile(finder, kModelNames[0], *event, size, true);
    if (!content) {
        // A module without its model would run on nothing: fail so the wrapper is dropped.
        release();
        return -1;
    }
    const int32_t model = vision::callModule(&vision::HeadSegApi::HSeg_SetModelFromBuff, vision::kVisionNoModule,
                                             m_handle, reinterpret_cast<const char*>(content.get()),
                                             static_cast<int64_t>(size));
    content.reset();
    if (tracking != 0 || maxFaces != 0 || model != 0) {
        release();
        event->setError(model);
        return -1;
    }
    return 0;
}

void HeadSegmentAlgorithm::release() {
    if (m_handle) vision::callModule(&vision::HeadSegApi::HSeg_ReleaseHandle, vision::kVisionNoModule, m_handle);
    m_handle = nullptr;
    if (m_synTask) m_synTask->setHandler(nullptr);
}

int HeadSegmentAlgorithm::getAdditionalResources(const char* const*& list) {
    list = kModelNames;
    return 1;
}

void HeadSegmentAlgorithm::fill(HeadSegmentTask& task, const uint8_t* data, int32_t width, int32_t height,
                                int32_t rotation, VRC::CBundle& bundle, double timestamp, float scaleX,
                                float scaleY) const {
    const auto* faces = static_cast<const algorithm_result_face_st*>(bundle.GetHandle("facedetect"));
    task.setImageData(data, width, height, rotation, timestamp);
    task.setXScale(scaleX);
    task.setYScale(scaleY);
    task.setHandler(m_handle);
    task.setFaceResult(faces, FaceIndex.load());
}

std::shared_ptr<VRC::Task> HeadSegmentAlgorithm::generateSynTask(const uint8_t* data, int32_t width, int32_t height,
                                                                 int32_t rotation, VRC::CBundle& bundle,
                                                                 double timestamp, float scaleX, float scaleY) {
    if (!m_synTask) m_synTask = std::make_shared<HeadSegmentTask>();
    fill(*m_synTask, data, width, height, rotation, bundle, timestamp, scaleX, scaleY);
    return m_synTask;
}

AlgorithmTask* HeadSegmentAlgorithm::generateTask(const uint8_t* data, int32_t width, int32_t height, int32_t rotation,
                                                  VRC::CBundle& bundle, double timestamp, float scaleX, float scaleY) {
    auto* task = new HeadSegmentTask();
    fill(*task, data, width, height, rotation, bundle, timestamp, scaleX, scaleY);
    return task;
}

}  // namespace VQE
