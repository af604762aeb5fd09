#include "scene_engine/Runtime/Engine/LustrinFramework/AppInfo.h"

#include "scene_engine/Runtime/Engine/Foundation/Rtti/Property.h"

namespace LustrinEngine {

LTG_CLASS_RTTI(AppInfo, Object, "AppInfo", "LustrinEngine::AppInfo",
               Property::bind("maleMakeupEnabled", &AppInfo::isMaleMakeupEnabled, &AppInfo::setMaleMakeupEnabled, 2);
               Property::bind("clientState", &AppInfo::getClientState, &AppInfo::setClientState, 2);)

AppInfo* AppInfo::instance() {
    // Lives until the process ends: made on the heap, held once, never released.
    static AppInfo* info = [] {
        AppInfo* made = new AppInfo();
        made->retain();
        return made;
    }();
    return info;
}

}  // namespace LustrinEngine
