#include "effect/algorithm/SkeletonDetect/SkeletonDetect2Algorithm.h"

#include "effect/algorithm/DetectorWrapperSupport.h"
#include "effect/base/ResourceFinder.h"
#include "effect/base/VqeAlgorithmArrayExtParam.h"
#include "effect/effect_framework/algorithm/AlgorithmResultSkeleton.h"
#include "effect/effect_framework/algorithm/ModelInfo.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/CBundle.h"
#include "render_core/util/file/FileResource.h"
#include "vision/api/ActionApi.h"
#include "vision/api/ModuleRegistry.h"
#include "vision/api/SkeletonApi.h"

namespace VQE {

using vision::ActionDetectApi;
using vision::SkeletonApi;

namespace {

const char* const kModelFiles[3] = {
    "skeleton_model/zv_skeleton_v7.0.model",
    "actionmodel/zv_pose_detection_v3.0.model",
    "actionmodel/zv_action_detection_v5.0.model",
};

constexpr uint64_t kStaticOption = 1ull << 56;
constexpr uint64_t kSequenceOption = 1ull << 57;

}  // namespace

SkeletonDetect2Algorithm::SkeletonDetect2Algorithm() {
    useBitAndSlots<algorithm_result_skeleton_st>(11, m_type, m_results);
}

SkeletonDetect2Algorithm::~SkeletonDetect2Algorithm() {
    release();
    m_staticModel.reset();
    m_sequenceModel.reset();
}

int SkeletonDetect2Algorithm::registerAlgorithm() { return registerWrapper<SkeletonDetect2Algorithm>(11); }

int SkeletonDetect2Algorithm::getAdditionalResources(const char* const*& list) {
    list = kModelFiles;
    return 3;
}

int SkeletonDetect2Algorithm::init(ResourceFinder* finder) {
    if (finder) {
        m_staticModel = finder->findResource(nullptr, kModelFiles[1]);
        m_sequenceModel = finder->findResource(nullptr, kModelFiles[2]);
    }
    if (!m_handle) {
        void* handle = nullptr;
        vision::callModule(&SkeletonApi::SK_CreateHandle, vision::kVisionNoModule, &handle);
        if (!handle) return kCreateFailed;
        m_handle = handle;
    }
    std::shared_ptr<ModelLoadEventInfo> event = newLoadEvent(m_modelLoadInfo);
    event->modelInfo()->setModelName(kModelFiles[0]);
    long long size = 0;
    std::unique_ptr<unsigned char[]> content = readModelFile(finder, kModelFiles[0], *event, size, true);
    int32_t code = -1;
    if (content) {
        code = vision::callModule(&SkeletonApi::SK_InitModelFromBuf, vision::kVisionNoModule, m_handle,
                                  reinterpret_cast<const char*>(content.get()), static_cast<int64_t>(size));
        if (code >= 0) return 0;
    }
    event->setError(code);
    VQE_LOG(6, "SK_InitModel failed, ret = %d", code);
    return kModelFailed;
}

void SkeletonDetect2Algorithm::enableAction(void*& handle, const std::shared_ptr<FileResource>& resource,
                                            const char* name, int64_t kind) {
    const int32_t created = vision::callModule(&ActionDetectApi::AD_CreateHandler, vision::kVisionNoModule, &handle);
    if (created != 0 && handle) {
        vision::callModule(&ActionDetectApi::AD_ReleaseHandle, vision::kVisionNoModule, handle);
        handle = nullptr;
    }
    if (!handle || !m_handle) {
        VQE_LOG(6, "Create Action detect failed!");
        disableActionDetect();
        // Nothing to load a model into.
        if (!handle) return;
    }
    std::shared_ptr<ModelLoadEventInfo> event = newLoadEvent(m_modelLoadInfo);
    event->modelInfo()->setModelName(name);
    long long size = 0;
    std::unique_ptr<unsigned char[]> content;
    if (resource) {
        event->modelInfo()->setModelPath(resource->getPath());
        content.reset(resource->readData(size));
    }
    if (!content || size < 1) {
        event->fillEmptyFileError();
        disableActionDetect();
        return;
    }
    const int32_t code = vision::callModule(&ActionDetectApi::AD_InitModelFromBuf, vision::kVisionNoModule, handle,
                                            reinterpret_cast<const char*>(content.get()),
                                            static_cast<int64_t>(size), kind);
    if (code != 0) event->setError(code);
}

int SkeletonDetect2Algorithm::enableAlgorithm(VqeRequirement requirement) {
    const uint64_t options = requirement.algorithmParam & (kStaticOption | kSequenceOption);
    requirement.algorithmReq &= m_type;
    requirement.algorithmParam = 0;
    m_enabled = requirement;
    if (!options) disableActionDetect();
    m_staticEnabled = options & kStaticOption;
    if (m_staticEnabled && !m_staticHandle) {
        enableAction(m_staticHandle, m_staticModel, kModelFiles[1], vision::AD_KIND_STATIC);
    }
    m_sequenceEnabled = options & kSequenceOption;
    if (m_sequenceEnabled && !m_sequenceHandle) {
        enableAction(m_sequenceHandle, m_sequenceModel, kModelFiles[2], vision::AD_KIND_SEQUENCE);
    }
    return 0;
}

void SkeletonDetect2Algorithm::setAlgorithmRuntimeParam(int64_t key, float value) {
    if (key == kForceDetectKey && value == 1.0f) m_forceDetect = true;
}

void SkeletonDetect2Algorithm::release() {
    if (m_handle) vision::callModule(&SkeletonApi::SK_ReleaseHandle, vision::kVisionNoModule, m_handle);
    if (m_staticHandle) vision::callModule(&ActionDetectApi::AD_ReleaseHandle, vision::kVisionNoModule, m_staticHandle);
    if (m_sequenceHandle) {
        vision::callModule(&ActionDetectApi::AD_ReleaseHandle, vision::kVisionNoModule, m_sequenceHandle);
    }
    m_handle = nullptr;
    m_staticHandle = nullptr;
    m_sequenceHandle = nullptr;
    if (m_synTask) {
        m_synTask->setDetector(nullptr);
        m_synTask->setActionDetector(nullptr, nullptr);
    }
}

void SkeletonDetect2Algorithm::fill(SkeletonDetect2Task& task, VRC::CBundle& bundle, float scaleX, float scaleY) {
    if (m_extParam) m_forceDetect = m_extParam->forceDetect != 0;
    task.setDetector(m_handle);
    task.setActionDetectEnable(m_staticEnabled, m_sequenceEnabled);
    task.setActionDetector(m_staticHandle, m_sequenceHandle);
    task.setXScale(scaleX);
    task.setYScale(scaleY);
    task.setForceDetect(m_forceDetect);
    if (const VRC::CBundle* require = bundle.GetBundle("requireparam")) {
        if (require->ContainsKey("body_max_count")) task.setMaxBodyCount(require->GetInt("body_max_count"));
        if (require->ContainsKey("skeleton_image_mode")) task.setImageMode(require->GetBool("skeleton_image_mode"));
    }
}

std::shared_ptr<VRC::Task> SkeletonDetect2Algorithm::generateSynTask(const uint8_t* data, int32_t width,
                                                                     int32_t height, int32_t rotation,
                                                                     VRC::CBundle& bundle, double timestamp,
                                                                     float scaleX, float scaleY) {
    if (!m_synTask) m_synTask = std::make_shared<SkeletonDetect2Task>();
    m_synTask->setImageData(data, width, height, rotation, timestamp);
    fill(*m_synTask, bundle, scaleX, scaleY);
    return m_synTask;
}

AlgorithmTask* SkeletonDetect2Algorithm::generateTask(const uint8_t* data, int32_t width, int32_t height,
                                                      int32_t rotation, VRC::CBundle& bundle, double timestamp,
                                                      float scaleX, float scaleY) {
    auto* task = new SkeletonDetect2Task(data, width, height, rotation, timestamp);
    fill(*task, bundle, scaleX, scaleY);
    return task;
}

}  // namespace VQE
