#include "effect/algorithm/FaceDetect/FaceDetectAlgorithmZV.h"

#include <sys/stat.h>

#include <cjson/cJSON.h>

#include "effect/algorithm/DetectorWrapperSupport.h"
#include "effect/base/EffectABConfig.h"
#include "effect/base/ResourceFinder.h"
#include "effect/base/VqeAlgorithmArrayExtParam.h"
#include "effect/effect_framework/algorithm/AlgorithmFactory.h"
#include "effect/effect_framework/algorithm/AlgorithmFrameTask.h"
#include "effect/effect_framework/algorithm/ModelLoadInfo.h"
#include "foundation/log/VQELog.h"
#include "render_core/util/file/FileResource.h"
#include "render_core/util/message/MessageCenter.h"
#include "vision/api/FaceApi.h"

namespace VQE {

namespace {

const char* const kModelNames[] = {
    "zvfacemodel/zv_face_v10.0.model",
    "zvfacemodel/zv_face_extra_v13.0.model",
    "zvfacemodel/zv_face_extra_fast_v13.0.model",
};

constexpr uint32_t kBlinkAction = 0x2;

// Whether the finder names a file for the extra model; an answer that is a
// URI rather than a file path is taken at its word.
bool extraModelPresent(ResourceFinder* finder) {
    if (!finder) return false;
    const std::string path = finder->findResourceFilePath(nullptr, kModelNames[1]);
    if (path.empty()) return false;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) return S_ISREG(st.st_mode);
    return path.find("://") != std::string::npos;
}

}  // namespace

FaceDetectAlgorithmZV::FaceDetectAlgorithmZV() {
    AlgorithmBits type;
    type.set(0);
    m_type = type;
    for (MaskSet& set : m_masks) {
        set.mouth = std::make_shared<algorithm_result_mouth_mask_info_st>();
        set.teeth = std::make_shared<algorithm_result_teeth_mask_info_st>();
        set.face = std::make_shared<algorithm_result_face_mask_info_st>();
    }
    bool fast = false;
    if (EffectABConfig::getABValue("", "enable_fastmode_faceDetect240", fast)) m_fastMode = fast;
    m_results.push_back(std::make_unique<algorithm_result_face_st>());
    m_results.push_back(std::make_unique<algorithm_result_face_st>());
    m_param = std::make_unique<algorithm_param_face_detect>();
}

FaceDetectAlgorithmZV::~FaceDetectAlgorithmZV() { release(); }

int FaceDetectAlgorithmZV::registerAlgorithm() { return registerWrapper<FaceDetectAlgorithmZV>(0); }

bool FaceDetectAlgorithmZV::multiFace() const { return m_extParam && m_extParam->faceDetectExtParam.multiFace; }

void FaceDetectAlgorithmZV::_obtainHandle() { m_shared.obtain(m_handleManager, m_handle); }

void FaceDetectAlgorithmZV::_retainHandle() { m_shared.retain(m_handleManager, m_handle); }

void FaceDetectAlgorithmZV::_checkHandle() {
    // A replaced shared module is adopted as it is: the graph's face node
    // keeps whatever model it chose for itself.  The new module starts with
    // its own defaults, so it gets the interval and face maximum again.
    if (m_shared.check(m_handleManager, m_handle)) sendModuleParams();
}

void FaceDetectAlgorithmZV::sendModuleParams() {
    if (!m_handle || !m_extParam || !m_extParam->requirement.hasAlgorithm(0)) return;
    const int32_t interval = m_extParam->faceDetectExtParam.dectectIntervalTime;
    if (interval >= 1) {
        m_lastDetectInterval = interval;
        vision::callModule(&vision::FaceApi::FS_SetParam, vision::kVisionNoModule, m_handle, 1,
                           static_cast<float>(interval));
    }
    if (multiFace()) {
        vision::callModule(&vision::FaceApi::FS_SetParam, vision::kVisionNoModule, m_handle, 2,
                           static_cast<float>(m_maxFaceNum));
    }
}

