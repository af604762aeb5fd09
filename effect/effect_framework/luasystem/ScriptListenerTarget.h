#pragma once
// What a script listener needs of an object that fires events to it.
//
// Scripts register listeners on scene-engine objects (registerHandle).  The
// scene engine sits above this module, so its objects reach the script host
// through this interface: they keep themselves alive while a listener holds
// them (retain/release), and call registered callbacks with (user data, event
// data, event id) when they fire an event.  Everything happens on the frame
// thread.

namespace VQE {

class ScriptListenerTarget {
public:
    using Callback = void (*)(void* userData, void* eventData, int eventId);

    virtual ~ScriptListenerTarget() = default;
    virtual void retainTarget() = 0;
    virtual void releaseTarget() = 0;
    virtual void addListener(int eventId, Callback callback, void* userData) = 0;
    virtual void removeListener(int eventId, Callback callback, void* userData) = 0;
};

}  // namespace VQE
