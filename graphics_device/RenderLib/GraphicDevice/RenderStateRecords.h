#pragma once
// Reference-counted fixed-function state of a render entity.  Every part of a
// PipelineRenderState is optional: an absent part keeps the back end's default.

#include <cstdint>
#include <optional>
#include <vector>

#include "foundation/Thread/RefBase.h"
#include "graphics_device/RenderLib/GraphicDevice/DeviceEnums.h"

namespace LustrinEngine {

struct PipelineViewport : public RefBase {
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
    float near = 0.0f;
    float far = 1.0f;
};

struct PipelineScissor {
    float x = 0.0f, y = 0.0f, width = 1.0f, height = 1.0f;
};

struct PipelineRasterization {
    bool depthClampEnable = false;
    bool rasterizerDiscardEnable = false;
    LTGPolygonMode polygonMode = LTGPolygonMode::FILL;
    LTGCullFace cullMode = LTGCullFace::NONE;
    LTGFrontFace frontFace = LTGFrontFace::COUNTER_CLOCKWISE;
    bool depthBiasEnable = false;
    float depthBiasConstantFactor = 0.0f;
    float depthBiasClamp = 1.0f;
    float depthBiasSlopeFactor = 1.0f;
    float lineWidth = 1.0f;  // not used by Metal
};

struct PipelineStencilOp {
    LTGStencilOp failOp = LTGStencilOp::KEEP;
    LTGStencilOp passOp = LTGStencilOp::KEEP;
    LTGStencilOp depthFailOp = LTGStencilOp::KEEP;
    LTGCompareOp compareOp = LTGCompareOp::ALWAYS;
    uint32_t compareMask = 0xFFFFFFFFu;
    uint32_t writeMask = 0xFFFFFFFFu;
    uint32_t reference = 0;
};

struct PipelineDepthStencil {
    bool depthTestEnable = false;
    bool depthWriteEnable = false;
    LTGCompareOp depthCompareOp = LTGCompareOp::NEVER;
    bool stencilTestEnable = false;
    std::optional<PipelineStencilOp> stencilFront;
    std::optional<PipelineStencilOp> stencilBack;
};

struct PipelineColorBlendAttachment {
    bool blendEnable = false;
    LTGBlendFactor srcColorBlendFactor = LTGBlendFactor::ONE;
    LTGBlendFactor dstColorBlendFactor = LTGBlendFactor::ZERO;
    LTGBlendFactor srcAlphaBlendFactor = LTGBlendFactor::ONE;
    LTGBlendFactor dstAlphaBlendFactor = LTGBlendFactor::ZERO;
    LTGBlendOp ColorBlendOp = LTGBlendOp::ADD;
    LTGBlendOp AlphaBlendOp = LTGBlendOp::ADD;
    int32_t colorWriteMask = 15;  // LTGColorMask bits
};

struct PipelineColorBlend {
    std::vector<PipelineColorBlendAttachment> attachments;  // one per colour attachment
    float blendConstants[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

struct PipelineRenderState : public RefBase {
    enum DynamicFlags : uint8_t {
        kDynamicViewport = 0x1,  // the viewport comes from the sequence
        kDynamicScissor = 0x2,   // the scissor comes from the sequence
    };

    std::optional<PipelineViewport> viewport;
    std::optional<PipelineScissor> scissor;
    std::optional<PipelineRasterization> rasterization;
    std::optional<PipelineDepthStencil> depthstencil;
    std::optional<PipelineColorBlend> colorBlend;
    uint8_t dynamic = 0;
};

}  // namespace LustrinEngine
