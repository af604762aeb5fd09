#include "graphics_device/RenderLib/GraphicDevice/GraphicDevice.h"

#include <utility>

#include "graphics_device/RenderLib/GraphicDevice/SharedResourceManager.h"
#include "graphics_device/RenderLib/RendererDevice/DeviceProperty.h"
#include "graphics_device/RenderLib/RendererDevice/PropertyBlock.h"

// The facades forward every operation unchanged; the exceptions are written
// out at the end of this file.

namespace LustrinEngine {

namespace {

GPDeviceImpl* gpOf(GPDevice* f) { return static_cast<GPDeviceImpl*>(f); }
RendererDeviceImpl* rdOf(RendererDevice* f) { return static_cast<RendererDeviceImpl*>(f); }
GPDeviceImpl* gpOf(RendererDevice* f) { return rdOf(f); }
GraphicResource* resOf(RendererDevice* f) { return rdOf(f); }
ComputerDeviceImpl* cdOf(ComputerDevice* f) { return static_cast<ComputerDeviceImpl*>(f); }
GPDeviceImpl* gpOf(ComputerDevice* f) { return cdOf(f); }
GraphicResource* resOf(ComputerDevice* f) { return cdOf(f); }

}  // namespace

// GPDevice
void* GPDevice::queryInterfaceById(unsigned long id) { return gpOf(this)->queryInterfaceById(id); }
RendererType GPDevice::getRendererType() const { return gpOf(const_cast<GPDevice*>(this))->getRendererType(); }
GPDevice* GPDevice::getGPDevice() { return gpOf(this)->getGPDevice(); }
ComputerDevice* GPDevice::getComputerDevice() { return gpOf(this)->getComputerDevice(); }
RendererDevice* GPDevice::getRendererDevice() { return gpOf(this)->getRendererDevice(); }
void GPDevice::init() { gpOf(this)->init(); }
void GPDevice::deinit() { gpOf(this)->deinit(); }
void GPDevice::bind(bool force) { gpOf(this)->bind(force); }
void GPDevice::bindMainContext() { gpOf(this)->bindMainContext(); }
void GPDevice::unbind(bool force) { gpOf(this)->unbind(force); }
void GPDevice::unbindMainContext() { gpOf(this)->unbindMainContext(); }
void GPDevice::pause() { gpOf(this)->pause(); }
void GPDevice::resume() { gpOf(this)->resume(); }
void GPDevice::newFrame() { gpOf(this)->newFrame(); }
void GPDevice::syncState() { gpOf(this)->syncState(); }
void GPDevice::syncState(unsigned long long mask) { gpOf(this)->syncState(mask); }
void GPDevice::pushState() { gpOf(this)->pushState(); }
void GPDevice::pushState(unsigned long long mask) { gpOf(this)->pushState(mask); }
void GPDevice::popState() { gpOf(this)->popState(); }
void GPDevice::resetState(unsigned long long mask) { gpOf(this)->resetState(mask); }
int64_t GPDevice::getAllocatedGPUMemory() { return gpOf(this)->getAllocatedGPUMemory(); }

// RendererDevice
void* RendererDevice::queryInterfaceById(unsigned long id) { return gpOf(this)->queryInterfaceById(id); }
RendererType RendererDevice::getRendererType() const { return gpOf(const_cast<RendererDevice*>(this))->getRendererType(); }
GPDevice* RendererDevice::getGPDevice() { return gpOf(this)->getGPDevice(); }
ComputerDevice* RendererDevice::getComputerDevice() { return gpOf(this)->getComputerDevice(); }
RendererDevice* RendererDevice::getRendererDevice() { return gpOf(this)->getRendererDevice(); }
void RendererDevice::init() { gpOf(this)->init(); }
void RendererDevice::deinit() { gpOf(this)->deinit(); }
void RendererDevice::bind(bool force) { gpOf(this)->bind(force); }
void RendererDevice::bindMainContext() { gpOf(this)->bindMainContext(); }
void RendererDevice::unbind(bool force) { gpOf(this)->unbind(force); }
void RendererDevice::unbindMainContext() { gpOf(this)->unbindMainContext(); }
void RendererDevice::pause() { gpOf(this)->pause(); }
void RendererDevice::resume() { gpOf(this)->resume(); }
void RendererDevice::newFrame() { gpOf(this)->newFrame(); }
void RendererDevice::syncState() { gpOf(this)->syncState(); }
void RendererDevice::syncState(unsigned long long mask) { gpOf(this)->syncState(mask); }
void RendererDevice::pushState() { gpOf(this)->pushState(); }
void RendererDevice::pushState(unsigned long long mask) { gpOf(this)->pushState(mask); }
void RendererDevice::popState() { gpOf(this)->popState(); }
void RendererDevice::resetState(unsigned long long mask) { gpOf(this)->resetState(mask); }
int64_t RendererDevice::getAllocatedGPUMemory() { return gpOf(this)->getAllocatedGPUMemory(); }
handle_DeviceSequence_t* RendererDevice::createSequence() { return resOf(this)->createSequence(); }
void RendererDevice::destroySequence(handle_DeviceSequence_t* sequence) { resOf(this)->destroySequence(sequence); }
void RendererDevice::beginSequence(handle_DeviceSequence_t* sequence) { resOf(this)->beginSequence(sequence); }
void RendererDevice::beginSequence(handle_DeviceSequence_t* sequence, bool withFence) { resOf(this)->beginSequence(sequence, withFence); }
void RendererDevice::endSequence(handle_DeviceSequence_t* sequence) { resOf(this)->endSequence(sequence); }
handle_DeviceFence_t* RendererDevice::submit(handle_DeviceSequence_t* sequence) { return resOf(this)->submit(sequence); }
handle_DeviceFence_t* RendererDevice::obtainFence() { return resOf(this)->obtainFence(); }
void RendererDevice::releaseFence(handle_DeviceFence_t* fence) { resOf(this)->releaseFence(fence); }
void RendererDevice::wait(handle_DeviceFence_t* fence) { resOf(this)->wait(fence); }
handle_DeviceBuffer_t* RendererDevice::createBuffer(BufferType type, BufferUsage usage, int size, const void* data, const char* name) { return resOf(this)->createBuffer(type, usage, size, data, name); }
void RendererDevice::destroyBuffer(handle_DeviceBuffer_t* buffer) { resOf(this)->destroyBuffer(buffer); }
void RendererDevice::renewBuffer(handle_DeviceBuffer_t* buffer, int size, const void* data) { resOf(this)->renewBuffer(buffer, size, data); }
void RendererDevice::updateBuffer(handle_DeviceBuffer_t* buffer, int offset, int size, const void* data) { resOf(this)->updateBuffer(buffer, offset, size, data); }
void* RendererDevice::mapBuffer(handle_DeviceBuffer_t* buffer) { return resOf(this)->mapBuffer(buffer); }
void RendererDevice::unmapBuffer(handle_DeviceBuffer_t* buffer) { resOf(this)->unmapBuffer(buffer); }
DeviceTexture RendererDevice::createTexture(const tex_create_info* info) { return resOf(this)->createTexture(info); }
void RendererDevice::destroyTexture(DeviceTexture texture) { resOf(this)->destroyTexture(texture); }
void RendererDevice::updateTexture(DeviceTexture texture, const texture_update_info* info) { resOf(this)->updateTexture(texture, info); }
void RendererDevice::genTextureMipmap(DeviceTexture texture, handle_DeviceSequence_t* sequence) { resOf(this)->genTextureMipmap(texture, sequence); }
bool RendererDevice::retireTexture(DeviceTexture texture) { return resOf(this)->retireTexture(texture); }
void RendererDevice::setTextureWrapMode(DeviceTexture texture, const texture_create_info* info) { resOf(this)->setTextureWrapMode(texture, info); }
void RendererDevice::setTextureWrapMode(DeviceTexture texture, LTGWrapMode s, LTGWrapMode t, LTGWrapMode r) { resOf(this)->setTextureWrapMode(texture, s, t, r); }
void RendererDevice::setTextureFilterMode(DeviceTexture texture, const texture_create_info* info) { resOf(this)->setTextureFilterMode(texture, info); }
void RendererDevice::setTextureMaxAnisotropy(DeviceTexture texture, int maxAnisotropy) { resOf(this)->setTextureMaxAnisotropy(texture, maxAnisotropy); }
void RendererDevice::setTextureMaxAnisotropy(DeviceTexture texture, const tex_create_info* info) { resOf(this)->setTextureMaxAnisotropy(texture, info); }
void RendererDevice::releaseResources(bool keepObjects) { resOf(this)->releaseResources(keepObjects); }
void RendererDevice::updateTexture(DeviceTexture texture, const void* data) { resOf(this)->updateTexture(texture, data); }
DeviceTexture RendererDevice::createTexture2D(int width, int height, const void* const* levels, LTGPixelFormat format, LTGFilterMode magFilter, LTGFilterMode minFilter, LTGWrapMode wrapS, LTGWrapMode wrapT, int* levelSizes, const char* name, bool textureYFlip, bool rtYFlip) { return resOf(this)->createTexture2D(width, height, levels, format, magFilter, minFilter, wrapS, wrapT, levelSizes, name, textureYFlip, rtYFlip); }
DeviceTexture RendererDevice::createTexture3D(int width, int height, int depth, const void* const* levels, LTGPixelFormat format, LTGFilterMode magFilter, LTGFilterMode minFilter, LTGWrapMode wrapS, LTGWrapMode wrapT, int* levelSizes, const char* name, bool textureYFlip, bool rtYFlip) { return resOf(this)->createTexture3D(width, height, depth, levels, format, magFilter, minFilter, wrapS, wrapT, levelSizes, name, textureYFlip, rtYFlip); }
DeviceTexture RendererDevice::createTexture2D(int width, int height, LTGFilterMipmapMode mipMode, int mipLevels, const void* const* levels, LTGPixelFormat format, LTGFilterMode magFilter, LTGFilterMode minFilter, LTGWrapMode wrapS, LTGWrapMode wrapT, int* levelSizes, const char* name, bool textureYFlip, bool rtYFlip) { return resOf(this)->createTexture2D(width, height, mipMode, mipLevels, levels, format, magFilter, minFilter, wrapS, wrapT, levelSizes, name, textureYFlip, rtYFlip); }
void RendererDevice::setTextureFilterMode(DeviceTexture texture, LTGFilterMode magFilter, LTGFilterMode minFilter, LTGFilterMipmapMode mipFilter) { resOf(this)->setTextureFilterMode(texture, magFilter, minFilter, mipFilter); }
SharePtr<SharedResourceManager> RendererDevice::getSharedResourceManager() const { return resOf(const_cast<RendererDevice*>(this))->getSharedResourceManager(); }
DeviceTexture RendererDevice::getFriendTexture(DeviceTexture texture, bool create) { return resOf(this)->getFriendTexture(texture, create); }
bool RendererDevice::checkValid(DeviceTexture texture) { return resOf(this)->checkValid(texture); }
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

// ComputerDevice
void* ComputerDevice::queryInterfaceById(unsigned long id) { return gpOf(this)->queryInterfaceById(id); }
RendererType ComputerDevice::getRendererType() const { return gpOf(const_cast<ComputerDevice*>(this))->getRendererType(); }
GPDevice* ComputerDevice::getGPDevice() { return gpOf(this)->getGPDevice(); }
ComputerDevice* ComputerDevice::getComputerDevice() { return gpOf(this)->getComputerDevice(); }
RendererDevice* ComputerDevice::getRendererDevice() { return gpOf(this)->getRendererDevice(); }
void ComputerDevice::init() { gpOf(this)->init(); }
void ComputerDevice::deinit() { gpOf(this)->deinit(); }
void ComputerDevice::bind(bool force) { gpOf(this)->bind(force); }
void ComputerDevice::bindMainContext() { gpOf(this)->bindMainContext(); }
void ComputerDevice::unbind(bool force) { gpOf(this)->unbind(force); }
void ComputerDevice::unbindMainContext() { gpOf(this)->unbindMainContext(); }
void ComputerDevice::pause() { gpOf(this)->pause(); }
void ComputerDevice::resume() { gpOf(this)->resume(); }
void ComputerDevice::newFrame() { gpOf(this)->newFrame(); }
void ComputerDevice::syncState() { gpOf(this)->syncState(); }
void ComputerDevice::syncState(unsigned long long mask) { gpOf(this)->syncState(mask); }
void ComputerDevice::pushState() { gpOf(this)->pushState(); }
void ComputerDevice::pushState(unsigned long long mask) { gpOf(this)->pushState(mask); }
void ComputerDevice::popState() { gpOf(this)->popState(); }
void ComputerDevice::resetState(unsigned long long mask) { gpOf(this)->resetState(mask); }
int64_t ComputerDevice::getAllocatedGPUMemory() { return gpOf(this)->getAllocatedGPUMemory(); }
handle_DeviceSequence_t* ComputerDevice::createSequence() { return resOf(this)->createSequence(); }
void ComputerDevice::destroySequence(handle_DeviceSequence_t* sequence) { resOf(this)->destroySequence(sequence); }
void ComputerDevice::beginSequence(handle_DeviceSequence_t* sequence) { resOf(this)->beginSequence(sequence); }
void ComputerDevice::beginSequence(handle_DeviceSequence_t* sequence, bool withFence) { resOf(this)->beginSequence(sequence, withFence); }
void ComputerDevice::endSequence(handle_DeviceSequence_t* sequence) { resOf(this)->endSequence(sequence); }
handle_DeviceFence_t* ComputerDevice::submit(handle_DeviceSequence_t* sequence) { return resOf(this)->submit(sequence); }
handle_DeviceFence_t* ComputerDevice::obtainFence() { return resOf(this)->obtainFence(); }
void ComputerDevice::releaseFence(handle_DeviceFence_t* fence) { resOf(this)->releaseFence(fence); }
void ComputerDevice::wait(handle_DeviceFence_t* fence) { resOf(this)->wait(fence); }
handle_DeviceWindow_t* ComputerDevice::createWindow(void* nativeSurface) { return resOf(this)->createWindow(nativeSurface); }
void ComputerDevice::destroyWindow(handle_DeviceWindow_t* window) { resOf(this)->destroyWindow(window); }
handle_DeviceBuffer_t* ComputerDevice::createBuffer(BufferType type, BufferUsage usage, int size, const void* data, const char* name) { return resOf(this)->createBuffer(type, usage, size, data, name); }
void ComputerDevice::destroyBuffer(handle_DeviceBuffer_t* buffer) { resOf(this)->destroyBuffer(buffer); }
void ComputerDevice::renewBuffer(handle_DeviceBuffer_t* buffer, int size, const void* data) { resOf(this)->renewBuffer(buffer, size, data); }
void ComputerDevice::updateBuffer(handle_DeviceBuffer_t* buffer, int offset, int size, const void* data) { resOf(this)->updateBuffer(buffer, offset, size, data); }
void* ComputerDevice::mapBuffer(handle_DeviceBuffer_t* buffer) { return resOf(this)->mapBuffer(buffer); }
void ComputerDevice::unmapBuffer(handle_DeviceBuffer_t* buffer) { resOf(this)->unmapBuffer(buffer); }
DeviceTexture ComputerDevice::createTexture(const tex_create_info* info) { return resOf(this)->createTexture(info); }
void ComputerDevice::destroyTexture(DeviceTexture texture) { resOf(this)->destroyTexture(texture); }
void ComputerDevice::updateTexture(DeviceTexture texture, const texture_update_info* info) { resOf(this)->updateTexture(texture, info); }
void ComputerDevice::genTextureMipmap(DeviceTexture texture, handle_DeviceSequence_t* sequence) { resOf(this)->genTextureMipmap(texture, sequence); }
bool ComputerDevice::retireTexture(DeviceTexture texture) { return resOf(this)->retireTexture(texture); }
void ComputerDevice::setTextureWrapMode(DeviceTexture texture, const texture_create_info* info) { resOf(this)->setTextureWrapMode(texture, info); }
void ComputerDevice::setTextureWrapMode(DeviceTexture texture, LTGWrapMode s, LTGWrapMode t, LTGWrapMode r) { resOf(this)->setTextureWrapMode(texture, s, t, r); }
void ComputerDevice::setTextureFilterMode(DeviceTexture texture, const texture_create_info* info) { resOf(this)->setTextureFilterMode(texture, info); }
void ComputerDevice::setTextureMaxAnisotropy(DeviceTexture texture, int maxAnisotropy) { resOf(this)->setTextureMaxAnisotropy(texture, maxAnisotropy); }
void ComputerDevice::setTextureMaxAnisotropy(DeviceTexture texture, const tex_create_info* info) { resOf(this)->setTextureMaxAnisotropy(texture, info); }
void ComputerDevice::releaseResources(bool keepObjects) { resOf(this)->releaseResources(keepObjects); }
void ComputerDevice::updateTexture(DeviceTexture texture, const void* data) { resOf(this)->updateTexture(texture, data); }
DeviceTexture ComputerDevice::createTexture2D(int width, int height, const void* const* levels, LTGPixelFormat format, LTGFilterMode magFilter, LTGFilterMode minFilter, LTGWrapMode wrapS, LTGWrapMode wrapT, int* levelSizes, const char* name, bool textureYFlip, bool rtYFlip) { return resOf(this)->createTexture2D(width, height, levels, format, magFilter, minFilter, wrapS, wrapT, levelSizes, name, textureYFlip, rtYFlip); }
DeviceTexture ComputerDevice::createTexture3D(int width, int height, int depth, const void* const* levels, LTGPixelFormat format, LTGFilterMode magFilter, LTGFilterMode minFilter, LTGWrapMode wrapS, LTGWrapMode wrapT, int* levelSizes, const char* name, bool textureYFlip, bool rtYFlip) { return resOf(this)->createTexture3D(width, height, depth, levels, format, magFilter, minFilter, wrapS, wrapT, levelSizes, name, textureYFlip, rtYFlip); }
DeviceTexture ComputerDevice::createTexture2D(int width, int height, LTGFilterMipmapMode mipMode, int mipLevels, const void* const* levels, LTGPixelFormat format, LTGFilterMode magFilter, LTGFilterMode minFilter, LTGWrapMode wrapS, LTGWrapMode wrapT, int* levelSizes, const char* name, bool textureYFlip, bool rtYFlip) { return resOf(this)->createTexture2D(width, height, mipMode, mipLevels, levels, format, magFilter, minFilter, wrapS, wrapT, levelSizes, name, textureYFlip, rtYFlip); }
void ComputerDevice::setTextureFilterMode(DeviceTexture texture, LTGFilterMode magFilter, LTGFilterMode minFilter, LTGFilterMipmapMode mipFilter) { resOf(this)->setTextureFilterMode(texture, magFilter, minFilter, mipFilter); }
SharePtr<SharedResourceManager> ComputerDevice::getSharedResourceManager() const { return resOf(const_cast<ComputerDevice*>(this))->getSharedResourceManager(); }
DeviceTexture ComputerDevice::getFriendTexture(DeviceTexture texture, bool create) { return resOf(this)->getFriendTexture(texture, create); }
bool ComputerDevice::checkValid(DeviceTexture texture) { return resOf(this)->checkValid(texture); }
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

handle_DeviceFence_t* RendererDevice::submit(handle_DeviceSequence_t* sequence, bool) {
    return resOf(this)->submit(sequence);
}

handle_DeviceBuffer_t* RendererDevice::createBuffer(BufferType type, BufferUsage usage, int size, const void* data) {
    return resOf(this)->createBuffer(type, usage, size, data, "lgfx: buffer");
}

DeviceTexture RendererDevice::createTexture(const texture_create_info* info) {
    if (!info) return resOf(this)->createTexture(static_cast<const tex_create_info*>(nullptr));
    const tex_create_info converted = toTexCreateInfo(*info);
    return resOf(this)->createTexture(&converted);
}

DeviceTexture RendererDevice::createTexture2D(int width, int height, LTGFilterMipmapMode mipMode, const void* const* levels, LTGPixelFormat format, LTGFilterMode magFilter, LTGFilterMode minFilter, LTGWrapMode wrapS, LTGWrapMode wrapT, int* levelSizes, const char* name, bool textureYFlip, bool rtYFlip) {
    return resOf(this)->createTexture2D(width, height, mipMode, 1, levels, format, magFilter, minFilter, wrapS, wrapT, levelSizes, name, textureYFlip, rtYFlip);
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

handle_DeviceFence_t* ComputerDevice::submit(handle_DeviceSequence_t* sequence, bool) {
    return resOf(this)->submit(sequence);
}

DeviceTexture ComputerDevice::createTexture(const texture_create_info* info) {
    if (!info) return resOf(this)->createTexture(static_cast<const tex_create_info*>(nullptr));
    const tex_create_info converted = toTexCreateInfo(*info);
    return resOf(this)->createTexture(&converted);
}

DeviceTexture ComputerDevice::createTexture2D(int width, int height, LTGFilterMipmapMode mipMode, const void* const* levels, LTGPixelFormat format, LTGFilterMode magFilter, LTGFilterMode minFilter, LTGWrapMode wrapS, LTGWrapMode wrapT, int* levelSizes, const char* name, bool textureYFlip, bool rtYFlip) {
    return resOf(this)->createTexture2D(width, height, mipMode, 1, levels, format, magFilter, minFilter, wrapS, wrapT, levelSizes, name, textureYFlip, rtYFlip);
}

}  // namespace LustrinEngine
