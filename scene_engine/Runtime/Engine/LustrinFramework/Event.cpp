#include "scene_engine/Runtime/Engine/LustrinFramework/Event.h"

#include "scene_engine/Runtime/Engine/Foundation/Rtti/Method.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/ObjectManager.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Property.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Quorer.h"

namespace LustrinEngine {

LTG_CLASS_RTTI(Event, Object, "Event", "LustrinEngine::Event",
               Property::bind("type", &Event::m_type, 7);
               Property::bind("args", &Event::m_args, 7);
               Property::bind("component", &Event::getComponent, &Event::setComponent, 7);
               Property::bind("isHandled", &Event::m_isHandled, 7);
               Property::bind("priority", &Event::m_priority, 7);
               Property::bind("eventSource", &Event::m_eventSource, 7);)

Event* Event::create(int type, int priority) {
    ObjectManager* objects = Quorer::currentObjectManager();
    Object* made = objects ? objects->createObject(Name("Event"), 0) : nullptr;
    if (!made) return nullptr;
    Event* e = static_cast<Event*>(made);
    e->m_type = type;
    e->m_priority = priority;
    return e;
}

}  // namespace LustrinEngine
