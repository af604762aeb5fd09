#pragma once
// What the algorithm manager asks of the device-information capability
// registered in the engine context under "DeviceInfoCap": whether the
// framework's own sensors run, and whether the graph needs them.

namespace VQE {

class DeviceInfoCap {
public:
    virtual ~DeviceInfoCap() = default;
    virtual bool isEnableBuildInSensor() = 0;
    virtual void setBuildInSensorNeedforZask(bool need) = 0;
};

}  // namespace VQE
