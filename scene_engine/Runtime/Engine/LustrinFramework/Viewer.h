#pragma once
// The output view of an engine instance: it has the output size and a name,
// holds the scenes loaded into it and, each frame, updates and renders the
// scenes its owner put on the render list, drawing into the engine's output
// texture.  It turns life-cycle and resize notifications into viewer events
// posted to its scenes.  ViewerHandheld adds the phone's input entry points
// (click, pan, scale, rotation, gyroscope).
//
// Design rules:
// - A frame that has nothing to copy (no input texture or no output target
//   for an empty list or an invisible scene) copies nothing and logs once
//   per run of such frames, instead of blitting from or into nothing.
// - unloadScene touches the device and the script host only for a scene it holds.
// Frame thread only.

#include <string>
#include <vector>

#include "foundation/Math/Quaternionf.h"
#include "foundation/Thread/SharePtr.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Object.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/RTTIType.h"
#include "scene_engine/Runtime/Engine/Foundation/Vector.h"

namespace LustrinEngine {

class Event;
class Scene;
struct Vector2f;
struct Vector3f;

// The value of a viewer event's first argument.
enum LTGViewerEventValue {
    VIEWER_EVENT_CREATED = 0,
    VIEWER_EVENT_RESIZE = 1,
    VIEWER_EVENT_RESUME = 2,
    VIEWER_EVENT_PAUSE = 3,
    VIEWER_EVENT_DESTROY = 4,
};

class Viewer : public Object {
    LTG_DECLARE_RTTI(Viewer)
public:
    Viewer();
    // The flag is not kept; the value is stored and not read.
    Viewer(unsigned width, unsigned height, bool flag, const std::string& name, float value);

    void addScene(Scene* scene);
    // Empties the scene and drops it, between a bind and an unbind of the
    // renderer device, then clears the script host.
    void unloadScene(Scene* scene);
    void removeScene(Scene* scene);
    std::vector<SharePtr<Scene>>& getScenes() { return m_scenes; }
    // The list the owner fills with the scenes to update and render, in order.
    std::vector<SharePtr<Scene>>& getRednerScenes() { return m_renderScenes; }

    // Stores the size, tells the calibration service and posts event 1.
    void onResize(int width, int height);
    void onCreated() { postViewerEvent(VIEWER_EVENT_CREATED); }
    void onResume() { postViewerEvent(VIEWER_EVENT_RESUME); }
    void onPause() { postViewerEvent(VIEWER_EVENT_PAUSE); }
    void onDestroy() { postViewerEvent(VIEWER_EVENT_DESTROY); }

    // Queued for every scene of the viewer / delivered to each at once.
    void postLocalEvent(Event* event);
    void sendLocalEvent(Event* event);

    std::vector<Object*> getActivedCameraList() const { return {}; }
    Object* getViewByCoord(const Vector2f&) const { return nullptr; }

    // Updates and renders the render list; with an empty list copies the
    // builtin object's input texture into its output texture.
    virtual void onUpdate(double dt);

    unsigned getWidth() const { return m_width; }
    unsigned getHeight() const { return m_height; }
    const std::string& getName() const { return m_name; }
    float getValue() const { return m_value; }

protected:
    ~Viewer() override;
    void postViewerEvent(LTGViewerEventValue value);

private:
    // Copies src into dst on the current device; false (logged once per run
    // of misses) when either is missing.
    bool copyTexture(Object* src, Object* dst, bool& logged, const char* what);

    unsigned m_width = 0;
    unsigned m_height = 0;
    std::string m_name;
    float m_value = 0.0f;
    std::vector<SharePtr<Scene>> m_scenes;
    std::vector<SharePtr<Scene>> m_renderScenes;
    bool m_loggedNoFrame = false;
    bool m_loggedNoPassThrough = false;
};

class ViewerHandheld : public Viewer {
public:
    ViewerHandheld(unsigned width, unsigned height, bool flag, const std::string& name, float value)
        : Viewer(width, height, flag, name, value) {}
    // The two pointers are not used.
    ViewerHandheld(void*, void*, unsigned width, unsigned height, bool flag, const std::string& name, float value)
        : Viewer(width, height, flag, name, value) {}

    void onClickEvent(float x, float y);
    void onPanEvent(float a, float b, float c, double d);
    // The vector carries the first three arguments in reverse order.
    void onRotationEvent(float a, float b, float c, double d);
    void onScaleEvent(float a, float b, float c, double d);
    void onSensorGyroEvent(const Quaternionf& q);
    // The first touch is looked up as a view; a viewer has no views, so
    // nothing is posted.
    void onTouchsBegan(int count, const float* a, const float* b, const float* x, const float* y);
    void onTouchsMove(int count, const float* a, const float* b, const float* x, const float* y);
    void onTouchsEnd(int count, const float* a, const float* b, const float* x, const float* y);

protected:
    ~ViewerHandheld() override = default;

private:
    void postInput(int type, const Vector& args);
    // A vector and a number, the arguments of pan, rotation and scale.
    void postGesture(int type, const Vector3f& v, double d);
    void touch(int count, const float* x, const float* y);
};

}  // namespace LustrinEngine
