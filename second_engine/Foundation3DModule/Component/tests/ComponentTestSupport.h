#pragma once
// Shared pieces of the 3D component tests: an engine whose opaque queue can
// be read back, render objects that show their extra streams, and builders
// for meshes with materials.

#include <memory>
#include <string>
#include <vector>

#include "render_core/core/CommandQueue.h"
#include "render_core/core/Material.h"
#include "render_core/core/Program.h"
#include "render_core/core/RenderObject.h"
#include "second_engine/Entity.h"
#include "second_engine/Foundation3DModule/Component/Mesh.h"
#include "second_engine/MaterialComponent.h"
#include "second_engine/Pass.h"
#include "second_engine/tests/EngineTestSupport.h"

namespace se3d_test {

class PeekQueue : public VRC::RenderCommandQueue {
public:
    PeekQueue() : VRC::RenderCommandQueue(nullptr, RT_OPAQUE) {}
    std::vector<VRC::RenderCommand*> renderCommands() const {
        std::vector<VRC::RenderCommand*> out;
        for (size_t i = m_next; i < m_commands.size(); ++i)
            if (m_commands[i]->m_type == VRC::CMD_RENDER)
                out.push_back(static_cast<VRC::RenderCommand*>(m_commands[i].get()));
        return out;
    }
    void drop() {
        m_commands.clear();
        m_next = 0;
    }
};

// Keeps the render-type-2 commands it is given.
class RecordingEngine : public se_test::NullRenderEngine {
public:
    RecordingEngine() {
        auto queue = std::make_unique<PeekQueue>();
        m_queue = queue.get();
        m_opaqueQueue = std::move(queue);
    }
    std::vector<VRC::RenderCommand*> commands() const { return m_queue->renderCommands(); }
    void drop() { m_queue->drop(); }

private:
    PeekQueue* m_queue;
};

class PeekObject : public VRC::RenderObject {
public:
    const VRC::BufferLayoutDescription* additional(const std::string& name) const {
        auto it = m_additionalLayouts.find(name);
        return it == m_additionalLayouts.end() ? nullptr : &it->second;
    }
};

// A program that is never built: commands with it are accepted.
class UnbuiltProgram : public VRC::Program {
public:
    UnbuiltProgram() : VRC::Program("unbuilt") {}
    int getAttributeId(const std::string&) override { return -1; }
    int getUniformId(const std::string&) override { return -1; }
    void doApply() override {}
};

inline VRC::SharePtr<QuorEngine::Pass> makePass(uint32_t queue) {
    VRC::SharePtr<QuorEngine::Pass> p(new QuorEngine::Pass());
    p->m_program = new UnbuiltProgram();
    p->m_renderQueue = queue;
    return p;
}

// Gives the entity a material whose current technique holds the passes.
inline void giveMaterial(QuorEngine::Entity* e, const std::vector<VRC::SharePtr<QuorEngine::Pass>>& passes) {
    auto* mc = e->addComponent<QuorEngine::MaterialComponent>();
    VRC::SharePtr<VRC::Material> material(new VRC::Material());
    VRC::SharePtr<VRC::Technique> technique(new VRC::Technique());
    for (const auto& p : passes) technique->addRenderState(p.get());
    material->addTechnique(technique.get());
    mc->setMaterial(material.get());
}

}  // namespace se3d_test
