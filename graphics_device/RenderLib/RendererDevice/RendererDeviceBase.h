#pragma once
// What the real back ends (OpenGL ES, Metal) share: the global shader
// properties, the enum name list, capabilities, limits, supported macros and
// the creation flags; the property setters, the attachment clears and the
// property-merging draw.  Operations a back end has no work for do nothing
// here; the back ends override what they need.

#include <string>
#include <unordered_set>
#include <vector>

#include "graphics_device/RenderLib/GraphicDevice/GraphicDevice.h"
#include "graphics_device/RenderLib/RendererDevice/DeviceProperty.h"
#include "graphics_device/RenderLib/RendererDevice/PropertyBlock.h"

namespace LustrinEngine {

class RendererDeviceBase : public RendererDeviceImpl {
public:
    explicit RendererDeviceBase(unsigned int flags);
    ~RendererDeviceBase() override;

    unsigned int getFlags() const { return m_flags; }
    const std::vector<std::string>& getEnumNameList() const { return m_enumNames; }

    using RendererDeviceImpl::clearAttachments;
    using RendererDeviceImpl::draw;

    // GPDeviceImpl
    void bind(bool force) override;
    void bindMainContext() override;
    void unbind(bool force) override;
    void unbindMainContext() override;
    void pause() override;
    void resume() override;
    void newFrame() override;
    void syncState() override;
    void syncState(unsigned long long mask) override;
    void pushState() override;
    void pushState(unsigned long long mask) override;
    void popState() override;
    void resetState(unsigned long long mask) override;

    // GraphicResource
    bool retireTexture(DeviceTexture texture) override;
    bool checkValid(DeviceTexture texture) override;

    // RendererDeviceImpl
    DeviceCaps* getOrInitCaps() override;
    DeviceLimits* getOrInitLimits() override;
    std::unordered_set<std::string> getSupportedMacros() override;
    void clearColorAttachment(float r, float g, float b, float a, handle_DeviceSequence_t* sequence) override;
    void clearDepthAttachment(float depth, handle_DeviceSequence_t* sequence) override;
    void clearStencilAttachment(unsigned int stencil, handle_DeviceSequence_t* sequence) override;
    void clearAttachments(float depth, unsigned int stencil, handle_DeviceSequence_t* sequence) override;
    void clearAttachments(float r, float g, float b, float a, float depth, handle_DeviceSequence_t* sequence) override;
    void clearAttachments(float r, float g, float b, float a, float depth, unsigned int stencil,
                          handle_DeviceSequence_t* sequence) override;
    // Applies the int block, the string block, the given properties and the
    // extra ones in that order (later ones win), then draws.
    void draw(handle_RenderEntity_t* entity, const PropertiesById& properties, const PropertiesById* extra,
              handle_DeviceSequence_t* sequence) override;
    SharePtr<PropertyBlockBase<int>> GetPropertyBlockInt() override;
    SharePtr<PropertyBlockBase<std::string>> GetPropertyBlockStr() override;
    std::unordered_map<std::string, SymbolType> getUniformNames(handle_RenderPipeline_t* pipeline) override;
    void finish() override;
    void SetFloat(int id, float value) override;
    void SetVector(int id, const Vector4f& value) override;
    void SetMatrix(int id, const Matrix4x4f& value) override;
    void SetTexture2D(int id, DeviceTexture texture) override;
    void SetTextureCube(int id, DeviceTexture texture) override;
    void SetProperty(int id, const float* values, unsigned char rows, unsigned char columns,
                     unsigned int count) override;
    void SetFloat(const std::string& name, float value) override;
    void SetVector(const std::string& name, const Vector4f& value) override;
    void SetMatrix(const std::string& name, const Matrix4x4f& value) override;
    void SetTexture2D(const std::string& name, DeviceTexture texture) override;
    void SetTextureCube(const std::string& name, DeviceTexture texture) override;
    void SetProperty(const std::string& name, const float* values, unsigned char rows, unsigned char columns,
                     unsigned int count) override;
    void setEnumNameList(const std::vector<std::string>& names) override;
    DeviceTexture createTextureFromExternalTexture(unsigned int* ids, void* native, ImageType type,
                                                   LTGPixelFormat format, int width, int height, bool textureYFlip,
                                                   bool rtYFlip, const char* name) override;
    DeviceTexture createTextureFromPlane(LTGPixelFormat format, nativeBuffer_convert_info* info) override;
    bool updateTextureWithPlane(DeviceTexture texture, LTGPixelFormat format, nativeBuffer_convert_info* info) override;
    void convertYuv2Rgb(HALColorSpace colorSpace, bool swapUV, FlipMode flip, RotateMode rotate, DeviceTexture y,
                        DeviceTexture uv, DeviceTexture dst) override;

protected:
    SharePtr<PropertyBlockBase<int>> m_intBlock;
    SharePtr<PropertyBlockBase<std::string>> m_strBlock;
    std::vector<std::string> m_enumNames;
    DeviceCaps m_caps = 0;
    std::unordered_set<std::string> m_supportedMacros;
    DeviceLimits m_limits;
    unsigned int m_flags;
};

}  // namespace LustrinEngine
