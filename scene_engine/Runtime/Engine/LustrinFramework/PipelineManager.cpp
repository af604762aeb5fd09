#include "scene_engine/Runtime/Engine/LustrinFramework/PipelineManager.h"

#include "scene_engine/Runtime/Engine/LustrinFramework/Quorer.h"

namespace LustrinEngine {

PipelineManager::PipelineManager() = default;

PipelineManager::~PipelineManager() { deinit(); }

void PipelineManager::deinit() {
    m_byId.clear();
    m_byScene.clear();
    // Moved out first: a dying pipeline may reach the instance's managers.
    std::map<std::string, SharePtr<ResourcePipeline>> cached;
    cached.swap(m_byName);
    std::vector<SharePtr<ResourcePipeline>> pending;
    pending.swap(m_toRelease);
}

SharePtr<ResourcePipeline> PipelineManager::getPipeline(const std::string& name) {
    Quorer* q = Quorer::current();
    clearUnusedPipelines(!(q && q->isMultiRendererDevice()));
    auto it = m_byName.find(name);
    return it == m_byName.end() ? SharePtr<ResourcePipeline>() : it->second;
}

template <class Source>
SharePtr<ResourcePipeline> PipelineManager::create(const std::string& name, const Source& source,
                                                   const VertexAttribMapWrap* attribs, RendererType type) {
    clearUnusedPipelines(false);
    auto it = m_byName.find(name);
    if (it != m_byName.end()) return it->second;
    SharePtr<ResourcePipeline> pipeline(new ResourcePipeline(name, source, attribs, type, m_nextId));
    m_byName[name] = pipeline;
    m_byId[m_nextId] = pipeline.get();
    ++m_nextId;
    return pipeline;
}

SharePtr<ResourcePipeline> PipelineManager::createPipeline(const std::string& name,
                                                           const std::vector<ShaderDesc>& shaders,
                                                           const VertexAttribMapWrap* attribs, RendererType type) {
    return create(name, shaders, attribs, type);
}

SharePtr<ResourcePipeline> PipelineManager::createPipeline(const std::string& name,
                                                           handle_ShaderKeywordProgram_t* program,
                                                           const VertexAttribMapWrap* attribs, RendererType type) {
    return create(name, program, attribs, type);
}

void PipelineManager::clearUnusedPipelines(bool releaseNow) {
    for (auto it = m_byName.begin(); it != m_byName.end();) {
        ResourcePipeline* pipeline = it->second.get();
        if (pipeline && pipeline->getRefCount() > 1) {
            ++it;
            continue;
        }
        if (pipeline) {
            for (auto scene = m_byScene.begin(); scene != m_byScene.end();) {
                scene->second.erase(pipeline);
                scene = scene->second.empty() ? m_byScene.erase(scene) : std::next(scene);
            }
            m_byId.erase(pipeline->getId());
        }
        m_toRelease.push_back(std::move(it->second));
        it = m_byName.erase(it);
    }
    if (releaseNow) {
        std::vector<SharePtr<ResourcePipeline>> pending;
        pending.swap(m_toRelease);
    }
}

void PipelineManager::setPipelineScene(int64_t id, Scene* scene) {
    auto it = m_byId.find(id);
    if (it == m_byId.end()) return;
    m_byScene[scene].insert(it->second);
}

void PipelineManager::syncResource(Scene* scene) {
    clearUnusedPipelines(true);
    if (scene) {
        for (ResourcePipeline* pipeline : m_byScene[scene]) pipeline->syncResource();
        return;
    }
    for (auto& entry : m_byName)
        if (entry.second) entry.second->syncResource();
}

const std::unordered_set<ResourcePipeline*>* PipelineManager::getScenePipelines(Scene* scene) const {
    auto it = m_byScene.find(scene);
    return it == m_byScene.end() ? nullptr : &it->second;
}

}  // namespace LustrinEngine
