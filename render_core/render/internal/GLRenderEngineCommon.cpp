#include "render_core/render/internal/GLRenderEngineCommon.h"

#include <GLES3/gl3.h>

#include <cstring>

#include "foundation/log/VQELog.h"
#include "render_core/core/RenderDevice.h"
#include "render_core/render/gles20/FrameBufferGLES20.h"
#include "render_core/render/gles20/ProgramManagerGLES20.h"
#include "render_core/render/gles20/RenderDeviceGLES20.h"
#include "render_core/render/gles20/RenderEngineGLES20.h"
#include "render_core/render/gles20/TextureGLES20.h"
#include "render_core/render/gles20/VertexIndexSourceGLES20.h"
#include "render_core/render/gles30/FrameBufferGLES30.h"
#include "render_core/render/gles30/ProgramManagerGLES30.h"
#include "render_core/render/gles30/RenderDeviceGLES30.h"
#include "render_core/render/gles30/RenderEngineGLES30.h"
#include "render_core/render/gles30/TextureGLES30.h"
#include "render_core/render/gles30/VertexIndexSourceGLES30.h"

namespace VRC {

namespace {
// The version's frame buffer target classes.
TextureTarget* newTextureTarget(bool gles3, const std::string& name) {
    if (gles3) return new TextureTargetGLES30(name);
    return new TextureTargetGLES20(name);
}

RenderBufferTarget* newBufferTarget(bool gles3, const std::string& name) {
    if (gles3) return new RenderBufferTargetGLES30(name, true);
    return new RenderBufferTargetGLES20(name, true);
}
}  // namespace

void GLConfigurationCommon::init() {
    // Both versions read the extension string: GLES 3 contexts list extensions
    // too, and an unread string would leave every flag false.
    const GLubyte* ext = glGetString(GL_EXTENSIONS);
    m_extensionString = ext ? reinterpret_cast<const char*>(ext) : "";
    m_extensions = m_extensionString.c_str();
    GLint value = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &value);
    m_maxTextureSize = value;
    value = 0;
    glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &value);
    m_maxTextureUnits = textureUnitLimit(value, m_gles3);
    value = 0;
    glGetIntegerv(GL_MAX_FRAGMENT_UNIFORM_VECTORS, &value);
    m_maxFragmentUniformVectors = value;
    value = 0;
    glGetIntegerv(GL_MAX_VERTEX_UNIFORM_VECTORS, &value);
    m_maxVertexUniformVectors = value;
    m_supportAnisotropicFilter = checkForExtension("GL_EXT_texture_filter_anisotropic");
    m_supportPVRTC = checkForExtension("GL_IMG_texture_compression_pvrtc");
    m_supportSRGB = checkForExtension("GL_EXT_sRGB");
    m_supportPackedDepthStencil = checkForExtension("GL_OES_packed_depth_stencil");
    // Multisampled render buffers are core in GLES 3; the GLES 2 path uses the
    // same entry points.
    const GLubyte* version = glGetString(GL_VERSION);
    const bool coreMultisample =
        m_gles3 || (version && std::strstr(reinterpret_cast<const char*>(version), "OpenGL ES 3"));
    m_supportFramebufferMultisample =
        coreMultisample || checkForExtension("GL_APPLE_framebuffer_multisample");
}

RenderPipeline* GLRenderPipelineManagerCommon::createColorTexturePipeline(
    const std::string& name, Texture* texture, DepthFormat depthFormat) {
    auto* pipeline = new RenderPipelineSingleAtt(name);
    TextureTarget* color = newTextureTarget(m_gles3, name);
    color->setTexture(texture);
    pipeline->m_colorTarget = color;
    if (depthFormat != DEPTH_NONE && texture) {
        RenderBufferTarget* depth = newBufferTarget(m_gles3, name);
        depth->setRange(texture->getWidth(), texture->getHeight());
        depth->setDepthFormat(depthFormat);
        pipeline->m_depthStencilTarget = depth;
    }
    return pipeline;
}

