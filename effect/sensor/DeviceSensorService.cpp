#include "effect/sensor/DeviceSensorService.h"

#include <cmath>

#include "effect/base/EffectABConfig.h"
#include "effect/sensor/AllCapbilityDeviceSensor.h"
#include "effect/sensor/IOSDeviceSensor.h"
#include "foundation/log/VQELog.h"

namespace VQE {

namespace {
std::atomic<uint64_t> g_agentCounter{0};
const char* const kBuildInSensorKey = "enable_build_in_sensor_service";
}  // namespace

Sensor::~Sensor() {
    if (m_service) m_service->removeSensor(this);
}

// ---------------------------------------------------------------- service

DeviceSensorService* DeviceSensorService::instance() {
    static DeviceSensorService* service = new DeviceSensorService();
    return service;
}

DeviceSensorService::DeviceSensorService() { m_self = this; }

DeviceSensorService::~DeviceSensorService() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    for (const VRC::SharePtr<Sensor>& sensor : m_addedSensors) sensor->setService(nullptr);
}

std::unique_ptr<DeviceSensorAgent> DeviceSensorService::requestAgent(bool force) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    std::unique_ptr<DeviceSensorAgent> agent(new DeviceSensorAgent(force, ++g_agentCounter));
    if (force) m_processor.forceEnableForAgent(agent->number());
    return agent;
}

bool DeviceSensorService::init(uint64_t) { return init(); }

bool DeviceSensorService::init() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_initialised) return true;
    registerKindsOnce();
    auto creator = m_creators.find(kDeviceTypeMotion);
    if (creator != m_creators.end() && creator->second) {
        // One object serves every kind through its single Sensor part.
        VRC::SharePtr<Sensor> sensor(static_cast<Sensor*>(creator->second()));
        if (sensor)
            for (const char* name : m_dataNames) setSensor(name, sensor);
    }
    for (const VRC::SharePtr<Sensor>& sensor : m_activeSensors) {
        sensor->setService(this);
        sensor->init();
    }
    m_initialised = true;
    return true;
}

void DeviceSensorService::registerKindsOnce() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_kindsRegistered) return;
    m_kindsRegistered = true;
    registerSensorKind<GyroSensor>();
    registerSensorKind<AccelerationSensor>();
    registerSensorKind<RotationSensor>();
    registerSensorKind<GravitySensor>();
    SensorRegister::registerSensors(*this);
    isEnableBuildInSensor();
}

bool DeviceSensorService::isEnableBuildInSensor() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!m_buildInSwitchRead) {
        m_buildInSwitchRead = true;
        bool value = false;
        if (EffectABConfig::getConfiguredABValue("", kBuildInSensorKey, value)) m_enableBuildInSensor = value;
        if (m_enableBuildInSensor)
            VQE_LOG(8, "Sensor enable build in sensor service");
        else
            VQE_LOG(8, "Sensor disable build in sensor service");
    }
    return m_enableBuildInSensor || m_processor.hasForceOpenAgent();
}

int DeviceSensorService::enableSensorsWithRequirement(const SensorRequirement& requirement, uint64_t agent) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // An agent that stayed initialised while the last requirement went away
    // starts the service again instead of staying silent.
    if (!m_initialised) init();
    m_processor.appendRequirement(requirement, agent);
    refreshSensorsWithRequirement();
    return 0;
}

int DeviceSensorService::disableSensorsWithRequirement(const SensorRequirement& requirement, uint64_t agent) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!m_processor.isContainContext(agent)) return 0;
    for (const char* name : m_dataNames) {
        const SensorRequirement& kind = m_requirementByName[name];
        if (!requirement.isContain(kind)) continue;
        m_processor.removeRequirement(kind, agent);
        auto callbacks = m_callbacks.find(agent);
        if (callbacks != m_callbacks.end()) callbacks->second.erase(name);
    }
    refreshSensorsWithRequirement();
    return 0;
}

void DeviceSensorService::refreshSensorsWithRequirement() {
    const SensorRequirement merged = m_processor.getCurrentRequirements();
    for (auto& entry : m_sensorInfos) {
        SensorInfo& info = entry.second;
        const int kind = info.requirement.typeCode();
        if (merged.isContain(info.requirement)) {
            if (info.sensor && !info.enabled) {
                info.sensor->enable(info.requirement);
                VQE_LOG(8, "Sensor enable type : %d", kind);
                info.enabled = true;
            }
            double rate = kDefaultRefreshRate;
            m_processor.getSuitableRate(info.requirement, rate);
            if (info.sensor && std::fabs(rate - info.refreshRate) > 1.0) {
                info.sensor->setRefreshRate(info.requirement, rate);
                info.refreshRate = rate;
            }
        } else if (info.sensor && info.enabled) {
            info.sensor->disable(info.requirement);
            VQE_LOG(8, "Sensor disable type: %d", kind);
            info.enabled = false;
            if (info.queue) info.queue->clear();
        }
    }
}

