#include "scene_engine/Runtime/Engine/LustrinFramework/NodeExclusion.h"

#include <algorithm>
#include <unordered_set>

#include "scene_engine/Runtime/Engine/Foundation/Rtti/Property.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Entity.h"

namespace LustrinEngine {

LTG_CLASS_RTTI(EffectNodeExclusion, Component, "EffectNodeExclusion", "LustrinEngine::EffectNodeExclusion",
               Property::bind("groupId", &EffectNodeExclusion::getGroupId, &EffectNodeExclusion::setGroupId, 7);
               Property::bind("sceneKey", &EffectNodeExclusion::getSceneKey, &EffectNodeExclusion::setSceneKey, 7);
               Property::bind("priority", &EffectNodeExclusion::getPriority, &EffectNodeExclusion::setPriority, 7);)
LTG_CLASS_RTTI(NodeExclusionSystem, System, "NodeExclusionSystem", "LustrinEngine::NodeExclusionSystem", )

// ---- EffectNodeExclusion

void EffectNodeExclusion::handleExclusion(bool show) {
    if (Entity* e = getEntity()) e->setVisible(show);
}

void EffectNodeExclusion::setGroupId(int id) {
    if (id == m_groupId) return;
    m_groupId = id;
    m_dirty = true;
}

void EffectNodeExclusion::setSceneKey(const std::string& key) {
    if (key == m_sceneKey) return;
    m_sceneKey = key;
    m_dirty = true;
}

void EffectNodeExclusion::setPriority(int priority) {
    if (priority == m_priority) return;
    m_priority = priority;
    m_dirty = true;
}

void EffectNodeExclusion::setExclusiveType(LTGExclusiveType type) {
    if (type == m_exclusiveType) return;
    m_exclusiveType = type;
    m_dirty = true;
}

// ---- NodeExclusionSystem

namespace {

EffectNodeExclusion* asExclusion(Component* c) {
    return c && c->isInstanceOfRTTI(EffectNodeExclusion::getRTTIStatic()) ? static_cast<EffectNodeExclusion*>(c)
                                                                          : nullptr;
}

std::vector<EffectNodeExclusion*> exclusionsOf(Entity* e) {
    std::vector<EffectNodeExclusion*> out;
    Vector list = e->getComponentsBy(Name("EffectNodeExclusion"));
    for (int i = 0; i < list.size(); ++i)
        if (auto* x = asExclusion(static_cast<Component*>(list[i].getObject()))) out.push_back(x);
    return out;
}

std::string keyStem(const std::string& key) {
    return key.find('*') != std::string::npos && !key.empty() ? key.substr(0, key.size() - 1) : key;
}

}  // namespace

NodeExclusionSystem::NodeExclusionSystem() { m_parents.max_load_factor(1.0f); }

void NodeExclusionSystem::onNotifyComponentAdded(Component* component) {
    EffectNodeExclusion* x = asExclusion(component);
    if (!x) return;
    for (const auto& entry : m_exclusions)
        if (entry.first == x) return;
    m_exclusions.emplace_back(x, x->isEnabled());
    m_dirty = true;
}

void NodeExclusionSystem::onNotifyComponentRemoved(Component* component) {
    for (auto it = m_exclusions.begin(); it != m_exclusions.end(); ++it) {
        if (it->first == component) {
            m_exclusions.erase(it);
            m_dirty = true;
            return;
        }
    }
}

Entity* NodeExclusionSystem::find(Entity* entity) {
    auto it = m_parents.find(entity);
    if (it == m_parents.end() || it->second == entity) return entity;
    Entity* root = find(it->second);
    m_parents[entity] = root;
    return root;
}

void NodeExclusionSystem::merge(Entity* a, Entity* b) { m_parents[find(a)] = find(b); }

void NodeExclusionSystem::onUpdate(double) {
    std::vector<EffectNodeExclusion*> competing, only;
    for (auto& entry : m_exclusions) {
        EffectNodeExclusion* x = entry.first;
        if (x->isEnabled() != entry.second) {
            entry.second = x->isEnabled();
            m_dirty = true;
        }
        if (x->isDirty()) {
            m_dirty = true;
            x->clearDirty();
        }
        (x->getExclusiveType() == LTGExclusiveType::ONLY_EXCLUDED ? only : competing).push_back(x);
    }
    if (!m_dirty) return;
    recompute(competing, only);
    m_dirty = false;
}

void NodeExclusionSystem::recompute(const std::vector<EffectNodeExclusion*>& competing,
                                    const std::vector<EffectNodeExclusion*>& only) {
    ++m_recomputations;
    // 1. Link groups.
    m_parents.clear();
    std::vector<Entity*> order;
    std::vector<std::pair<int, std::vector<Entity*>>> byId;
    for (EffectNodeExclusion* x : competing) {
        Entity* e = x->getEntity();
        if (!e) continue;
        if (!m_parents.count(e)) order.push_back(e);
        m_parents[e] = e;
        if (x->getGroupId() == -1) continue;
        auto it = std::find_if(byId.begin(), byId.end(), [&](const auto& g) { return g.first == x->getGroupId(); });
        if (it == byId.end()) {
            byId.push_back({x->getGroupId(), {}});
            it = byId.end() - 1;
        }
        it->second.push_back(e);
    }
    for (const auto& g : byId)
        for (size_t i = 1; i < g.second.size(); ++i) merge(g.second[0], g.second[i]);
    auto linkGroupOf = [&](Entity* e) {
        std::vector<Entity*> members;
        Entity* root = find(e);
        for (Entity* other : order)
            if (find(other) == root) members.push_back(other);
        if (members.empty()) members.push_back(e);
        return members;
    };

    // 2. Scene-key groups, members in joining order.
    std::vector<std::pair<std::string, std::vector<EffectNodeExclusion*>>> groups;
    auto groupNamed = [&](const std::string& name) -> std::vector<EffectNodeExclusion*>& {
        for (auto& g : groups)
            if (g.first == name) return g.second;
        groups.push_back({name, {}});
        return groups.back().second;
    };
    std::vector<EffectNodeExclusion*> wildcards;
    for (EffectNodeExclusion* x : competing) {
        if (!x->isEnabled() || !x->getEntity()) continue;
        const std::string key = x->getSceneKey();
        if (key.find('*') != std::string::npos) {
            wildcards.push_back(x);
        } else {
            groupNamed(key).push_back(x);
        }
    }
    for (EffectNodeExclusion* x : wildcards) {
        const std::string prefix = keyStem(x->getSceneKey());
        bool matched = false;
        const size_t existing = groups.size();
        for (size_t i = 0; i < existing; ++i) {
            if (groups[i].first.find(prefix) != std::string::npos) {
                groups[i].second.push_back(x);
                matched = true;
            }
        }
        if (!matched) groupNamed(prefix).push_back(x);
    }

    // 3. Groups by the priority of their first member.
    std::stable_sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) {
        return a.second.front()->getPriority() < b.second.front()->getPriority();
    });

    // 4. Decisions.
    std::unordered_set<Entity*> decided;
    std::vector<Entity*> decidedOrder;
    for (const auto& g : groups) {
        bool blocked = false;
        bool first = true;
        for (EffectNodeExclusion* member : g.second) {
            Entity* e = member->getEntity();
            if (decided.count(e)) {
                blocked = true;
                continue;
            }
            const bool show = first && !blocked;
            for (Entity* linked : linkGroupOf(e)) {
                if (decided.insert(linked).second) decidedOrder.push_back(linked);
                for (EffectNodeExclusion* x : exclusionsOf(linked)) x->handleExclusion(show);
            }
            first = false;
        }
    }

    // 5. Exclusions that are only ever hidden, by a higher priority on their key.
    for (Entity* e : decidedOrder) {
        for (EffectNodeExclusion* c : exclusionsOf(e)) {
            const std::string key = keyStem(c->getSceneKey());
            for (EffectNodeExclusion* b : only) {
                if (b->getSceneKey().find(key) != std::string::npos && c->getPriority() > b->getPriority())
                    b->handleExclusion(false);
            }
        }
    }
}

}  // namespace LustrinEngine
