#pragma once
// The device-independent form of one shader pipeline: its stages (or a
// keyword program), the vertex attribute map, the back end it is meant for
// and the key it is cached under.  The device pipeline is compiled when
// first asked for, at most once (a rejected compile is not retried), and
// destroyed with the object; the per-object builtin uniforms the compiled
// program really declares are kept so that drawing binds only those.
// Render thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/Thread/RefBase.h"
#include "foundation/Thread/SharePtr.h"
#include "graphics_device/RenderLib/GraphicDevice/DeviceEnums.h"
#include "graphics_device/RenderLib/GraphicDevice/DeviceRecords.h"
#include "scene_engine/Runtime/Engine/Foundation/Name.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/UniformBuiltinName.h"

struct handle_ShaderKeywordProgram_t;

namespace LustrinEngine {

class ResourcePipeline : public RefBase {
public:
    // Copies each stage's source (exactly its length, plus a terminating
    // zero), so the caller's texts may go away.
    ResourcePipeline(const std::string& key, const std::vector<ShaderDesc>& shaders,
                     const VertexAttribMapWrap* attribs, RendererType type, int64_t id);
    ResourcePipeline(const std::string& key, handle_ShaderKeywordProgram_t* program,
                     const VertexAttribMapWrap* attribs, RendererType type, int64_t id);

    // Compiles first when nothing was tried yet; null when there is none.
    handle_RenderPipeline_t* getDevicePipeline();
    void syncResource();
    // Only while no device pipeline exists.
    void setRendererType(RendererType type);
    RendererType getRendererType() const { return m_rendererType; }
    const AutoBindingMap& getAutoBindingList() const { return m_autoBindings; }
    const std::string& getKey() const { return m_key; }
    int64_t getId() const { return m_id; }
    bool isSyncAttempted() const { return m_syncAttempted; }
    const std::vector<ShaderDesc>& getShaderDescs() const { return m_shaders; }

protected:
    ~ResourcePipeline() override;

private:
    std::string m_key;
    RendererType m_rendererType;
    handle_RenderPipeline_t* m_devicePipeline = nullptr;
    std::vector<ShaderDesc> m_shaders;
    handle_ShaderKeywordProgram_t* m_keywordProgram = nullptr;
    const VertexAttribMapWrap* m_attribs = nullptr;
    AutoBindingMap m_autoBindings;
    int64_t m_id;
    bool m_syncAttempted = false;
};

class PipelineRef;

// Whoever hands out PipelineRefs takes them back (a pass does).
class PipelineRefOwner {
public:
    virtual void releasePipeline(PipelineRef* ref) = 0;

protected:
    ~PipelineRefOwner() = default;
};

// A use-counted handle on one resource pipeline, owned by its pass.
class PipelineRef {
public:
    PipelineRef(PipelineRefOwner* pass, ResourcePipeline* pipeline, const Name& key);

    handle_RenderPipeline_t* getDevicePipeline();
    // The ref must have a pipeline.
    const AutoBindingMap& getAutoBindingList() const { return m_pipeline->getAutoBindingList(); }
    // Back to its pass; without one, the ref deletes itself when its count
    // reaches zero.
    void release();

    ResourcePipeline* getResourcePipeline() const { return m_pipeline.get(); }
    // Its pass rebuilds in place: holders of the ref see the new pipeline.
    void setResourcePipeline(ResourcePipeline* pipeline) { m_pipeline = pipeline; }
    const Name& getKey() const { return m_key; }
    int32_t m_useCount = 1;

private:
    PipelineRefOwner* m_pass;
    SharePtr<ResourcePipeline> m_pipeline;
    Name m_key;
};

}  // namespace LustrinEngine
