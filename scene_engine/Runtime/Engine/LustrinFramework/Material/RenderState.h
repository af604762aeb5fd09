#pragma once
// How a pass rasterises, tests and blends: a RenderState holding five
// sub-states (viewport, scissor, rasterization, depth-stencil, colour
// blend), the depth-stencil state's two stencil faces and the colour-blend
// state's ordered attachments.  Every value setter writes the device
// record the state owns and raises event 1000 on the state; a RenderState
// re-raises the events of its five sub-states, so a pass listening on it
// learns of every change.  Stencil faces and attachments raise only on
// themselves: their values are read from them at every conversion.
//
// "...Name" companions name a material property that supplies the value
// at draw time; they are stored, serialised and cloned, and raise nothing.
//
// Viewport and scissor rects are resolved against the target size at draw
// time (PERCENT scales by it, PIXEL is used as is, NONE gives no rect);
// getPixelSizeState assembles the device's PipelineRenderState, allocated
// once per render state and refilled on every call.

#include <cstdint>

#include "foundation/Math/Rect.h"
#include "foundation/Math/Vector4f.h"
#include "foundation/Thread/SharePtr.h"
#include "graphics_device/RenderLib/GraphicDevice/RenderStateRecords.h"
#include "scene_engine/Runtime/Engine/Foundation/Name.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/EngineEnums.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Object.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/RTTIType.h"
#include "scene_engine/Runtime/Engine/Foundation/Vector.h"

namespace LustrinEngine {

class ViewportState : public Object {
    LTG_DECLARE_RTTI(ViewportState)
public:
    ViewportState();
    const Rect& getRect() const { return m_rect; }
    void setRect(const Rect& rect);
    float getMinDepth() const { return m_record.near; }
    void setMinDepth(float v);
    float getMaxDepth() const { return m_record.far; }
    void setMaxDepth(float v);
    LTGPortValueType getValueType() const { return m_portValueType; }
    void setValueType(LTGPortValueType t);
    const Name& getRectName() const { return m_rectName; }
    // The record holding the rect resolved for a target of that size, or
    // null (record untouched) for a NONE rect.
    const PipelineViewport* getPixelSizeState(float width, float height);

    Rect m_rect{0.0f, 0.0f, 1.0f, 1.0f};
    Name m_rectName;
    Name m_minDepthName;
    Name m_maxDepthName;
    LTGPortValueType m_portValueType = LTGPortValueType::PERCENT;

protected:
    ~ViewportState() override;

private:
    PipelineViewport m_record;
};

class ScissorState : public Object {
    LTG_DECLARE_RTTI(ScissorState)
public:
    ScissorState() = default;
    const Rect& getRect() const { return m_rect; }
    void setRect(const Rect& rect);
    LTGPortValueType getValueType() const { return m_portValueType; }
    void setValueType(LTGPortValueType t);
    const Name& getRectName() const { return m_rectName; }
    const PipelineScissor* getPixelSizeState(float width, float height);

    Rect m_rect{0.0f, 0.0f, 1.0f, 1.0f};
    Name m_rectName;
    LTGPortValueType m_portValueType = LTGPortValueType::PERCENT;

protected:
    ~ScissorState() override = default;

private:
    PipelineScissor m_record;
};

class RasterizationState : public Object {
    LTG_DECLARE_RTTI(RasterizationState)
public:
    RasterizationState() = default;
    bool getDepthClampEnable() const { return m_record.depthClampEnable; }
    void setDepthClampEnable(bool v) { store(m_record.depthClampEnable, v); }
    bool getRasterizerDiscardEnable() const { return m_record.rasterizerDiscardEnable; }
    void setRasterizerDiscardEnable(bool v) { store(m_record.rasterizerDiscardEnable, v); }
    LTGPolygonMode getPolygonMode() const { return m_record.polygonMode; }
    void setPolygonMode(LTGPolygonMode v) { store(m_record.polygonMode, v); }
    LTGCullFace getCullMode() const { return m_record.cullMode; }
    void setCullMode(LTGCullFace v) { store(m_record.cullMode, v); }
    LTGFrontFace getFrontFace() const { return m_record.frontFace; }
    void setFrontFace(LTGFrontFace v) { store(m_record.frontFace, v); }
    bool getDepthBiasEnable() const { return m_record.depthBiasEnable; }
    void setDepthBiasEnable(bool v) { store(m_record.depthBiasEnable, v); }
    float getDepthBiasConstantFactor() const { return m_record.depthBiasConstantFactor; }
    void setDepthBiasConstantFactor(float v) { store(m_record.depthBiasConstantFactor, v); }
    float getDepthBiasClamp() const { return m_record.depthBiasClamp; }
    void setDepthBiasClamp(float v) { store(m_record.depthBiasClamp, v); }
    float getDepthBiasSlopeFactor() const { return m_record.depthBiasSlopeFactor; }
    void setDepthBiasSlopeFactor(float v) { store(m_record.depthBiasSlopeFactor, v); }
    float getLineWidth() const { return m_record.lineWidth; }
    void setLineWidth(float v) { store(m_record.lineWidth, v); }
    const PipelineRasterization& record() const { return m_record; }