int FaceDetectAlgorithmZV::init(ResourceFinder* finder) {
    _obtainHandle();
    if (m_handle) return 0;
    std::shared_ptr<ModelLoadEventInfo> baseEvent = newLoadEvent(m_modelLoadInfo);
    std::shared_ptr<ModelLoadEventInfo> extraEvent = m_modelLoadInfo->createInfo();
    std::shared_ptr<ModelLoadEventInfo> fastEvent = m_modelLoadInfo->createInfo();

    long long size = 0;
    std::unique_ptr<unsigned char[]> base = readModelFile(finder, kModelNames[0], *baseEvent, size, true);
    if (!base) return -132;
    const int64_t createConfig = multiFace() ? kMultiFaceCreateConfig : kCreateConfig;
    void* handle = nullptr;
    int32_t r = vision::callModule(&vision::FaceApi::FS_CreateHandlerFromBuf, vision::kVisionNoModule, createConfig,
                                   reinterpret_cast<const char*>(base.get()), static_cast<int64_t>(size), &handle);
    base.reset();
    if (r != 0 || !handle) {
        // A failed creation is final: nothing is called on a handle that does not exist.
        baseEvent->setError(r != 0 ? r : -1);
        VQE_LOG(6, "creteFinder init Face fail %d %p", r, static_cast<void*>(finder));
        if (handle) vision::callModule(&vision::FaceApi::FS_ReleaseHandle, vision::kVisionNoModule, handle);
        return -130;
    }
    m_handle = handle;

    // The extra model refines what the base model found; a model folder
    // without it still tracks faces, and the contours, irises and masks it
    // would add read as unavailable.  A file that is there but does not
    // load is still a failure.
    // A folder file that is not there is the normal "no extra model" case:
    // it is not read (reading logs a missing file as an error).
    std::unique_ptr<unsigned char[]> extra;
    if (extraModelPresent(finder)) extra = readModelFile(finder, kModelNames[1], *extraEvent, size, true);
    m_extraLoaded = extra != nullptr;
    r = 0;
    if (!extra) {
        VQE_LOG(5, "--faceDetectAlgorithm: no %s: extra contours, irises and face masks are unavailable",
                kModelNames[1]);
    } else {
        r = vision::callModule(&vision::FaceApi::FS_AddExtraModelFromBuf, vision::kVisionNoModule, m_handle,
                               kExtraModelConfig, reinterpret_cast<const char*>(extra.get()),
                               static_cast<int64_t>(size));
        extra.reset();
    }
    if (r != 0) {
        extraEvent->setError(r);
        VQE_LOG(6, "--faceDetectAlgorithm: fail %d", r);
        VQE_LOG(6, "createFinder init FS_AddExtraModelFromBuf Face fail %d %p", r, static_cast<void*>(finder));
        release();
        return -131;
    }

    if (!m_fastMode) {
        VQE_LOG(4, "--faceDetectAlgorithm: do not use fast-mode faceDetect240");
    } else {
        std::unique_ptr<unsigned char[]> fast = readModelFile(finder, kModelNames[2], *fastEvent, size, true);
        if (!fast) {
            m_fastMode = false;
            VQE_LOG(4, "--faceDetectAlgorithm: do not use fast-mode faceDetect240");
        } else {
            r = vision::callModule(&vision::FaceApi::FS_AddExtraFastModelFromBuf, vision::kVisionNoModule, m_handle,
                                   reinterpret_cast<const char*>(fast.get()), static_cast<int64_t>(size));
            VQE_LOG(4, "--faceDetectAlgorithm: use fast-mode faceDetect240");
            if (r != 0) {
                fastEvent->setError(r);
                VQE_LOG(6, "creteFinder init FS_AddExtraModelFromBuf Face fail %d %p", r,
                        static_cast<void*>(finder));
                release();
                return -134;
            }
        }
    }

    sendModuleParams();
    _retainHandle();
    return 0;
}

void FaceDetectAlgorithmZV::release() {
    if (m_handle && !m_shared.release(m_handleManager, m_handle)) {
        vision::callModule(&vision::FaceApi::FS_ReleaseHandle, vision::kVisionNoModule, m_handle);
    }
    m_handle = nullptr;
    if (m_synTask) m_synTask->setDetector(nullptr);
}

