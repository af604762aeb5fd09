#include "effect/base/PreProcessCluster.h"

#include "foundation/log/VQELog.h"

namespace VQE {

void PreProcessCluster::init(VRC::RenderEngine* engine) {
    m_engine = engine;
    for (auto& processor : m_processors) processor->attach(engine);
}

bool PreProcessCluster::addProcessor(std::unique_ptr<PreProcessor> processor) {
    if (!processor) return false;
    if (m_byName.count(processor->getName())) {
        VQE_LOGE("PreProcessCluster: a processor named %s exists already", processor->getName().c_str());
        return false;
    }
    processor->attach(m_engine);
    m_byName[processor->getName()] = processor.get();
    m_processors.push_back(std::move(processor));
    return true;
}

PreProcessor* PreProcessCluster::getProcessor(const std::string& name) const {
    auto it = m_byName.find(name);
    return it == m_byName.end() ? nullptr : it->second;
}

void PreProcessCluster::process(VRC::CBundle& bundle) {
    for (auto& processor : m_processors) processor->process(bundle);
}

}  // namespace VQE
