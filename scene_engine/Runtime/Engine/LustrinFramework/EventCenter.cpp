#include "scene_engine/Runtime/Engine/LustrinFramework/EventCenter.h"

#include <vector>

#include "scene_engine/Runtime/Engine/LustrinFramework/Event.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Scene.h"

namespace LustrinEngine {

LTG_CLASS_RTTI(EventCenter, Object, "EventCenter", "LustrinEngine::EventCenter")

EventCenter::EventCenter() = default;
EventCenter::~EventCenter() = default;

void EventCenter::addScene(Scene* scene) {
    if (!scene) return;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_scenes[scene->getPath()] = scene;
}

void EventCenter::removeScene(const std::string& path) {
    SharePtr<Scene> dropped;  // released after the mutex, in case it was the last holder
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_scenes.find(path);
    if (it == m_scenes.end()) return;
    dropped = it->second;
    m_scenes.erase(it);
}

int EventCenter::postEvent(Event* event, Scene* scene) {
    if (!event) return 0;
    int accepted = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (scene) {
            accepted += scene->postEventAccepted(event) ? 1 : 0;
        } else {
            for (auto& entry : m_scenes) accepted += entry.second->postEventAccepted(event) ? 1 : 0;
        }
    }
    invokeListener(EVENT_CENTER_POSTED, event);
    return accepted;
}

void EventCenter::sendEvent(Event* event, Scene* scene) {
    if (!event) return;
    if (scene) {
        scene->sendEvent(event);
        return;
    }
    std::vector<SharePtr<Scene>> scenes;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        scenes.reserve(m_scenes.size());
        for (auto& entry : m_scenes) scenes.push_back(entry.second);
    }
    for (auto& s : scenes) s->sendEvent(event);
}

}  // namespace LustrinEngine
