#pragma once
// The process's device motion sensors, shared by every part of the engine
// that wants motion data through one DeviceSensorAgent each.
//
// Design rules:
// - Agents state the kinds they need and the rate they want per kind; the
//   service merges them, switches the back end on and off kind by kind, runs
//   each kind at the highest rate asked, keeps each kind's latest samples and
//   calls the agents' callbacks as samples arrive.
// - Built-in sensors are active only while the A/B switch
//   "enable_build_in_sensor_service" is on (read once) or an agent was made
//   with the force flag; otherwise ordinary agents do nothing and read nothing.
// - One recursive mutex serialises the service.  Callbacks run on the back
//   end's delivery thread with it held, so a callback may call back in; the
//   order is always service lock, then queue lock.  Back ends are shut down
//   and the camera-rotation filter disabled after the lock is released.
// - Back ends come from creators registered per DeviceType; one back end
//   serves every kind.  Tests register a recording back end for type 0.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "effect/sensor/DeviceSensorDataQueue.h"
#include "effect/sensor/SensorRequirementProcessor.h"
#include "effect/sensor/SensorTypes.h"
#include "render_core/core/SharePtr.h"

namespace VQE {

class AllCapbilityDeviceSensor;
class DeviceSensorAgent;

// The kind of back end; 0 is the device's own motion hardware.
enum DeviceType : int32_t { kDeviceTypeMotion = 0 };

// Smooths the camera rotation for the agents that ask for it.
class DeviceSensorFilter {
public:
    virtual ~DeviceSensorFilter() = default;
    virtual void enable() = 0;
    virtual void disable() = 0;
    virtual RotationData getFilteredCameraRotation(double time) = 0;
};

class DeviceSensorService : public VRC::Referenced {
public:
    using SensorCreator = std::function<AllCapbilityDeviceSensor*()>;
    using FilterCreator = std::function<std::shared_ptr<DeviceSensorFilter>()>;
    static constexpr double kDefaultRefreshRate = 1.0;

    struct SensorInfo {
        SensorRequirement requirement;
        double refreshRate = 0.0;
        VRC::SharePtr<Sensor> sensor;
        std::shared_ptr<DeviceSensorDataQueue> queue;
        bool enabled = false;
    };

    struct SensorOrder {
        bool operator()(const VRC::SharePtr<Sensor>& a, const VRC::SharePtr<Sensor>& b) const {
            return std::less<Sensor*>()(a.get(), b.get());
        }
    };
    using SensorSet = std::set<VRC::SharePtr<Sensor>, SensorOrder>;

    static DeviceSensorService* instance();
    DeviceSensorService(const DeviceSensorService&) = delete;
    DeviceSensorService& operator=(const DeviceSensorService&) = delete;

    // The caller owns the agent.  A forced agent keeps the sensors allowed
    // whatever the A/B switch says.
    std::unique_ptr<DeviceSensorAgent> requestAgent(bool force);

    // Start-up: registers the kinds (once), creates the back end and inits it.
    bool init();
    bool init(uint64_t agent);
    bool isEnableBuildInSensor();

    int enableSensorsWithRequirement(const SensorRequirement& requirement, uint64_t agent);
    int disableSensorsWithRequirement(const SensorRequirement& requirement, uint64_t agent);
    template <class... Samples>
    int enableSensors(uint64_t agent) {
        return enableSensorsWithRequirement(requirementOf({Samples::name...}), agent);
    }
    template <class... Samples>
    int disableSensors(uint64_t agent) {
        return disableSensorsWithRequirement(requirementOf({Samples::name...}), agent);
    }

    template <class Sample>
    void setRefreshRate(double rate, uint64_t agent) {
        logRefreshRate(Sample::name, rate);
        setRefreshRateWithSensorDataName(Sample::name, rate, agent);
    }
    void setRefreshRateWithSensorDataName(const char* dataName, double rate, uint64_t agent);

    template <class Sample>
    bool isAvailable() {
        return isAvailableWithSensorDataName(Sample::name);
    }
    bool isAvailableWithSensorDataName(const char* dataName);

