#pragma once
// Process-wide facts about the host application that scripts and engine
// systems read.

#include <string>

#include "scene_engine/Runtime/Engine/Foundation/Rtti/Object.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/RTTIType.h"

namespace LustrinEngine {

class AppInfo : public Object {
    LTG_DECLARE_RTTI(AppInfo)
public:
    static AppInfo* instance();

    bool isMaleMakeupEnabled() const { return m_maleMakeupEnabled; }
    void setMaleMakeupEnabled(bool on) { m_maleMakeupEnabled = on; }
    const std::string& getClientState() const { return m_clientState; }
    void setClientState(const std::string& s) { m_clientState = s; }

private:
    bool m_maleMakeupEnabled = true;
    std::string m_clientState = "preview";
};

}  // namespace LustrinEngine
