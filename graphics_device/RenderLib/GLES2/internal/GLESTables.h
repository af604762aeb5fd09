#pragma once
// Engine enumerations to GL values, shared by the GLES2 and GLES3 command buffers.
// The sampler maps (wrap and filter) are GLES2/SamplerMaps.h, shared with the renderer.

#include "graphics_device/RenderLib/GraphicDevice/DeviceEnums.h"

namespace LustrinEngine {

class CommandBufferGLES2;
struct uniform_info;
struct uniform_data;

namespace gles {

unsigned vertexDataType(LTGDataType type);
bool isNormalized(LTGDataType type);
bool isInteger(LTGDataType type);
unsigned cullFace(LTGCullFace face);
unsigned frontFace(LTGFrontFace face);
unsigned compareOp(LTGCompareOp op);
unsigned stencilOp(LTGStencilOp op);
unsigned blendOp(LTGBlendOp op);
unsigned blendFactor(LTGBlendFactor factor);
bool recordValueUniform(CommandBufferGLES2& cb, SymbolType type, int location, int count, const void* values);
int samplerElements(const uniform_info& info, const uniform_data& data);

}  // namespace gles
}  // namespace LustrinEngine