    // Replaces the agent's earlier callback for the kind.
    template <class Sample>
    void registerNewSensorDataCallback(std::function<void(const Sample&)> callback, uint64_t agent) {
        registerNewSensorDataCallback(std::make_shared<TypedCallback<Sample>>(std::move(callback)), agent,
                                      Sample::name);
    }
    template <class Sample>
    void unregisterNewSensorDataCallback(uint64_t agent) {
        unregisterNewSensorDataCallback(agent, Sample::name);
    }
    void unregisterNewSensorDataCallback(uint64_t agent, const std::string& dataName);

    // From the back end's delivery thread: calls the callbacks, then queues
    // the sample.  Samples of a kind that is switched off are dropped.
    template <class Sample>
    void injectData(const Sample& sample, double time) {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        if (!enabledQueue(Sample::name)) return;
        // Held by copy: a callback may unregister itself or another one.
        for (const std::shared_ptr<CallbackBase>& callback : callbacksFor(Sample::name))
            static_cast<TypedCallback<Sample>&>(*callback).function(sample);
        // A callback may have switched the kind off meanwhile.
        if (std::shared_ptr<DeviceSensorDataQueue> queue = enabledQueue(Sample::name)) queue->addData(sample, time);
    }

    // The stored sample nearest `time`; a default one and *ok false when none.
    template <class Sample>
    Sample getSensorData(double time, bool* ok = nullptr) {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        std::shared_ptr<DeviceSensorDataQueue> queue = queueForRead(Sample::name);
        if (!queue) {
            if (ok) *ok = false;
            return Sample();
        }
        return queue->getData<Sample>(time, ok);
    }

    // Removes the agent; when nobody needs any kind after that, the back ends
    // are shut down and released.
    void shutdown(uint64_t agent);

    void enableSensorFilter(uint64_t agent);
    void disableSensorFilter(uint64_t agent);
    // A default attitude while no filter runs.
    RotationData getFilteredCameraRotation(double time);
    // What enableSensorFilter creates the filter with (none: agents are counted, nothing filters).
    void setSensorFilterCreator(FilterCreator creator);
    int32_t sensorFilterCount() const { return m_filterCount.load(); }

    // Stores or replaces the creator for a back-end type.
    void registerDeviceSensorForType(DeviceType type, SensorCreator creator);
    void setSensor(const char* dataName, const VRC::SharePtr<Sensor>& sensor);
    void addSensor(Sensor* sensor);
    void removeSensor(Sensor* sensor);
    bool isRunning();
    void onEntryBackground() {}
    void onWillBeForeground() {}
    // The requirement registered under the name compared as text; empty when unknown.
    SensorRequirement convertSensorDataNameToReq(const std::string& dataName);

    // Tests: back to a service that was never started: no agents, callbacks,
    // back ends or filter; the A/B switch is read again; creators are the
    // registered defaults again.
    void resetForTesting();

private:
    struct CallbackBase {
        virtual ~CallbackBase() = default;
    };
    template <class Sample>
    struct TypedCallback : CallbackBase {
        explicit TypedCallback(std::function<void(const Sample&)> f) : function(std::move(f)) {}
        std::function<void(const Sample&)> function;
    };

    DeviceSensorService();
    ~DeviceSensorService() override;

    void registerNewSensorDataCallback(std::shared_ptr<CallbackBase> callback, uint64_t agent,
                                       const std::string& dataName);
    template <class Binder>
    void registerSensorKind() {
        const char* name = Binder::SampleType::name;
        m_requirementByName[name] = Binder::sensorType();
        m_registered.push_back(Binder::sensorType());
        m_dataNames.push_back(name);
    }
    // Once per process: the four kinds in order, the back-end creators, the A/B read.
    void registerKindsOnce();
    void refreshSensorsWithRequirement();
    SensorRequirement requirementOf(std::initializer_list<const char*> names);
    void logRefreshRate(const char* dataName, double rate);
    std::shared_ptr<DeviceSensorDataQueue> enabledQueue(const char* dataName);
    std::shared_ptr<DeviceSensorDataQueue> queueForRead(const char* dataName);
    std::vector<std::shared_ptr<CallbackBase>> callbacksFor(const char* dataName);

