// Runtime parameters, node parameter forwarding, sensor messages and
// monitoring of the algorithm manager.

#include <atomic>
#include <cstring>

#include "algorithm_graph/Base/AlgorithmMessage.h"
#include "algorithm_graph/Base/internal/AssertLine.h"
#include "scene_engine/Runtime/Algorithm/Engine/LEAlgorithmManager.h"
#include "algorithm_graph/Engine/Zask/Base/Command/ZaskSetParamCmd.h"
#include "effect/ZaskAlgorithm/AlgorithmManager.h"
#include "effect/ZaskAlgorithm/ZaskAlgorithmConstants.h"
#include "effect/ZaskAlgorithm/internal/AlgorithmManagerImpl.h"
#include "effect/base/DeviceInfoCapInterface.h"
#include "effect/base/VQEContext.h"
#include "foundation/log/LELogSystem.h"
#include "foundation/log/VQELog.h"
#include "render_core/util/device/DeviceInfo.h"

namespace VQE {

namespace {
std::atomic<bool>& cameraInfoSent() {
    static std::atomic<bool> sent{false};
    return sent;
}
}  // namespace

// ---------------------------------------------------------------- runtime parameters

RuntimeParamManger::RuntimeParamManger() {
    m_table = {
        {107, {{"teeth_0", "teeth_use_mouth_filter"}}, 1, 0.0f, {}},
        {108, {{"teeth_0", "teeth_use_teeth_filter"}}, 1, 0.0f, {}},
        {109, {{"teeth_0", "teeth_mouth_threshold"}}, 1, 0.0f, {}},
        {104, {{"expression_detect_0", "face_attr_force_detect"}, {"face_0", "face_force_detect"}}, 1, 0.0f, {}},
        {106, {{"tracking_ar_0", "tracking_ar_reset"}}, 1, 0.0f, {}},
        {111, {{"manga_0", "manga_parammodelidx"}}, 2, 0.0f, {}},
    };
}

RuntimeParamManger::AdaptAlgSystemConfig RuntimeParamManger::getMatchConfig(int64_t key) const {
    for (const auto& entry : m_table) {
        if (static_cast<int64_t>(entry.key) == key) return entry;
    }
    return AdaptAlgSystemConfig();
}

void RuntimeParamManger::push(AdaptAlgSystemConfig entry) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Without a scene-engine manager nothing drains the list; the oldest go.
    if (m_pending.size() >= AlgorithmManager::kMaxPendingRuntimeParams) {
        VQE_LOGW("AlgorithmManager: runtime parameter queue full, dropping key %d", m_pending.front().key);
        m_pending.pop_front();
    }
    m_pending.push_back(std::move(entry));
}

void RuntimeParamManger::setAlgorithmRuntimeParam(int64_t key, float value) {
    AdaptAlgSystemConfig entry = getMatchConfig(key);
    if (entry.kind != 1) return;
    entry.floatValue = value;
    push(std::move(entry));
}

void RuntimeParamManger::setAlgorithmRuntimeParam(int64_t key, const std::vector<int>& values) {
    AdaptAlgSystemConfig entry = getMatchConfig(key);
    if (entry.kind != 2) return;
    for (int value : values) entry.textValue += std::to_string(value) + ",";
    push(std::move(entry));
}

size_t RuntimeParamManger::pendingCount() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pending.size();
}

void RuntimeParamManger::setRuntimeCommand(AlgorithmManager::Impl& state) {
    std::deque<AdaptAlgSystemConfig> taken;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        taken.swap(m_pending);
    }
    LustrinEngine::LEAlgorithmManager* bridge = state.m_leAlgorithmManager;
    if (!bridge) return;
    for (const auto& entry : taken) {
        for (const auto& key : entry.keys) {
            if (entry.kind == 2) {
                bridge->setAlgorithmParamStr(DEFAUT_GRAPH_NAME, key.nodeName, key.paramName, entry.textValue);
            } else if (entry.kind == 1) {
                bridge->setAlgorithmParamFloat(DEFAUT_GRAPH_NAME, key.nodeName, key.paramName, entry.floatValue);
            }
        }
    }
}

void AlgorithmManager::setAlgorithmRuntimeParam(int64_t key, float value) {
    imp_->m_runtimeParams->setAlgorithmRuntimeParam(key, value);
}

void AlgorithmManager::setAlgorithmRuntimeParam(int64_t key, const std::vector<int>& values) {
    imp_->m_runtimeParams->setAlgorithmRuntimeParam(key, values);
}