SensorRequirement DeviceSensorService::requirementOf(std::initializer_list<const char*> names) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    SensorRequirement all;
    for (const char* name : names) {
        auto it = m_requirementByName.find(name);
        if (it != m_requirementByName.end()) all |= it->second;
    }
    return all;
}

void DeviceSensorService::logRefreshRate(const char* dataName, double rate) {
    VQE_LOG(8, "setRefreshRate  sensorData:%s  rate:%f", dataName, rate);
}

void DeviceSensorService::setRefreshRateWithSensorDataName(const char* dataName, double rate, uint64_t agent) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    auto kind = m_requirementByName.find(dataName);
    if (kind == m_requirementByName.end()) return;
    m_processor.setRefreshRate(kind->second, rate, agent);
    auto info = m_sensorInfos.find(dataName);
    if (info == m_sensorInfos.end() || !info->second.enabled || !info->second.sensor) return;
    double suitable = kDefaultRefreshRate;
    m_processor.getSuitableRate(info->second.requirement, suitable);
    info->second.sensor->setRefreshRate(info->second.requirement, suitable);
    info->second.refreshRate = suitable;
}

bool DeviceSensorService::isAvailableWithSensorDataName(const char* dataName) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    auto info = m_sensorInfos.find(dataName);
    if (info == m_sensorInfos.end() || !info->second.sensor) return false;
    return info->second.sensor->isAvailable(info->second.requirement);
}

void DeviceSensorService::registerNewSensorDataCallback(std::shared_ptr<CallbackBase> callback, uint64_t agent,
                                                        const std::string& dataName) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_callbacks[agent][dataName] = std::move(callback);
}

void DeviceSensorService::unregisterNewSensorDataCallback(uint64_t agent, const std::string& dataName) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    auto callbacks = m_callbacks.find(agent);
    if (callbacks != m_callbacks.end()) callbacks->second.erase(dataName);
}

std::shared_ptr<DeviceSensorDataQueue> DeviceSensorService::enabledQueue(const char* dataName) {
    auto info = m_sensorInfos.find(dataName);
    if (info == m_sensorInfos.end() || !info->second.enabled) return nullptr;
    return info->second.queue;
}

std::shared_ptr<DeviceSensorDataQueue> DeviceSensorService::queueForRead(const char* dataName) {
    auto info = m_sensorInfos.find(dataName);
    if (info == m_sensorInfos.end() || !info->second.sensor) return nullptr;
    info->second.sensor->beforeGetData();
    return info->second.queue;
}

std::vector<std::shared_ptr<DeviceSensorService::CallbackBase>> DeviceSensorService::callbacksFor(
    const char* dataName) {
    std::vector<std::shared_ptr<CallbackBase>> found;
    for (const auto& agent : m_callbacks) {
        auto callback = agent.second.find(dataName);
        if (callback != agent.second.end() && callback->second) found.push_back(callback->second);
    }
    return found;
}

void DeviceSensorService::shutdown(uint64_t agent) {
    std::unique_lock<std::recursive_mutex> lock(m_mutex);
    m_callbacks.erase(agent);
    if (!m_processor.isContainContext(agent)) return;
    for (const char* name : m_dataNames) disableSensorsWithRequirement(m_requirementByName[name], agent);
    // Only this agent's entry goes: the other agents keep their kinds and rates.
    m_processor.removeOperationContext(agent);
    refreshSensorsWithRequirement();
    if (m_processor.getCurrentRequirements() != SensorTypeEmpty) return;
    m_initialised = false;
    SensorSet sensors;
    sensors.swap(m_activeSensors);
    std::vector<VRC::SharePtr<Sensor>> added;
    added.swap(m_addedSensors);
    m_sensorInfos.clear();
    lock.unlock();
    for (const VRC::SharePtr<Sensor>& sensor : sensors) {
        VQE_LOG(8, "Sensor shutdown");
        sensor->shutdown();
    }
}

// ---------------------------------------------------------------- camera-rotation filter

void DeviceSensorService::setSensorFilterCreator(FilterCreator creator) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_filterCreator = std::move(creator);
}

void DeviceSensorService::enableSensorFilter(uint64_t agent) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_filterAgents.count(agent)) return;
    if (!m_filter && m_filterCreator) m_filter = m_filterCreator();
    m_filterAgents.insert(agent);
    if (++m_filterCount == 1 && m_filter) m_filter->enable();
}

