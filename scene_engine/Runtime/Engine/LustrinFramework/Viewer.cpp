#include "scene_engine/Runtime/Engine/LustrinFramework/Viewer.h"

#include <algorithm>

#include "foundation/Math/Vector2f.h"
#include "foundation/Math/Vector3f.h"
#include "foundation/log/LELogSystem.h"
#include "graphics_device/RenderLib/GraphicDevice/GraphicDevice.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/EngineEnums.h"
#include "scene_engine/Runtime/Engine/Foundation/Script/ScriptManager.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/BuiltinObject.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Event.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Quorer.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Scene.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Texture/RenderTexture.h"

namespace LustrinEngine {

LTG_CLASS_RTTI(Viewer, Object, "Viewer", "LustrinEngine::Viewer")

namespace {

constexpr const char* kTag = "LE_EFFECT_TAG";

DeviceTexture handleOf(Object* o) {
    return o && o->isInstanceOfRTTI(Texture::getRTTIStatic()) ? static_cast<Texture*>(o)->getHandle()
                                                               : DeviceTexture();
}

bool blit(DeviceTexture src, DeviceTexture dst) {
    Quorer* q = Quorer::current();
    RendererDevice* device = q ? q->getRendererDevice() : nullptr;
    return device && device->blitImage(src, dst, FlipMode::None, RotateMode::None, LTGFilterMode::LINEAR);
}

bool reportMiss(bool& logged, const char* what) {
    if (!logged) LE_LOGT(LE_LOG_ERROR, kTag, "Viewer: %s, nothing copied", what);
    logged = true;
    return false;
}

}  // namespace

Viewer::Viewer() = default;

Viewer::Viewer(unsigned width, unsigned height, bool, const std::string& name, float value)
    : m_width(width), m_height(height), m_name(name), m_value(value) {}

Viewer::~Viewer() {
    m_renderScenes.clear();
    for (const SharePtr<Scene>& scene : m_scenes)
        if (scene->getViewer() == this) scene->setViewer(nullptr);
    m_scenes.clear();
}

void Viewer::addScene(Scene* scene) {
    if (!scene) return;
    scene->setViewer(this);
    m_scenes.emplace_back(scene);
}

void Viewer::unloadScene(Scene* scene) {
    if (!scene) return;
    auto it = std::find_if(m_scenes.begin(), m_scenes.end(),
                           [scene](const SharePtr<Scene>& s) { return s.get() == scene; });
    if (it == m_scenes.end()) return;
    Quorer* q = Quorer::instance();
    RendererDevice* device = q ? q->getRendererDevice() : nullptr;
    if (device) device->bind(false);
    scene->removeAllEntity();
    scene->removeAllSystems();
    if (scene->getViewer() == this) scene->setViewer(nullptr);
    m_scenes.erase(it);
    if (ScriptManager* scripts = q ? q->getScriptManager() : nullptr) {
        scripts->clear();
        scripts->garbageCollect();
    }
    if (device) device->unbind(false);
}

void Viewer::removeScene(Scene* scene) {
    auto it = std::find_if(m_scenes.begin(), m_scenes.end(),
                           [scene](const SharePtr<Scene>& s) { return s.get() == scene; });
    if (it == m_scenes.end()) return;
    if (scene->getViewer() == this) scene->setViewer(nullptr);
    m_scenes.erase(it);
}

void Viewer::onResize(int width, int height) {
    m_width = unsigned(width);
    m_height = unsigned(height);
    Quorer* q = Quorer::current();
    void* calibrate = q ? q->getModule(QuorerModule::Calibrate) : nullptr;
    if (calibrate) {
        const QuorerModuleHooks& hooks = q->getModuleHooksOf(QuorerModule::Calibrate);
        if (hooks.viewportSize) hooks.viewportSize(calibrate, width, height);
    }
    postViewerEvent(VIEWER_EVENT_RESIZE);
}

void Viewer::postViewerEvent(LTGViewerEventValue value) {
    SharePtr<Event> event(Event::create(int(LTGEventType::VIEWER)));
    if (!event) return;
    Vector args;
    args.pushBack(Variant(LTGViewerEventType(value)));
    args.pushBack(Variant(static_cast<Object*>(this)));
    event->setArgs(args);
    postLocalEvent(event.get());
}

void Viewer::postLocalEvent(Event* event) {
    if (!event) return;
    for (const SharePtr<Scene>& scene : std::vector<SharePtr<Scene>>(m_scenes)) scene->postEvent(event);
}

void Viewer::sendLocalEvent(Event* event) {
    if (!event) return;
    for (const SharePtr<Scene>& scene : std::vector<SharePtr<Scene>>(m_scenes)) scene->sendEvent(event);
}

bool Viewer::copyTexture(Object* src, Object* dst, bool& logged, const char* what) {
    const DeviceTexture from = handleOf(src);
    const DeviceTexture to = handleOf(dst);
    if (from.isNull() || to.isNull()) return reportMiss(logged, what);
    logged = false;
    return blit(from, to);
}

void Viewer::onUpdate(double dt) {
    if (m_renderScenes.empty()) {
        // Nothing to render: the frame passes through from the builtin input to the builtin output.
        Quorer* q = Quorer::current();
        BuiltinObject* builtin = q ? q->getBuiltinObject() : nullptr;
        copyTexture(builtin ? builtin->getInputTexture() : nullptr, builtin ? builtin->getOutputTexture() : nullptr,
                    m_loggedNoFrame, "no frame input or output texture");
        return;
    }
    // The owner may change the list from a scene's update; this frame walks what it had.
    const std::vector<SharePtr<Scene>> scenes = m_renderScenes;
    for (const SharePtr<Scene>& scene : scenes) {
        if (!scene) continue;
        scene->onUpdate(dt);
        if (scene->isVisible()) {
            scene->onRender();
        } else {
            copyTexture(scene->getInputTexture(LTGBuiltInTextureType::INPUT0), scene->getOutputRenderTexture(),
                        m_loggedNoPassThrough, "invisible scene without input or output texture");
        }
    }
}

// ---- ViewerHandheld

void ViewerHandheld::postInput(int type, const Vector& args) {
    SharePtr<Event> event(Event::create(type));
    if (!event) return;
    event->setArgs(args);
    postLocalEvent(event.get());
}

void ViewerHandheld::onClickEvent(float x, float y) {
    Vector args;
    args.pushBack(Variant(Vector2f(x, y)));
    postInput(int(LTGEventType::CLICK), args);
}

void ViewerHandheld::postGesture(int type, const Vector3f& v, double d) {
    Vector args;
    args.pushBack(Variant(v));
    args.pushBack(Variant(d));
    postInput(type, args);
}

void ViewerHandheld::onPanEvent(float a, float b, float c, double d) {
    postGesture(int(LTGEventType::PAN), Vector3f(a, b, c), d);
}

void ViewerHandheld::onRotationEvent(float a, float b, float c, double d) {
    postGesture(int(LTGEventType::ROTATION), Vector3f(c, b, a), d);
}

void ViewerHandheld::onScaleEvent(float a, float b, float c, double d) {
    postGesture(int(LTGEventType::SCALE), Vector3f(a, b, c), d);
}

void ViewerHandheld::onSensorGyroEvent(const Quaternionf& q) {
    Vector args;
    args.pushBack(Variant(LTGSensorEventType::GYRO));
    args.pushBack(Variant(q));
    postInput(int(LTGEventType::SENSOR), args);
}

void ViewerHandheld::touch(int count, const float* x, const float* y) {
    if (count <= 0 || !x || !y || getWidth() == 0 || getHeight() == 0) return;
    const Vector2f point(x[0] / float(getWidth()), 1.0f - y[0] / float(getHeight()));
    // No view answers the lookup, so the touch goes nowhere.
    (void)getViewByCoord(point);
}

void ViewerHandheld::onTouchsBegan(int count, const float*, const float*, const float* x, const float* y) {
    touch(count, x, y);
}

void ViewerHandheld::onTouchsMove(int count, const float*, const float*, const float* x, const float* y) {
    touch(count, x, y);
}

void ViewerHandheld::onTouchsEnd(int count, const float*, const float*, const float* x, const float* y) {
    touch(count, x, y);
}

}  // namespace LustrinEngine