int FaceDetectAlgorithmZV::enableAlgorithm(VqeRequirement requirement) {
    AlgorithmBits bit0;
    bit0.set(0);
    requirement.algorithmReq &= bit0;
    requirement.algorithmParam &= kSubOptionMask;
    m_enabled = requirement;
    return 0;
}

void FaceDetectAlgorithmZV::setChangeMsg(int id, bool value) {
    if (id == 1) m_changeMsg = value;
}

void FaceDetectAlgorithmZV::setAlgorithmIntParam(const std::string& name, int value) {
    if (!multiFace() || name != "FaceDetectMaxFaceNum" || value < 1 || value > 10) return;
    m_maxFaceNum = value;
}

int FaceDetectAlgorithmZV::getAlgorithmIntParam(const std::string& name) {
    return name == "FaceDetectMaxFaceNum" ? m_maxFaceNum : 0;
}

void FaceDetectAlgorithmZV::parseParam(cJSON* json, algorithm_internal_param_st* param) {
    auto* face = dynamic_cast<algorithm_param_face_detect*>(param);
    if (!face || !json) return;
    const cJSON* item = cJSON_GetObjectItemCaseSensitive(json, "ShouldGenerateTask");
    if (cJSON_IsBool(item)) face->ShouldGenerateTask = cJSON_IsTrue(item);
}

bool FaceDetectAlgorithmZV::shouldGenerateTask() const {
    auto* face = dynamic_cast<const algorithm_param_face_detect*>(m_param.get());
    return face ? face->ShouldGenerateTask : true;
}

int FaceDetectAlgorithmZV::getAdditionalResources(const char* const*& list) {
    list = kModelNames;
    return 3;
}

uint64_t FaceDetectAlgorithmZV::prepareTask(FaceDetectTaskZV& task, const uint8_t* data, int32_t width,
                                            int32_t height, int32_t rotation, double timestamp, float scaleX,
                                            float scaleY, int slot) {
    task.setImage(data, width, height, rotation, timestamp);
    task.setDetector(m_handle);
    task.setXScale(scaleX);
    task.setYScale(scaleY);
    const MaskSet& masks = m_masks[slot == 1 ? 1 : 0];
    task.setMouthMaskInfoPtr(masks.mouth);
    task.setTeethMaskInfoPtr(masks.teeth);
    task.setFaceMaskInfoPtr(masks.face);
    const uint64_t asked = m_enabled.algorithmParam >> 20;
    if (m_extraLoaded) return asked;
    return asked & ~(static_cast<uint64_t>(kExtraModelConfig) | FaceDetectTaskZV::kMouthTeethConfig |
                     FaceDetectTaskZV::kFaceMaskConfig);
}

std::shared_ptr<VRC::Task> FaceDetectAlgorithmZV::generateSynTask(const uint8_t* data, int32_t width, int32_t height,
                                                                  int32_t rotation, VRC::CBundle&, double timestamp,
                                                                  float scaleX, float scaleY) {
    _checkHandle();
    if (!shouldGenerateTask()) return nullptr;
    if (!m_synTask) m_synTask = std::make_shared<FaceDetectTaskZV>();
    // A synchronous run fills the read slot; an asynchronous one the write
    // slot, which the base exchanged before asking for the task.
    const int slot = m_sync ? m_readSlot : m_writeSlot;
    uint64_t config = prepareTask(*m_synTask, data, width, height, rotation, timestamp, scaleX, scaleY, slot);
    if (m_extParam && m_handle) {
        const int32_t force = m_extParam->forceDetect;
        if (force != m_lastForce) {
            m_lastForce = force;
            VQE_LOG(8, "--face Detect initForceFace %d", force);
        }
        if (force != 0) config |= kForceConfig;
        const bool forFace = m_extParam->requirement.hasAlgorithm(0);
        const int32_t interval = m_extParam->faceDetectExtParam.dectectIntervalTime;
        if (forFace && interval != m_lastDetectInterval) {
            m_lastDetectInterval = interval;
            VQE_LOG(8, "--face Detect initTimeVal %d", interval);
            vision::callModule(&vision::FaceApi::FS_SetParam, vision::kVisionNoModule, m_handle, 1,
                               static_cast<float>(interval));
        }
        if (forFace && multiFace()) {
            config |= kMultiFaceConfig;
            vision::callModule(&vision::FaceApi::FS_SetParam, vision::kVisionNoModule, m_handle, 2,
                               static_cast<float>(m_maxFaceNum));
        }
        if ((config & kForceConfig) && multiFace()) config &= ~kMultiFaceConfig;
    }
    m_synTask->setDectectConfig(config);
    m_lastDetectConfig = m_synTask->detectConfig();
    m_synTask->setFaceDetectionMode(m_fastMode);
    return m_synTask;
}

