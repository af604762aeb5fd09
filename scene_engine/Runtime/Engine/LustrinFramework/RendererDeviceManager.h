#pragma once
// The graphics devices of one engine instance, one per back-end type (0..12),
// and a stack of bound back-end types so that code can switch to another
// back end for a stretch of work and come back.  A device stored at an index
// other than its own type is an alias: it stands in for an OpenGL ES level
// the platform did not offer, and is destroyed once, under its own type.
//
// Threads: the bind stack is guarded by a mutex (the current type can be read
// anywhere); devices and capabilities are written by the render thread only.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/Thread/RefBase.h"
#include "graphics_device/RenderLib/GraphicDevice/DeviceEnums.h"

namespace LustrinEngine {

class GPDevice;
class RendererDevice;
class ComputerDevice;

class RendererDeviceManager : public RefBase {
public:
    static constexpr int kTypeCount = 13;

    RendererDeviceManager();

    // deinit, then creates the device of `type` and binds its own type.
    // Bit 2 of the options prefers OpenGL ES levels above 3.0.
    void init(RendererType type, uint32_t options);
    void deinit();

    // The host's device: new devices share its resources.
    void setSharedDevice(GPDevice* device) { m_sharedDevice = device; }
    GPDevice* getSharedDevice() const { return m_sharedDevice; }

    virtual RendererDevice* getRendererDevice();
    virtual RendererDevice* getRendererDevice(RendererType type, uint32_t flags);
    virtual ComputerDevice* getComputerDevice();
    virtual ComputerDevice* getComputerDevice(RendererType type, uint32_t flags);
    virtual GPDevice* getGPDevice();
    virtual GPDevice* getGPDevice(RendererType type, uint32_t flags);

    GPDevice* createDevice(RendererType type, uint32_t options);
    GPDevice* getHigherOpenGLGPDevice(RendererType type, bool higher);

    // The top of the bind stack; 0 (logged) when empty.
    RendererType getCurrentType();
    void bind(RendererType type);
    void bind();
    // Pops the top type (never the one init pushed).
    void unbind(bool restore);
    size_t getBindDepth();

    void syncState(RendererType type);
    void syncState();
    void pushState(RendererType type);
    void pushState();
    void popState(RendererType type);
    void popState();

    // Each distinct device once, also when it is stored under two indices.
    void pause();
    void resume();
    void newFrame();
    int64_t getAllocatedGPUMemory();

    uint32_t* getDeviceCaps(RendererType type);
    void setEnumNameList(const std::vector<std::string>& names) { m_enumNames = names; }
    const std::vector<std::string>& getEnumNameList() const { return m_enumNames; }
    // The device stored at an index, alias or not; for inspection.
    GPDevice* deviceAt(int index) const { return index >= 0 && index < kTypeCount ? m_devices[index] : nullptr; }

protected:
    ~RendererDeviceManager() override;

private:
    std::vector<GPDevice*> distinctDevices() const;
    static int indexOf(RendererType type) { return static_cast<int>(type); }
    static bool inRange(RendererType type) { return indexOf(type) >= 0 && indexOf(type) < kTypeCount; }

    std::vector<RendererType> m_bindStack;
    std::mutex m_lock;
    GPDevice* m_sharedDevice = nullptr;
    GPDevice* m_devices[kTypeCount] = {};
    uint32_t m_caps[kTypeCount] = {};
    std::vector<std::string> m_enumNames;
    bool m_preferHigherGL = false;
};

}  // namespace LustrinEngine
