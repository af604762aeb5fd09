#include "graphics_device/RenderLib/GraphicDevice/GraphicDevice.h"

#include <utility>

#include "graphics_device/RenderLib/GraphicDevice/SharedResourceManager.h"
#include "graphics_device/RenderLib/RendererDevice/DeviceProperty.h"
#include "graphics_device/RenderLib/RendererDevice/PropertyBlock.h"

// The renderer and compute operations of the facades forward unchanged; the
// exceptions are written out at the end of this file.

namespace LustrinEngine {

namespace {

RendererDeviceImpl* rdOf(RendererDevice* f) { return static_cast<RendererDeviceImpl*>(f); }
GraphicResource* resOf(RendererDevice* f) { return rdOf(f); }
ComputerDeviceImpl* cdOf(ComputerDevice* f) { return static_cast<ComputerDeviceImpl*>(f); }

}  // namespace

DeviceCaps* RendererDevice::getOrInitCaps() { return rdOf(this)->getOrInitCaps(); }
DeviceLimits* RendererDevice::getOrInitLimits() { return rdOf(this)->getOrInitLimits(); }
std::unordered_set<std::string> RendererDevice::getSupportedMacros() { return rdOf(this)->getSupportedMacros(); }
void RendererDevice::beginRender(handle_DeviceFramebuffer_t* framebuffer, const framebuffer_clear_info* clear, handle_DeviceSequence_t* sequence) { rdOf(this)->beginRender(framebuffer, clear, sequence); }
void RendererDevice::endRender(handle_DeviceSequence_t* sequence) { rdOf(this)->endRender(sequence); }
void RendererDevice::beginFrame(handle_DeviceWindow_t* window) { rdOf(this)->beginFrame(window); }
void RendererDevice::beginFrame(bool withFence, handle_DeviceWindow_t* window) { rdOf(this)->beginFrame(withFence, window); }
void RendererDevice::endFrame() { rdOf(this)->endFrame(); }
handle_DeviceFramebuffer_t* RendererDevice::createFramebuffer(const RenderTargetDesc* desc) { return rdOf(this)->createFramebuffer(desc); }
void RendererDevice::destroyFramebuffer(handle_DeviceFramebuffer_t* framebuffer) { rdOf(this)->destroyFramebuffer(framebuffer); }
void RendererDevice::attachColor(handle_DeviceFramebuffer_t* framebuffer, DeviceTexture texture, LTGMSAAMode msaa) { rdOf(this)->attachColor(framebuffer, texture, msaa); }
void RendererDevice::clearFramebuffer(const framebuffer_clear_info* info, handle_DeviceSequence_t* sequence) { rdOf(this)->clearFramebuffer(info, sequence); }
void RendererDevice::clearColorAttachment(float r, float g, float b, float a, handle_DeviceSequence_t* sequence) { rdOf(this)->clearColorAttachment(r, g, b, a, sequence); }
void RendererDevice::clearDepthAttachment(float depth, handle_DeviceSequence_t* sequence) { rdOf(this)->clearDepthAttachment(depth, sequence); }
void RendererDevice::clearStencilAttachment(unsigned int stencil, handle_DeviceSequence_t* sequence) { rdOf(this)->clearStencilAttachment(stencil, sequence); }
void RendererDevice::clearAttachments(float depth, unsigned int stencil, handle_DeviceSequence_t* sequence) { rdOf(this)->clearAttachments(depth, stencil, sequence); }
void RendererDevice::clearAttachments(float r, float g, float b, float a, float depth, handle_DeviceSequence_t* sequence) { rdOf(this)->clearAttachments(r, g, b, a, depth, sequence); }
void RendererDevice::clearAttachments(float r, float g, float b, float a, float depth, unsigned int stencil, handle_DeviceSequence_t* sequence) { rdOf(this)->clearAttachments(r, g, b, a, depth, stencil, sequence); }
void RendererDevice::setViewport(float x, float y, float width, float height, handle_DeviceSequence_t* sequence) { rdOf(this)->setViewport(x, y, width, height, sequence); }
void RendererDevice::setScissor(float x, float y, float width, float height, handle_DeviceSequence_t* sequence) { rdOf(this)->setScissor(x, y, width, height, sequence); }
void RendererDevice::draw(handle_RenderEntity_t* entity, handle_DeviceSequence_t* sequence) { rdOf(this)->draw(entity, sequence); }
void RendererDevice::draw(handle_RenderEntity_t* entity, const PropertiesById& properties, const PropertiesById* extra, handle_DeviceSequence_t* sequence) { rdOf(this)->draw(entity, properties, extra, sequence); }
handle_RenderEntity_t* RendererDevice::createEntity(const GeometryDesc* geometry, handle_RenderPipeline_t* pipeline, SharePtr<PipelineRenderState> state, const char* name) { return rdOf(this)->createEntity(geometry, pipeline, std::move(state), name); }
handle_RenderPipeline_t* RendererDevice::createPipeline(const std::vector<ShaderDesc>& shaders, const VertexAttribMapWrap& attribs) { return rdOf(this)->createPipeline(shaders, attribs); }
bool RendererDevice::drawImage(const image_draw_info* info, handle_DeviceSequence_t* sequence) { return rdOf(this)->drawImage(info, sequence); }
bool RendererDevice::drawImage(DeviceTexture texture, FlipMode flip, RotateMode rotate, LTGFilterMode filter) { return rdOf(this)->drawImage(texture, flip, rotate, filter); }
bool RendererDevice::readImage(const image_read_info* info) { return rdOf(this)->readImage(info); }
bool RendererDevice::readImage(DeviceTexture texture, int width, int height, void* pixels, FlipMode flip, RotateMode rotate, LTGFilterMode filter, LTGPixelFormat format) { return rdOf(this)->readImage(texture, width, height, pixels, flip, rotate, filter, format); }
bool RendererDevice::blitImage(const image_blit_info* info) { return rdOf(this)->blitImage(info); }
bool RendererDevice::blitImage(DeviceTexture src, DeviceTexture dst, FlipMode flip, RotateMode rotate, LTGFilterMode filter) { return rdOf(this)->blitImage(src, dst, flip, rotate, filter); }
SharePtr<PropertyBlockBase<int>> RendererDevice::GetPropertyBlockInt() { return rdOf(this)->GetPropertyBlockInt(); }
SharePtr<PropertyBlockBase<std::string>> RendererDevice::GetPropertyBlockStr() { return rdOf(this)->GetPropertyBlockStr(); }
void RendererDevice::destroyPipeline(handle_RenderPipeline_t* pipeline) { rdOf(this)->destroyPipeline(pipeline); }
std::unordered_map<std::string, SymbolType> RendererDevice::getUniformNames(handle_RenderPipeline_t* pipeline) { return rdOf(this)->getUniformNames(pipeline); }
void RendererDevice::destroyEntity(handle_RenderEntity_t* entity) { rdOf(this)->destroyEntity(entity); }
void RendererDevice::apply(handle_RenderEntity_t* entity, PipelineRenderState* state) { rdOf(this)->apply(entity, state); }
void RendererDevice::apply(handle_RenderEntity_t* entity, GeometryDesc* geometry) { rdOf(this)->apply(entity, geometry); }
void RendererDevice::apply(handle_RenderEntity_t* entity, handle_RenderPipeline_t* pipeline) { rdOf(this)->apply(entity, pipeline); }
void RendererDevice::apply(handle_RenderEntity_t* entity, const DeviceProperty* properties, int count) { rdOf(this)->apply(entity, properties, count); }
void RendererDevice::apply(handle_RenderEntity_t* entity, const PropertiesByName& properties) { rdOf(this)->apply(entity, properties); }
void RendererDevice::apply(handle_RenderEntity_t* entity, const PropertiesById& properties) { rdOf(this)->apply(entity, properties); }
void RendererDevice::releaseCompilerResource() { rdOf(this)->releaseCompilerResource(); }
void RendererDevice::finish() { rdOf(this)->finish(); }
void RendererDevice::SetFloat(int id, float value) { rdOf(this)->SetFloat(id, value); }
void RendererDevice::SetVector(int id, const Vector4f& value) { rdOf(this)->SetVector(id, value); }
void RendererDevice::SetMatrix(int id, const Matrix4x4f& value) { rdOf(this)->SetMatrix(id, value); }
void RendererDevice::SetTexture2D(int id, DeviceTexture texture) { rdOf(this)->SetTexture2D(id, texture); }
void RendererDevice::SetTextureCube(int id, DeviceTexture texture) { rdOf(this)->SetTextureCube(id, texture); }
void RendererDevice::SetProperty(int id, const float* values, unsigned char rows, unsigned char columns, unsigned int count) { rdOf(this)->SetProperty(id, values, rows, columns, count); }
void RendererDevice::SetFloat(const std::string& name, float value) { rdOf(this)->SetFloat(name, value); }
void RendererDevice::SetVector(const std::string& name, const Vector4f& value) { rdOf(this)->SetVector(name, value); }
void RendererDevice::SetMatrix(const std::string& name, const Matrix4x4f& value) { rdOf(this)->SetMatrix(name, value); }
void RendererDevice::SetTexture2D(const std::string& name, DeviceTexture texture) { rdOf(this)->SetTexture2D(name, texture); }
void RendererDevice::SetTextureCube(const std::string& name, DeviceTexture texture) { rdOf(this)->SetTextureCube(name, texture); }
void RendererDevice::SetProperty(const std::string& name, const float* values, unsigned char rows, unsigned char columns, unsigned int count) { rdOf(this)->SetProperty(name, values, rows, columns, count); }
void RendererDevice::setEnumNameList(const std::vector<std::string>& names) { rdOf(this)->setEnumNameList(names); }
DeviceTexture RendererDevice::createTextureFromExternalTexture(unsigned int* ids, void* native, ImageType type, LTGPixelFormat format, int width, int height, bool textureYFlip, bool rtYFlip, const char* name) { return rdOf(this)->createTextureFromExternalTexture(ids, native, type, format, width, height, textureYFlip, rtYFlip, name); }
DeviceTexture RendererDevice::createTextureFromNativeBuffer(void* buffer, bool textureYFlip, bool rtYFlip, bool keepBGRA, const char* name) { return rdOf(this)->createTextureFromNativeBuffer(buffer, textureYFlip, rtYFlip, keepBGRA, name); }
DeviceTexture RendererDevice::createTextureFromNativeBuffer(const texture_from_nativeBuffer_create_info* info) { return rdOf(this)->createTextureFromNativeBuffer(info); }
bool RendererDevice::updateTextureWithNativeBuffer(DeviceTexture texture, void* buffer, bool keepBGRA) { return rdOf(this)->updateTextureWithNativeBuffer(texture, buffer, keepBGRA); }
DeviceTexture RendererDevice::createTextureFromPlane(LTGPixelFormat format, nativeBuffer_convert_info* info) { return rdOf(this)->createTextureFromPlane(format, info); }
bool RendererDevice::updateTextureWithPlane(DeviceTexture texture, LTGPixelFormat format, nativeBuffer_convert_info* info) { return rdOf(this)->updateTextureWithPlane(texture, format, info); }
DeviceTexture RendererDevice::createTextureFromRawData(const texture_convert_info* info) { return rdOf(this)->createTextureFromRawData(info); }
DeviceTexture RendererDevice::createTextureFromNv21Data(int width, int height, const void* data, FlipMode flip, RotateMode rotate, LTGPixelFormat format, const char* name) { return rdOf(this)->createTextureFromNv21Data(width, height, data, flip, rotate, format, name); }
void RendererDevice::convertYuv2Rgb(HALColorSpace colorSpace, bool swapUV, FlipMode flip, RotateMode rotate, DeviceTexture y, DeviceTexture uv, DeviceTexture dst) { rdOf(this)->convertYuv2Rgb(colorSpace, swapUV, flip, rotate, y, uv, dst); }

void ComputerDevice::beginCompute(handle_DeviceSequence_t* sequence) { cdOf(this)->beginCompute(sequence); }
void ComputerDevice::endCompute(handle_DeviceSequence_t* sequence) { cdOf(this)->endCompute(sequence); }
handle_ComputeEntity_t* ComputerDevice::createEntity(handle_ComputePipeline_t* pipeline) { return cdOf(this)->createEntity(pipeline); }
handle_ComputePipeline_t* ComputerDevice::createPipeline(const ShaderDesc& shader) { return cdOf(this)->createPipeline(shader); }
void ComputerDevice::destroyPipeline(handle_ComputePipeline_t* pipeline) { cdOf(this)->destroyPipeline(pipeline); }
void ComputerDevice::destroyEntity(handle_ComputeEntity_t* entity) { cdOf(this)->destroyEntity(entity); }
void ComputerDevice::apply(handle_ComputeEntity_t* entity, const DeviceProperty* properties, int count) { cdOf(this)->apply(entity, properties, count); }
void ComputerDevice::dispatch(handle_ComputeEntity_t* entity, unsigned int x, unsigned int y, unsigned int z, handle_DeviceSequence_t* sequence) { cdOf(this)->dispatch(entity, x, y, z, sequence); }

// ---------------------------------------------------------------- exceptions

handle_DeviceWindow_t* RendererDevice::createWindow(void* nativeSurface) {
    if (!nativeSurface) return nullptr;
    return resOf(this)->createWindow(nativeSurface);
}

void RendererDevice::destroyWindow(handle_DeviceWindow_t* window) {
    if (!window) return;
    resOf(this)->destroyWindow(window);
}

handle_DeviceBuffer_t* RendererDevice::createBuffer(BufferType type, BufferUsage usage, int size, const void* data) {
    return resOf(this)->createBuffer(type, usage, size, data, "lgfx: buffer");
}

DeviceCaps RendererDevice::getCaps() { return *rdOf(this)->getOrInitCaps(); }

DeviceLimits* RendererDevice::getLimits() { return rdOf(this)->getOrInitLimits(); }

handle_RenderEntity_t* RendererDevice::createEntity(const GeometryDesc* geometry, handle_RenderPipeline_t* pipeline, SharePtr<PipelineRenderState> state) {
    return rdOf(this)->createEntity(geometry, pipeline, std::move(state), "lgfx: render entity");
}

DeviceTexture RendererDevice::createTextureFromExternalTexture(unsigned int* ids, ImageType type, LTGPixelFormat format, int width, int height, bool textureYFlip, bool rtYFlip) {
    return rdOf(this)->createTextureFromExternalTexture(ids, nullptr, type, format, width, height, textureYFlip, rtYFlip, "lgfx: texture(external)");
}

DeviceTexture RendererDevice::createTextureFromExternalTexture(unsigned int* ids, ImageType type, LTGPixelFormat format, int width, int height, bool textureYFlip, bool rtYFlip, const char* name) {
    return rdOf(this)->createTextureFromExternalTexture(ids, nullptr, type, format, width, height, textureYFlip, rtYFlip, name);
}

DeviceTexture RendererDevice::createTextureFromNativeBuffer(void* buffer, bool textureYFlip, bool rtYFlip, bool keepBGRA) {
    return rdOf(this)->createTextureFromNativeBuffer(buffer, textureYFlip, rtYFlip, keepBGRA, "lgfx: texture(native buffer)");
}

DeviceTexture RendererDevice::createTextureFromPlane(void* buffer, unsigned long plane, LTGPixelFormat format) {
    nativeBuffer_convert_info info;
    info.buffer = buffer;
    info.plane = plane;
    return rdOf(this)->createTextureFromPlane(format, &info);
}

bool RendererDevice::updateTextureWithPlane(DeviceTexture texture, void* buffer, unsigned long plane, LTGPixelFormat format) {
    nativeBuffer_convert_info info;
    info.buffer = buffer;
    info.plane = plane;
    return rdOf(this)->updateTextureWithPlane(texture, format, &info);
}

}  // namespace LustrinEngine
