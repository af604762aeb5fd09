#include "graphics_device/RenderLib/Null/RendererNull.h"

#include "foundation/log/LELogSystem.h"
#include "graphics_device/RenderLib/GraphicDevice/InterfaceQueryable.h"
#include "graphics_device/RenderLib/GraphicDevice/SharedResourceManager.h"
#include "graphics_device/RenderLib/RendererDevice/DeviceProperty.h"
#include "graphics_device/RenderLib/RendererDevice/PropertyBlock.h"

#define NULL_RENDERER_RUNNING() \
    ::LustrinEngine::g_leLogT(__FILE__, __LINE__, ::LustrinEngine::LE_LOG_ERROR, "LE_RenderLib", "Null Renderer Running")

namespace LustrinEngine {

namespace {

class TextureNull final : public TextureBase {
public:
    uint64_t getId() const override { return 0; }
    int getWidth() const override { return 0; }
    int getHeight() const override { return 0; }
    int getDepth() const override { return 0; }
    ImageType getImageType() const override { return ImageType::None; }
    LTGPixelFormat getPixelFormat() const override { return LTGPixelFormat::Invalid; }
    bool isTextureYFlip() const override { return false; }
    bool isRtYFlip() const override { return false; }
    void* getNativeBuffer() const override { return nullptr; }
    RendererType getRendererType() const override { return RendererType::Null; }
    GPDevice* getGPDevice() const override { return nullptr; }
    LTGWrapMode getWrapModeU() const override { return LTGWrapMode::REPEAT; }
    LTGWrapMode getWrapModeV() const override { return LTGWrapMode::REPEAT; }
    LTGWrapMode getWrapModeW() const override { return LTGWrapMode::REPEAT; }
    LTGFilterMode getFilterModeMag() const override { return LTGFilterMode::LINEAR; }
    LTGFilterMode getFilterModeMin() const override { return LTGFilterMode::NEAREST; }
    LTGFilterMipmapMode getFilterModeMip() const override { return LTGFilterMipmapMode::LINEAR; }
};

DeviceCaps kNullCaps = 0;
DeviceLimits kNullLimits;

// Zero-filled stand-ins whose addresses are the handles.
alignas(16) unsigned char kDummyBuffer[16] = {};
alignas(16) unsigned char kDummyPipeline[16] = {};

handle_DeviceBuffer_t* dummyBuffer() { return reinterpret_cast<handle_DeviceBuffer_t*>(kDummyBuffer); }
handle_RenderPipeline_t* dummyPipeline() { return reinterpret_cast<handle_RenderPipeline_t*>(kDummyPipeline); }

DeviceTexture nullTexture() { return DeviceTexture(RendererNull::nullTextureObject()); }

}  // namespace

TextureBase* RendererNull::nullTextureObject() {
    // Never freed: handed out to every null device for the life of the process.
    static TextureNull* const texture = new TextureNull();
    return texture;
}

RendererNull::RendererNull() { NULL_RENDERER_RUNNING(); }

RendererNull::~RendererNull() { NULL_RENDERER_RUNNING(); }

void* RendererNull::queryInterfaceById(unsigned long id) {
    return InterfaceQueryable<RendererNull>::castById(this, id);
}

RendererType RendererNull::getRendererType() const {
    return RendererType::Null;
}

void RendererNull::init() {
    NULL_RENDERER_RUNNING();
}

void RendererNull::deinit() {
    NULL_RENDERER_RUNNING();
}

void RendererNull::bind(bool) {
    NULL_RENDERER_RUNNING();
}

void RendererNull::bindMainContext() {
    NULL_RENDERER_RUNNING();
}

void RendererNull::unbind(bool) {
    NULL_RENDERER_RUNNING();
}

void RendererNull::unbindMainContext() {
    NULL_RENDERER_RUNNING();
}

void RendererNull::pause() {
    NULL_RENDERER_RUNNING();
}

void RendererNull::resume() {
    NULL_RENDERER_RUNNING();
}

void RendererNull::newFrame() {
    NULL_RENDERER_RUNNING();
}

void RendererNull::syncState() {
    NULL_RENDERER_RUNNING();
}

void RendererNull::syncState(unsigned long long) {
    NULL_RENDERER_RUNNING();
}

void RendererNull::pushState() {
    NULL_RENDERER_RUNNING();
}

void RendererNull::pushState(unsigned long long) {
    NULL_RENDERER_RUNNING();
}

void RendererNull::popState() {
    NULL_RENDERER_RUNNING();
}

void RendererNull::resetState(unsigned long long) {
    NULL_RENDERER_RUNNING();
}

int64_t RendererNull::getAllocatedGPUMemory() {
    NULL_RENDERER_RUNNING();
    return 0;
}

handle_DeviceSequence_t* RendererNull::createSequence() {
    NULL_RENDERER_RUNNING();
    return nullptr;
}

void RendererNull::destroySequence(handle_DeviceSequence_t*) {
    NULL_RENDERER_RUNNING();
}

void RendererNull::beginSequence(handle_DeviceSequence_t*) {
    NULL_RENDERER_RUNNING();
}

void RendererNull::beginSequence(handle_DeviceSequence_t*, bool) {
    NULL_RENDERER_RUNNING();
}

void RendererNull::endSequence(handle_DeviceSequence_t*) {
    NULL_RENDERER_RUNNING();
}

handle_DeviceFence_t* RendererNull::submit(handle_DeviceSequence_t*) {
    NULL_RENDERER_RUNNING();
    return nullptr;
}

handle_DeviceFence_t* RendererNull::obtainFence() {
    NULL_RENDERER_RUNNING();
    return nullptr;
}

void RendererNull::releaseFence(handle_DeviceFence_t*) {
    NULL_RENDERER_RUNNING();
}

void RendererNull::wait(handle_DeviceFence_t*) {
    NULL_RENDERER_RUNNING();
}

handle_DeviceWindow_t* RendererNull::createWindow(void*) {
    return nullptr;
}

void RendererNull::destroyWindow(handle_DeviceWindow_t*) {
}

handle_DeviceBuffer_t* RendererNull::createBuffer(BufferType, BufferUsage, int, const void*, const char*) {
    NULL_RENDERER_RUNNING();
    return dummyBuffer();
}

void RendererNull::destroyBuffer(handle_DeviceBuffer_t*) {
    NULL_RENDERER_RUNNING();
}

void RendererNull::renewBuffer(handle_DeviceBuffer_t*, int, const void*) {
    NULL_RENDERER_RUNNING();
}

void RendererNull::updateBuffer(handle_DeviceBuffer_t*, int, int, const void*) {
    NULL_RENDERER_RUNNING();
}

void* RendererNull::mapBuffer(handle_DeviceBuffer_t*) {
    NULL_RENDERER_RUNNING();
    return nullptr;
}

void RendererNull::unmapBuffer(handle_DeviceBuffer_t*) {
    NULL_RENDERER_RUNNING();
}

DeviceTexture RendererNull::createTexture(const tex_create_info*) {
    NULL_RENDERER_RUNNING();
    return nullTexture();
}

void RendererNull::destroyTexture(DeviceTexture) {
    NULL_RENDERER_RUNNING();
}

void RendererNull::updateTexture(DeviceTexture, const texture_update_info*) {
    NULL_RENDERER_RUNNING();
}

void RendererNull::genTextureMipmap(DeviceTexture, handle_DeviceSequence_t*) {
    NULL_RENDERER_RUNNING();
}

bool RendererNull::retireTexture(DeviceTexture) {
    NULL_RENDERER_RUNNING();
    return false;
}

void RendererNull::setTextureWrapMode(DeviceTexture, const texture_create_info*) {
    NULL_RENDERER_RUNNING();
}

void RendererNull::setTextureFilterMode(DeviceTexture, const texture_create_info*) {
    NULL_RENDERER_RUNNING();
}

void RendererNull::setTextureMaxAnisotropy(DeviceTexture, const tex_create_info*) {
    NULL_RENDERER_RUNNING();
}

void RendererNull::releaseResources(bool) {
    NULL_RENDERER_RUNNING();
}

SharePtr<SharedResourceManager> RendererNull::getSharedResourceManager() const {
    NULL_RENDERER_RUNNING();
    return {};
}

DeviceTexture RendererNull::getFriendTexture(DeviceTexture, bool) {
    NULL_RENDERER_RUNNING();
    return nullTexture();
}

bool RendererNull::checkValid(DeviceTexture) {
    NULL_RENDERER_RUNNING();
    return false;
}

DeviceCaps* RendererNull::getOrInitCaps() {
    NULL_RENDERER_RUNNING();
    return &kNullCaps;
}

DeviceLimits* RendererNull::getOrInitLimits() {
    NULL_RENDERER_RUNNING();
    return &kNullLimits;
}

std::unordered_set<std::string> RendererNull::getSupportedMacros() {
    NULL_RENDERER_RUNNING();
    return {};
}

void RendererNull::beginRender(handle_DeviceFramebuffer_t*, const framebuffer_clear_info*, handle_DeviceSequence_t*) {
    NULL_RENDERER_RUNNING();
}

void RendererNull::endRender(handle_DeviceSequence_t*) {
    NULL_RENDERER_RUNNING();
}

void RendererNull::beginFrame(handle_DeviceWindow_t*) {
    NULL_RENDERER_RUNNING();
}

void RendererNull::beginFrame(bool, handle_DeviceWindow_t*) {
    NULL_RENDERER_RUNNING();
}

void RendererNull::endFrame() {
    NULL_RENDERER_RUNNING();
}

handle_DeviceFramebuffer_t* RendererNull::createFramebuffer(const RenderTargetDesc*) {
    NULL_RENDERER_RUNNING();
    return nullptr;
}

void RendererNull::destroyFramebuffer(handle_DeviceFramebuffer_t*) {
    NULL_RENDERER_RUNNING();
}

void RendererNull::attachColor(handle_DeviceFramebuffer_t*, DeviceTexture, LTGMSAAMode) {
}

void RendererNull::clearFramebuffer(const framebuffer_clear_info*, handle_DeviceSequence_t*) {
    NULL_RENDERER_RUNNING();
}

void RendererNull::clearColorAttachment(float, float, float, float, handle_DeviceSequence_t*) {
    NULL_RENDERER_RUNNING();
}

void RendererNull::clearDepthAttachment(float, handle_DeviceSequence_t*) {
    NULL_RENDERER_RUNNING();
}

void RendererNull::clearStencilAttachment(unsigned int, handle_DeviceSequence_t*) {
    NULL_RENDERER_RUNNING();
}

void RendererNull::clearAttachments(float, unsigned int, handle_DeviceSequence_t*) {
    NULL_RENDERER_RUNNING();
}

void RendererNull::clearAttachments(float, float, float, float, float, handle_DeviceSequence_t*) {
    NULL_RENDERER_RUNNING();
}

void RendererNull::clearAttachments(float, float, float, float, float, unsigned int, handle_DeviceSequence_t*) {
    NULL_RENDERER_RUNNING();
}

void RendererNull::setViewport(float, float, float, float, handle_DeviceSequence_t*) {
    NULL_RENDERER_RUNNING();
}

void RendererNull::setScissor(float, float, float, float, handle_DeviceSequence_t*) {
    NULL_RENDERER_RUNNING();
}

void RendererNull::draw(handle_RenderEntity_t*, handle_DeviceSequence_t*) {
    NULL_RENDERER_RUNNING();
}

void RendererNull::draw(handle_RenderEntity_t*, const PropertiesById&, const PropertiesById*, handle_DeviceSequence_t*) {
    NULL_RENDERER_RUNNING();
}

handle_RenderEntity_t* RendererNull::createEntity(const GeometryDesc*, handle_RenderPipeline_t*, SharePtr<PipelineRenderState>, const char*) {
    NULL_RENDERER_RUNNING();
    return nullptr;
}

handle_RenderPipeline_t* RendererNull::createPipeline(const std::vector<ShaderDesc>&, const VertexAttribMapWrap&) {
    NULL_RENDERER_RUNNING();
    return dummyPipeline();
}

bool RendererNull::drawImage(const image_draw_info*, handle_DeviceSequence_t*) {
    NULL_RENDERER_RUNNING();
    return false;
}

bool RendererNull::readImage(const image_read_info*) {
    NULL_RENDERER_RUNNING();
    return false;
}

bool RendererNull::blitImage(const image_blit_info*) {
    NULL_RENDERER_RUNNING();
    return false;
}

SharePtr<PropertyBlockBase<int>> RendererNull::GetPropertyBlockInt() {
    NULL_RENDERER_RUNNING();
    return {};
}

SharePtr<PropertyBlockBase<std::string>> RendererNull::GetPropertyBlockStr() {
    NULL_RENDERER_RUNNING();
    return {};
}

void RendererNull::destroyPipeline(handle_RenderPipeline_t*) {
    NULL_RENDERER_RUNNING();
}

std::unordered_map<std::string, SymbolType> RendererNull::getUniformNames(handle_RenderPipeline_t*) {
    NULL_RENDERER_RUNNING();
    return {};
}

void RendererNull::destroyEntity(handle_RenderEntity_t*) {
    NULL_RENDERER_RUNNING();
}

void RendererNull::apply(handle_RenderEntity_t*, PipelineRenderState*) {
    NULL_RENDERER_RUNNING();
}

void RendererNull::apply(handle_RenderEntity_t*, GeometryDesc*) {
    NULL_RENDERER_RUNNING();
}

void RendererNull::apply(handle_RenderEntity_t*, handle_RenderPipeline_t*) {
    NULL_RENDERER_RUNNING();
}

void RendererNull::apply(handle_RenderEntity_t*, const DeviceProperty*, int) {
    NULL_RENDERER_RUNNING();
}

void RendererNull::apply(handle_RenderEntity_t*, const PropertiesByName&) {
    NULL_RENDERER_RUNNING();
}

void RendererNull::apply(handle_RenderEntity_t*, const PropertiesById&) {
    NULL_RENDERER_RUNNING();
}

void RendererNull::releaseCompilerResource() {
    NULL_RENDERER_RUNNING();
}

void RendererNull::finish() {
    NULL_RENDERER_RUNNING();
}

void RendererNull::SetFloat(int, float) {
    NULL_RENDERER_RUNNING();
}

void RendererNull::SetVector(int, const Vector4f&) {
    NULL_RENDERER_RUNNING();
}

void RendererNull::SetMatrix(int, const Matrix4x4f&) {
    NULL_RENDERER_RUNNING();
}

void RendererNull::SetTexture2D(int, DeviceTexture) {
    NULL_RENDERER_RUNNING();
}

void RendererNull::SetTextureCube(int, DeviceTexture) {
    NULL_RENDERER_RUNNING();
}

void RendererNull::SetProperty(int, const float*, unsigned char, unsigned char, unsigned int) {
    NULL_RENDERER_RUNNING();
}

void RendererNull::SetFloat(const std::string&, float) {
    NULL_RENDERER_RUNNING();
}

void RendererNull::SetVector(const std::string&, const Vector4f&) {
    NULL_RENDERER_RUNNING();
}

void RendererNull::SetMatrix(const std::string&, const Matrix4x4f&) {
    NULL_RENDERER_RUNNING();
}

void RendererNull::SetTexture2D(const std::string&, DeviceTexture) {
    NULL_RENDERER_RUNNING();
}

void RendererNull::SetTextureCube(const std::string&, DeviceTexture) {
    NULL_RENDERER_RUNNING();
}

void RendererNull::SetProperty(const std::string&, const float*, unsigned char, unsigned char, unsigned int) {
    NULL_RENDERER_RUNNING();
}

void RendererNull::setEnumNameList(const std::vector<std::string>&) {
    NULL_RENDERER_RUNNING();
}

DeviceTexture RendererNull::createTextureFromExternalTexture(unsigned int*, void*, ImageType, LTGPixelFormat, int, int, bool, bool, const char*) {
    NULL_RENDERER_RUNNING();
    return nullTexture();
}

DeviceTexture RendererNull::createTextureFromNativeBuffer(const texture_from_nativeBuffer_create_info*) {
    NULL_RENDERER_RUNNING();
    return nullTexture();
}

bool RendererNull::updateTextureWithNativeBuffer(DeviceTexture, void*, bool) {
    NULL_RENDERER_RUNNING();
    return false;
}

void RendererNull::convertYuv2Rgb(HALColorSpace, bool, FlipMode, RotateMode, DeviceTexture, DeviceTexture, DeviceTexture) {
    NULL_RENDERER_RUNNING();
}

}  // namespace LustrinEngine
