#pragma once
// Readers of one pass of a material file and of one uniform of its
// "uniforms" object.  Both return a new record owned by the caller, or null
// (everything read so far freed) when the node is not a valid description.

namespace VRC {
class WDJJson;
}

namespace QuorEngine {

class PassConfig;
class PassShaderConfig;
class UniformConfig;
class ValueUniformConfig;
class SamplerUniformConfig;

class PassParser {
public:
    static PassConfig* parsePass(VRC::WDJJson* node);
    // Depth, stencil, culling and blending members into the pass's render state.
    static void parsePassStateParam(VRC::WDJJson* node, PassConfig* pass);
    static bool parseUniforms(VRC::WDJJson* node, PassConfig* pass);
    static bool parsePassShaderArray(VRC::WDJJson* node, PassConfig* pass);
    static PassShaderConfig* parsePassShader(VRC::WDJJson* node);
    // The render queue of a "renderType" text ("Transparent+10" is 3010).
    static int toRenderQueue(const char* text);
};

class UniformParser {
public:
    // A string is an auto-link uniform, a number or array of numbers a value
    // uniform, an object a sampler; anything else (and []) is refused.
    static UniformConfig* parseUniform(VRC::WDJJson* node);
    static ValueUniformConfig* parseValueUniform(VRC::WDJJson* node);
    static SamplerUniformConfig* parseSamplerUniform(VRC::WDJJson* node);
};

}  // namespace QuorEngine