    Name m_depthClampEnableName, m_rasterizerDiscardEnableName, m_polygonModeName, m_cullModeName,
        m_frontFaceName, m_depthBiasEnableName, m_depthBiasConstantFactorName, m_depthBiasClampName,
        m_depthBiasSlopeFactorName, m_lineWidthName;

protected:
    ~RasterizationState() override = default;

private:
    template <class T>
    void store(T& field, T v) {
        field = v;
        invokeListener(1000, this);
    }
    PipelineRasterization m_record;
};

// There is nothing to set: multisampling follows the render target.
class MultisampleState : public Object {
    LTG_DECLARE_RTTI(MultisampleState)
public:
    MultisampleState() = default;

protected:
    ~MultisampleState() override = default;
};

class StencilOpState : public Object {
    LTG_DECLARE_RTTI(StencilOpState)
public:
    StencilOpState() = default;
    LTGStencilOp getFailOp() const { return m_record.failOp; }
    void setFailOp(LTGStencilOp v) { store(m_record.failOp, v); }
    LTGStencilOp getPassOp() const { return m_record.passOp; }
    void setPassOp(LTGStencilOp v) { store(m_record.passOp, v); }
    LTGStencilOp getDepthFailOp() const { return m_record.depthFailOp; }
    void setDepthFailOp(LTGStencilOp v) { store(m_record.depthFailOp, v); }
    LTGCompareOp getCompareOp() const { return m_record.compareOp; }
    void setCompareOp(LTGCompareOp v) { store(m_record.compareOp, v); }
    uint32_t getCompareMask() const { return m_record.compareMask; }
    void setCompareMask(uint32_t v) { store(m_record.compareMask, v); }
    uint32_t getWriteMask() const { return m_record.writeMask; }
    void setWriteMask(uint32_t v) { store(m_record.writeMask, v); }
    uint32_t getReference() const { return m_record.reference; }
    void setReference(uint32_t v) { store(m_record.reference, v); }
    const PipelineStencilOp& record() const { return m_record; }

    Name m_failOpName, m_passOpName, m_depthFailOpName, m_compareOpName, m_compareMaskName, m_writeMaskName,
        m_referenceName;

protected:
    ~StencilOpState() override = default;

private:
    template <class T>
    void store(T& field, T v) {
        field = v;
        invokeListener(1000, this);
    }
    PipelineStencilOp m_record;
};

class DepthStencilState : public Object {
    LTG_DECLARE_RTTI(DepthStencilState)
public:
    DepthStencilState();
    bool getDepthTestEnable() const { return m_record.depthTestEnable; }
    void setDepthTestEnable(bool v);
    LTGCompareOp getDepthCompareOp() const { return m_record.depthCompareOp; }
    void setDepthCompareOp(LTGCompareOp v);
    bool getDepthWriteEnable() const { return m_record.depthWriteEnable; }
    void setDepthWriteEnable(bool v);
    bool getStencilTestEnable() const { return m_record.stencilTestEnable; }
    void setStencilTestEnable(bool v);
    StencilOpState* getStencilFront() const { return m_stencilFront.get(); }
    void setStencilFront(SharePtr<StencilOpState> state);
    StencilOpState* getStencilBack() const { return m_stencilBack.get(); }
    void setStencilBack(SharePtr<StencilOpState> state);
    // The device record with the linked faces' current values.
    PipelineDepthStencil record() const;

