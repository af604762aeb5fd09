#include "second_engine/Viewer.h"

#include <algorithm>

#include "foundation/log/VQELog.h"
#include "render_core/framework/value/Variant.h"
#include "second_engine/Event.h"
#include "second_engine/EventSystem.h"
#include "second_engine/View.h"

namespace QuorEngine {

namespace {
float clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }
}  // namespace

Viewer::Viewer(unsigned int width, unsigned int height, const std::string& name, float scaleFactor)
    : m_width(width),
      m_height(height),
      m_name(name),
      m_scaleFactor(scaleFactor),
      m_renderLib(std::make_unique<RenderLib>()) {}

Viewer::~Viewer() = default;

bool Viewer::addView(View* view) {
    if (!view) return false;
    for (const auto& v : m_views) {
        if (v.get() == view) return false;
    }
    m_views.emplace_back(view);
    return true;
}

View* Viewer::getView(size_t index) const {
    return index < m_views.size() ? m_views[index].get() : nullptr;
}

void Viewer::removeView(size_t index) {
    if (index < m_views.size()) m_views.erase(m_views.begin() + static_cast<std::ptrdiff_t>(index));
}

void Viewer::clearViews() { m_views.clear(); }

View* Viewer::getViewByCoord(const VRC::Vec2& p) const {
    for (const auto& view : m_views) {
        Camera* camera = view->getCamera();
        if (!camera) continue;
        const VisualArea& a = camera->getViewport();
        if (a.left < p.x && p.x < a.right && a.bottom < p.y && p.y < a.top) return view.get();
    }
    return nullptr;
}

void Viewer::queueOnView(View* view, const Event& event) {
    Scene* scene = view ? view->getScene() : nullptr;
    if (!scene) return;
    // A scene without an event system takes no events.
    auto* events = scene->getSystem<EventSystem>();
    if (!events) return;
    for (uint32_t layer : scene->getLayers()) events->sendEvent(layer, event);
}

void Viewer::sendEvent(const Event& event) {
    std::vector<Scene*> scenes;
    for (const auto& view : m_views) {
        if (view->getScene()) scenes.push_back(view->getScene());
    }
    std::sort(scenes.begin(), scenes.end());
    scenes.erase(std::unique(scenes.begin(), scenes.end()), scenes.end());
    for (Scene* scene : scenes) {
        auto* events = scene->getSystem<EventSystem>();
        if (!events) continue;
        for (uint32_t layer : scene->getLayers()) events->sendEvent(layer, event);
    }
}

void Viewer::sendViewerEvent(int type) {
    Event event(LE_VIEWER_EVENT);
    event.setParam(ViewerEvent::TYPE, VRC::Variant(type));
    event.setParam(ViewerEvent::VIEWER, VRC::Variant(static_cast<void*>(this)));
    sendEvent(event);
}

void Viewer::onCreated() { sendViewerEvent(0); }

void Viewer::onResize(int width, int height) {
    m_width = static_cast<unsigned int>(width < 0 ? 0 : width);
    m_height = static_cast<unsigned int>(height < 0 ? 0 : height);
    sendViewerEvent(1);
}

void Viewer::onResume() { sendViewerEvent(2); }
void Viewer::onPause() { sendViewerEvent(3); }
void Viewer::onDestroy() { sendViewerEvent(4); }

void ViewerHandheld::onTouchsBegan(unsigned int count, float* latestX, float* latestY, float* x,
                                   float* y) {
    onTouches(0, count, latestX, latestY, x, y);
}

void ViewerHandheld::onTouchsMove(unsigned int count, float* latestX, float* latestY, float* x,
                                  float* y) {
    onTouches(1, count, latestX, latestY, x, y);
}

void ViewerHandheld::onTouchsEnd(unsigned int count, float* latestX, float* latestY, float* x,
                                 float* y) {
    onTouches(2, count, latestX, latestY, x, y);
}

void ViewerHandheld::onTouches(int type, unsigned int count, const float* latestX,
                               const float* latestY, const float* x, const float* y) {
    if (count == 0) return;
    if (!latestX || !latestY || !x || !y) {
        VQE_LOG(5, "ViewerHandheld: touch input without coordinates is dropped");
        return;
    }
    if (m_width == 0 || m_height == 0) return;
    const float w = static_cast<float>(m_width);
    const float h = static_cast<float>(m_height);
    View* view = getViewByCoord(VRC::Vec2(x[0] / w, 1.0f - y[0] / h));
    if (!view) return;
    const VisualArea& a = view->getCamera()->getViewport();
    auto convert = [&](float px, float py) {
        return VRC::Vec2(clamp01(px / w - a.left) / (a.right - a.left),
                         clamp01((1.0f - py / h) - a.bottom) / (a.top - a.bottom));
    };
    VRC::Variant::VariantList latest, coords;
    latest.reserve(count);
    coords.reserve(count);
    for (unsigned int i = 0; i < count; ++i) {
        latest.emplace_back(convert(latestX[i], latestY[i]));
        coords.emplace_back(convert(x[i], y[i]));
    }
    Event event(LE_TOUCH_EVENT);
    event.setParam(TouchEvent::TYPE, VRC::Variant(type));
    event.setParam(TouchEvent::TOUCH_VIEW, VRC::Variant(static_cast<void*>(view)));
    event.setParam(TouchEvent::LATEST_COORD, VRC::Variant(latest));
    event.setParam(TouchEvent::COORD, VRC::Variant(coords));
    queueOnView(view, event);
}

void ViewerHandheld::sendToEveryView(Event& event) {
    for (const auto& view : m_views) {
        event.setParam(ClickEvent::VIEW, VRC::Variant(static_cast<void*>(view.get())));
        queueOnView(view.get(), event);
    }
}

void ViewerHandheld::onClickEvent(float x, float y) {
    Event event(LE_CLICK_EVENT);
    event.setParam(ClickEvent::CLICK, VRC::Variant(VRC::Vec2(x, y)));
    sendToEveryView(event);
}

void ViewerHandheld::sendGesture(const VRC::Name& name, const VRC::Name& param,
                                 const VRC::Vec3& value, float factor) {
    Event event(name);
    event.setParam(param, VRC::Variant(value));
    // FACTOR and VIEW have the same text for every gesture.
    event.setParam(PanEvent::FACTOR, VRC::Variant(factor));
    sendToEveryView(event);
}

void ViewerHandheld::onPanEvent(float a, float b, float c, float factor) {
    sendGesture(LE_PAN_EVENT, PanEvent::PAN, VRC::Vec3(a, b, c), factor);
}

void ViewerHandheld::onScaleEvent(float a, float b, float c, float factor) {
    sendGesture(LE_SCALE_EVENT, ScaleEvent::SCALE, VRC::Vec3(a, b, c), factor);
}

void ViewerHandheld::onRotationEvent(float a, float b, float c, float factor) {
    sendGesture(LE_ROTATION_EVENT, RotationEvent::ROTATION, VRC::Vec3(c, b, a), factor);
}

void ViewerHandheld::onSensorGyroEvent(const VRC::Quat& attitude) {
    Event event(LE_SENSOR_EVENT);
    event.setParam(SensorEvent::TYPE, VRC::Variant(0));
    event.setParam(SensorEvent::ATTITUDE, VRC::Variant(attitude));
    sendEvent(event);
}

}  // namespace QuorEngine
