#pragma once
// Where the back ends plug into device creation.  The null device and the
// OpenGL ES 2 device (RendererGLES2Creator) are built in; the other back ends
// register their creators through registerDeviceCreator, called once from
// their own registration function before devices are created.  A slot without
// a creator creates nothing.

#include "graphics_device/RenderLib/GraphicDevice/GraphicDevice.h"

namespace LustrinEngine {

// Makes a new, uninitialised device (sharing `shared` when not null); null on failure.
using DeviceCreatorFn = GPDeviceImpl* (*)(GraphicResource* shared, unsigned int flags);

enum class DeviceCreatorSlot : int {
    GLES2 = 0,        // renderer type 7
    GLES30 = 1,       // renderer type 8
    Metal = 2,        // type 6 with the Metal refactor switch on
    MetalLegacy = 3,  // type 6 with it off
};

// Installs a creator (null removes it); returns the previous one.
DeviceCreatorFn registerDeviceCreator(DeviceCreatorSlot slot, DeviceCreatorFn creator);

// OpenGL ES version of the context in use: 300, 200, or 0 without a context.
// useDevice asks for the shared GL device's context when the context sink is on.
using GLVersionQueryFn = int (*)(bool useDevice);
// Installs the query createGLESX uses (null restores the built-in one,
// RendererGLES::getVersion); returns the previous one.
GLVersionQueryFn setGLVersionQuery(GLVersionQueryFn query);
int queryGLVersion(bool useDevice);

// Process-wide switches (set before devices exist; not synchronised).
extern bool useMetalRefactorEnable;
extern bool useGLBlitRefactorEnable;
extern int s_gl_device_enable;
extern int b_gl_device_enable;

}  // namespace LustrinEngine