AlgorithmTask* FaceDetectAlgorithmZV::generateTask(const uint8_t* data, int32_t width, int32_t height,
                                                   int32_t rotation, VRC::CBundle&, double timestamp, float scaleX,
                                                   float scaleY) {
    _checkHandle();
    if (!shouldGenerateTask()) return nullptr;
    auto* task = new FaceDetectTaskZV(data, width, height, rotation, timestamp);
    const int slot = m_sync ? m_readSlot : m_writeSlot;
    task->setDectectConfig(prepareTask(*task, data, width, height, rotation, timestamp, scaleX, scaleY, slot));
    m_lastDetectConfig = task->detectConfig();
    return task;
}

void FaceDetectAlgorithmZV::SetResult(VRC::CBundle& bundle) {
    auto* record = dynamic_cast<algorithm_result_face_st*>(getResult(-1));
    if (!record) return;
    const int32_t count = record->face_info.face_count;
    // A blink seen in one frame is reported in the next as well, so a
    // consumer polling every other frame does not miss it.
    for (int i = 0; i < 10; ++i) {
        const uint32_t cur = i < count ? (record->face_info.base_infos[i].action & kBlinkAction) : 0u;
        if (i < count && (m_blinkLatch[i] & int32_t(kBlinkAction))) {
            record->face_info.base_infos[i].action |= kBlinkAction;
        }
        m_blinkLatch[i] = (m_blinkLatch[i] & ~int32_t(kBlinkAction)) | int32_t(cur);
    }
    bundle.SetHandle("facedetect", record);
    if (count != m_lastFaceCount) {
        m_lastFaceCount = count;
        if (m_changeMsg) VRC::MessageCenter::postMessage(kFaceCountMessage, 1, count, "");
    }
    const MaskSet& masks = m_masks[m_readSlot == 1 ? 1 : 0];
    bundle.SetHandle("mouth_mask", masks.mouth.get());
    bundle.SetHandle("teeth_mask", masks.teeth.get());
    bundle.SetHandle("face_mask", masks.face.get());
}

std::unique_ptr<algorithm_internal_result_st> FaceDetectAlgorithmZV::copyResultBufferByIndex(int slot) {
    if (slot < 0 || slot >= static_cast<int>(m_results.size()) || !m_results[slot]) return nullptr;
    return std::unique_ptr<algorithm_internal_result_st>(m_results[slot]->clone());
}

std::unique_ptr<algorithm_internal_result_st> FaceDetectAlgorithmZV::copyResultBuffer() {
    algorithm_internal_result_st* read = getResult(-1);
    if (!read) return nullptr;
    std::unique_ptr<algorithm_result_face_st> copy(static_cast<algorithm_result_face_st*>(read->clone()));
    AlgorithmFrameTask* frameTask = m_lastFrameTask;
    if (!copy || !frameTask || !frameTask->pipeline() || !frameTask->bundle()) return copy;
    VRC::CBundle* bundle = frameTask->bundle();
    auto publish = [&](const char* key, const algorithm_result_face_mask_list_st* mask,
                       algorithm_result_face_mask_list_st* empty) {
        if (!mask || mask->count < 1) {
            bundle->SetHandle(key, empty);
            return;
        }
        std::unique_ptr<algorithm_internal_result_st> clone(mask->clone());
        algorithm_internal_result_st* raw = clone.get();
        frameTask->setResult(key, std::move(clone));
        bundle->SetHandle(key, raw);
    };
    publish("mouth_mask", copy->mouth_mask.get(), &m_emptyMouth);
    publish("teeth_mask", copy->teeth_mask.get(), &m_emptyTeeth);
    publish("face_mask", copy->face_mask.get(), &m_emptyFace);
    return copy;
}

}  // namespace VQE
