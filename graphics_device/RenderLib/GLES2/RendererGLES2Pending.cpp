// Operations not built on this device yet: native buffers, planes and YUV
// conversion.  Each logs that once per call and gives a null texture or false.

#include "graphics_device/RenderLib/GLES2/RendererGLES2.h"

namespace LustrinEngine {

DeviceTexture RendererGLES2::createTextureFromNativeBuffer(const texture_from_nativeBuffer_create_info*) {
    logNotBuilt("createTextureFromNativeBuffer");
    return DeviceTexture();
}

bool RendererGLES2::updateTextureWithNativeBuffer(DeviceTexture, void*, bool) {
    logNotBuilt("updateTextureWithNativeBuffer");
    return false;
}

DeviceTexture RendererGLES2::getFriendTexture(DeviceTexture, bool) {
    logNotBuilt("getFriendTexture");
    return DeviceTexture();
}

}  // namespace LustrinEngine