void DeviceSensorService::disableSensorFilter(uint64_t agent) {
    std::unique_lock<std::recursive_mutex> lock(m_mutex);
    if (!m_filterAgents.erase(agent)) return;
    if (--m_filterCount != 0) return;
    std::shared_ptr<DeviceSensorFilter> filter = std::move(m_filter);
    m_filter.reset();
    lock.unlock();
    // A reader holding its own reference keeps the object alive past this.
    if (filter) filter->disable();
}

RotationData DeviceSensorService::getFilteredCameraRotation(double time) {
    std::shared_ptr<DeviceSensorFilter> filter;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        filter = m_filter;
    }
    return filter ? filter->getFilteredCameraRotation(time) : RotationData();
}

// ---------------------------------------------------------------- back ends

void DeviceSensorService::registerDeviceSensorForType(DeviceType type, SensorCreator creator) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_creators[type] = std::move(creator);
}

void DeviceSensorService::setSensor(const char* dataName, const VRC::SharePtr<Sensor>& sensor) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_sensorInfos.count(dataName)) return;
    SensorInfo info;
    info.requirement = convertSensorDataNameToReq(dataName);
    info.sensor = sensor;
    info.queue = std::make_shared<DeviceSensorDataQueue>();
    m_sensorInfos.emplace(dataName, std::move(info));
    if (sensor) m_activeSensors.insert(sensor);
}

void DeviceSensorService::addSensor(Sensor* sensor) {
    if (!sensor) return;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    for (const VRC::SharePtr<Sensor>& added : m_addedSensors)
        if (added.get() == sensor) return;
    sensor->setService(this);
    m_addedSensors.emplace_back(sensor);
}

void DeviceSensorService::removeSensor(Sensor* sensor) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    for (auto it = m_addedSensors.begin(); it != m_addedSensors.end(); ++it) {
        if (it->get() != sensor) continue;
        // Released after the erase: the last release re-enters here from the destructor.
        VRC::SharePtr<Sensor> keep = *it;
        m_addedSensors.erase(it);
        return;
    }
}

bool DeviceSensorService::isRunning() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    for (const VRC::SharePtr<Sensor>& sensor : m_addedSensors)
        if (sensor->isRunning()) return true;
    return false;
}

SensorRequirement DeviceSensorService::convertSensorDataNameToReq(const std::string& dataName) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    for (const auto& entry : m_requirementByName)
        if (dataName == entry.first) return entry.second;
    return SensorRequirement();
}

void DeviceSensorService::resetForTesting() {
    std::unique_lock<std::recursive_mutex> lock(m_mutex);
    // Done now, so that a creator a test registers next is not replaced at start-up.
    registerKindsOnce();
    SensorSet sensors;
    sensors.swap(m_activeSensors);
    std::vector<VRC::SharePtr<Sensor>> added;
    added.swap(m_addedSensors);
    m_sensorInfos.clear();
    m_callbacks.clear();
    m_processor = SensorRequirementProcessor();
    m_initialised = false;
    m_buildInSwitchRead = false;
    m_enableBuildInSensor = false;
    m_creators.clear();
    SensorRegister::registerSensors(*this);
    m_filterAgents.clear();
    m_filterCount = 0;
    std::shared_ptr<DeviceSensorFilter> filter = std::move(m_filter);
    m_filter.reset();
    m_filterCreator = nullptr;
    lock.unlock();
    for (const VRC::SharePtr<Sensor>& sensor : sensors) sensor->shutdown();
    if (filter) filter->disable();
}

void SensorRegister::registerSensors(DeviceSensorService& service) {
    service.registerDeviceSensorForType(kDeviceTypeMotion, [] { return new IOSDeviceSensor(); });
}

// ---------------------------------------------------------------- agent

DeviceSensorAgent::~DeviceSensorAgent() {
    disableSensorFilter();
    shutdown();
}

bool DeviceSensorAgent::init() {
    if (!allowed()) return false;
    if (m_initialised.exchange(true)) return true;
    service()->init(m_number);
    return true;
}

int DeviceSensorAgent::enableSensorsWithRequirement(const SensorRequirement& requirement) {
    if (!allowed() || !init()) return 0;
    return service()->enableSensorsWithRequirement(requirement, m_number);
}

int DeviceSensorAgent::disableSensorsWithRequirement(const SensorRequirement& requirement) {
    if (!m_initialised.load()) return 0;
    return service()->disableSensorsWithRequirement(requirement, m_number);
}

void DeviceSensorAgent::enableSensorFilter() {
    if (allowed()) service()->enableSensorFilter(m_number);
}

void DeviceSensorAgent::disableSensorFilter() {
    if (allowed()) service()->disableSensorFilter(m_number);
}

RotationData DeviceSensorAgent::getFilteredCameraRotation(double time) {
    return allowed() ? service()->getFilteredCameraRotation(time) : RotationData();
}

void DeviceSensorAgent::shutdown() {
    service()->shutdown(m_number);
    m_initialised.store(false);
}

}  // namespace VQE
