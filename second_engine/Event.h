#pragma once
// Named events with typed parameters, the process-wide list of event names,
// the engine's own input event names and their parameter names.

#include <unordered_map>
#include <vector>

#include "render_core/core/Name.h"
#include "render_core/framework/value/Variant.h"
#include "second_engine/NameHash.h"

namespace QuorEngine {

class View;

class Event {
public:
    using Params = std::unordered_map<VRC::Name, VRC::Variant, NameHash>;

    Event() { m_params.max_load_factor(1.0f); }
    explicit Event(const VRC::Name& name) : m_name(name) { m_params.max_load_factor(1.0f); }

    const VRC::Name& getName() const { return m_name; }
    void setName(const VRC::Name& name) { m_name = name; }
    void setParam(const VRC::Name& name, const VRC::Variant& value) { m_params[name] = value; }
    // The parameter, or null when absent.
    const VRC::Variant* getParam(const VRC::Name& name) const;
    const Params& getParams() const { return m_params; }

    VRC::Name m_name;
    Params m_params;
};

// Event names known to the process.  The engine's nine input event names are
// listed on first use; host features add theirs.
class EventRegistrar {
public:
    // Appends (no duplicate check) and returns the name.
    static VRC::Name registerEventName(const char* name);
    static VRC::Name registerEventName(const VRC::Name& name);
    static const std::vector<VRC::Name>& getEventNameList();
    static bool checkHasEventName(const VRC::Name& name);

private:
    static std::vector<VRC::Name>& list();
};

inline const VRC::Name LE_TOUCH_EVENT{"LE_TOUCH_EVENT"};
inline const VRC::Name LE_VIEWER_EVENT{"LE_VIEWER_EVENT"};
inline const VRC::Name LE_CLICK_EVENT{"LE_CLICK_EVENT"};
inline const VRC::Name LE_PAN_EVENT{"LE_PAN_EVENT"};
inline const VRC::Name LE_ROTATION_EVENT{"LE_ROTATION_EVENT"};
inline const VRC::Name LE_SCALE_EVENT{"LE_SCALE_EVENT"};
inline const VRC::Name LE_KEYBOARD_EVENT{"LE_KEYBOARD_EVENT"};
inline const VRC::Name LE_MOUSE_EVENT{"LE_MOUSE_EVENT"};
inline const VRC::Name LE_SENSOR_EVENT{"LE_SENSOR_EVENT"};

namespace TouchEvent {
inline const VRC::Name TYPE{"TYPE"};
inline const VRC::Name LATEST_COORD{"LATEST_COORD"};
inline const VRC::Name COORD{"COORD"};
inline const VRC::Name TOUCH_VIEW{"TOUCH_VIEW"};
}  // namespace TouchEvent
namespace ViewerEvent {
inline const VRC::Name TYPE{"TYPE"};
inline const VRC::Name VIEWER{"VIEWER"};
}  // namespace ViewerEvent
namespace ClickEvent {
inline const VRC::Name CLICK{"CLICK"};
inline const VRC::Name VIEW{"VIEW"};
}  // namespace ClickEvent
namespace PanEvent {
inline const VRC::Name PAN{"PAN"};
inline const VRC::Name FACTOR{"FACTOR"};
inline const VRC::Name VIEW{"VIEW"};
}  // namespace PanEvent
namespace RotationEvent {
inline const VRC::Name ROTATION{"ROTATION"};
inline const VRC::Name FACTOR{"FACTOR"};
inline const VRC::Name VIEW{"VIEW"};
}  // namespace RotationEvent
namespace ScaleEvent {
inline const VRC::Name SCALE{"SCALE"};
inline const VRC::Name FACTOR{"FACTOR"};
inline const VRC::Name VIEW{"VIEW"};
}  // namespace ScaleEvent
namespace KeyboardEvent {
inline const VRC::Name TYPE{"TYPE"};
inline const VRC::Name SYMBOL{"SYMBOL"};
inline const VRC::Name MOD_KEY_SYMBOL{"MOD_KEY_SYMBOL"};
}  // namespace KeyboardEvent
namespace MouseEvent {
inline const VRC::Name TYPE{"TYPE"};
inline const VRC::Name SYMBOL{"SYMBOL"};
inline const VRC::Name WHEEL_VALUE{"WHEEL_VALUE"};
inline const VRC::Name COORD{"COORD"};
inline const VRC::Name VIEW{"VIEW"};
}  // namespace MouseEvent
namespace SensorEvent {
inline const VRC::Name TYPE{"TYPE"};
inline const VRC::Name ATTITUDE{"ATTITUDE"};
}  // namespace SensorEvent

class EventHelper {
public:
    // A view carried as an opaque pointer value.
    static View* castView(void* value) { return static_cast<View*>(value); }
};

}  // namespace QuorEngine
