#include "graphics_device/RenderLib/GraphicDevice/DeviceUtils.h"

#include "graphics_device/RenderLib/GraphicDevice/SharedResourceManager.h"

namespace LustrinEngine {
namespace Utils {

namespace {

// The device's compute utilities for the sequence, or null when it has none.
std::unique_ptr<ComputeUtils> utilsOf(GPDevice* device, handle_DeviceSequence_t* sequence) {
    if (!device) return nullptr;
    auto* lib = static_cast<Computelib*>(device->queryInterfaceById(2));
    return lib ? lib->getUtilsInternal(sequence) : nullptr;
}

}  // namespace

void bitonicSortU32(GPDevice* device, handle_DeviceBuffer_t* keys, unsigned int count,
                    handle_DeviceBuffer_t* sortedKeys, handle_DeviceBuffer_t* sortedIndices, bool descending,
                    handle_DeviceSequence_t* sequence) {
    if (auto utils = utilsOf(device, sequence)) utils->bitonicSortU32(keys, count, sortedKeys, sortedIndices, descending);
}

void bitonicSortF32(GPDevice* device, handle_DeviceBuffer_t* keys, unsigned int count,
                    handle_DeviceBuffer_t* sortedKeys, handle_DeviceBuffer_t* sortedIndices, bool descending,
                    handle_DeviceSequence_t* sequence) {
    if (auto utils = utilsOf(device, sequence)) utils->bitonicSortF32(keys, count, sortedKeys, sortedIndices, descending);
}

void waitUntilCompleted(GPDevice* device, handle_DeviceSequence_t* sequence) {
    if (auto utils = utilsOf(device, sequence)) utils->waitUntilCompleted();
}

void convertYuvToRgb(GPDevice* device, DeviceTexture y, DeviceTexture uv, DeviceTexture dst,
                     const float (*matrix)[4], handle_DeviceSequence_t* sequence) {
    if (auto utils = utilsOf(device, sequence)) utils->convertYuvToRgb(y, uv, dst, matrix);
}

DeviceTexture getFriendTexture(RendererDevice* device, DeviceTexture texture) {
    return device ? device->getFriendTexture(texture, false) : DeviceTexture();
}

DeviceTexture getFriendTexture(ComputerDevice* device, DeviceTexture texture) {
    return device ? device->getFriendTexture(texture, false) : DeviceTexture();
}

}  // namespace Utils

RendererDeviceBindWarpper::RendererDeviceBindWarpper(RendererDevice* device) : m_device(device) {
    if (m_device) m_device->bind(false);
}

RendererDeviceBindWarpper::~RendererDeviceBindWarpper() {
    if (m_device) m_device->unbind(false);
}

RendererDeviceStateWarpper::RendererDeviceStateWarpper(RendererDevice* device) : RendererDeviceBindWarpper(device) {
    if (m_device) {
        m_device->syncState();
        m_device->pushState();
    }
}

RendererDeviceStateWarpper::~RendererDeviceStateWarpper() {
    if (m_device) m_device->popState();
}

RendererDeviceBindMainContextWrapper::RendererDeviceBindMainContextWrapper(RendererDevice* device)
    : m_device(device) {
    if (m_device) m_device->bindMainContext();
}

RendererDeviceBindMainContextWrapper::~RendererDeviceBindMainContextWrapper() {
    if (m_device) m_device->unbindMainContext();
}

}  // namespace LustrinEngine
