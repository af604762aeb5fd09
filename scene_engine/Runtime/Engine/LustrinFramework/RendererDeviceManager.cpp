#include "scene_engine/Runtime/Engine/LustrinFramework/RendererDeviceManager.h"

#include <algorithm>

#include "foundation/log/LELogSystem.h"
#include "graphics_device/RenderLib/GraphicDevice/GraphicDevice.h"
#include "graphics_device/RenderLib/Metal/RendererMetal.h"

namespace LustrinEngine {

namespace {

constexpr uint32_t kPreferHigherGL = 0x4;

bool isGLES(RendererType type) {
    const int t = static_cast<int>(type);
    return t >= static_cast<int>(RendererType::GLES2) && t <= static_cast<int>(RendererType::GLES32);
}

// The Metal stand-in's creators are registered explicitly; the first manager
// that may create a device does it, so an instance of type 6 gets its device.
void registerBackEndsOnce() {
    static std::once_flag once;
    std::call_once(once, [] { registerMetalDeviceCreators(); });
}

}  // namespace

RendererDeviceManager::RendererDeviceManager() = default;

RendererDeviceManager::~RendererDeviceManager() { deinit(); }

void RendererDeviceManager::init(RendererType type, uint32_t options) {
    deinit();
    m_preferHigherGL = (options & kPreferHigherGL) != 0;
    GPDevice* device = createDevice(type, options);
    if (!device) {
        LE_LOGE("RendererDeviceManager::init fail!");
        return;
    }
    std::lock_guard<std::mutex> lock(m_lock);
    m_bindStack.push_back(device->getRendererType());
}

GPDevice* RendererDeviceManager::createDevice(RendererType type, uint32_t options) {
    registerBackEndsOnce();
    GPDevice* device = isGLES(type) ? GPDevice::createGLESX(m_sharedDevice, options)
                                    : GPDevice::createDevice(type, m_sharedDevice, options);
    if (!device) {
        LE_LOGE("%s fail!", "createDevice");
        return nullptr;
    }
    if (RendererDevice* renderer = device->getRendererDevice()) renderer->setEnumNameList(m_enumNames);
    const RendererType own = device->getRendererType();
    if (!inRange(own)) {
        LE_LOGE("createDevice: device type %d out of range", indexOf(own));
        delete device;
        return nullptr;
    }
    const int t = indexOf(own);
    if (m_devices[t]) {
        delete device;
        return m_devices[t];
    }
    device->init();
    m_devices[t] = device;
    RendererDevice* renderer = device->getRendererDevice();
    m_caps[t] = renderer ? renderer->getCaps() : 0u;
    return device;
}

GPDevice* RendererDeviceManager::getHigherOpenGLGPDevice(RendererType type, bool higher) {
    const int top = higher ? indexOf(RendererType::GLES31) : indexOf(RendererType::GLES30);
    for (int i = top; i >= indexOf(type); --i)
        if (m_devices[i]) return m_devices[i];
    return nullptr;
}

GPDevice* RendererDeviceManager::getGPDevice(RendererType type, uint32_t flags) {
    if (!inRange(type)) return nullptr;
    const int t = indexOf(type);
    if (m_devices[t]) return m_devices[t];
    if (!isGLES(type)) {
        createDevice(type, flags);
        return m_devices[t];
    }
    if (GPDevice* higher = getHigherOpenGLGPDevice(type, m_preferHigherGL || (flags & kPreferHigherGL)))
        return higher;
    GPDevice* device = createDevice(type, flags);
    if (device && indexOf(device->getRendererType()) < t) {
        m_devices[t] = device;
        m_caps[t] = m_caps[indexOf(device->getRendererType())];
    }
    return device;
}

GPDevice* RendererDeviceManager::getGPDevice() { return getGPDevice(getCurrentType(), 0); }

RendererDevice* RendererDeviceManager::getRendererDevice(RendererType type, uint32_t flags) {
    GPDevice* device = getGPDevice(type, flags);
    return device ? device->getRendererDevice() : nullptr;
}

RendererDevice* RendererDeviceManager::getRendererDevice() { return getRendererDevice(getCurrentType(), 0); }

ComputerDevice* RendererDeviceManager::getComputerDevice(RendererType type, uint32_t flags) {
    GPDevice* device = getGPDevice(type, flags);
    return device ? device->getComputerDevice() : nullptr;
}

ComputerDevice* RendererDeviceManager::getComputerDevice() { return getComputerDevice(getCurrentType(), 0); }

RendererType RendererDeviceManager::getCurrentType() {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_bindStack.empty()) {
        LE_LOGE("RendererDeviceManager::getCurrentType is null!");
        return RendererType::Null;
    }
    return m_bindStack.back();
}

void RendererDeviceManager::bind(RendererType type) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_bindStack.push_back(type);
    if (RendererDevice* device = getRendererDevice(type, 0)) device->bind(false);
}

void RendererDeviceManager::bind() { bind(getCurrentType()); }

void RendererDeviceManager::unbind(bool restore) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_bindStack.size() <= 1) {
        LE_LOGE("RendererDeviceManager::unbind error!");
        return;
    }
    if (RendererDevice* device = getRendererDevice(m_bindStack.back(), 0)) device->unbind(restore);
    m_bindStack.pop_back();
}

size_t RendererDeviceManager::getBindDepth() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_bindStack.size();
}

void RendererDeviceManager::syncState(RendererType type) {
    if (RendererDevice* device = getRendererDevice(type, 0)) device->syncState();
}
void RendererDeviceManager::syncState() { syncState(getCurrentType()); }
void RendererDeviceManager::pushState(RendererType type) {
    if (RendererDevice* device = getRendererDevice(type, 0)) device->pushState();
}
void RendererDeviceManager::pushState() { pushState(getCurrentType()); }
void RendererDeviceManager::popState(RendererType type) {
    if (RendererDevice* device = getRendererDevice(type, 0)) device->popState();
}
void RendererDeviceManager::popState() { popState(getCurrentType()); }

std::vector<GPDevice*> RendererDeviceManager::distinctDevices() const {
    std::vector<GPDevice*> out;
    for (GPDevice* device : m_devices)
        if (device && std::find(out.begin(), out.end(), device) == out.end()) out.push_back(device);
    return out;
}

void RendererDeviceManager::pause() {
    for (GPDevice* device : distinctDevices()) device->pause();
}

void RendererDeviceManager::resume() {
    for (GPDevice* device : distinctDevices()) device->resume();
}

void RendererDeviceManager::newFrame() {
    for (GPDevice* device : distinctDevices()) device->newFrame();
}

int64_t RendererDeviceManager::getAllocatedGPUMemory() {
    int64_t total = 0;
    for (GPDevice* device : distinctDevices()) total += device->getAllocatedGPUMemory();
    return total;
}

uint32_t* RendererDeviceManager::getDeviceCaps(RendererType type) {
    return inRange(type) ? &m_caps[indexOf(type)] : nullptr;
}

void RendererDeviceManager::deinit() {
    bool alias[kTypeCount] = {};
    for (int i = 0; i < kTypeCount; ++i)
        alias[i] = m_devices[i] && indexOf(m_devices[i]->getRendererType()) != i;
    for (int i = 0; i < kTypeCount; ++i) {
        if (m_devices[i] && !alias[i]) {
            m_devices[i]->deinit();
            delete m_devices[i];
        }
    }
    for (int i = 0; i < kTypeCount; ++i) {
        m_devices[i] = nullptr;
        m_caps[i] = 0;
    }
    std::lock_guard<std::mutex> lock(m_lock);
    m_bindStack.clear();
}

}  // namespace LustrinEngine
