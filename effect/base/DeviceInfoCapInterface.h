#pragma once
// What the algorithm manager asks of the device-information capability
// registered in the engine context under "DeviceInfoCap": whether the
// framework's own sensors run, and whether the graph needs them.  The
// capability (effect/Mosa/Cap/DeviceInfoCap) is entered as this type.

namespace VQE {

class DeviceInfoCapInterface {
public:
    virtual ~DeviceInfoCapInterface() = default;
    virtual bool isEnableBuildInSensor() = 0;
    virtual void setBuildInSensorNeedforZask(bool need) = 0;
};

}  // namespace VQE
