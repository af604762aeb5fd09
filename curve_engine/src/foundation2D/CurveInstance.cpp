#include "curve_engine/src/foundation2D/CurveInstance.h"

#include <set>

#include "curve_engine/src/foundation2D/Scene2D.h"
#include "curve_engine/src/foundation2D/viewer/View2D.h"
#include "curve_engine/src/foundation2D/viewer/Viewer2D.h"

namespace CurveEngine {

CurveInstance::CurveInstance() = default;

CurveInstance::~CurveInstance() { removeViewers(); }

void CurveInstance::addViewer(Viewer2D* viewer) {
    if (viewer) m_viewers.emplace_back(viewer);
}

void CurveInstance::removeViewers() { m_viewers.clear(); }

template <class Step>
void CurveInstance::frame(Step step) {
    std::set<Scene2D*> scenes;
    for (const auto& viewer : m_viewers)
        for (size_t i = 0; i < viewer->getViewCount(); ++i)
            if (Scene2D* scene = viewer->getView(static_cast<unsigned>(i))->getScene()) scenes.insert(scene);
    for (Scene2D* scene : scenes) step(scene);
    for (const auto& viewer : m_viewers) viewer->onRender();
}

void CurveInstance::onUpdateFrame(double dt) {
    frame([dt](Scene2D* scene) { scene->onUpdate(dt); });
}

void CurveInstance::onSeekFrame(double time) {
    frame([time](Scene2D* scene) { scene->onSeek(time); });
}

}  // namespace CurveEngine
