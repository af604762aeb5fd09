#include "effect/algorithm/FaceAttributes/FaceAttributesAlgorithm.h"

#include <algorithm>
#include <cstring>
#include <sstream>

#include "effect/algorithm/DetectorWrapperSupport.h"
#include "effect/base/ResourceFinder.h"
#include "effect/effect_framework/algorithm/AlgorithmFactory.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFaceAttrs.h"
#include "effect/effect_framework/algorithm/ModelLoadInfo.h"
#include "effect/effect_framework/event/VqeEvent.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/CBundle.h"
#include "render_core/util/file/FileResource.h"
#include "render_core/util/message/MessageCenter.h"
#include "vision/api/FaceBeautyApi.h"
#include "vision/api/FaceGanApi.h"

namespace VQE {

namespace {

const char* const kModelNames[] = {"faceganmodel/zv_facegan_class_v4.0.model",
                                   "zvfaceattrmodel/zv_beauty_attr6_v2.0.model"};

constexpr int32_t kBeautyConfig = 4;
constexpr int32_t kGanLoadFirst = 48;
constexpr int32_t kGanLoadSecond = 5;
constexpr int32_t kGanRunConfig = 48;

// The order the app's text lists the attributes in (record indices).
constexpr int kJsonOrder[18] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 10, 12, 13, 14, 15, 16, 17};

}  // namespace

const char* const FaceAttributesTask::kAttributeNames[18] = {
    "face",     "facelong", "eye",     "jaw",     "facewidth",  "facesmooth", "nosewidth", "forehead", "chin",
    "lwrinkle", "leyebag",  "rwrinkle", "reyebag", "faceratio", "mouthwidth", "eyeshape",  "eyedist",  "eyebrowdist"};

void FaceAttributesTask::setImageData(const uint8_t* data, int32_t width, int32_t height, int32_t rotation,
                                      double timestamp) {
    storeImage(data, width, height, rotation, timestamp);
}

void FaceAttributesTask::setFaces(const algorithm_result_face_st* faces) {
    m_hasFaces = faces != nullptr;
    copyFaceRecord(faces, m_faces);
}

std::string FaceAttributesTask::toJson(const algorithm_result_face_attrs_st& record) {
    const int32_t n = std::max(0, std::min(record.face_count, int32_t(algorithm_result_face_attrs_st::kMaxFaces)));
    std::ostringstream text;
    text << "{ \"face_count\": " << record.face_count << ", \"attributions_infos\":[ ";
    for (int32_t k = 0; k < n; ++k) {
        if (k > 0) text << ", ";
        text << "{ \"id\": " << k << ",";
        for (int j = 0; j < 18; ++j) {
            const int index = kJsonOrder[j];
            const algorithm_face_attr_pair_st& pair = record.faces[k].attrs[index];
            text << "\"" << kAttributeNames[index] << "\": " << pair.value << ",";
            text << "\"" << kAttributeNames[index] << "_score\": " << pair.score;
            if (j < 17) text << ",";
        }
        text << " }";
    }
    text << "] }";
    return text.str();
}

void FaceAttributesTask::notify(const algorithm_result_face_attrs_st& record) {
    const VQS::NtfEvent<algorithm_result_face_attrs_st> event(record, VQS::EVENT_QUEUE_LAYER_3);
    outsideNtfEvent(&event);
}

