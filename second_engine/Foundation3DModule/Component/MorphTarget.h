#pragma once
// Morph targets: per-channel blend shapes whose weighted per-vertex offsets
// are summed into offset buffers the morpher owns and handed to the mesh's
// render object as the extra vertex stream "morpher".  The base vertices are
// never modified.
//
// Design rules: target data comes from package archives and is outside
// input, so every index is checked against the buffers it addresses before
// use.  Only a weight change triggers a blend.  Frame thread only.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "render_core/core/BufferDescription.h"
#include "render_core/core/Name.h"
#include "second_engine/Component.h"
#include "second_engine/NameHash.h"
#include "second_engine/System.h"
#include "second_engine/WalkList.h"

namespace QuorEngine {

class Mesh;

// Names of the offset kinds, three floats each.
extern const char* const kMorphOffsetNames[4];

struct MorphTarget {
    float m_fullWeight = 1.0f;
    std::vector<uint32_t> m_vertexIndices;
    VRC::BufferLayoutDescription m_offsets;  // element i belongs to m_vertexIndices[i]

    std::shared_ptr<MorphTarget> clone() const;
};

class Morpher : public Component {
    QUOR_CLASS_NAMES("Morpher", "Component")

public:
    enum Flags : uint8_t { WEIGHTS_CHANGED = 1, TARGETS_CHANGED = 2, MESH_CHANGED = 4 };
    using TargetList = std::vector<std::shared_ptr<MorphTarget>>;

    void setBlendShapeWeight(const VRC::Name& channel, float weight);
    float getBlendShapeWeight(const VRC::Name& channel) const;
    void addMorphTarget(const VRC::Name& channel, const std::shared_ptr<MorphTarget>& target);
    void setMorphTarget(const VRC::Name& channel, const std::shared_ptr<MorphTarget>& target);
    MorphTarget* getMorphTarget(const VRC::Name& channel) const;
    MorphTarget* getMorphTarget(const VRC::Name& channel, size_t index) const;
    size_t getMorphTargetCount(const VRC::Name& channel) const;
    // Takes ownership of the zero-filled offset layout (one element per mesh vertex).
    void setOffsetBufferDescription(VRC::BufferLayoutDescription* layout) { m_offsetLayout.reset(layout); }
    VRC::BufferLayoutDescription* getOffsetBufferDescription() const { return m_offsetLayout.get(); }

    void updateNeutralMeshShape(Mesh* mesh);
    void onNotifyMeshComponentRemoved(Mesh* mesh);
    Mesh* getAttachedMesh();

    void onNotifyAttachedToEntity() override;
    void onNotifyDetachedToEntity() override {}
    void onUpdate(const FrameContext& context);
    Component* clone() override;

    void applyBlendShape();
    uint8_t getFlags() const { return m_flags; }

private:
    // Zeroes the offsets; false (with an error line) without an offset layout.
    bool restoreOffsetData();
    void addScaled(const MorphTarget& target, float factor);

    std::unordered_map<VRC::Name, TargetList, NameHash> m_targets;
    std::unordered_map<VRC::Name, float, NameHash> m_weights;
    Mesh* m_attachedMesh = nullptr;
    std::unique_ptr<VRC::BufferLayoutDescription> m_offsetLayout;
    uint8_t m_flags = WEIGHTS_CHANGED | TARGETS_CHANGED | MESH_CHANGED;
    std::vector<const MorphTarget*> m_scratch;  // a channel's usable targets
};

class MeshMorpherSystem : public RenderSystem {
    QUOR_CLASS_NAMES("MeshMorpherSystem", "RenderSystem")

public:
    void onNotifyComponentAdded(Component* component) override;
    void onNotifyComponentRemoved(Component* component) override;
    void onUpdate(unsigned int layer, double deltaTime) override;
    void onRender(unsigned int layer, const RenderContext& context) override {
        (void)layer;
        (void)context;
    }

private:
    WalkList<Morpher> m_morphers;
};

}  // namespace QuorEngine
