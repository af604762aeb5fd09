#include "graphics_device/RenderLib/GraphicDevice/SharedResourceManager.h"

#include <GLES3/gl3.h>

#include "graphics_device/RenderLib/GraphicDevice/internal/LgfxLog.h"
#include "platform/corevideo/PixelBuffer.h"
#include "platform/metal/PixelFormat.h"

namespace LustrinEngine {

namespace {
constexpr unsigned kGlBgraExt = 0x80E1;
}  // namespace

bool getPlanePixelFormatGLES(unsigned int cvFormat, unsigned long plane, unsigned& glFormat, unsigned& glType,
                             unsigned& glInternalFormat, unsigned&, bool bgra) {
    auto set = [&](unsigned format, unsigned type, unsigned internalFormat) {
        glFormat = format;
        glType = type;
        glInternalFormat = internalFormat;
        return true;
    };
    switch (cvFormat) {
    case platform::cv::kPixelFormat32BGRA:
        if (plane == 0) return bgra ? set(kGlBgraExt, GL_UNSIGNED_BYTE, kGlBgraExt) : set(GL_RGBA, GL_UNSIGNED_BYTE, GL_RGBA);
        break;
    case platform::cv::kPixelFormatOneComponent8:
        if (plane == 0) return set(GL_LUMINANCE, GL_UNSIGNED_BYTE, GL_LUMINANCE);
        break;
    case platform::cv::kPixelFormat420YpCbCr8BiPlanarFullRange:
    case platform::cv::kPixelFormat420YpCbCr8BiPlanarVideoRange:
        if (plane == 0) return set(GL_LUMINANCE, GL_UNSIGNED_BYTE, GL_LUMINANCE);
        if (plane == 1) return set(GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, GL_LUMINANCE_ALPHA);
        break;
    case platform::cv::kPixelFormat64RGBAHalf:
        if (plane == 0) return set(GL_RGBA, GL_HALF_FLOAT, GL_RGBA16F);
        break;
    case platform::cv::kPixelFormatDepthFloat32:
        if (plane == 0) return set(GL_RED, GL_FLOAT, GL_R32F);
        break;
    default: break;
    }
    LGFX_LOGE("RendererDevice: SharedResourceManager::getPlanePixelFormatGLES(): unsupported format!\n");
    return false;
}

unsigned getPlanePixelFormatMetal(unsigned int cvFormat, unsigned long plane, bool bgra) {
    using namespace platform::mtl;
    switch (cvFormat) {
    case platform::cv::kPixelFormat32BGRA:
        if (plane == 0) return bgra ? PixelFormatBGRA8Unorm : PixelFormatRGBA8Unorm;
        break;
    case platform::cv::kPixelFormatOneComponent8:
        if (plane == 0) return PixelFormatA8Unorm;
        break;
    case platform::cv::kPixelFormat420YpCbCr8BiPlanarFullRange:
    case platform::cv::kPixelFormat420YpCbCr8BiPlanarVideoRange:
        if (plane == 0) return PixelFormatR8Unorm;
        if (plane == 1) return PixelFormatRG8Unorm;
        break;
    case platform::cv::kPixelFormat64RGBAHalf:
        if (plane == 0) return PixelFormatRGBA16Float;
        break;
    case platform::cv::kPixelFormatDepthFloat32:
        if (plane == 0) return PixelFormatR32Float;
        break;
    default: break;
    }
    LGFX_LOGE("RendererDevice: SharedResourceManager::getPlanePixelFormatMetal(): unsupported format!\n");
    return 0;
}

}  // namespace LustrinEngine