void FaceAttributesTask::doExecute() {
    auto* record = dynamic_cast<algorithm_result_face_attrs_st*>(result());
    if (!record) {
        VQE_LOG(4, "FaceAttributesTask: Error!!! No result container !!!!!");
        return;
    }
    record->face_count = 0;
    record->timestamp = m_timestamp;
    if (!m_gan || !m_attributes) {
        VQE_LOG(4, "FaceAttributesTask: Error!!! No detector !!!!!");
        notify(*record);
        return;
    }
    if (!m_data) {
        VQE_LOG(4, "FaceAttributesTask: Image data is null!");
        notify(*record);
        return;
    }
    const AIFaceInfo& faces = m_faces.image_face_info;
    const int32_t n = m_hasFaces ? std::min(m_faces.face_info.face_count, int32_t(algorithm_result_face_attrs_st::kMaxFaces)) : 0;
    if (n < 1) {
        notify(*record);
        return;
    }
    if (m_pixelFormat != 0 && m_pixelFormat != 1) {
        // Both modules read 4 bytes per pixel.
        VQE_LOG(4, "FaceAttributesTask: pixel format %d not supported", m_pixelFormat);
        notify(*record);
        return;
    }

    vision::FaceGanInput input{};
    input.face_count = n;
    for (int32_t k = 0; k < n; ++k) {
        input.face_ids[k] = faces.base_infos[k].id;
        input.face_points[k] = reinterpret_cast<const vision::AIPoint*>(faces.base_infos[k].points_array);
    }
    input.frame_width = m_faces.image_width;
    input.frame_height = m_faces.image_height;
    input.pixels = m_faces.image_data;
    input.width = m_faces.image_width;
    input.height = m_faces.image_height;
    input.bytes_per_row = m_faces.image_bytes_per_row;
    // The GAN reads the frame the faces were found on; it must know the
    // channel order of a format-1 frame, which the task accepts.
    input.bgra = m_pixelFormat == 1 ? 1 : 0;
    vision::FaceGanOutput gan{};
    if (vision::callModule(&vision::FaceGanApi::Gan_DoFaceGan, vision::kVisionNoModule, m_gan, &input, kGanRunConfig,
                           &gan) != 0) {
        notify(*record);
        return;
    }
    vision::FaceBeautyOutput beauty{};
    if (vision::callModule(&vision::FaceBeautyApi::FS_DoFaceBeautyPredict, vision::kVisionNoModule, m_attributes,
                           static_cast<const void*>(m_data), 0, m_width, m_height, m_width * 4,
                           faces.base_infos, n, &beauty) != 0) {
        notify(*record);
        return;
    }
    for (int32_t k = 0; k < n; ++k) {
        algorithm_face_attrs_entry_st& entry = record->faces[k];
        entry.id = faces.base_infos[k].id;
        for (int eye = 0; eye < 2; ++eye) {
            const vision::FaceGanResult& r = gan.results[2 * k + eye];
            entry.plump_rate[eye] = r.plump_rate;
            entry.double_rate[eye] = r.double_rate;
        }
        const vision::FaceBeautyBlock& block = beauty.faces[k];
        const int32_t count = std::max(0, std::min(block.count, int32_t(32)));
        for (int32_t e = 0; e < count; ++e) {
            char name[33];
            std::memcpy(name, block.entries[e].name, 32);
            name[32] = '\0';
            for (int a = 0; a < 18; ++a) {
                if (std::strcmp(name, kAttributeNames[a]) != 0) continue;
                entry.attrs[a].value = block.entries[e].value;
                entry.attrs[a].score = block.entries[e].score;
                break;
            }
        }
    }
    record->face_count = n;
    const std::string text = toJson(*record);
    VRC::MessageCenter::postMessage(kMessageId, 10, 0, text.c_str());
    notify(*record);
}

FaceAttributesAlgorithm::FaceAttributesAlgorithm() {
    useBitAndSlots<algorithm_result_face_attrs_st>(49, m_type, m_results);
}

FaceAttributesAlgorithm::~FaceAttributesAlgorithm() { release(); }

int FaceAttributesAlgorithm::registerAlgorithm() { return registerWrapper<FaceAttributesAlgorithm>(49); }

