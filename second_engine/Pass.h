#pragma once
// A render-core render state with what the engine adds: a render queue, an
// optional render-to-texture target with its enable switch, the pass it was
// cloned from (the sort key that groups draws sharing a material pass) and
// the automatically bound uniforms applied before each draw.

#include <cstdint>
#include <string>
#include <vector>

#include "render_core/core/RenderState.h"
#include "render_core/core/SharePtr.h"
#include "render_core/core/Texture.h"

namespace QuorEngine {

class UniformAutoBinding;
struct RenderData;

class Pass : public VRC::RenderState {
public:
    enum RenderQueue : uint32_t {
        QUEUE_BACKGROUND = 1000,
        QUEUE_OPAQUE = 2000,
        QUEUE_TRANSPARENT = 3000,
        QUEUE_OVERLAY = 4000,
    };

    Pass();
    // Clones every uniform; keeps queue, target and the first source pass.
    Pass* clone() override;
    // False (nothing changed) when a uniform of that name exists.
    bool addUniform(VRC::Uniform* uniform) override;
    void removeUniform(const std::string& name) override;
    void removeUniform(VRC::Uniform* uniform) override;
    // Binds every auto binding for this draw.
    void apply(const RenderData& data);

    const std::vector<VRC::SharePtr<UniformAutoBinding>>& getAutoBindings() const {
        return m_autoBindings;
    }
    Pass* getSourcePass() const { return m_sourcePass; }

    std::vector<VRC::SharePtr<UniformAutoBinding>> m_autoBindings;
    uint32_t m_renderQueue = QUEUE_OPAQUE;
    VRC::SharePtr<VRC::Texture> m_renderTarget;
    Pass* m_sourcePass;
    bool m_renderPassEnabled = true;
};

}  // namespace QuorEngine
