#include "graphics_device/RenderLib/RendererDevice/RendererDeviceBase.h"

#include "graphics_device/RenderLib/RendererDevice/ThreadContext.h"

namespace LustrinEngine {

RendererDeviceBase::RendererDeviceBase(unsigned int flags)
    : m_intBlock(new PropertyBlockBase<int>()), m_strBlock(new PropertyBlockBase<std::string>()), m_flags(flags) {
    m_supportedMacros.max_load_factor(1.0f);
    ThreadContext::init();
}

RendererDeviceBase::~RendererDeviceBase() = default;

// Neutral defaults: the back ends override those they have work for.
void RendererDeviceBase::bind(bool) {}
void RendererDeviceBase::bindMainContext() {}
void RendererDeviceBase::unbind(bool) {}
void RendererDeviceBase::unbindMainContext() {}
void RendererDeviceBase::pause() {}
void RendererDeviceBase::resume() {}
void RendererDeviceBase::newFrame() {}
void RendererDeviceBase::syncState() {}
void RendererDeviceBase::syncState(unsigned long long) {}
void RendererDeviceBase::pushState() {}
void RendererDeviceBase::pushState(unsigned long long) {}
void RendererDeviceBase::popState() {}
void RendererDeviceBase::resetState(unsigned long long) {}
void RendererDeviceBase::finish() {}
bool RendererDeviceBase::retireTexture(DeviceTexture) { return false; }
bool RendererDeviceBase::checkValid(DeviceTexture) { return false; }
DeviceTexture RendererDeviceBase::createTextureFromExternalTexture(unsigned int*, void*, ImageType, LTGPixelFormat,
                                                                   int, int, bool, bool, const char*) {
    return DeviceTexture();
}
DeviceTexture RendererDeviceBase::createTextureFromPlane(LTGPixelFormat, nativeBuffer_convert_info*) {
    return DeviceTexture();
}
bool RendererDeviceBase::updateTextureWithPlane(DeviceTexture, LTGPixelFormat, nativeBuffer_convert_info*) {
    return false;
}
void RendererDeviceBase::convertYuv2Rgb(HALColorSpace, bool, FlipMode, RotateMode, DeviceTexture, DeviceTexture,
                                        DeviceTexture) {}
std::unordered_map<std::string, SymbolType> RendererDeviceBase::getUniformNames(handle_RenderPipeline_t*) {
    return {};
}

DeviceCaps* RendererDeviceBase::getOrInitCaps() { return &m_caps; }
DeviceLimits* RendererDeviceBase::getOrInitLimits() { return &m_limits; }
std::unordered_set<std::string> RendererDeviceBase::getSupportedMacros() { return m_supportedMacros; }

// ---------------------------------------------------------------- clears

namespace {

framebuffer_clear_value clearValue(float r, float g, float b, float a, float depth = 0.0f, uint32_t stencil = 0) {
    framebuffer_clear_value value;
    value.r = r;
    value.g = g;
    value.b = b;
    value.a = a;
    value.depth = depth;
    value.stencil = stencil;
    return value;
}

}  // namespace

void RendererDeviceBase::clearColorAttachment(float r, float g, float b, float a, handle_DeviceSequence_t* sequence) {
    const framebuffer_clear_value color = clearValue(r, g, b, a);
    framebuffer_clear_info info;
    info.colorCount = 1;
    info.colors = &color;
    clearFramebuffer(&info, sequence);
}

void RendererDeviceBase::clearDepthAttachment(float depth, handle_DeviceSequence_t* sequence) {
    const framebuffer_clear_value value = clearValue(0, 0, 0, 0, depth);
    framebuffer_clear_info info;
    info.depth = &value;
    clearFramebuffer(&info, sequence);
}

void RendererDeviceBase::clearStencilAttachment(unsigned int stencil, handle_DeviceSequence_t* sequence) {
    const framebuffer_clear_value value = clearValue(0, 0, 0, 0, 0.0f, stencil);
    framebuffer_clear_info info;
    info.stencil = &value;
    clearFramebuffer(&info, sequence);
}

void RendererDeviceBase::clearAttachments(float depth, unsigned int stencil, handle_DeviceSequence_t* sequence) {
    const framebuffer_clear_value value = clearValue(0, 0, 0, 0, depth, stencil);
    framebuffer_clear_info info;
    info.depth = &value;
    info.stencil = &value;
    clearFramebuffer(&info, sequence);
}

void RendererDeviceBase::clearAttachments(float r, float g, float b, float a, float depth,
                                          handle_DeviceSequence_t* sequence) {
    const framebuffer_clear_value value = clearValue(r, g, b, a, depth);
    framebuffer_clear_info info;
    info.colorCount = 1;
    info.colors = &value;
    info.depth = &value;
    clearFramebuffer(&info, sequence);
}

void RendererDeviceBase::clearAttachments(float r, float g, float b, float a, float depth, unsigned int stencil,
                                          handle_DeviceSequence_t* sequence) {
    const framebuffer_clear_value color = clearValue(r, g, b, a);
    const framebuffer_clear_value depthStencil = clearValue(0, 0, 0, 0, depth, stencil);
    framebuffer_clear_info info;
    info.colorCount = 1;
    info.colors = &color;
    info.depth = &depthStencil;
    info.stencil = &depthStencil;
    clearFramebuffer(&info, sequence);
}

// ---------------------------------------------------------------- properties

void RendererDeviceBase::draw(handle_RenderEntity_t* entity, const PropertiesById& properties,
                              const PropertiesById* extra, handle_DeviceSequence_t* sequence) {
    apply(entity, m_intBlock->properties());
    apply(entity, m_strBlock->properties());
    apply(entity, properties);
    if (extra) apply(entity, *extra);
    draw(entity, sequence);
}

SharePtr<PropertyBlockBase<int>> RendererDeviceBase::GetPropertyBlockInt() { return m_intBlock; }
SharePtr<PropertyBlockBase<std::string>> RendererDeviceBase::GetPropertyBlockStr() { return m_strBlock; }

void RendererDeviceBase::SetFloat(int id, float value) { m_intBlock->SetFloat(id, value); }
void RendererDeviceBase::SetVector(int id, const Vector4f& value) { m_intBlock->SetVector(id, value); }
void RendererDeviceBase::SetMatrix(int id, const Matrix4x4f& value) { m_intBlock->SetMatrix(id, value); }
void RendererDeviceBase::SetTexture2D(int id, DeviceTexture texture) { m_intBlock->SetTexture2D(id, texture); }
void RendererDeviceBase::SetTextureCube(int id, DeviceTexture texture) { m_intBlock->SetTextureCube(id, texture); }
void RendererDeviceBase::SetProperty(int id, const float* values, unsigned char rows, unsigned char columns,
                                     unsigned int count) {
    m_intBlock->SetProperty(id, values, rows, columns, count, kPropertyNoTexture);
}

void RendererDeviceBase::SetFloat(const std::string& name, float value) { m_strBlock->SetFloat(name, value); }
void RendererDeviceBase::SetVector(const std::string& name, const Vector4f& value) {
    m_strBlock->SetVector(name, value);
}
void RendererDeviceBase::SetMatrix(const std::string& name, const Matrix4x4f& value) {
    m_strBlock->SetMatrix(name, value);
}
void RendererDeviceBase::SetTexture2D(const std::string& name, DeviceTexture texture) {
    m_strBlock->SetTexture2D(name, texture);
}
void RendererDeviceBase::SetTextureCube(const std::string& name, DeviceTexture texture) {
    m_strBlock->SetTextureCube(name, texture);
}
void RendererDeviceBase::SetProperty(const std::string& name, const float* values, unsigned char rows,
                                     unsigned char columns, unsigned int count) {
    m_strBlock->SetProperty(name, values, rows, columns, count, kPropertyNoTexture);
}

void RendererDeviceBase::setEnumNameList(const std::vector<std::string>& names) { m_enumNames = names; }

}  // namespace LustrinEngine
