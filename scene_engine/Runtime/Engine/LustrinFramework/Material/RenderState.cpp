#include "scene_engine/Runtime/Engine/LustrinFramework/Material/RenderState.h"

#include "scene_engine/Runtime/Engine/Foundation/Rtti/Method.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Property.h"

namespace LustrinEngine {

LTG_CLASS_RTTI(ViewportState, Object, "ViewportState", "LustrinEngine::ViewportState",
               Property::bind("rect", &ViewportState::getRect, &ViewportState::setRect, 7);
               Property::bind("rectName", &ViewportState::m_rectName, 7);
               Property::bind("minDepth", &ViewportState::getMinDepth, &ViewportState::setMinDepth, 7);
               Property::bind("minDepthName", &ViewportState::m_minDepthName, 7);
               Property::bind("maxDepth", &ViewportState::getMaxDepth, &ViewportState::setMaxDepth, 7);
               Property::bind("maxDepthName", &ViewportState::m_maxDepthName, 7);
               Property::bind("portValueType", &ViewportState::getValueType, &ViewportState::setValueType, 7);)

LTG_CLASS_RTTI(ScissorState, Object, "ScissorState", "LustrinEngine::ScissorState",
               Property::bind("rect", &ScissorState::getRect, &ScissorState::setRect, 7);
               Property::bind("rectName", &ScissorState::m_rectName, 7);
               Property::bind("portValueType", &ScissorState::getValueType, &ScissorState::setValueType, 7);)

#define LTG_STATE_VALUE(Class, name, Getter, Setter) Property::bind(name, &Class::Getter, &Class::Setter, 7);
#define LTG_STATE_NAME(Class, name, member) Property::bind(name, &Class::member, 7);

LTG_CLASS_RTTI(RasterizationState, Object, "RasterizationState", "LustrinEngine::RasterizationState",
               using R = RasterizationState;
               LTG_STATE_VALUE(R, "depthClampEnable", getDepthClampEnable, setDepthClampEnable)
               LTG_STATE_NAME(R, "depthClampEnableName", m_depthClampEnableName)
               LTG_STATE_VALUE(R, "rasterizerDiscardEnable", getRasterizerDiscardEnable, setRasterizerDiscardEnable)
               LTG_STATE_NAME(R, "rasterizerDiscardEnableName", m_rasterizerDiscardEnableName)
               LTG_STATE_VALUE(R, "polygonMode", getPolygonMode, setPolygonMode)
               LTG_STATE_NAME(R, "polygonModeName", m_polygonModeName)
               LTG_STATE_VALUE(R, "cullMode", getCullMode, setCullMode)
               LTG_STATE_NAME(R, "cullModeName", m_cullModeName)
               LTG_STATE_VALUE(R, "frontFace", getFrontFace, setFrontFace)
               LTG_STATE_NAME(R, "frontFaceName", m_frontFaceName)
               LTG_STATE_VALUE(R, "depthBiasEnable", getDepthBiasEnable, setDepthBiasEnable)
               LTG_STATE_NAME(R, "depthBiasEnableName", m_depthBiasEnableName)
               LTG_STATE_VALUE(R, "depthBiasConstantFactor", getDepthBiasConstantFactor, setDepthBiasConstantFactor)
               LTG_STATE_NAME(R, "depthBiasConstantFactorName", m_depthBiasConstantFactorName)
               LTG_STATE_VALUE(R, "depthBiasClamp", getDepthBiasClamp, setDepthBiasClamp)
               LTG_STATE_NAME(R, "depthBiasClampName", m_depthBiasClampName)
               LTG_STATE_VALUE(R, "depthBiasSlopeFactor", getDepthBiasSlopeFactor, setDepthBiasSlopeFactor)
               LTG_STATE_NAME(R, "depthBiasSlopeFactorName", m_depthBiasSlopeFactorName)
               LTG_STATE_VALUE(R, "lineWidth", getLineWidth, setLineWidth)
               LTG_STATE_NAME(R, "lineWidthName", m_lineWidthName))

LTG_CLASS_RTTI(MultisampleState, Object, "MultisampleState", "LustrinEngine::MultisampleState", )

LTG_CLASS_RTTI(StencilOpState, Object, "StencilOpState", "LustrinEngine::StencilOpState",
               using S = StencilOpState;
               LTG_STATE_VALUE(S, "failOp", getFailOp, setFailOp)
               LTG_STATE_NAME(S, "failOpName", m_failOpName)
               LTG_STATE_VALUE(S, "passOp", getPassOp, setPassOp)
               LTG_STATE_NAME(S, "passOpName", m_passOpName)
               LTG_STATE_VALUE(S, "depthFailOp", getDepthFailOp, setDepthFailOp)
               LTG_STATE_NAME(S, "depthFailOpName", m_depthFailOpName)
               LTG_STATE_VALUE(S, "compareOp", getCompareOp, setCompareOp)
               LTG_STATE_NAME(S, "compareOpName", m_compareOpName)
               LTG_STATE_VALUE(S, "compareMask", getCompareMask, setCompareMask)
               LTG_STATE_NAME(S, "compareMaskName", m_compareMaskName)
               LTG_STATE_VALUE(S, "writeMask", getWriteMask, setWriteMask)
               LTG_STATE_NAME(S, "writeMaskName", m_writeMaskName)
               LTG_STATE_VALUE(S, "reference", getReference, setReference)
               LTG_STATE_NAME(S, "referenceName", m_referenceName))

LTG_CLASS_RTTI(DepthStencilState, Object, "DepthStencilState", "LustrinEngine::DepthStencilState",
               using D = DepthStencilState;
               LTG_STATE_VALUE(D, "depthTestEnable", getDepthTestEnable, setDepthTestEnable)
               LTG_STATE_NAME(D, "depthTestEnableName", m_depthTestEnableName)
               LTG_STATE_VALUE(D, "depthCompareOp", getDepthCompareOp, setDepthCompareOp)
               LTG_STATE_NAME(D, "depthCompareOpName", m_depthCompareOpName)
               LTG_STATE_VALUE(D, "depthWriteEnable", getDepthWriteEnable, setDepthWriteEnable)
               LTG_STATE_VALUE(D, "stencilTestEnable", getStencilTestEnable, setStencilTestEnable)
               LTG_STATE_NAME(D, "stencilTestEnableName", m_stencilTestEnableName)
               LTG_STATE_VALUE(D, "stencilFront", getStencilFront, setStencilFront)
               LTG_STATE_VALUE(D, "stencilBack", getStencilBack, setStencilBack))

LTG_CLASS_RTTI(ColorBlendAttachmentState, Object, "ColorBlendAttachmentState",
               "LustrinEngine::ColorBlendAttachmentState",
               using C = ColorBlendAttachmentState;
               LTG_STATE_VALUE(C, "blendEnable", getBlendEnable, setBlendEnable)
               LTG_STATE_VALUE(C, "srcColorBlendFactor", getSrcColorBlendFactor, setSrcColorBlendFactor)
               LTG_STATE_VALUE(C, "dstColorBlendFactor", getDstColorBlendFactor, setDstColorBlendFactor)
               LTG_STATE_VALUE(C, "srcAlphaBlendFactor", getSrcAlphaBlendFactor, setSrcAlphaBlendFactor)
               LTG_STATE_VALUE(C, "dstAlphaBlendFactor", getDstAlphaBlendFactor, setDstAlphaBlendFactor)
               LTG_STATE_VALUE(C, "colorWriteMask", getColorWriteMask, setColorWriteMask)
               LTG_STATE_VALUE(C, "ColorBlendOp", getColorBlendOp, setColorBlendOp)
               LTG_STATE_VALUE(C, "AlphaBlendOp", getAlphaBlendOp, setAlphaBlendOp))

LTG_CLASS_RTTI(ColorBlendState, Object, "ColorBlendState", "LustrinEngine::ColorBlendState",
               using B = ColorBlendState;
               LTG_STATE_VALUE(B, "blendConstants", getBlendConstants, setBlendConstants)
               LTG_STATE_NAME(B, "blendEnableName", m_blendEnableName)
               LTG_STATE_NAME(B, "blendFactorName", m_blendFactorName)
               LTG_STATE_NAME(B, "blendOpName", m_blendOpName)
               LTG_STATE_VALUE(B, "attachments", getAttachments, setAttachments)
               Method::bind(Method::sig("pushAttachment"), &ColorBlendState::pushAttachment);)

LTG_CLASS_RTTI(RenderState, Object, "RenderState", "LustrinEngine::RenderState",
               using RS = RenderState;
               LTG_STATE_VALUE(RS, "viewport", getViewportState, setViewportState)
               LTG_STATE_VALUE(RS, "scissor", getScissorState, setScissorState)
               LTG_STATE_VALUE(RS, "rasterization", getRasterizationState, setRasterizationState)
               LTG_STATE_VALUE(RS, "depthstencil", getDepthStencilState, setDepthStencilState)
               LTG_STATE_VALUE(RS, "colorBlend", getColorBlendState, setColorBlendState))

#undef LTG_STATE_VALUE
#undef LTG_STATE_NAME

namespace {

// PIXEL rects and targets of size 0 × 0 take the rect as it is; PERCENT
// scales it by the target; NONE gives no rect.
bool resolveRect(const Rect& rect, LTGPortValueType type, float width, float height, Rect& out) {
    if (type == LTGPortValueType::PIXEL || (width == 0.0f && height == 0.0f)) {
        out = rect;
        return true;
    }
    if (type != LTGPortValueType::PERCENT) return false;
    out = Rect(rect.x * width, rect.y * height, rect.width * width, rect.height * height);
    return true;
}

// Viewport and scissor records share their x, y, width and height fields.
template <class Record>
const Record* resolveInto(const Rect& rect, LTGPortValueType type, float width, float height, Record& record) {
    Rect r;
    if (!resolveRect(rect, type, width, height, r)) return nullptr;
    record.x = r.x;
    record.y = r.y;
    record.width = r.width;
    record.height = r.height;
    return &record;
}

}  // namespace

// ---- viewport and scissor ---------------------------------------------------

ViewportState::ViewportState() = default;

ViewportState::~ViewportState() = default;

void ViewportState::setRect(const Rect& rect) {
    m_rect = rect;
    invokeListener(1000, this);
}

void ViewportState::setMinDepth(float v) {
    m_record.near = v;
    invokeListener(1000, this);
}

void ViewportState::setMaxDepth(float v) {
    m_record.far = v;
    invokeListener(1000, this);
}

void ViewportState::setValueType(LTGPortValueType t) {
    m_portValueType = t;
    invokeListener(1000, this);
}

const PipelineViewport* ViewportState::getPixelSizeState(float width, float height) {
    return resolveInto(m_rect, m_portValueType, width, height, m_record);
}

void ScissorState::setRect(const Rect& rect) {
    m_rect = rect;
    invokeListener(1000, this);
}

void ScissorState::setValueType(LTGPortValueType t) {
    m_portValueType = t;
    invokeListener(1000, this);
}

const PipelineScissor* ScissorState::getPixelSizeState(float width, float height) {
    return resolveInto(m_rect, m_portValueType, width, height, m_record);
}

// ---- depth and stencil -------------------------------------------------------

DepthStencilState::DepthStencilState() {
    m_record.depthWriteEnable = true;
    m_record.depthCompareOp = LTGCompareOp::LESS;
}

DepthStencilState::~DepthStencilState() {
    m_stencilBack = nullptr;
    m_stencilFront = nullptr;
}

void DepthStencilState::setDepthTestEnable(bool v) {
    m_record.depthTestEnable = v;
    invokeListener(1000, this);
}

void DepthStencilState::setDepthCompareOp(LTGCompareOp v) {
    m_record.depthCompareOp = v;
    invokeListener(1000, this);
}

void DepthStencilState::setDepthWriteEnable(bool v) {
    m_record.depthWriteEnable = v;
    invokeListener(1000, this);
}

void DepthStencilState::setStencilTestEnable(bool v) {
    m_record.stencilTestEnable = v;
    invokeListener(1000, this);
}

void DepthStencilState::setStencilFront(SharePtr<StencilOpState> state) {
    m_stencilFront = state;
    invokeListener(1000, this);
}

void DepthStencilState::setStencilBack(SharePtr<StencilOpState> state) {
    m_stencilBack = state;
    invokeListener(1000, this);
}

PipelineDepthStencil DepthStencilState::record() const {
    PipelineDepthStencil r = m_record;
    if (m_stencilFront) r.stencilFront = m_stencilFront->record();
    if (m_stencilBack) r.stencilBack = m_stencilBack->record();
    return r;
}

// ---- colour blending ---------------------------------------------------------

ColorBlendState::~ColorBlendState() {
    m_listed.clear();
    m_attachments = Vector();
}

Vector4f ColorBlendState::getBlendConstants() const {
    return Vector4f(m_constants[0], m_constants[1], m_constants[2], m_constants[3]);
}

void ColorBlendState::setBlendConstants(const Vector4f& v) {
    m_constants[0] = v.x;
    m_constants[1] = v.y;
    m_constants[2] = v.z;
    m_constants[3] = v.w;
    invokeListener(1000, this);
}

void ColorBlendState::setAttachments(const Vector& list) {
    m_attachments = list;
    m_listed.clear();
    for (int i = 0; i < m_attachments.size(); ++i) {
        // Only attachment states describe a colour attachment; other values
        // (numbers, nulls, objects of other classes) are not listed.
        Object* o = m_attachments[i].isObject() ? m_attachments[i].getObject() : nullptr;
        if (auto* a = dynamic_cast<ColorBlendAttachmentState*>(o)) m_listed.emplace_back(a);
    }
    invokeListener(1000, this);
}

void ColorBlendState::pushAttachment(SharePtr<ColorBlendAttachmentState> attachment, bool front) {
    const Variant value(static_cast<Object*>(attachment.get()));
    if (front)
        m_attachments.pushFront(value);
    else
        m_attachments.pushBack(value);
    setAttachments(m_attachments);
}

PipelineColorBlend ColorBlendState::record() const {
    PipelineColorBlend r;
    r.attachments.reserve(m_listed.size());
    for (const SharePtr<ColorBlendAttachmentState>& a : m_listed) r.attachments.push_back(a->record());
    for (int i = 0; i < 4; ++i) r.blendConstants[i] = m_constants[i];
    return r;
}

// ---- render state ------------------------------------------------------------

RenderState::~RenderState() {
    m_pipelineRenderState = nullptr;
    // A sub-state shared with other owners must never call back into this one.
    setColorBlendState(nullptr);
    setDepthStencilState(nullptr);
    setRasterizationState(nullptr);
    setScissorState(nullptr);
    setViewportState(nullptr);
}

void RenderState::onSubStateDirty(void* userData, void*, int eventId) {
    if (eventId == 1000) static_cast<RenderState*>(userData)->invokeListener(1000, userData);
}

SharePtr<PipelineRenderState> RenderState::getPixelSizeState(float width, float height) {
    if (!m_pipelineRenderState) m_pipelineRenderState = SharePtr<PipelineRenderState>(new PipelineRenderState());
    PipelineRenderState& r = *m_pipelineRenderState;
    const PipelineViewport* viewport = m_viewport ? m_viewport->getPixelSizeState(width, height) : nullptr;
    if (viewport)
        r.viewport = *viewport;
    else
        r.viewport.reset();
    const PipelineScissor* scissor = m_scissor ? m_scissor->getPixelSizeState(width, height) : nullptr;
    if (scissor)
        r.scissor = *scissor;
    else
        r.scissor.reset();
    if (m_rasterization)
        r.rasterization = m_rasterization->record();
    else
        r.rasterization.reset();
    if (m_depthstencil)
        r.depthstencil = m_depthstencil->record();
    else
        r.depthstencil.reset();
    if (m_colorBlend)
        r.colorBlend = m_colorBlend->record();
    else
        r.colorBlend.reset();
    r.dynamic = uint8_t(m_dynamicStateMask);
    return m_pipelineRenderState;
}

}  // namespace LustrinEngine