GLRenderEngineCommon::GLRenderEngineCommon(bool enableNativeBuffer, bool gles3) : m_gles3(gles3) {
    m_enableNativeBuffer = enableNativeBuffer;
}

GLRenderEngineCommon::~GLRenderEngineCommon() = default;

bool GLRenderEngineCommon::init(bool) {
    if (m_initialized) return true;
    if (m_gles3) VQE_LOG(8, "RenderEngineGLES30::init");
    m_configuration = std::make_unique<GLConfigurationCommon>(m_gles3);
    m_configuration->init();
    if (m_gles3) {
        m_renderDevice = std::make_unique<RenderDeviceGLES30>(this);
        m_textureManager = std::make_unique<TextureManagerGLES30>(m_enableNativeBuffer);
        m_programManager = std::make_unique<ProgramManagerGLES30>();
        m_vertexIndexSourceManager = std::make_unique<VertexIndexSourceManagerGLES30>();
        m_renderPipelineManager = std::make_unique<RenderPipelineManagerGLES30>();
    } else {
        m_renderDevice = std::make_unique<RenderDeviceGLES20>(this);
        m_textureManager = std::make_unique<TextureManagerGLES20>(m_enableNativeBuffer);
        m_programManager = std::make_unique<ProgramManagerGLES20>();
        m_vertexIndexSourceManager = std::make_unique<VertexIndexSourceManagerGLES20>();
        m_renderPipelineManager = std::make_unique<RenderPipelineManagerGLES20>();
    }
    m_textureManager->setRenderEngine(this);
    RenderDevice* device = m_renderDevice.get();
    m_opaqueQueue = std::make_unique<CommandQueueOpaque>(device);
    m_transparentQueue = std::make_unique<CommandQueueTransparent>(device);
    m_backgroundQueue = std::make_unique<CommandQueueBackground>(device);
    m_overlayQueue = std::make_unique<CommandQueueOverlay>(device);
    m_initialized = true;
    return true;
}

RenderTarget* GLRenderEngineCommon::createTextureTarget(const std::string& name, Texture* texture,
                                                        bool clear, const Color& clearColor) {
    TextureTarget* target = newTextureTarget(m_gles3, name);
    if (!texture) return target;
    target->setTexture(texture);
    if (clear) {
        // Held across the push; handed back without the extra reference
        // (the queued clear keeps its own).
        target->Ref();
        {
            SharePtr<RenderPipelineSingleAtt> pipeline(new RenderPipelineSingleAtt());
            pipeline->m_colorTarget = target;
            target->m_clearColor = clearColor;
            BufferClearCommand command(1, pipeline.get());
            pushCommand(&command, RenderCommandQueue::RT_OPAQUE);
        }
        target->UnrefNoDelete();
    }
    return target;
}

RenderTarget* GLRenderEngineCommon::createRenderTarget(const std::string& name,
                                                       const TargetSetting& setting) {
    if (RenderTarget* existing = getRenderTarget(name)) return existing;
    RenderBufferTarget* target = newBufferTarget(m_gles3, name);
    target->setRange(setting.width, setting.height);
    // RGBA8 unless another colour format is asked for.
    const PixelFormat format =
        setting.colorFormat == 0 ? PF_RGBA8 : static_cast<PixelFormat>(setting.colorFormat);
    target->setColorFormat(format);
    return target;
}

RenderTarget* GLRenderEngineCommon::createDepthStencilTarget(const std::string& name,
                                                             const TargetSetting& setting) {
    if (RenderTarget* existing = getRenderTarget(name)) return existing;
    RenderBufferTarget* target = newBufferTarget(m_gles3, name);
    target->setRange(setting.width, setting.height);
    target->setDepthFormat(static_cast<DepthFormat>(setting.depthFormat));
    return target;
}

}  // namespace VRC
