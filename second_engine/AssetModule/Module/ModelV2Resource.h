#pragma once
// One loaded model of a 3D sticker scene, carried from its loader to the
// entities that use it. It owns the archive model and animation (ended through
// the asset module) and the animation store configuration; material stores are
// only referred to.
#include <memory>
#include <string>
#include <vector>

#include "render_core/core/Resource.h"

namespace YM {
class AModel;
class AAnimation;
}  // namespace YM

namespace VRC {
class File;
class MaterialStore;
}  // namespace VRC

namespace QuorEngine {

class AnimationStoreConfig;

class ModelV2Resource : public VRC::Resource {
public:
    explicit ModelV2Resource(const std::string& name);
    ~ModelV2Resource() override;

    const YM::AModel* getModel() const { return m_model; }
    void setModel(const YM::AModel* model) { m_model = model; }
    const YM::AAnimation* getAnimation() const { return m_animation; }
    void setAnimation(const YM::AAnimation* animation) { m_animation = animation; }
    VRC::MaterialStore* getMaterial() const { return m_material; }
    void setMaterial(VRC::MaterialStore* material) { m_material = material; }

    // Takes the configuration out of the caller's pointer; the one held before is destroyed.
    void setAnimationStoreConfig(std::unique_ptr<AnimationStoreConfig>& config);
    AnimationStoreConfig* getAnimationStoreConfig() const { return m_animationStoreConfig.get(); }

    void addAlternativeMaterial(VRC::MaterialStore* store) { m_alternativeMaterials.push_back(store); }
    // Removes the first occurrence only.
    void removeAlternativeMaterial(VRC::MaterialStore* store);
    VRC::MaterialStore* getAlternativeMaterialAtIndex(int index) const;
    int getAlternativeMaterialCount() const { return int(m_alternativeMaterials.size()); }

    std::unique_ptr<VRC::File> m_modelFile;  // the descriptor file as the loader read it

private:
    const YM::AModel* m_model = nullptr;
    const YM::AAnimation* m_animation = nullptr;
    std::unique_ptr<AnimationStoreConfig> m_animationStoreConfig;
    VRC::MaterialStore* m_material = nullptr;
    std::vector<VRC::MaterialStore*> m_alternativeMaterials;
};

}  // namespace QuorEngine
