// Operations not built on this device yet: native buffers, planes and YUV
// conversion; programs; entities, properties and draws; image draws, reads
// and blits.  Each logs that once per call and gives a null handle, a null
// texture or false.

#include "graphics_device/RenderLib/GLES2/RendererGLES2.h"

namespace LustrinEngine {

// beginRender's load of a multisample twin calls this; the image draw fills it.
bool RendererGLES2::drawImage(const image_draw_info*, handle_DeviceSequence_t*) {
    logNotBuilt("drawImage");
    return false;
}

bool RendererGLES2::readImage(const image_read_info*) {
    logNotBuilt("readImage");
    return false;
}

bool RendererGLES2::blitImage(const image_blit_info*) {
    logNotBuilt("blitImage");
    return false;
}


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
