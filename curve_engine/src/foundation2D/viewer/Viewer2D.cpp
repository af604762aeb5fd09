#include "curve_engine/src/foundation2D/viewer/Viewer2D.h"

#include "curve_engine/src/foundation2D/Scene2D.h"
#include "curve_engine/src/foundation2D/component/Camera2D.h"
#include "curve_engine/src/foundation2D/component/RenderSystem2D.h"
#include "curve_engine/src/foundation2D/component/SpriteManager.h"
#include "curve_engine/src/foundation2D/component/SpriteSystem.h"
#include "curve_engine/src/foundation2D/viewer/View2D.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/RenderPipeline.h"

namespace CurveEngine {

View2D::View2D(Scene2D* scene, VRC::RenderPipeline* pipeline) : m_pipeline(pipeline), m_scene(scene) {}

View2D::~View2D() = default;

void View2D::setCamera(Camera2D* camera) { m_camera = camera; }

Viewer2D::Viewer2D(const VRC::Name& name, VRC::RenderEngine* engine, unsigned width, unsigned height)
    : VRC::Resource(name.getName()), m_width(width), m_height(height), m_renderEngine(engine) {
    SpriteManager::setRenderEngine(engine);
}

Viewer2D::~Viewer2D() = default;

bool Viewer2D::addView(View2D* view) {
    VRC::SharePtr<View2D> keep(view);
    if (!view) return false;
    for (const auto& v : m_views)
        if (v.get() == view) return false;
    m_views.push_back(keep);
    return true;
}

View2D* Viewer2D::getView(unsigned index) const { return index < m_views.size() ? m_views[index].get() : nullptr; }

void Viewer2D::removeViews(unsigned index) {
    if (index >= m_views.size()) return;
    m_views.erase(m_views.begin() + index);
}

void Viewer2D::onRender() {
    static const VRC::Name kSpriteSystemBase("SpriteSystem");
    for (size_t i = 0; i < m_views.size(); ++i) {
        View2D* view = m_views[i].get();
        if (!view->getCamera()) continue;
        Scene2D* scene = view->getScene();
        VRC::RenderPipeline* pipeline = view->getPipeline();
        RenderSystem2D* render = scene ? scene->getSystem<RenderSystem2D>() : nullptr;
        if (!pipeline || !render) {
            VQE_LOGE("Viewer2D::onRender: view %zu has no %s, it is not drawn.", i,
                     !pipeline ? "pipeline" : "scene with a RenderSystem2D");
            continue;
        }
        const RenderContext2D context{m_renderEngine, view->getCamera(), pipeline};
        if (!pipeline->m_viewport.isValid())
            pipeline->m_viewport = VRC::Viewport(0, 0, static_cast<int>(m_width), static_cast<int>(m_height));
        std::vector<SpriteSystem*> drawing;
        for (const auto& system : scene->getSystems())
            if (system->getBaseClassType() == kSpriteSystemBase) drawing.push_back(static_cast<SpriteSystem*>(system.get()));
        const std::vector<unsigned> layers = scene->getLayers();
        for (unsigned layer : layers) {
            for (SpriteSystem* s : drawing) s->onRender(layer, context);
            render->onRender(layer, context);
        }
    }
}

}  // namespace CurveEngine