void AlgorithmManager::setAlgorithmForce(bool force) { setAlgorithmRuntimeParam(104, force ? 1.0f : 0.0f); }

size_t AlgorithmManager::pendingRuntimeParamCount() const { return imp_->m_runtimeParams->pendingCount(); }

bool zaskCmdExecFunc(Zask::ZaskCommand* command, Zask::AlgorithmService* service) {
    if (!command) {
        ZASK_ASSERT_LINE("cmd");
        return false;
    }
    if (!service) {
        ZASK_ASSERT_LINE("service");
        return false;
    }
    return command->execute(service);
}

void AlgorithmManager::executeZaskCommands() {
    Impl& s = *imp_;
    // Only a scene-engine manager drains the list: without one it waits.
    if (!s.m_leAlgorithmManager) return;
    s.m_runtimeParams->setRuntimeCommand(s);
    if (s.m_leAlgorithmManager->executeAlgorithmCommand(s.m_service.get()) && s.m_service) s.m_service->markDirty();
}

// ---------------------------------------------------------------- node parameters

bool AlgorithmManager::setEffectNodeIntParam(const std::bitset<128>& mask, const std::string& key, int64_t value) {
    if (!imp_->m_adapterManager) return false;
    ZaskAdapterBase* adapter = imp_->m_adapterManager->getAdapter(mask);
    if (!adapter || !isZaskAlgorithmToExecute(static_cast<int32_t>(adapter->getType()))) return false;
    return adapter->setNodeIntParam(imp_->m_defaultGraph.get(), key, value);
}

bool AlgorithmManager::setEffectNodeFloatParam(const std::bitset<128>& mask, const std::string& key, float value) {
    if (!imp_->m_adapterManager) return false;
    ZaskAdapterBase* adapter = imp_->m_adapterManager->getAdapter(mask);
    if (!adapter || !isZaskAlgorithmToExecute(static_cast<int32_t>(adapter->getType()))) return false;
    return adapter->setNodeFloatParam(imp_->m_defaultGraph.get(), key, value);
}

bool AlgorithmManager::setEffectNodeStringParam(const std::bitset<128>& mask, const std::string& key,
                                                const std::string& value) {
    if (!imp_->m_adapterManager) return false;
    ZaskAdapterBase* adapter = imp_->m_adapterManager->getAdapter(mask);
    if (!adapter || !isZaskAlgorithmToExecute(static_cast<int32_t>(adapter->getType()))) return false;
    return adapter->setNodeStringParam(imp_->m_defaultGraph.get(), key, value);
}

bool AlgorithmManager::setEffectNodeStructParam(const std::string& nodeName, const Zask::BaseStructParam& param) {
    Zask::Graph* graph = imp_->m_defaultGraph.get();
    if (!graph) return false;
    return graph->setNodeStructParam(graph->getNode(nodeName), param);
}

void AlgorithmManager::updateGraphFromBundle(VRC::CBundle* bundle) {
    if (!bundle) {
        ZASK_ASSERT_LINE("renderInfo");
        return;
    }
    const VRC::CBundle* paths = bundle->GetBundle("algorithm_param_config_path");
    if (!paths || !imp_->m_adapterManager) return;
    std::vector<std::string> keys;
    paths->GetKeys(keys);
    for (const std::string& key : keys) {
        const std::string* value = paths->GetString(key);
        if (!value) continue;
        if (imp_->m_adapterManager->setNodeStringParam(imp_->m_defaultGraph.get(), key, *value) && imp_->m_service)
            imp_->m_service->markDirty();
    }
}

// ---------------------------------------------------------------- messages

