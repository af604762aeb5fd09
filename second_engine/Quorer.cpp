#include "second_engine/Quorer.h"

#include <algorithm>

#include "second_engine/QuorRegistry.h"
#include "second_engine/Scene.h"
#include "second_engine/View.h"
#include "second_engine/Viewer.h"

namespace QuorEngine {

Quorer::Quorer(const std::vector<VRC::Name>& names) {
    for (const VRC::Name& name : names) {
        if (QuorClass* object = QuorRegistry::create(name)) m_systems.emplace_back(object);
    }
}

Quorer::~Quorer() {
    removeViewers();
    for (const auto& object : m_systems) QuorRegistry::destroy(object.get());
    m_systems.clear();
}

void Quorer::addViewer(Viewer* viewer) {
    if (viewer) m_viewers.emplace_back(viewer);
}

void Quorer::removeViewers() { m_viewers.clear(); }

void Quorer::onUpdateFrame(double deltaTime) {
    m_sceneScratch.clear();
    for (const auto& viewer : m_viewers) {
        for (size_t i = 0; i < viewer->getViewCount(); ++i) {
            if (Scene* scene = viewer->getView(i)->getScene()) m_sceneScratch.push_back(scene);
        }
    }
    std::sort(m_sceneScratch.begin(), m_sceneScratch.end());
    m_sceneScratch.erase(std::unique(m_sceneScratch.begin(), m_sceneScratch.end()),
                         m_sceneScratch.end());
    for (Scene* scene : m_sceneScratch) scene->onUpdate(deltaTime);
    for (const auto& viewer : m_viewers) viewer->getRenderLib()->onFlush(deltaTime, viewer.get());
}

}  // namespace QuorEngine
