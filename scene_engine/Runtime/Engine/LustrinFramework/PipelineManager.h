#pragma once
// The engine instance's cache of resource pipelines: by name (the caller's
// key), by id and by the scenes that use them.  A pipeline stays cached while
// anybody besides the cache holds it; a sweep moves the others to a release
// list, emptied by the next releasing sweep (each scene sync, or each lookup
// while every resource lives on one device).  Render thread only.

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "foundation/Thread/SharePtr.h"
#include "graphics_device/RenderLib/GraphicDevice/DeviceEnums.h"
#include "graphics_device/RenderLib/GraphicDevice/DeviceRecords.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/ResourcePipeline.h"

namespace LustrinEngine {

class Scene;

class PipelineManager {
public:
    PipelineManager();
    ~PipelineManager();
    PipelineManager(const PipelineManager&) = delete;
    PipelineManager& operator=(const PipelineManager&) = delete;

    void init() {}
    void deinit();

    SharePtr<ResourcePipeline> getPipeline(const std::string& name);
    SharePtr<ResourcePipeline> createPipeline(const std::string& name, const std::vector<ShaderDesc>& shaders,
                                              const VertexAttribMapWrap* attribs, RendererType type);
    SharePtr<ResourcePipeline> createPipeline(const std::string& name, handle_ShaderKeywordProgram_t* program,
                                              const VertexAttribMapWrap* attribs, RendererType type);
    void clearUnusedPipelines(bool releaseNow);
    void setPipelineScene(int64_t id, Scene* scene);
    void syncResource(Scene* scene);

    size_t getCachedCount() const { return m_byName.size(); }
    size_t getPendingReleaseCount() const { return m_toRelease.size(); }
    int64_t getNextId() const { return m_nextId; }
    // The pipelines a scene uses; null for a scene never seen.
    const std::unordered_set<ResourcePipeline*>* getScenePipelines(Scene* scene) const;

private:
    template <class Source>
    SharePtr<ResourcePipeline> create(const std::string& name, const Source& source,
                                      const VertexAttribMapWrap* attribs, RendererType type);

    // Ordered by name, so sweeps run in one order.
    std::map<std::string, SharePtr<ResourcePipeline>> m_byName;
    std::unordered_map<int64_t, ResourcePipeline*> m_byId;
    std::unordered_map<Scene*, std::unordered_set<ResourcePipeline*>> m_byScene;
    int64_t m_nextId = 0;
    std::vector<SharePtr<ResourcePipeline>> m_toRelease;
};

}  // namespace LustrinEngine
