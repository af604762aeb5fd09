#pragma once
// Named containers of render states for drawing: a technique is an ordered
// list of render states (one per pass), a material an ordered list of
// techniques with a current one, a store a named list of materials.  Shared
// objects; the lists hold references.  GL thread only.
#include <string>
#include <thread>
#include <vector>

#include "render_core/core/RenderState.h"

namespace VRC {

class Technique : public Resource, public ICloneObject<Technique> {
public:
    Technique() = default;
    void addRenderState(RenderState* state);
    RenderState* getRenderState(size_t i) const;
    RenderState* getRenderState(const std::string& name) const;
    // Replaces at i when i is below the count, else appends.
    void setRenderState(RenderState* state, size_t i);
    void removeRenderState(size_t i);
    void removeAllRenderStates() { m_renderStates.clear(); }
    size_t getRenderStateCount() const { return m_renderStates.size(); }
    // A new unnamed technique holding clones of the render states.
    Technique* clone() override;

private:
    std::vector<SharePtr<RenderState>> m_renderStates;
};

class Material : public Resource {
public:
    Material() = default;
    // The first technique added becomes current.
    void addTechnique(Technique* technique);
    Technique* getTechnique(size_t i) const;
    Technique* getTechnique(const std::string& name) const;
    // Removing the current technique makes the first remaining one current.
    void removeTechnique(size_t i);
    Technique* getCurrentTechnique() const { return m_currentTechnique; }
    size_t getTechniqueCount() const { return m_techniques.size(); }
    // The thread that made the material: its GL objects go there.
    std::thread::id ownerThread() const { return m_ownerThread; }
    Material* clone();
    // The float shader uniform `name` of the first pass of the first technique.
    float getFloat(const std::string& name) const;
    bool setFloat(const std::string& name, float value);

private:
    std::vector<SharePtr<Technique>> m_techniques;
    Technique* m_currentTechnique = nullptr;
    std::thread::id m_ownerThread = std::this_thread::get_id();
};

class MaterialStore : public Resource {
public:
    explicit MaterialStore(const std::string& name) : Resource(name) {}
    void addMaterial(Material* material);
    void setMaterial(size_t i, Material* material);
    Material* getMaterial(size_t i) const;
    Material* getMaterial(const std::string& name) const;
    size_t getMaterialNum() const { return m_materials.size(); }

private:
    std::vector<SharePtr<Material>> m_materials;
};

}  // namespace VRC
