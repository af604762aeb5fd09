#include "effect/base/PreProcessCluster.h"

#include <algorithm>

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

void PreProcessCluster::removeProcessor(const std::string& name) {
    auto it = m_byName.find(name);
    if (it == m_byName.end()) return;
    PreProcessor* doomed = it->second;
    m_byName.erase(it);
    m_processors.erase(std::remove_if(m_processors.begin(), m_processors.end(),
                                      [doomed](const std::unique_ptr<PreProcessor>& p) { return p.get() == doomed; }),
                       m_processors.end());
}

void PreProcessCluster::enable(const std::string& name, bool on) {
    if (PreProcessor* p = getProcessor(name)) p->enable(on);
}

PreProcessor* PreProcessCluster::getProcessor(const std::string& name) const {
    auto it = m_byName.find(name);
    return it == m_byName.end() ? nullptr : it->second;
}

void PreProcessCluster::process(VRC::CBundle& bundle) {
    for (auto& processor : m_processors) processor->process(bundle);
}

}  // namespace VQE
