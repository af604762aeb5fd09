#include "effect/algorithm/FaceCatDetect/FaceCatDetectAlgorithm.h"

#include <memory>

#include "effect/algorithm/DetectorWrapperSupport.h"
#include "effect/base/ResourceFinder.h"
#include "effect/effect_framework/algorithm/AlgorithmFactory.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"
#include "effect/effect_framework/algorithm/ModelLoadInfo.h"
#include "foundation/log/VQELog.h"
#include "render_core/util/file/FileResource.h"

namespace VQE {

namespace {

const char* const kModelNames[] = {"catmodel/zv_catface_v3.0.model"};

}  // namespace

void FaceCatDetectTask::doExecute() {
    auto* record = dynamic_cast<algorithm_result_cat_face_st*>(result());
    if (!m_detector) {
        VQE_LOG(4, "FaceCatDetectTask: Error!!! No detector !!!!!");
        return;
    }
    if (!record) {
        VQE_LOG(4, "FaceCatDetectTask: Error!!! No result container !!!!!");
        return;
    }
    if (!m_data) {
        VQE_LOG(4, "FaceCatDetectTask: Image data is null!");
        return;
    }
    if (m_pixelFormat == 4) {
        VQE_LOG(4, "FaceCatDetectTask: Not support gray!");
        return;
    }
    if (m_pixelFormat == 5) {
        VQE_LOG(4, "FaceCatDetectTask: Not support yuv!");
        return;
    }
    if (m_pixelFormat != 0 && m_pixelFormat != 1) {
        // The module reads 4 bytes per pixel; a 3-byte image would be overrun.
        VQE_LOG(4, "FaceCatDetectTask: pixel format %d not supported", m_pixelFormat);
        return;
    }
    m_output = vision::CatFaceResult{};
    const int32_t code = vision::callModule(&vision::CatFaceApi::CF_DoPredict, vision::kVisionNoModule, m_detector,
                                            static_cast<const void*>(m_data), 0, m_width, m_height, m_width * 4,
                                            m_rotation, &m_output);
    if (code != 0) return;
    int32_t n = m_output.face_count;
    if (n < 0) n = 0;
    if (n > algorithm_result_cat_face_st::kMaxFaces) n = algorithm_result_cat_face_st::kMaxFaces;
    record->face_count = n;
    for (int32_t k = 0; k < n; ++k) {
        const vision::CatFaceInfo& in = m_output.faces[k];
        vqe_cat_face_st& out = record->faces[k];
        out.rect[0] = static_cast<int32_t>(static_cast<float>(in.rect.left) * m_xScale);
        out.rect[1] = static_cast<int32_t>(static_cast<float>(in.rect.top) * m_yScale);
        out.rect[2] = static_cast<int32_t>(static_cast<float>(in.rect.right) * m_xScale);
        out.rect[3] = static_cast<int32_t>(static_cast<float>(in.rect.bottom) * m_yScale);
        out.score = in.score;
        for (int p = 0; p < vision::CAT_FACE_POINT_NUM; ++p) {
            out.points_array[p].x = in.points_array[p].x * m_xScale;
            out.points_array[p].y = in.points_array[p].y * m_yScale;
        }
        out.extra[0] = in.yaw;
        out.extra[1] = in.roll;
        out.id = in.id;
        out.action = static_cast<uint32_t>(in.action);
    }
    record->timestamp = m_timestamp;
}

FaceCatDetectAlgorithm::FaceCatDetectAlgorithm() {
    useBitAndSlots<algorithm_result_cat_face_st>(7, m_type, m_results);
}

FaceCatDetectAlgorithm::~FaceCatDetectAlgorithm() { release(); }

int FaceCatDetectAlgorithm::registerAlgorithm() { return registerWrapper<FaceCatDetectAlgorithm>(7); }

int FaceCatDetectAlgorithm::init(ResourceFinder* finder) {
    if (m_handle) return 0;
    std::shared_ptr<ModelLoadEventInfo> event = newLoadEvent(m_modelLoadInfo);
    long long size = 0;
    std::unique_ptr<unsigned char[]> content = readModelFile(finder, kModelNames[0], *event, size, true);
    if (!content) return kInitFailed;
    void* handle = nullptr;
    const int32_t code = vision::callModule(&vision::CatFaceApi::CF_CreateHandlerFromBuf, vision::kVisionNoModule,
                                            reinterpret_cast<const char*>(content.get()), static_cast<int64_t>(size),
                                            kMaxFaces, &handle);
    if (code == 0 && handle) {
        m_handle = handle;
        return 0;
    }
    if (handle) vision::callModule(&vision::CatFaceApi::CF_ReleaseHandle, vision::kVisionNoModule, handle);
    event->setError(code != 0 ? code : -1);
    VQE_LOG(6, "FaceCatDetectAlgorithm: module creation failed %d", code);
    return kInitFailed;
}

void FaceCatDetectAlgorithm::release() {
    if (m_handle) vision::callModule(&vision::CatFaceApi::CF_ReleaseHandle, vision::kVisionNoModule, m_handle);
    m_handle = nullptr;
}

int FaceCatDetectAlgorithm::getAdditionalResources(const char* const*& list) {
    list = kModelNames;
    return 1;
}

AlgorithmTask* FaceCatDetectAlgorithm::generateTask(const uint8_t* data, int32_t width, int32_t height,
                                                    int32_t rotation, VRC::CBundle&, double timestamp, float scaleX,
                                                    float scaleY) {
    auto* task = new FaceCatDetectTask(data, width, height, rotation, timestamp);
    task->setDetector(m_handle);
    task->setXScale(scaleX);
    task->setYScale(scaleY);
    return task;
}

}  // namespace VQE
