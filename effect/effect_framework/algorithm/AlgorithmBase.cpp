#include "effect/effect_framework/algorithm/AlgorithmBase.h"

#include <cjson/cJSON.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "effect/base/AlgorithmSystemInterface.h"
#include "effect/base/CpuImageBuffer.h"
#include "effect/base/ResourceFinder.h"
#include "effect/effect_framework/algorithm/AlgorithmFrameHost.h"
#include "effect/effect_framework/algorithm/AlgorithmFrameTask.h"
#include "effect/effect_framework/algorithm/AlgorithmStatisticsInfo.h"
#include "effect/effect_framework/algorithm/AlgorithmTask.h"
#include "effect/effect_framework/algorithm/CameraCalibration.h"
#include "effect/effect_framework/protocol/EffectInterface.h"
#include "foundation/Files/PackagePath.h"
#include "foundation/log/VQELog.h"
#include "render_core/util/async/worker/SingleThreadWorker.h"
#include "render_core/util/device/DeviceInfo.h"
#include "render_core/util/file/FileResource.h"
#include "render_core/util/message/MessageCenter.h"

namespace VQE {

namespace {

// Per-frame bundle keys, made once (longer ones would allocate on every lookup).
const std::string& forwardKey() {
    static const std::string key("device_rotation_forward");
    return key;
}
const std::string& paramPathsKey() {
    static const std::string key("algorithm_param_config_path");
    return key;
}

int64_t steadyMillis() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Runs a wrapper's task and marks the wrapper free for its next one.
class InFlightTask : public VRC::Task {
public:
    InFlightTask(std::shared_ptr<VRC::Task> inner, std::shared_ptr<InFlightFlag> flag)
        : m_inner(std::move(inner)), m_flag(std::move(flag)) {}
    void execute() override {
        m_ended = true;
        m_inner->execute();
        m_flag->store(false);
    }
    int getId() override { return m_inner->getId(); }
    void onCancel() override {
        m_ended = true;
        m_inner->onCancel();
        m_flag->store(false);
    }
    ~InFlightTask() override {
        // A worker that stops drops queued tasks without running them: the
        // pending detection still ends, so nobody waits for it.
        if (!m_ended) m_inner->onCancel();
        m_flag->store(false);
    }

private:
    std::shared_ptr<VRC::Task> m_inner;
    std::shared_ptr<InFlightFlag> m_flag;
    bool m_ended = false;
};

// A task run on the frame thread is no pending detection: it must not take
// away the count of an asynchronous task still reading its image.  It still
// waits for the system's asynchronous lock, so one detection runs at a time.
void runOnCallingThread(AlgorithmTask& task, EffectInterface* effect) {
    auto* manager = dynamic_cast<AlgorithmFrameHost*>(effect);
    AlgorithmSystemInterface* system = manager ? manager->algorithmSystem() : nullptr;
    if (!manager || task.pipeline()) {
        task.execute();
        return;
    }
    if (system) system->lockAsyn();
    task.setPipeline(true);
    task.execute();
    task.setPipeline(false);
    if (system) system->unlockAsyn();
}

}  // namespace

AlgorithmBase::AlgorithmBase() = default;

AlgorithmBase::~AlgorithmBase() = default;

int AlgorithmBase::initWithMonitor(ResourceFinder* finder) {
    const int64_t start = steadyMillis();
    AlgorithmStatisticsInfo* statistics = m_algorithmSystem ? m_algorithmSystem->getStatistics() : nullptr;
    m_modelLoadInfo = statistics ? statistics->createModelInfo() : std::make_shared<ModelLoadInfo>();
    const int result = init(finder);
    VRC::CBundle report;
    report.SetFloat("vqe_load_model_cost", static_cast<float>(steadyMillis() - start));
    report.SetInt("vqe_load_model_result", result);
    report.SetBool("vqe_load_model_success", result == 0);
    const char* const* names = nullptr;
    const int count = getAdditionalResources(names);
    if (count > 0 && names) {
        std::string joined;
        for (int i = 0; i < count; ++i) joined += names[i] ? names[i] : "";
        report.SetString("vqe_load_model_list", joined);
    }
    std::string text;
    report.SerializeToString(text);
    VRC::MessageCenter::sendMessage(64, 2, 0, text.c_str());
    return result;
}

int AlgorithmBase::enableAlgorithm(VqeRequirement requirement) {
    requirement.algorithmReq &= getType();
    requirement.algorithmParam = 0;
    m_enabled = requirement;
    return 0;
}

AlgorithmSystemInterface* AlgorithmBase::systemFor(EffectInterface* effect) const {
    if (m_algorithmSystem) return m_algorithmSystem;
    auto* manager = dynamic_cast<AlgorithmFrameHost*>(effect);
    return manager ? manager->algorithmSystem() : nullptr;
}

void AlgorithmBase::refreshExtParam(EffectInterface* effect) {
    auto* manager = dynamic_cast<AlgorithmFrameHost*>(effect);
    if (!manager || !manager->takeAlgorithmExtParamChanged()) return;
    if (AlgorithmSystemInterface* system = systemFor(effect)) setAlgorithmExtParam(system->getAlgorithmExtParamPointer());
}

int AlgorithmBase::process(const uint8_t* data, int32_t width, int32_t height, int32_t rotation, int32_t pixelFormat,
                           VRC::CBundle& bundle, float scaleX, float scaleY, EffectInterface* effect) {
    int code = 0;
    const double timestamp = bundle.GetDouble("slam_timestamp");
    if (m_enabled.algorithmReq.any()) {
        auto makeTask = [&](std::shared_ptr<VRC::Task>& shared, AlgorithmTask*& task) {
            shared = generateSynTask(data, width, height, rotation, bundle, timestamp, scaleX, scaleY);
            task = dynamic_cast<AlgorithmTask*>(shared.get());
            if (shared && !task) shared.reset();
            if (!shared) {
                task = generateTask(data, width, height, rotation, bundle, timestamp, scaleX, scaleY);
                if (task) {
                    task->setInputImgTag("");
                    shared.reset(task);
                }
            }
            return task != nullptr;
        };
        if (m_sync) {
            refreshExtParam(effect);
            std::shared_ptr<VRC::Task> shared;
            AlgorithmTask* task = nullptr;
            if (!makeTask(shared, task)) {
                code = -20;
            } else {
                task->setPixelFormat(pixelFormat);
                task->setResult(getResult(-1) ? m_results[m_readSlot].get() : nullptr);
                task->setEffect(effect);
                runOnCallingThread(*task, effect);
            }
        } else if (m_worker && !m_inFlight->load()) {
            // Only this wrapper's own last task matters: other wrappers'
            // queued tasks never hold this wrapper's slots.
            swapResultBuffer();
            refreshExtParam(effect);
            std::shared_ptr<VRC::Task> shared;
            AlgorithmTask* task = nullptr;
            if (!makeTask(shared, task)) {
                code = -20;
            } else {
                task->setPixelFormat(pixelFormat);
                task->setResult(m_writeSlot >= 0 && m_writeSlot < static_cast<int>(m_results.size())
                                    ? m_results[m_writeSlot].get()
                                    : nullptr);
                task->setEffect(effect);
                auto* manager = dynamic_cast<AlgorithmFrameHost*>(effect);
                if (manager) manager->swapDetectDataAdd();
                m_inFlight->store(true);
                std::shared_ptr<VRC::Task> queued = std::make_shared<InFlightTask>(shared, m_inFlight);
                // A stopped worker refuses the task; dropping it ends its
                // pending detection and frees the wrapper for the next one.
                m_worker->addTask(queued);
            }
        }
    }
    SetResult(bundle);
    return code;
}

void AlgorithmBase::allRelease() {
    auto* single = dynamic_cast<VRC::SingleThreadWorker*>(m_worker);
    while (m_worker && !(single && single->getState() == VRC::SingleThreadWorker::STATE_STOPPED) &&
           !m_worker->isIdle()) {
        std::this_thread::sleep_for(std::chrono::microseconds(1));
    }
    release();
}

algorithm_internal_result_st* AlgorithmBase::getResult(int slot) {
    if (m_enabled.algorithmReq.none()) return nullptr;
    const int index = slot == -1 ? m_readSlot : slot;
    if (index < 0 || index >= static_cast<int>(m_results.size())) return nullptr;
    return m_results[index].get();
}

int64_t AlgorithmBase::getExecuteTime() {
    return m_executeCount == 0 ? 0 : m_executeTimeSum / static_cast<int64_t>(m_executeCount);
}

void AlgorithmBase::SetResult(VRC::CBundle& bundle) {
    algorithm_internal_result_st* result = getResult(-1);
    const std::string key = getHandleKey();
    if (result && !key.empty()) bundle.SetHandle(key, result);
}

void AlgorithmBase::SetResult(VRC::CBundle& bundle, const char* key) {
    if (key) bundle.SetHandle(key, getResult(-1));
}

std::unique_ptr<algorithm_internal_result_st> AlgorithmBase::copyResultBuffer() {
    algorithm_internal_result_st* result = getResult(-1);
    return std::unique_ptr<algorithm_internal_result_st>(result ? result->clone() : nullptr);
}

void AlgorithmBase::updateCameraPosition(VRC::CBundle* bundle) {
    if (!bundle) return;
    const bool old = m_frontCamera;
    m_frontCamera = !bundle->GetBool(forwardKey());
    m_cameraChanged = old != m_frontCamera;
}

bool AlgorithmBase::updateParamIfNeed(VRC::CBundle* bundle) {
    if (!bundle || !m_param) return false;
    std::string path;
    const VRC::CBundle* paths = bundle->GetBundle(paramPathsKey());
    const std::string tag = getRequirementTag();
    if (paths && !tag.empty()) {
        if (const std::string* value = paths->GetString(tag)) path = *value;
    }
    if (path == m_param->configPath) return false;
    m_param->reset();
    m_param->configPath = path;
    if (path.empty()) return false;
    // Package paths arrive joined to their package; a name that still climbs
    // out of its folder is refused like an unreadable file.
    std::string file = path.compare(0, 7, "file://") == 0 ? path.substr(7) : path;
    const std::string normal = VQEBasic::PackagePath::normalize(file);
    if (normal.compare(0, 2, "..") == 0 || normal.find("/../") != std::string::npos ||
        (normal.size() >= 3 && normal.compare(normal.size() - 3, 3, "/..") == 0)) {
        VQE_LOG(6, "algorithm parameter file refused: %s", path.c_str());
        return false;
    }
    FileResource resource("file://" + normal);
    long long size = 0;
    std::unique_ptr<unsigned char[]> content(resource.readData(size));
    if (!content || size <= 0) return false;
    cJSON* json = cJSON_ParseWithLength(reinterpret_cast<const char*>(content.get()), static_cast<size_t>(size));
    if (!json) return false;
    parseParam(json, m_param.get());
    cJSON_Delete(json);
    return true;
}

static std::string typeText(const AlgorithmBits& type) {
    std::string text = type.to_string();
    const size_t first = text.find('1');
    return first == std::string::npos ? std::string() : text.substr(first);
}

std::string AlgorithmBase::modelnameMap(unsigned index) {
    const std::string type = typeText(getType());
    const std::string key = getHandleKey();
    if (!m_useAssignedModelNames) {
        // Callers pass an index within the default list; past its end there is no name.
        const std::string name = index < m_defaultModelNames.size() ? m_defaultModelNames[index] : std::string();
        VQE_LOG(8, "---modelnameMap: Algorithm: 0x%s, %s, use the model: %s", type.c_str(), key.c_str(),
                name.c_str());
        return name;
    }
    if (index < m_assignedModelNames.size()) {
        VQE_LOG(8, "---modelnameMap: Algorithm: 0x%s, %s, use the model: %s", type.c_str(), key.c_str(),
                m_assignedModelNames[index].c_str());
        return m_assignedModelNames[index];
    }
    VQE_LOG(6, "---modelnameMap: Algorithm: 0x%s, %s, Can not get model name with idx : %d", type.c_str(),
            key.c_str(), static_cast<int>(index));
    return std::string();
}

void AlgorithmBase::initIntrinsicBuffer(ResourceFinder* finder) {
    std::lock_guard<std::mutex> lock(m_intrinsic.m_mutex);
    if (!finder) {
        VQE_LOG(6, "forCalib:Error 1---resourceFinder not initialized, load model failed and skip setting intrinsic");
        return;
    }
    std::shared_ptr<FileResource> resource = finder->findResource(nullptr, "calib_cam_paras_v1.0.model");
    long long size = 0;
    std::unique_ptr<unsigned char[]> content(resource ? resource->readData(size) : nullptr);
    VQE_LOG(8, "forCalib: ==== model uri is %s", resource ? resource->getUri().c_str() : "");
    if (!content || size <= 0) {
        VQE_LOG(6, "forCalib:Error 2---model is not valid in both platform and local env");
        return;
    }
    vrc_effect_devicesParam_st table;
    const CalibrationParse parsed =
        parseCameraCalibration(reinterpret_cast<const char*>(content.get()), static_cast<size_t>(size), table);
    if (parsed == CalibrationParse::BadJson) {
        VQE_LOG(6, "Parser:calib_cam_paras parse fail.....");
        return;
    }
    if (parsed == CalibrationParse::NoDeviceNum) {
        VQE_LOG(6, "forCalib:Error 3--- parameter not parsed, some thing is wrong with model");
        return;
    }
    const std::string device = VRC::CDeviceInfo::getDeviceName();
    VQE_LOG(8, "forCalib: name of current device is %s", device.c_str());
    const vrc_effect_device_st* found = findCalibration(table, device);
    if (!found) return;
    m_intrinsic.m_fx = found->intrinsic[0];
    m_intrinsic.m_fy = found->intrinsic[1];
    m_intrinsic.m_cx = found->intrinsic[2];
    m_intrinsic.m_cy = found->intrinsic[3];
    m_intrinsic.m_camImuTimestampDelta = 0;
    if (!m_intrinsic.isValid()) {
        m_intrinsic.m_set = false;
        return;
    }
    const float pi = 3.14159265358979323846f;
    m_intrinsic.m_fovx = static_cast<float>(2.0 * std::atan(m_displayWidth / (2.0 * m_intrinsic.m_fx)) * 180.0 / pi);
    m_intrinsic.m_fovy = static_cast<float>(2.0 * std::atan(m_displayHeight / (2.0 * m_intrinsic.m_fy)) * 180.0 / pi);
    m_intrinsic.m_set = true;
    VQE_LOG(8, "forCalib: valid intrinsic found successfully, [fx, fy, cx, cy] = [%f, %f, %f, %f]; fovx=%f, fovy=%f",
            m_intrinsic.m_fx, m_intrinsic.m_fy, m_intrinsic.m_cx, m_intrinsic.m_cy, m_intrinsic.m_fovx,
            m_intrinsic.m_fovy);
}

int AlgorithmBase::processTask(AlgorithmFrameTask* frameTask, EffectInterface* effect, CpuImageBuffer* image) {
    if (!frameTask || m_enabled.algorithmReq.none()) return -1;
    VRC::CBundle* bundle = frameTask->bundle();
    VRC::CBundle empty;
    VRC::CBundle& frameBundle = bundle ? *bundle : empty;
    const double timestamp = frameBundle.GetDouble("slam_timestamp");
    updateCameraPosition(bundle);
    if (!image || !image->data || image->width < 1 || image->height < 1) return -37;
    if (auto* manager = dynamic_cast<AlgorithmFrameHost*>(effect)) {
        if (!m_cachedSystem) m_cachedSystem = manager->algorithmSystem();
        refreshExtParam(effect);
    }
    if (updateParamIfNeed(bundle)) onParamChanged(m_param.get());
    std::shared_ptr<VRC::Task> shared = generateSynTask(image->data, image->width, image->height, image->orientation,
                                                        frameBundle, timestamp, image->scaleX, image->scaleY);
    AlgorithmTask* task = dynamic_cast<AlgorithmTask*>(shared.get());
    if (!task) {
        task = generateTask(image->data, image->width, image->height, image->orientation, frameBundle, timestamp,
                            image->scaleX, image->scaleY);
        shared.reset(task);
    }
    if (!task) {
        SetResult(frameBundle);
        return -20;
    }
    task->setInputImgTag(image->name);
    const VqeRequirement& requirement = frameTask->requirement();
    const int slot = frameTask->resultSlot();
    AlgorithmSystemInterface* system = systemFor(effect);
    if ((requirement.hasAlgorithm(47) && slot != -1) || (system && system->getPictureEditAppMode()))
        task->setForceMode(true);
    task->setPixelFormat(image->pixelFormat);
    const int target = slot == -1 ? m_readSlot : slot;
    task->setResult(target >= 0 && target < static_cast<int>(m_results.size()) ? m_results[target].get() : nullptr);
    task->setEffect(effect);
    task->setPipeline(frameTask->pipeline());
    const auto started = std::chrono::steady_clock::now();
    bool run = true;
    AlgorithmBits faceOnly;
    faceOnly.set(0);
    if (requirement.hasAlgorithm(47) && slot == 1 && getType() == faceOnly) run = (m_samplingCounter++ % 24) == 0;
    if (run) runOnCallingThread(*task, effect);
    excuteFinish();
    m_executeTimeSum +=
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
    if (++m_executeCount > 60) {
        m_executeTimeSum = 0;
        m_executeCount = 0;
    }
    if (m_frontCamera && !isSupportFrontFacing()) flipResult(getResult(slot));
    const std::string tag = task->getInputImgTag();
    if (tag.empty()) {
        SetResult(frameBundle);
    } else {
        SetResult(frameBundle, (tag + "_" + getHandleKey()).c_str());
    }
    if (slot != -1) {
        const std::string key = getHandleKey() + "_" + std::to_string(slot);
        frameBundle.SetHandle(key, getResult(slot));
        if (auto copy = copyResultBufferByIndex(slot)) frameTask->setResult(key, std::move(copy));
    }
    m_lastFrameTask = frameTask;
    frameTask->setResult(getHandleKey(), copyResultBuffer());
    return 0;
}

}  // namespace VQE
