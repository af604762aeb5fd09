#pragma once
// What the algorithm manager asks of the device-information capability
// registered in the engine context under "DeviceInfoCap": whether the
// framework's own sensors run, whether the graph needs them, and whether
// rotation data is available.  The capability (effect/Mosa/Cap/DeviceInfoCap)
// is entered as this type.

namespace VQE {

class DeviceInfoCapInterface {
public:
    virtual ~DeviceInfoCapInterface() = default;
    virtual bool isEnableBuildInSensor() = 0;
    virtual void setBuildInSensorNeedforZask(bool need) = 0;
    // Whether the device's rotation data can be had; none by default.
    virtual bool isRotationDataAvailable() { return false; }
};

}  // namespace VQE
