#pragma once
// Turns material descriptions into render-core objects: a material store of
// materials, techniques and engine passes with programs, value uniforms,
// auto-bound uniforms and sampler bindings.  Stateless; every result is a new
// shared object (null on failure).  Shader texts and images are the caller's:
// its loader has read (and confined) the files a description names, put the
// texts into the shader descriptions and registered the images in the
// resource map under the path written in the description.

#include <string>
#include <unordered_map>

#include "render_core/core/SharePtr.h"

namespace VRC {
class MaterialStore;
class Material;
class Technique;
class Program;
class Resource;
class RenderEngine;
class ShaderUniform;
class TextureState;
}  // namespace VRC

namespace QuorEngine {

class AutoLinkUniformConfig;
class MaterialConfig;
class MaterialStoreConfig;
class Pass;
class PassConfig;
class PassShaderConfig;
class SamplerUniformConfig;
class TechniqueConfig;
class UniformAutoBinding;
class ValueUniformConfig;

using ResourceMap = std::unordered_map<std::string, VRC::Resource*>;

class MaterialFactory {
public:
    // Named by `name`, not by the description's own name; materials up to the first that fails.
    static VRC::SharePtr<VRC::MaterialStore> createMaterialStore(const std::string& name,
                                                                 MaterialStoreConfig* config,
                                                                 VRC::RenderEngine* engine, ResourceMap& resources);
    static VRC::SharePtr<VRC::Material> createMaterial(MaterialConfig* config, VRC::RenderEngine* engine,
                                                       ResourceMap& resources);
    // Passes up to the first that cannot be made.  A pass that renders to a
    // texture makes later passes of the technique sample it under its name.
    static VRC::SharePtr<VRC::Technique> createTechnique(TechniqueConfig* config, VRC::RenderEngine* engine,
                                                         ResourceMap& resources);
    static VRC::SharePtr<Pass> createPass(PassConfig* config, VRC::RenderEngine* engine, ResourceMap& resources);
    // Programs are shared by name; the name carries both source paths, the
    // definitions and a hash of both texts, so equal names mean equal sources.
    static VRC::SharePtr<VRC::Program> createProgram(VRC::RenderEngine* engine, PassShaderConfig* vertex,
                                                     PassShaderConfig* fragment);
    static VRC::SharePtr<VRC::ShaderUniform> createValueUniform(ValueUniformConfig* config);
    static VRC::SharePtr<UniformAutoBinding> createAutoLinkUniform(AutoLinkUniformConfig* config);
    static VRC::SharePtr<VRC::TextureState> createSamplerUniform(SamplerUniformConfig* config,
                                                                 ResourceMap& resources);
};

}  // namespace QuorEngine
