#pragma once
// The per-instance entry for events addressed to one scene or to every
// registered scene; the only place events may come from another thread.
// Posting holds the centre's mutex and then a queue lock, in that order.
// Sending runs on the frame thread over a copy of the scene table taken
// under the mutex, so delivery never holds it.

#include <mutex>
#include <string>
#include <unordered_map>

#include "foundation/Thread/SharePtr.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Object.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/RTTIType.h"

namespace LustrinEngine {

class Event;
class Scene;

enum LTGEventCenterEventId { EVENT_CENTER_POSTED = 1000 };

class EventCenter : public Object {
    LTG_DECLARE_RTTI(EventCenter)
public:
    EventCenter();
    void init() {}
    void deinit() {}

    void addScene(Scene* scene);
    void removeScene(const std::string& path);
    // Counts of scenes that accepted the post (a full queue refuses).
    int postEvent(Event* event, Scene* scene = nullptr);
    void sendEvent(Event* event, Scene* scene = nullptr);

protected:
    ~EventCenter() override;

private:
    std::mutex m_mutex;
    std::unordered_map<std::string, SharePtr<Scene>> m_scenes;
};

}  // namespace LustrinEngine
