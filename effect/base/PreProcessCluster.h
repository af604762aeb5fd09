#pragma once
// The render manager's frame pre-processors, run in the order they were
// added, once per frame, before the features' before-render step.
// Frame thread only.

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "effect/base/PreProcessor.h"

namespace VQE {

class PreProcessCluster {
public:
    PreProcessCluster() { m_byName.max_load_factor(1.0f); }

    void init(VRC::RenderEngine* engine);
    // Takes the processor over under its name; false (and dropped, with a
    // log line) when the name is taken or the processor is null.
    bool addProcessor(std::unique_ptr<PreProcessor> processor);
    // Destroys the named processor; later ones keep their order.  An unknown
    // name does nothing.
    void removeProcessor(const std::string& name);
    // Switches the named processor on or off; an unknown name does nothing.
    void enable(const std::string& name, bool on);
    PreProcessor* getProcessor(const std::string& name) const;
    size_t size() const { return m_processors.size(); }
    void process(VRC::CBundle& bundle);

private:
    VRC::RenderEngine* m_engine = nullptr;
    std::unordered_map<std::string, PreProcessor*> m_byName;
    std::vector<std::unique_ptr<PreProcessor>> m_processors;
};

}  // namespace VQE