    Name m_depthTestEnableName, m_depthCompareOpName, m_stencilTestEnableName;

protected:
    ~DepthStencilState() override;

private:
    PipelineDepthStencil m_record;
    SharePtr<StencilOpState> m_stencilFront;
    SharePtr<StencilOpState> m_stencilBack;
};

class ColorBlendAttachmentState : public Object {
    LTG_DECLARE_RTTI(ColorBlendAttachmentState)
public:
    ColorBlendAttachmentState() = default;
    bool getBlendEnable() const { return m_record.blendEnable; }
    void setBlendEnable(bool v) { store(m_record.blendEnable, v); }
    LTGBlendFactor getSrcColorBlendFactor() const { return m_record.srcColorBlendFactor; }
    void setSrcColorBlendFactor(LTGBlendFactor v) { store(m_record.srcColorBlendFactor, v); }
    LTGBlendFactor getDstColorBlendFactor() const { return m_record.dstColorBlendFactor; }
    void setDstColorBlendFactor(LTGBlendFactor v) { store(m_record.dstColorBlendFactor, v); }
    LTGBlendFactor getSrcAlphaBlendFactor() const { return m_record.srcAlphaBlendFactor; }
    void setSrcAlphaBlendFactor(LTGBlendFactor v) { store(m_record.srcAlphaBlendFactor, v); }
    LTGBlendFactor getDstAlphaBlendFactor() const { return m_record.dstAlphaBlendFactor; }
    void setDstAlphaBlendFactor(LTGBlendFactor v) { store(m_record.dstAlphaBlendFactor, v); }
    LTGBlendOp getColorBlendOp() const { return m_record.ColorBlendOp; }
    void setColorBlendOp(LTGBlendOp v) { store(m_record.ColorBlendOp, v); }
    LTGBlendOp getAlphaBlendOp() const { return m_record.AlphaBlendOp; }
    void setAlphaBlendOp(LTGBlendOp v) { store(m_record.AlphaBlendOp, v); }
    uint32_t getColorWriteMask() const { return uint32_t(m_record.colorWriteMask); }
    void setColorWriteMask(uint32_t v) { store(m_record.colorWriteMask, int32_t(v)); }
    const PipelineColorBlendAttachment& record() const { return m_record; }

protected:
    ~ColorBlendAttachmentState() override = default;

private:
    template <class T>
    void store(T& field, T v) {
        field = v;
        invokeListener(1000, this);
    }
    PipelineColorBlendAttachment m_record;
};

class ColorBlendState : public Object {
    LTG_DECLARE_RTTI(ColorBlendState)
public:
    ColorBlendState() = default;
    Vector4f getBlendConstants() const;
    void setBlendConstants(const Vector4f& v);
    // Shares the state's storage: the caller's list and the state's are one.
    Vector getAttachments() const { return m_attachments; }
    // Adopts the list and lists, in order, every element that is an
    // attachment state (anything else is skipped) for the device.
    void setAttachments(const Vector& list);
    void pushAttachment(SharePtr<ColorBlendAttachmentState> attachment, bool front);
    // The attachment states listed for the device, in order.
    const std::vector<SharePtr<ColorBlendAttachmentState>>& listed() const { return m_listed; }
    // The device record with the listed attachments' current values.
    PipelineColorBlend record() const;

    Name m_blendEnableName, m_blendFactorName, m_blendOpName;

protected:
    ~ColorBlendState() override;

private:
    float m_constants[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    Vector m_attachments;
    std::vector<SharePtr<ColorBlendAttachmentState>> m_listed;
};

class RenderState : public Object {
    LTG_DECLARE_RTTI(RenderState)
public:
    RenderState() = default;

    ViewportState* getViewportState() const { return m_viewport.get(); }
    void setViewportState(ViewportState* s) { replace(m_viewport, s); }
    ScissorState* getScissorState() const { return m_scissor.get(); }
    void setScissorState(ScissorState* s) { replace(m_scissor, s); }
    RasterizationState* getRasterizationState() const { return m_rasterization.get(); }
    void setRasterizationState(RasterizationState* s) { replace(m_rasterization, s); }
    DepthStencilState* getDepthStencilState() const { return m_depthstencil.get(); }
    void setDepthStencilState(DepthStencilState* s) { replace(m_depthstencil, s); }
    ColorBlendState* getColorBlendState() const { return m_colorBlend.get(); }
    void setColorBlendState(ColorBlendState* s) { replace(m_colorBlend, s); }

    // Bit 0: the viewport rect comes at draw time; bit 1: the scissor rect.
    int getDynamicStateMask() const { return m_dynamicStateMask; }
    void setDynamicStateMask(int mask) { m_dynamicStateMask = mask; }

    // The device record for a target of that size (pixels); the same record
    // for every call, refilled each time.
    SharePtr<PipelineRenderState> getPixelSizeState(float width, float height);

    static void onSubStateDirty(void* userData, void* sender, int eventId);

protected:
    ~RenderState() override;

private:
    template <class T>
    void replace(SharePtr<T>& slot, T* state) {
        if (slot.get() == state) return;
        if (slot) slot->removeListener(1000, &RenderState::onSubStateDirty, this);
        slot = state;
        if (slot) slot->addListener(1000, &RenderState::onSubStateDirty, this);
    }

    SharePtr<ViewportState> m_viewport;
    SharePtr<ScissorState> m_scissor;
    SharePtr<RasterizationState> m_rasterization;
    SharePtr<DepthStencilState> m_depthstencil;
    SharePtr<ColorBlendState> m_colorBlend;
    int m_dynamicStateMask = 0;
    SharePtr<PipelineRenderState> m_pipelineRenderState;
};

}  // namespace LustrinEngine