    std::vector<SensorRequirement> m_registered;
    std::vector<const char*> m_dataNames;
    std::map<std::string, SensorInfo> m_sensorInfos;
    std::unordered_map<const char*, SensorRequirement> m_requirementByName;
    std::unordered_map<int32_t, SensorCreator> m_creators;
    // Ordered by agent so that callbacks run in a fixed order.
    std::map<uint64_t, std::unordered_map<std::string, std::shared_ptr<CallbackBase>>> m_callbacks;
    SensorRequirementProcessor m_processor;
    std::recursive_mutex m_mutex;
    std::vector<VRC::SharePtr<Sensor>> m_addedSensors;
    SensorSet m_activeSensors;
    bool m_kindsRegistered = false;
    bool m_buildInSwitchRead = false;
    bool m_enableBuildInSensor = false;
    bool m_initialised = false;
    VRC::SharePtr<DeviceSensorService> m_self;
    std::unordered_set<uint64_t> m_filterAgents;
    std::atomic<int32_t> m_filterCount{0};
    std::shared_ptr<DeviceSensorFilter> m_filter;
    FilterCreator m_filterCreator;
};

// One engine part's client of the service.
class DeviceSensorAgent {
public:
    DeviceSensorAgent(bool force, uint64_t number) : m_force(force), m_number(number) {}
    // Disables the filter for this agent, then shuts it down.
    ~DeviceSensorAgent();
    DeviceSensorAgent(const DeviceSensorAgent&) = delete;
    DeviceSensorAgent& operator=(const DeviceSensorAgent&) = delete;

    uint64_t number() const { return m_number; }
    bool isInitialised() const { return m_initialised.load(); }
    // False when not allowed (no force flag and the A/B switch off).
    bool init();
    bool isEnableBuildInSensor() { return service()->isEnableBuildInSensor(); }

    template <class... Samples>
    bool enableSensors() {
        if (!allowed() || !init()) return false;
        service()->enableSensors<Samples...>(m_number);
        return true;
    }
    int enableSensorsWithRequirement(const SensorRequirement& requirement);
    template <class... Samples>
    bool disableSensors() {
        if (!m_initialised.load()) return false;
        service()->disableSensors<Samples...>(m_number);
        return true;
    }
    int disableSensorsWithRequirement(const SensorRequirement& requirement);

    template <class Sample>
    bool isAvailable() {
        return allowed() && init() && service()->isAvailable<Sample>();
    }
    template <class Sample>
    bool setRefreshRate(double rate) {
        if (!allowed() || !init()) return false;
        service()->setRefreshRate<Sample>(rate, m_number);
        return true;
    }
    template <class Sample>
    void registerNewSensorDataCallback(std::function<void(const Sample&)> callback) {
        if (allowed()) service()->registerNewSensorDataCallback<Sample>(std::move(callback), m_number);
    }
    template <class Sample>
    void unregisterNewSensorDataCallback() {
        service()->unregisterNewSensorDataCallback<Sample>(m_number);
    }
    template <class Sample>
    Sample getSensorData(double time, bool* ok = nullptr) {
        if (allowed()) return service()->getSensorData<Sample>(time, ok);
        if (ok) *ok = false;
        return Sample();
    }
    void enableSensorFilter();
    void disableSensorFilter();
    RotationData getFilteredCameraRotation(double time);
    void shutdown();

private:
    static DeviceSensorService* service() { return DeviceSensorService::instance(); }
    bool allowed() { return m_force.load() || service()->isEnableBuildInSensor(); }

    std::atomic<bool> m_force;
    std::atomic<bool> m_initialised{false};
    uint64_t m_number;
};

// The back ends this build has.
class SensorRegister {
public:
    static void registerSensors(DeviceSensorService& service);
};

}  // namespace VQE
