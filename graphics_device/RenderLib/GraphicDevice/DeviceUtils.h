#pragma once
// Compute utilities reached through any device (they do nothing on devices
// without a compute library: OpenGL ES and null), and scope guards around a
// RendererDevice (a null device pointer makes them do nothing).

#include "graphics_device/RenderLib/GraphicDevice/GraphicDevice.h"

namespace LustrinEngine {
namespace Utils {

void bitonicSortU32(GPDevice* device, handle_DeviceBuffer_t* keys, unsigned int count,
                    handle_DeviceBuffer_t* sortedKeys, handle_DeviceBuffer_t* sortedIndices, bool descending,
                    handle_DeviceSequence_t* sequence);
void bitonicSortF32(GPDevice* device, handle_DeviceBuffer_t* keys, unsigned int count,
                    handle_DeviceBuffer_t* sortedKeys, handle_DeviceBuffer_t* sortedIndices, bool descending,
                    handle_DeviceSequence_t* sequence);
void waitUntilCompleted(GPDevice* device, handle_DeviceSequence_t* sequence);
void convertYuvToRgb(GPDevice* device, DeviceTexture y, DeviceTexture uv, DeviceTexture dst,
                     const float (*matrix)[4], handle_DeviceSequence_t* sequence);

// The texture's twin on the device's other API, without creating one.
DeviceTexture getFriendTexture(RendererDevice* device, DeviceTexture texture);
DeviceTexture getFriendTexture(ComputerDevice* device, DeviceTexture texture);

}  // namespace Utils

// bind(false) for the guard's lifetime.
class RendererDeviceBindWarpper {
public:
    explicit RendererDeviceBindWarpper(RendererDevice* device);
    ~RendererDeviceBindWarpper();
    RendererDeviceBindWarpper(const RendererDeviceBindWarpper&) = delete;
    RendererDeviceBindWarpper& operator=(const RendererDeviceBindWarpper&) = delete;

protected:
    RendererDevice* m_device;
};

// Binds, then syncs and saves the graphics state; restores it before unbinding.
class RendererDeviceStateWarpper : public RendererDeviceBindWarpper {
public:
    explicit RendererDeviceStateWarpper(RendererDevice* device);
    ~RendererDeviceStateWarpper();
};

// The device's main context for the guard's lifetime.
class RendererDeviceBindMainContextWrapper {
public:
    explicit RendererDeviceBindMainContextWrapper(RendererDevice* device);
    ~RendererDeviceBindMainContextWrapper();
    RendererDeviceBindMainContextWrapper(const RendererDeviceBindMainContextWrapper&) = delete;
    RendererDeviceBindMainContextWrapper& operator=(const RendererDeviceBindMainContextWrapper&) = delete;

private:
    RendererDevice* m_device;
};

}  // namespace LustrinEngine