int FaceAttributesAlgorithm::init(ResourceFinder* finder) {
    if (m_attributeHandle && m_ganHandle) return 0;
    release();
    std::shared_ptr<ModelLoadEventInfo> beautyEvent = newLoadEvent(m_modelLoadInfo);
    long long size = 0;
    std::unique_ptr<unsigned char[]> beauty = readModelFile(finder, kModelNames[1], *beautyEvent, size, false);
    if (!beauty) {
        // Without its model the wrapper could only report "no detector" every frame.
        return kInitFailed;
    }
    int32_t code = vision::callModule(&vision::FaceBeautyApi::FS_CreateFaceBeautyHandlerFromBuf,
                                      vision::kVisionNoModule, kBeautyConfig,
                                      reinterpret_cast<const char*>(beauty.get()), static_cast<int64_t>(size),
                                      &m_attributeHandle);
    beauty.reset();
    if (code != 0 || !m_attributeHandle) {
        beautyEvent->setError(code != 0 ? code : -1);
        release();
        return kInitFailed;
    }

    std::shared_ptr<ModelLoadEventInfo> ganEvent = m_modelLoadInfo->createInfo();
    std::unique_ptr<unsigned char[]> gan = readModelFile(finder, kModelNames[0], *ganEvent, size, false);
    if (!gan) {
        release();
        return kInitFailed;
    }
    code = vision::callModule(&vision::FaceGanApi::Gan_CreateHandler, vision::kVisionNoModule, &m_ganHandle);
    if (code == 0 && m_ganHandle) {
        code = vision::callModule(&vision::FaceGanApi::Gan_InitModelFromBuf, vision::kVisionNoModule, m_ganHandle,
                                  reinterpret_cast<const char*>(gan.get()), static_cast<int64_t>(size),
                                  kGanLoadFirst, kGanLoadSecond);
    }
    if (code != 0 || !m_ganHandle) {
        ganEvent->setError(code != 0 ? code : -1);
        release();
        return kInitFailed;
    }
    return 0;
}

void FaceAttributesAlgorithm::release() {
    if (m_ganHandle &&
        vision::callModule(&vision::FaceGanApi::Gan_ReleaseHandle, vision::kVisionNoModule, m_ganHandle) != 0) {
        VQE_LOG(6, "Can not release Gan_ReleaseHandle handle");
    }
    m_ganHandle = nullptr;
    if (m_attributeHandle) {
        vision::callModule(&vision::FaceBeautyApi::FS_ReleaseFaceBeautyHandle, vision::kVisionNoModule,
                           m_attributeHandle);
    }
    m_attributeHandle = nullptr;
    if (m_synTask) m_synTask->setHandle(nullptr, nullptr);
}

int FaceAttributesAlgorithm::getAdditionalResources(const char* const*& list) {
    list = kModelNames;
    return 2;
}

void FaceAttributesAlgorithm::fill(FaceAttributesTask& task, const uint8_t* data, int32_t width, int32_t height,
                                   int32_t rotation, VRC::CBundle& bundle, double timestamp) const {
    task.setImageData(data, width, height, rotation, timestamp);
    task.setHandle(m_ganHandle, m_attributeHandle);
    task.setFaces(static_cast<const algorithm_result_face_st*>(bundle.GetHandle("facedetect")));
}

std::shared_ptr<VRC::Task> FaceAttributesAlgorithm::generateSynTask(const uint8_t* data, int32_t width,
                                                                    int32_t height, int32_t rotation,
                                                                    VRC::CBundle& bundle, double timestamp, float,
                                                                    float) {
    if (!m_synTask) m_synTask = std::make_shared<FaceAttributesTask>();
    fill(*m_synTask, data, width, height, rotation, bundle, timestamp);
    return m_synTask;
}

AlgorithmTask* FaceAttributesAlgorithm::generateTask(const uint8_t* data, int32_t width, int32_t height,
                                                     int32_t rotation, VRC::CBundle& bundle, double timestamp, float,
                                                     float) {
    auto* task = new FaceAttributesTask();
    fill(*task, data, width, height, rotation, bundle, timestamp);
    return task;
}

}  // namespace VQE
