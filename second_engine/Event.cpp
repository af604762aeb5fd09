#include "second_engine/Event.h"

#include <algorithm>

namespace QuorEngine {

const VRC::Variant* Event::getParam(const VRC::Name& name) const {
    auto it = m_params.find(name);
    return it == m_params.end() ? nullptr : &it->second;
}

std::vector<VRC::Name>& EventRegistrar::list() {
    // Built with the engine's own names on first use (never destroyed, as
    // names may be registered from anywhere until exit).
    static std::vector<VRC::Name>* names = [] {
        auto* v = new std::vector<VRC::Name>{LE_TOUCH_EVENT,    LE_VIEWER_EVENT,   LE_CLICK_EVENT,
                                             LE_PAN_EVENT,      LE_ROTATION_EVENT, LE_SCALE_EVENT,
                                             LE_KEYBOARD_EVENT, LE_MOUSE_EVENT,    LE_SENSOR_EVENT};
        return v;
    }();
    return *names;
}

VRC::Name EventRegistrar::registerEventName(const char* name) {
    return registerEventName(VRC::Name(name));
}

VRC::Name EventRegistrar::registerEventName(const VRC::Name& name) {
    list().push_back(name);
    return name;
}

const std::vector<VRC::Name>& EventRegistrar::getEventNameList() { return list(); }

bool EventRegistrar::checkHasEventName(const VRC::Name& name) {
    const auto& names = list();
    return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace QuorEngine
