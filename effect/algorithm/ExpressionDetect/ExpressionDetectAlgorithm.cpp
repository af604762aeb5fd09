#include "effect/algorithm/ExpressionDetect/ExpressionDetectAlgorithm.h"

#include <cjson/cJSON.h>

#include <algorithm>
#include <sstream>

#include "effect/algorithm/DetectorWrapperSupport.h"
#include "effect/base/ResourceFinder.h"
#include "effect/effect_framework/algorithm/AlgorithmFactory.h"
#include "effect/effect_framework/algorithm/AlgorithmResultExpression.h"
#include "effect/effect_framework/algorithm/ModelLoadInfo.h"
#include "effect/effect_framework/event/VqeEvent.h"
#include "effect/effect_framework/event/VqeEvents.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/CBundle.h"
#include "render_core/util/file/FileResource.h"
#include "render_core/util/message/MessageCenter.h"
#include "vision/api/FaceApi.h"

namespace VQE {

namespace {

const char* const kModelNames[] = {"zvfaceattrmodel/zv_face_attribute_v7.0.model"};

}  // namespace

void ExpressionDetectTask::setImageData(const uint8_t* data, int32_t width, int32_t height, int32_t rotation,
                                        double timestamp) {
    storeImage(data, width, height, rotation, timestamp);
}

void ExpressionDetectTask::setFaces(const algorithm_result_face_st* faces) {
    m_hasFaces = faces != nullptr;
    copyFaceRecord(faces, m_faces);
}

void ExpressionDetectTask::notify(const vqe_face_expression_st& record, int32_t faceCount) {
    VQS::FaceAttributeEvent attributes{};
    for (int k = 0; k < VQS::kEventMaxFaces && k < vqe_face_expression_st::kMaxFaces; ++k) {
        const vqe_face_expression_entry_st& in = record.faces[k];
        VQS::FaceAttributeEntry& out = attributes.faces[k];
        out.age = in.age;
        out.boyProb = in.boy_prob;
        out.attractive = in.attractive;
        out.happyScore = in.happy_score;
        out.expType = in.exp_type;
        for (int p = 0; p < 7; ++p) out.expProbs[p] = in.exp_probs[p];
        for (int r = 0; r < 16; ++r) out.reserved[r] = in.reserved[r];
    }
    attributes.faceCount = record.face_count;
    const VQS::NtfEvent<VQS::FaceAttributeEvent> event(attributes, VQS::EVENT_QUEUE_LAYER_3);
    outsideNtfEvent(&event);
    for (int32_t k = 0; k < faceCount; ++k) {
        const int32_t id = m_faces.face_info.base_infos[k].id;
        const VQS::NtfEvent<VQS::FaceFeatureEvent> smile(VQS::FaceFeatureEvent{k, id, record.faces[k].happy_score},
                                                         VQS::EVENT_QUEUE_LAYER_3);
        outsideNtfEvent(&smile);
        const VQS::NtfEvent<VQS::FaceAgeEvent> age(VQS::FaceAgeEvent{faceCount, k, id, record.faces[k].age},
                                                   VQS::EVENT_QUEUE_LAYER_3);
        outsideNtfEvent(&age);
    }
}

void ExpressionDetectTask::doExecute() {
    auto* record = dynamic_cast<vqe_face_expression_st*>(result());
    if (!m_detector) {
        VQE_LOG(3, "ExpressionDetectTask: Error!!! No detector !!!!!");
        return;
    }
    if (!record) {
        VQE_LOG(3, "ExpressionDetectTask: Error!!! No result container !!!!!");
        return;
    }
    if (!m_data) {
        VQE_LOG(3, "ExpressionDetectTask: Image data is null!");
        return;
    }
    if (m_pixelFormat == 4) {
        VQE_LOG(4, "ExpressionDetectTask: Not support gray!");
        return;
    }
    if (m_pixelFormat == 5) {
        VQE_LOG(4, "ExpressionDetectTask: Not support yuv!");
        return;
    }
    if (!m_hasFaces) {
        record->clear();
        return;
    }
    const int32_t c = std::max(0, std::min(m_faces.face_info.face_count, int32_t(vqe_face_expression_st::kMaxFaces)));
    std::set<int32_t> ids;
    for (int32_t k = 0; k < c; ++k) ids.insert(m_faces.face_info.base_infos[k].id);

    const bool everyFrame = (m_ability & (kExpressionAbility | kHappinessAbility)) != 0;
    if (!everyFrame && !m_force && ids == m_faceIds) {
        notify(*record, c);
        return;
    }
    record->clear();
    const int32_t w = m_faces.image_width;
    const int32_t h = m_faces.image_height;
    int32_t n = std::max(0, std::min(m_faces.image_face_info.face_count, int32_t(vqe_face_expression_st::kMaxFaces)));
    bool failed = true;
    // The face record's image must hold 4 bytes per pixel: the module is told format 0.
    const bool fourBytes = m_faces.image_pixel_format == 0 || m_faces.image_pixel_format == 1;
    if (n >= 1 && m_ability != 0 && fourBytes && m_faces.image_data) {
        vision::AIFaceAttrResult output{};
        const int32_t code = vision::callModule(
            &vision::FaceAttrApi::FS_DoAttrPredictBatch, vision::kVisionNoModule, m_detector,
            static_cast<const void*>(m_faces.image_data), 0, w, h, m_faces.image_bytes_per_row,
            m_faces.image_face_info.base_infos, n, m_ability,
            &output);
        VQE_LOG(4, "ExpressionDetectTask  ---  excute");
        if (code != 0) {
            n = 0;
        } else if (static_cast<uint32_t>(output.attr_info[0].exp_type) < 7u) {
            failed = false;
            for (int k = 0; k < vqe_face_expression_st::kMaxFaces; ++k) {
                const vision::AIFaceAttrInfo& in = output.attr_info[k];
                vqe_face_expression_entry_st& out = record->faces[k];
                out.age = in.age;
                out.boy_prob = in.boy_prob;
                out.attractive = in.attractive;
                out.happy_score = in.happy_score;
                out.exp_type = in.exp_type;
                for (int p = 0; p < 7; ++p) out.exp_probs[p] = in.exp_probs[p];
                out.reserved[5] = in.extra0;
                out.reserved[6] = in.extra1;
            }
            record->face_count = n;
        } else {
            VQE_LOG(6, "ExpressionDetectTask::doExecute result error ");
            n = 0;
        }
    }
    if (failed && m_ability != 0) n = 0;

    std::ostringstream text;
    text << "{ \"face_count\": " << n << ", \"base_infos\":[ ";
    for (int32_t k = 0; k < n; ++k) {
        if (k > 0) text << ", ";
        const AIRect& r = m_faces.image_face_info.base_infos[k].rect;
        const float fw = static_cast<float>(w);
        const float fh = static_cast<float>(h);
        text << "{ \"left\": " << float(r.left) / fw << ",\"right\": " << float(r.right) / fw
             << ",\"top\": " << float(r.top) / fh << ",\"bottom\": " << float(r.bottom) / fh;
        if (m_ability != 0 && !failed) {
            text << ", \"age\": " << record->faces[k].age << ",\"boy_prob\": " << record->faces[k].boy_prob;
        }
        text << " }";
    }
    text << "] }";
    const std::string json = text.str();
    VRC::MessageCenter::postMessage(kMessageId, 5, 0, json.c_str());
    VQE_LOG(4, "%s", json.c_str());

    m_faceIds = ids;
    record->timestamp = m_timestamp;
    notify(*record, c);
}

ExpressionDetectAlgorithm::ExpressionDetectAlgorithm() {
    useBitAndSlots<vqe_face_expression_st>(12, m_type, m_results);
    m_param = std::make_unique<algorithm_param_expression_detect>();
}

// The system gives the module back through allRelease before deleting a
// wrapper; a wrapper deleted without it still frees what it holds.
ExpressionDetectAlgorithm::~ExpressionDetectAlgorithm() { release(); }

int ExpressionDetectAlgorithm::registerAlgorithm() { return registerWrapper<ExpressionDetectAlgorithm>(12); }

int ExpressionDetectAlgorithm::init(ResourceFinder* finder) {
    m_shared.obtain(m_handleManager, m_detector);
    if (m_detector) return 0;
    std::shared_ptr<ModelLoadEventInfo> event = newLoadEvent(m_modelLoadInfo);
    m_finder = finder;
    long long size = 0;
    std::unique_ptr<unsigned char[]> content = readModelFile(finder, kModelNames[0], *event, size, false);
    if (!content) return kInitFailed;
    void* handle = nullptr;
    const int32_t code = vision::callModule(&vision::FaceAttrApi::FS_CreateAttrHandlerFromBuf, vision::kVisionNoModule,
                                            0, reinterpret_cast<const char*>(content.get()),
                                            static_cast<int64_t>(size), &handle);
    if (code != 0 || !handle) {
        if (handle) vision::callModule(&vision::FaceAttrApi::FS_ReleaseAttrHandle, vision::kVisionNoModule, handle);
        event->setError(code != 0 ? code : -1);
        return kInitFailed;
    }
    m_detector = handle;
    m_shared.retain(m_handleManager, m_detector);
    return 0;
}

void ExpressionDetectAlgorithm::release() {
    if (m_detector && !m_shared.release(m_handleManager, m_detector)) {
        vision::callModule(&vision::FaceAttrApi::FS_ReleaseAttrHandle, vision::kVisionNoModule, m_detector);
    }
    m_detector = nullptr;
    if (m_synTask) m_synTask->setExpDetector(nullptr);
}

int ExpressionDetectAlgorithm::enableAlgorithm(VqeRequirement requirement) {
    AlgorithmBits bit;
    bit.set(12);
    requirement.algorithmReq &= bit;
    requirement.algorithmParam &= kSubOptionMask;
    m_enabled = requirement;
    return 0;
}

int ExpressionDetectAlgorithm::getAdditionalResources(const char* const*& list) {
    list = kModelNames;
    return 1;
}

void ExpressionDetectAlgorithm::parseParam(cJSON* json, algorithm_internal_param_st* param) {
    auto* expression = dynamic_cast<algorithm_param_expression_detect*>(param);
    if (!expression || !json) return;
    const cJSON* force = cJSON_GetObjectItemCaseSensitive(json, "ForceDetect");
    if (cJSON_IsBool(force)) expression->forceDetect = cJSON_IsTrue(force);
    const cJSON* extra = cJSON_GetObjectItemCaseSensitive(json, "ExtAlgorithmConfig");
    if (cJSON_IsNumber(extra)) expression->extAlgorithmConfig = extra->valueint;
}

void ExpressionDetectAlgorithm::configParams(VRC::CBundle& bundle, uint64_t& ability, bool& force) const {
    force = bundle.GetBool("ALGORITHM_FORCE");
    auto* expression = dynamic_cast<const algorithm_param_expression_detect*>(m_param.get());
    if (expression && !expression->configPath.empty()) {
        ability |= static_cast<uint64_t>(static_cast<uint32_t>(expression->extAlgorithmConfig));
        force = expression->forceDetect;
    }
}

void ExpressionDetectAlgorithm::fill(ExpressionDetectTask& task, const uint8_t* data, int32_t width, int32_t height,
                                     int32_t rotation, VRC::CBundle& bundle, double timestamp, float scaleX,
                                     float scaleY) {
    m_shared.check(m_handleManager, m_detector);
    task.setImageData(data, width, height, rotation, timestamp);
    task.setExpDetector(m_detector);
    task.setFaces(static_cast<const algorithm_result_face_st*>(bundle.GetHandle("facedetect")));
    task.setXScale(scaleX);
    task.setYScale(scaleY);
    uint64_t ability = m_enabled.algorithmParam >> 36;
    bool force = false;
    configParams(bundle, ability, force);
    task.setForceDetect(force);
    task.setExpDetectorConfig(ability);
}

std::shared_ptr<VRC::Task> ExpressionDetectAlgorithm::generateSynTask(const uint8_t* data, int32_t width,
                                                                      int32_t height, int32_t rotation,
                                                                      VRC::CBundle& bundle, double timestamp,
                                                                      float scaleX, float scaleY) {
    if (!m_synTask) m_synTask = std::make_shared<ExpressionDetectTask>();
    fill(*m_synTask, data, width, height, rotation, bundle, timestamp, scaleX, scaleY);
    return m_synTask;
}

AlgorithmTask* ExpressionDetectAlgorithm::generateTask(const uint8_t* data, int32_t width, int32_t height,
                                                       int32_t rotation, VRC::CBundle& bundle, double timestamp,
                                                       float scaleX, float scaleY) {
    auto* task = new ExpressionDetectTask();
    fill(*task, data, width, height, rotation, bundle, timestamp, scaleX, scaleY);
    return task;
}

}  // namespace VQE
