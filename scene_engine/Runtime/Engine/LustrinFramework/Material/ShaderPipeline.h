#pragma once
// What a material draws with: for one pass list and one macro set, one
// built pipeline reference per pass (index = pass index) and the references
// of the static and skinned shadow-map passes.  When a shader asset has no
// shadow passes of its own, the build makes the built-in "StaticShadowPass"
// and "DynamicShadowPass", which write depth packed into RGBA.

#include <vector>

#include "foundation/Thread/RefBase.h"
#include "foundation/Thread/SharePtr.h"
#include "scene_engine/Runtime/Engine/Foundation/Map.h"
#include "scene_engine/Runtime/Engine/Foundation/Vector.h"



namespace LustrinEngine {

class Pass;
class PipelineRef;
struct handle_RenderPipeline_t;

class ShaderPipeline : public RefBase {
public:
    // Null for an empty list or a pass that cannot build (the references
    // built so far are given back).  A slot pointer may be null (no such
    // pass wanted); a slot holding null receives the built-in pass.
    static SharePtr<ShaderPipeline> build(const Vector& passes, const Map& macros, SharePtr<Pass>* selectionPass,
                                          SharePtr<Pass>* shadowMapStaticPass, SharePtr<Pass>* shadowMapDynamicPass);
    // The built-in shadow passes, made through the object manager.
    static Pass* createStaticShadowPass();
    static Pass* createDynamicShadowPass();

    PipelineRef* getPipelineRef(size_t index) const;
    PipelineRef* getSelectionPipelineRef() const;
    PipelineRef* getShadowMapPipelineRef(bool dynamic) const;
    handle_RenderPipeline_t* getDevicePipeline(size_t index) const;
    handle_RenderPipeline_t* getSelectionDevicePipeline() const;
    handle_RenderPipeline_t* getShadowMapDevicePipeline(bool dynamic) const;
    size_t size() const { return m_pipelines.size(); }
    void releasePipeline();

protected:
    ~ShaderPipeline() override;

private:
    std::vector<PipelineRef*> m_pipelines;
    PipelineRef* m_selectionPipeline = nullptr;
    PipelineRef* m_shadowMapStaticPipeline = nullptr;
    PipelineRef* m_shadowMapDynamicPipeline = nullptr;
};

// The shadow shader texts, exposed for tests.
namespace shadow_shaders {
extern const char* const kStaticVertex;
extern const char* const kStaticVertexMetal;
extern const char* const kSkinnedVertex;
extern const char* const kFragment;
extern const char* const kFragmentMetal;
}  // namespace shadow_shaders

}  // namespace LustrinEngine
