#include "effect/algorithm/HandDetect/HandDetectAlgorithmBase.h"

#include <cjson/cJSON.h>

#include <algorithm>

#include "algorithm_graph/Algorithm/Common/ZaskHandleInfos.h"
#include "algorithm_graph/Base/internal/AssertLine.h"
#include "effect/algorithm/DetectorWrapperSupport.h"
#include "effect/base/ResourceFinder.h"
#include "effect/base/VqeAlgorithmArrayExtParam.h"
#include "foundation/Files/PackagePath.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/CBundle.h"
#include "render_core/util/file/FileResource.h"
#include "vision/api/HandApi.h"
#include "vision/api/ModuleRegistry.h"

namespace VQE {

using vision::HandApi;

namespace {

// Model files by mode bit: index k holds bit 1 << k.
const char* const kModelFiles[8] = {
    "handmodel/zv_hand_det_v11.0.model",     "handmodel/zv_hand_box_reg_v12.0.model",
    "handmodel/zv_hand_gesture_v11.0.model", "handmodel/zv_hand_kp_v6.0.model",
    "handmodel/zv_hand_seg_v2.0.model",      "handmodel/zv_hand_kp3d_v2.0.model",
    "handmodel/zv_hand_lr_v3.0.model",       "handmodel/zv_hand_ring_v1.0.model",
};

// The models as the resource list names them: box regression first.
const char* const kResourceList[8] = {
    "handmodel/zv_hand_box_reg_v12.0.model", "handmodel/zv_hand_det_v11.0.model",
    "handmodel/zv_hand_gesture_v11.0.model", "handmodel/zv_hand_kp_v6.0.model",
    "handmodel/zv_hand_seg_v2.0.model",      "handmodel/zv_hand_kp3d_v2.0.model",
    "handmodel/zv_hand_lr_v3.0.model",       "handmodel/zv_hand_ring_v1.0.model",
};

// Box regression goes in before detection.
constexpr int64_t kLoadOrder[8] = {2, 1, 4, 8, 16, 32, 64, 128};

constexpr int kOptionKeyPoint3D = 52;
constexpr int kOptionLeftRight = 53;
constexpr int kOptionRing = 54;
constexpr int kOptionSegment = 59;
constexpr int kOptionGesture = 60;
constexpr int kOptionKeyPoint = 61;
constexpr int kOptionTwoHandKeyPoint = 62;
constexpr int kOptionTwoHands = 63;
constexpr uint64_t kOptionMask = (7ull << 52) | (31ull << 59);

int modelIndex(int64_t bit) {
    for (int k = 0; k < 8; ++k) {
        if (bit == (int64_t{1} << k)) return k;
    }
    return -1;
}

}  // namespace

HandDetectAlgorithmBase::HandDetectAlgorithmBase() : m_smoother(std::make_unique<AlgorithmSmoother>()) {
    // The wrapper's base type stays empty; enableAlgorithm keeps bit 10 itself.
    m_results.push_back(std::make_unique<algorithm_result_hand_st>());
    m_results.push_back(std::make_unique<algorithm_result_hand_st>());
    m_smoother->init(4, 0.5f);
}

HandDetectAlgorithmBase::~HandDetectAlgorithmBase() { release(); }

int HandDetectAlgorithmBase::registerAlgorithm() { return registerWrapper<HandDetectAlgorithmBase>(10); }

int HandDetectAlgorithmBase::getAdditionalResources(const char* const*& list) {
    list = kResourceList;
    return 8;
}

void HandDetectAlgorithmBase::setParam(int32_t id, float value) {
    vision::callModule(&HandApi::HS_SetParam, vision::kVisionNoModule, m_handle, id, value);
}

void HandDetectAlgorithmBase::_obtainHandle() {
    if (m_shared.obtain(m_handleManager, m_handle) != Zask::ZaskSharedHandle::Obtain::Adopted) return;
    if (auto* info = dynamic_cast<Zask::ZaskHandHandleInfo*>(m_handleManager->getHandle(Zask::HAND))) {
        m_loadedModels = info->getModelFlag();
    }
}

void HandDetectAlgorithmBase::_retainHandle() {
    if (Zask::ZaskHandleInfo* info = m_shared.retain(m_handleManager, m_handle)) {
        if (auto* hand = dynamic_cast<Zask::ZaskHandHandleInfo*>(info)) hand->setModelFlag(m_loadedModels);
    }
}

void HandDetectAlgorithmBase::_checkHandle() {
    if (!m_handleManager) return;
    auto* info = dynamic_cast<Zask::ZaskHandHandleInfo*>(m_handleManager->getHandle(Zask::HAND));
    // Ring memory belongs to the module that made it: it goes before the
    // wrapper moves to another module.
    if (info && m_handle && info->getHandle() && info->getHandle() != m_handle && m_synTask) {
        m_synTask->freeRingMemory();
    }
    const bool replaced = m_shared.check(m_handleManager, m_handle);
    if (!info || !m_handle || info->getHandle() != m_handle) return;
    // A replacement holds exactly the record's models.  On the same module
    // models only ever get added, by either participant, so the two sets merge.
    if (replaced) {
        m_loadedModels = info->getModelFlag();
    } else {
        m_loadedModels |= info->getModelFlag();
    }
}

int HandDetectAlgorithmBase::init(ResourceFinder* finder) {
    if (!m_finder && finder) {
        m_finder = finder;
        for (int k = 0; k < 8; ++k) m_modelPaths[k] = finder->findResourceFilePath(nullptr, kModelFiles[k]);
    }
    _obtainHandle();
    if (m_handle) return 0;
    void* handle = nullptr;
    const int32_t code = vision::callModule(&HandApi::HS_CreateHandler, vision::kVisionNoModule, &handle);
    if (code != 0 || !handle) {
        VQE_LOG(6, "HandDetectAlgorithm: HS_CreateHandler failed: %d", code);
        return kCreateFailed;
    }
    m_handle = handle;
    // A fresh module holds no model, whatever an earlier one held.
    m_loadedModels = 0;
    _retainHandle();
    return 0;
}

void HandDetectAlgorithmBase::release() {
    if (m_synTask) {
        m_synTask->freeRingMemory();
        m_synTask->setHandler(nullptr);
    }
    if (m_handle && !m_shared.release(m_handleManager, m_handle)) {
        vision::callModule(&HandApi::HS_ReleaseHandle, vision::kVisionNoModule, m_handle);
    }
    m_handle = nullptr;
    m_loadedModels = 0;
}

int HandDetectAlgorithmBase::setHandMode(int64_t bit) {
    const int k = modelIndex(bit);
    if (k < 0) return -1;
    std::shared_ptr<ModelLoadEventInfo> event = newLoadEvent(m_modelLoadInfo);
    long long size = 0;
    std::unique_ptr<unsigned char[]> content = readModelFile(m_finder, kModelFiles[k], *event, size, false);
    if (!content) return -1;
    _checkHandle();
    const int32_t code = vision::callModule(&HandApi::HS_SetModelFromBuf, vision::kVisionNoModule, m_handle, bit,
                                            reinterpret_cast<const char*>(content.get()),
                                            static_cast<int64_t>(size));
    if (code != 0) event->setError(code);
    return code;
}

int HandDetectAlgorithmBase::enableAlgorithm(VqeRequirement requirement) {
    AlgorithmBits bit;
    bit.set(10);
    requirement.algorithmReq &= bit;
    requirement.algorithmParam &= kOptionMask;
    m_enabled = requirement;

    const uint64_t options = requirement.algorithmParam;
    auto has = [options](int b) { return ((options >> b) & 1u) != 0; };
    m_maxHandCount = 1;
    int64_t mode = m_baseDetectMode;
    if (has(kOptionGesture)) mode |= vision::HAND_MODEL_GESTURE;
    if (has(kOptionKeyPoint) || has(kOptionTwoHandKeyPoint)) mode |= vision::HAND_MODEL_KEYPOINT;
    if (has(kOptionSegment)) mode |= vision::HAND_MODEL_SEGMENT;
    if (has(kOptionKeyPoint3D)) mode |= vision::HAND_MODEL_KEY_POINT_3D;
    if (has(kOptionLeftRight)) mode |= vision::HAND_MODEL_LEFTRIGHT;
    if (has(kOptionRing)) mode |= vision::HAND_MODEL_RING;
    if (has(kOptionKeyPoint3D) || has(kOptionLeftRight) || has(kOptionRing) || has(kOptionSegment) ||
        has(kOptionTwoHandKeyPoint) || has(kOptionTwoHands)) {
        m_maxHandCount = has(kOptionRing) ? 1 : 2;
    }

    _checkHandle();
    for (int64_t b : kLoadOrder) {
        if (!(mode & b) || (m_loadedModels & b)) continue;
        if (setHandMode(b) != 0) return -1;
        m_loadedModels |= b;
    }
    m_detectMode = mode;
    setParam(vision::HS_PARAM_CLS_SMOOTH, 0.75f);
    setParam(vision::HS_PARAM_MAX_HAND_NUM, static_cast<float>(m_maxHandCount));
    setParam(vision::HS_PARAM_NARUTO_GESTURE, 1.0f);
    setParam(vision::HS_PARAM_DETECT_INTERVAL, 2.0f);
    // The module now runs at interval 2: a configured interval must be sent
    // again, or it would be taken as already in place.
    m_lastExtInterval = 0;
    m_lastFileInterval = 0;

    if (m_extParam && (m_extParam->requirement.algorithmReq & requirement.algorithmReq).any()) {
        const vqe_hand_detect_ext_param_st& hand = m_extParam->handDetectExtParam;
        VQE_LOG(4, "HandDetectAlgorithm extParam detectmode: %d, low power:%d", hand.mode, hand.handLowPowerMode);
        setParam(vision::HS_PARAM_LOW_POWER, static_cast<float>(hand.handLowPowerMode));
        setParam(vision::HS_PARAM_AUTO_MODE, hand.handLowPowerMode == 0 ? 1.0f : 0.0f);
    }

    if (!m_handleManager) return 0;
    auto* info = dynamic_cast<Zask::ZaskHandHandleInfo*>(m_handleManager->getHandle(Zask::HAND));
    if (!info) {
        ZASK_ASSERT_LINE("handleInfo");
        return -1;
    }
    if (!info->getHandle()) {
        ZASK_ASSERT_LINE("false");
        return -1;
    }
    // A private module (its registration was refused) never goes into the
    // record: storing it there would free the module the graph's node holds.
    if (info->getHandle() != m_handle) return 0;
    info->setModelFlag(m_loadedModels);
    return 0;
}

void HandDetectAlgorithmBase::sendInterval(int32_t interval, int32_t& last) {
    if (interval == last) return;
    last = interval;
    setParam(vision::HS_PARAM_DETECT_INTERVAL, static_cast<float>(interval));
    VQE_LOG(8, "set hand detected frequency: %d", interval);
}

int HandDetectAlgorithmBase::setFrequencyParam(const VRC::CBundle& bundle) {
    const auto* first = static_cast<const algorithm_result_hand_st*>(m_results[0].get());
    const int32_t found = first ? first->hand_count : 0;
    const int32_t wanted = m_maxHandCount;
    vqe_hand_detect_ext_param_st hand;
    if (m_extParam) hand = m_extParam->handDetectExtParam;
    const int32_t m = (hand.handDetectMaxNum == 1 || hand.handDetectMaxNum == 2) ? hand.handDetectMaxNum : 2;
    const int32_t f = hand.handDetectFrequency;

    auto lower = [this]() {
        if (m_intervalLowered) return 0;
        m_intervalLowered = true;
        setParam(vision::HS_PARAM_DETECT_INTERVAL, 2.0f);
        VQE_LOG(8, "set hand detected frequency: 2");
        m_lastExtInterval = 0;
        m_lastFileInterval = 0;
        return 0;
    };

    if (f >= 1 && f <= 10) {
        m_maxHandCount = m;
        if (found >= wanted) return lower();
        m_intervalLowered = false;
        sendInterval(f, m_lastExtInterval);
        return 0;
    }

    const VRC::CBundle* paths = bundle.GetBundle("algorithm_param_config_path");
    const std::string* path = paths ? paths->GetString("handDetect") : nullptr;
    if (!path || path->empty()) return -1;
    std::string file = path->compare(0, 7, "file://") == 0 ? path->substr(7) : *path;
    const std::string normal = VQEBasic::PackagePath::normalize(file);
    if (normal.compare(0, 2, "..") == 0 || normal.find("/../") != std::string::npos ||
        (normal.size() >= 3 && normal.compare(normal.size() - 3, 3, "/..") == 0)) {
        VQE_LOG(6, "algorithm parameter file refused: %s", path->c_str());
        return -1;
    }
    FileResource resource("file://" + normal);
    long long size = 0;
    std::unique_ptr<unsigned char[]> content(resource.readData(size));
    if (!content || size <= 0) return -1;
    cJSON* json = cJSON_ParseWithLength(reinterpret_cast<const char*>(content.get()), static_cast<size_t>(size));
    if (!json) return -1;
    int32_t interval = m_lastFileInterval;
    int32_t count = m;
    const cJSON* frequency = cJSON_GetObjectItemCaseSensitive(json, "handDetectFrequency");
    if (cJSON_IsNumber(frequency)) interval = frequency->valueint;
    const cJSON* maxNum = cJSON_GetObjectItemCaseSensitive(json, "handDetectMaxNum");
    if (cJSON_IsNumber(maxNum)) count = maxNum->valueint;
    cJSON_Delete(json);
    interval = std::max(1, std::min(interval, 10));
    count = std::max(1, std::min(count, 2));
    m_maxHandCount = count;
    if (found >= wanted) return lower();
    m_intervalLowered = false;
    sendInterval(interval, m_lastFileInterval);
    return 0;
}

void HandDetectAlgorithmBase::fill(HandDetectTask& task, const uint8_t* data, int32_t width, int32_t height,
                                   int32_t rotation, VRC::CBundle& bundle, double timestamp, float scaleX,
                                   float scaleY) {
    _checkHandle();
    setFrequencyParam(bundle);
    task.setImageData(data, width, height, rotation, timestamp);
    task.setHandler(m_handle);
    task.setXScale(scaleX);
    task.setYScale(scaleY);
    task.setDetectMode(m_detectMode);
    task.setSmoother(m_smoother.get());
    const VRC::CBundle* require = bundle.GetBundle("requireparam");
    if (require && require->ContainsKey("hand_frame_count")) {
        task.setDelayFrameCount(require->GetInt("hand_frame_count"));
    } else if (m_detectMode & vision::HAND_MODEL_KEYPOINT) {
        task.setDelayFrameCount(4);
    } else if (m_detectMode & vision::HAND_MODEL_RING) {
        task.setDelayFrameCount(3);
    } else {
        task.setDelayFrameCount(0);
    }
    if (require && require->ContainsKey("hand_low_mode")) {
        const int v = require->GetInt("hand_low_mode");
        setParam(vision::HS_PARAM_LOW_POWER, static_cast<float>(v));
        setParam(vision::HS_PARAM_AUTO_MODE, v != 0 ? 0.0f : 1.0f);
    }
}

std::shared_ptr<VRC::Task> HandDetectAlgorithmBase::generateSynTask(const uint8_t* data, int32_t width,
                                                                    int32_t height, int32_t rotation,
                                                                    VRC::CBundle& bundle, double timestamp,
                                                                    float scaleX, float scaleY) {
    if (!m_synTask) m_synTask = std::make_shared<HandDetectTask>();
    fill(*m_synTask, data, width, height, rotation, bundle, timestamp, scaleX, scaleY);
    return m_synTask;
}

AlgorithmTask* HandDetectAlgorithmBase::generateTask(const uint8_t* data, int32_t width, int32_t height,
                                                     int32_t rotation, VRC::CBundle& bundle, double timestamp,
                                                     float scaleX, float scaleY) {
    auto* task = new HandDetectTask(data, width, height, rotation, timestamp);
    fill(*task, data, width, height, rotation, bundle, timestamp, scaleX, scaleY);
    return task;
}

}  // namespace VQE
