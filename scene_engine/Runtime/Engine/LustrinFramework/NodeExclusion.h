#pragma once
// Effect-node exclusion: entities of merged packages compete under a scene
// key; NodeExclusionSystem shows the first of each competition (with its link
// group) and hides the rest, recomputing only in frames where something
// changed.  Frame thread only.
//
// Design rules:
// - Exclusions are kept in registration order and a scene-key group's
//   members in the order they joined, so which of two equal competitors is
//   shown (the first registered) is the same on every run.

#include <string>
#include <unordered_map>
#include <vector>

#include "scene_engine/Runtime/Engine/Foundation/Rtti/EngineEnums.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Component.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/System.h"

namespace LustrinEngine {

class EffectNodeExclusion : public Component {
    LTG_DECLARE_RTTI(EffectNodeExclusion)
public:
    EffectNodeExclusion() = default;
    bool isUniqueInEntity() const override { return false; }
    // Applies a decision: the base shows or hides the owning entity.
    virtual void handleExclusion(bool show);

    int getGroupId() const { return m_groupId; }
    void setGroupId(int id);
    std::string getSceneKey() const { return m_sceneKey; }
    void setSceneKey(const std::string& key);
    int getPriority() const { return m_priority; }
    void setPriority(int priority);
    LTGExclusiveType getExclusiveType() const { return m_exclusiveType; }
    void setExclusiveType(LTGExclusiveType type);
    bool isDirty() const { return m_dirty; }
    void clearDirty() { m_dirty = false; }

private:
    int m_groupId = -1;
    std::string m_sceneKey;
    int m_priority = 1000;
    LTGExclusiveType m_exclusiveType = LTGExclusiveType::ALL;
    bool m_dirty = false;
};

class NodeExclusionSystem : public System {
    LTG_DECLARE_RTTI(NodeExclusionSystem)
public:
    NodeExclusionSystem();
    void onNotifyComponentAdded(Component* component) override;
    void onNotifyComponentRemoved(Component* component) override;
    void onUpdate(double dt) override;

    Entity* find(Entity* entity);
    void merge(Entity* a, Entity* b);
    // How many recomputations ran (a change shows as one more).
    int recomputations() const { return m_recomputations; }

private:
    void recompute(const std::vector<EffectNodeExclusion*>& competing, const std::vector<EffectNodeExclusion*>& only);

    std::unordered_map<Entity*, Entity*> m_parents;
    // Registration order, with the component enabled flag last seen.
    std::vector<std::pair<EffectNodeExclusion*, bool>> m_exclusions;
    bool m_dirty = false;
    int m_recomputations = 0;
};

}  // namespace LustrinEngine
