#include <atomic>

#include "graphics_device/RenderLib/GraphicDevice/DeviceCreators.h"
#include "graphics_device/RenderLib/GLES2/RendererGLES2.h"
#include "graphics_device/RenderLib/GLES30/RendererGLES30.h"
#include "graphics_device/RenderLib/GraphicDevice/internal/LgfxLog.h"
#include "graphics_device/RenderLib/Null/RendererNull.h"

namespace LustrinEngine {

bool useMetalRefactorEnable = false;
bool useGLBlitRefactorEnable = true;
int s_gl_device_enable = 0;
int b_gl_device_enable = 0;

namespace {

constexpr unsigned int kFlagVersionFromDevice = 0x8;
constexpr unsigned int kFlagAllowAbove300 = 0x4;

GPDeviceImpl* createGLES2(GraphicResource* shared, unsigned int flags) {
    return new RendererGLES2(shared, flags, 2, 0);
}

GPDeviceImpl* createGLES30(GraphicResource* shared, unsigned int flags) { return new RendererGLES30(shared, flags); }

// The OpenGL ES devices live in this library: their creators are there from
// the start.  The other back ends register theirs.
std::atomic<DeviceCreatorFn> g_creators[4] = {{&createGLES2}, {&createGLES30}, {nullptr}, {nullptr}};

std::atomic<GLVersionQueryFn> g_versionQuery{&RendererGLES::getVersion};

GPDeviceImpl* create(DeviceCreatorSlot slot, GraphicResource* shared, unsigned int flags) {
    DeviceCreatorFn creator = g_creators[static_cast<int>(slot)].load();
    return creator ? creator(shared, flags) : nullptr;
}

GraphicResource* resourceOf(GPDevice* shared) {
    if (!shared) return nullptr;
    if (RendererDevice* renderer = shared->getRendererDevice())
        return static_cast<RendererDeviceImpl*>(renderer);
    if (ComputerDevice* compute = shared->getComputerDevice())
        return static_cast<ComputerDeviceImpl*>(compute);
    return nullptr;
}

}  // namespace

DeviceCreatorFn registerDeviceCreator(DeviceCreatorSlot slot, DeviceCreatorFn creator) {
    return g_creators[static_cast<int>(slot)].exchange(creator);
}

GLVersionQueryFn setGLVersionQuery(GLVersionQueryFn query) {
    return g_versionQuery.exchange(query ? query : &RendererGLES::getVersion);
}

int queryGLVersion(bool useDevice) { return g_versionQuery.load()(useDevice); }

// ---------------------------------------------------------------- creation

GPDeviceImpl* GPDeviceImpl::createDevice(RendererType type, unsigned int flags) {
    return createDevice(type, nullptr, flags);
}

GPDeviceImpl* GPDeviceImpl::createDevice(RendererType type, GraphicResource* shared, unsigned int flags) {
    switch (type) {
        case RendererType::Null:
            return new RendererNull();  // shares nothing
        case RendererType::Metal:
            return create(useMetalRefactorEnable ? DeviceCreatorSlot::Metal : DeviceCreatorSlot::MetalLegacy,
                          shared, flags);
        case RendererType::GLES2:
            return create(DeviceCreatorSlot::GLES2, shared, flags);
        case RendererType::GLES30:
            return create(DeviceCreatorSlot::GLES30, shared, flags);
        default:
            return nullptr;  // reserved types and OpenGL ES 3.1/3.2
    }
}

GPDeviceImpl* GPDeviceImpl::createGLESX(unsigned int flags) { return createGLESX(nullptr, flags); }

GPDeviceImpl* GPDeviceImpl::createGLESX(GraphicResource* shared, unsigned int flags) {
    int version = queryGLVersion((flags & kFlagVersionFromDevice) != 0);
    if (version > 300 && !(flags & kFlagAllowAbove300)) version = 300;
    if (version >= 300) {
        if (GPDeviceImpl* device = create(DeviceCreatorSlot::GLES30, shared, flags)) {
            LGFX_LOGI("RendererDevice GLES30");
            return device;
        }
    }
    if (version >= 200) {
        if (GPDeviceImpl* device = create(DeviceCreatorSlot::GLES2, shared, flags)) {
            LGFX_LOGI("RendererDevice GLES2");
            return device;
        }
    }
    return new RendererNull();
}

GPDevice* GPDevice::createDevice(RendererType type, unsigned int flags) {
    return GPDeviceImpl::createDevice(type, flags);
}

GPDevice* GPDevice::createDevice(RendererType type, ShareMode, unsigned int flags) {
    return GPDeviceImpl::createDevice(type, flags);
}

GPDevice* GPDevice::createDevice(RendererType type, GPDevice* shared, unsigned int flags) {
    return GPDeviceImpl::createDevice(type, resourceOf(shared), flags);
}

GPDevice* GPDevice::createGLESX(unsigned int flags) { return GPDeviceImpl::createGLESX(flags); }

GPDevice* GPDevice::createGLESX(ShareMode, unsigned int flags) { return GPDeviceImpl::createGLESX(flags); }

GPDevice* GPDevice::createGLESX(GPDevice* shared, unsigned int flags) {
    return GPDeviceImpl::createGLESX(resourceOf(shared), flags);
}

// ---------------------------------------------------------------- query

GPDevice* GPDeviceImpl::getGPDevice() { return this; }

ComputerDevice* GPDeviceImpl::getComputerDevice() {
    return static_cast<ComputerDeviceImpl*>(queryInterfaceById(1));
}

RendererDevice* GPDeviceImpl::getRendererDevice() {
    return static_cast<RendererDeviceImpl*>(queryInterfaceById(0));
}

// ---------------------------------------------------------------- switches

void RendererDevice::setMetalRefactorEnable(bool enable) { useMetalRefactorEnable = enable; }
bool RendererDevice::getMetalRefactorEnable() { return useMetalRefactorEnable; }
void RendererDevice::setGLInitRefactorEnable(bool enable) { useGLBlitRefactorEnable = enable; }
bool RendererDevice::getGLInitRefactorEnable() { return useGLBlitRefactorEnable; }
void RendererDevice::setContextSink(bool enable) { s_gl_device_enable = enable ? 1 : 0; }
void RendererDevice::setInternalBind(bool enable) { b_gl_device_enable = enable ? 1 : 0; }
void RendererDevice::initEGLLibraryWithPath(const char*, int) {}
void RendererDevice::initGLESv2LibraryWithPath(const char*, int) {}

}  // namespace LustrinEngine
