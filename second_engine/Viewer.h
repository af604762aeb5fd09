#pragma once
// A rendering surface of a pixel size holding views, each in the rectangle of
// its camera's viewport.  Life-cycle happenings and (for the handheld viewer)
// touches, gestures and attitude become events in the scenes' event systems;
// a scene without an event system is skipped.
//
// Design rules: the engine object owns its viewers, a viewer its views and its
// render library.  Input arrives on the frame thread, in pixels with the
// origin at the top left.

#include <memory>
#include <string>
#include <vector>

#include "render_core/core/Name.h"
#include "render_core/core/Quat.h"
#include "render_core/core/Vec2.h"
#include "second_engine/RenderLib.h"

namespace QuorEngine {

class View;
class Event;

class Viewer {
public:
    Viewer(unsigned int width, unsigned int height, const std::string& name, float scaleFactor);
    virtual ~Viewer();
    Viewer(const Viewer&) = delete;
    Viewer& operator=(const Viewer&) = delete;

    // False when the view is listed already (or null); else takes it over.
    bool addView(View* view);
    View* getView(size_t index) const;
    size_t getViewCount() const { return m_views.size(); }
    void removeView(size_t index);
    void clearViews();
    // The first view whose camera area holds p strictly; null when none.
    View* getViewByCoord(const VRC::Vec2& p) const;

    // Queues the event on every layer of each distinct scene of the views.
    void sendEvent(const Event& event);

    void onCreated();
    void onResize(int width, int height);
    void onResume();
    void onPause();
    void onDestroy();

    RenderLib* getRenderLib() const { return m_renderLib.get(); }
    unsigned int getWidth() const { return m_width; }
    unsigned int getHeight() const { return m_height; }
    const std::string& getName() const { return m_name; }
    float getScaleFactor() const { return m_scaleFactor; }

    unsigned int m_width;
    unsigned int m_height;
    std::string m_name;
    float m_scaleFactor;
    std::vector<std::unique_ptr<View>> m_views;
    std::unique_ptr<RenderLib> m_renderLib;

protected:
    void sendViewerEvent(int type);
    // Queues the event on every layer of the view's scene.
    static void queueOnView(View* view, const Event& event);
};

class ViewerHandheld : public Viewer {
public:
    using Viewer::Viewer;

    void onTouchsBegan(unsigned int count, float* latestX, float* latestY, float* x, float* y);
    void onTouchsMove(unsigned int count, float* latestX, float* latestY, float* x, float* y);
    void onTouchsEnd(unsigned int count, float* latestX, float* latestY, float* x, float* y);
    void onClickEvent(float x, float y);
    void onPanEvent(float a, float b, float c, float factor);
    void onScaleEvent(float a, float b, float c, float factor);
    // ROTATION carries (c, b, a).
    void onRotationEvent(float a, float b, float c, float factor);
    void onSensorGyroEvent(const VRC::Quat& attitude);

private:
    void onTouches(int type, unsigned int count, const float* latestX, const float* latestY,
                   const float* x, const float* y);
    // Gives every view its own copy with VIEW naming it.
    void sendToEveryView(Event& event);
    void sendGesture(const VRC::Name& name, const VRC::Name& param, const VRC::Vec3& value,
                     float factor);
};

}  // namespace QuorEngine