void AlgorithmManager::dispatchMessage(AlgorithmMessage& message) {
    QueuedAlgorithmMessage queued;
    auto copyDoubles = [&](const char* handle, size_t count) -> bool {
        const auto* record = static_cast<const double*>(message.bundle.GetHandle(handle));
        if (!record) return false;
        queued.payload.assign(record, record + count);
        return true;
    };
    bool ok = true;
    switch (message.type) {
        case 0:
            queued.type = 5;
            ok = copyDoubles("slam_key_imu", 16);
            if (ok) {
                queued.hasData = false;
                queued.pointerIndices = {0, 3, 6};
                queued.timestamp = queued.payload[15];
            }
            break;
        case 1: {
            queued.type = 9;
            struct Touch {
                float x;
                float y;
                uint8_t first;
                uint8_t second;
            };
            const auto* touch = static_cast<const Touch*>(message.bundle.GetHandle("slam_touch"));
            ok = touch != nullptr;
            if (ok) {
                queued.doubles = {touch->x, touch->y};
                queued.ints = {touch->first, touch->second};
            }
            break;
        }
        case 7:
        case 8:
        case 9: {
            static const char* const names[] = {"slam_imu_acc", "slam_imu_gyr", "slam_imu_gra"};
            queued.type = message.type - 6;
            ok = copyDoubles(names[message.type - 7], 4);
            if (ok) {
                queued.hasData = true;
                queued.timestamp = queued.payload[3];
            }
            break;
        }
        case 10:
            queued.type = 4;
            ok = copyDoubles("slam_imu_wrb", 10);
            if (ok) {
                queued.hasData = true;
                queued.timestamp = queued.payload[9];
            }
            break;
        case 13:
            queued.type = 7;
            ok = copyDoubles("camera_info", 2);
            queued.hasData = ok;
            break;
        default:
            queued.type = 0;
            break;
    }
    if (!ok) {
        VQE_LOGW("AlgorithmManager: message of type %d without its payload, dropped", message.type);
        return;
    }
    std::lock_guard<std::mutex> lock(imp_->m_messageMutex);
    imp_->m_messages.push_back(std::move(queued));
}

size_t AlgorithmManager::pendingMessageCount() const {
    std::lock_guard<std::mutex> lock(imp_->m_messageMutex);
    return imp_->m_messages.size();
}

void AlgorithmManager::flushMessages() {
    std::deque<QueuedAlgorithmMessage> taken;
    {
        std::lock_guard<std::mutex> lock(imp_->m_messageMutex);
        taken.swap(imp_->m_messages);
    }
    if (!imp_->m_service) return;
    for (const QueuedAlgorithmMessage& queued : taken) {
        Zask::AlgorithmMessage message;
        message.type = queued.type;
        if (queued.hasData) {
            message.data = queued.payload.data();
            message.dataSize = queued.payload.size() * sizeof(double);
        }
        for (size_t index : queued.pointerIndices) message.pointers.push_back(queued.payload.data() + index);
        message.doubles = queued.doubles;
        message.ints = queued.ints;
        message.timestamp = queued.timestamp;
        imp_->m_service->dispatchMessage(message);
    }
}

void AlgorithmManager::checkDeviceInfo() {
    VQEContext* context = VQEContext::instance();
    auto* cap = context ? static_cast<DeviceInfoCapInterface*>(context->getCap("DeviceInfoCap")) : nullptr;
    if (!cap || !imp_->m_service) return;
    const std::vector<int64_t> types = imp_->m_service->getAlgorithmTypes();
    auto holds = [&](int64_t type) { return std::find(types.begin(), types.end(), type) != types.end(); };
    if (cap->isEnableBuildInSensor()) cap->setBuildInSensorNeedforZask(holds(13));
    if (holds(13) || holds(28)) {
        bool expected = false;
        if (cameraInfoSent().compare_exchange_strong(expected, true)) {
            double record[2] = {static_cast<double>(VRC::CCameraInfo::getFov()), 0.0};
            AlgorithmMessage message;
            message.type = 13;
            message.bundle.SetHandle("camera_info", record);
            // Queued like every message: the algorithms (made by this
            // frame's prepare) receive it at the start of the next one.
            dispatchMessage(message);
        }
    }
}

void AlgorithmManager::resetCameraInfoOnceForTesting() { cameraInfoSent().store(false); }

// ---------------------------------------------------------------- monitoring

void AlgorithmManager::recordMonitor(VRC::CBundle& bundle) {
    Impl& s = *imp_;
    if (!s.m_leAlgorithmManager) return;
    const VqeRequirement graphRequirement = getZaskRequirement(s.m_lastRequirement);
    std::string bits(128, '0');
    for (size_t i = 0; i < 128; ++i) {
        if (graphRequirement.algorithmReq.test(127 - i)) bits[i] = '1';
    }
    bundle.SetString("lustrin_algorithm_using_type", bits);
    bundle.SetFloat("lustrin_readpixel_cost", s.m_leAlgorithmManager->getExecuteTime(3));
    bundle.SetFloat("lustrin_algorithm_cost", static_cast<float>(s.m_executeSeconds * 1000.0));
    bundle.SetBool("lustrin_algorithm_using_config", s.m_hasEffectGraphs);
}

}  // namespace VQE
