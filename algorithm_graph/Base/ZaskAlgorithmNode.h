#pragma once
// The executable form of one merged graph node: its own configuration, the
// links from its input slots to other nodes' output slots, the algorithm it
// runs (possibly shared with other nodes) and a profiler with its last
// results.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "algorithm_graph/Base/ZaskAlgorithm.h"
#include "algorithm_graph/Base/ZaskAlgorithmConfig.h"
#include "algorithm_graph/Base/ZaskAlgorithmProfiler.h"
#include "algorithm_graph/Base/ZaskAlgorithmType.h"
#include "algorithm_graph/Base/ZaskID.h"
#include "foundation/Thread/RefBase.h"
#include "foundation/Thread/SharePtr.h"

namespace Zask {

class BufferContainer;
class ZaskApplication;
struct ZaskAlgorithmExecuteContext;

class ZaskAlgorithmNode : public LustrinEngine::RefBase {
public:
    using InputMap = std::unordered_map<uint32_t, std::pair<LustrinEngine::SharePtr<ZaskAlgorithmNode>, uint32_t>>;

    // The node keeps its own clone of the structured parameter.
    ZaskAlgorithmNode(ZaskApplication* application, const ZaskAlgorithmConfig& config);

    void reset();
    // Shares the structured parameter with the given configuration.
    void refreshConfig(const ZaskAlgorithmConfig& config);
    void attachAlgorithm(const LustrinEngine::SharePtr<ZaskAlgorithm>& algorithm) { m_algorithm = algorithm; }
    const LustrinEngine::SharePtr<ZaskAlgorithm>& getAlgorithm() const { return m_algorithm; }
    // The algorithm's type; INVALID without algorithm.
    AlgorithmType getAlgorithmType() const { return m_algorithm ? m_algorithm->getType() : INVALID; }
    AlgorithmResultType getAlgorithmResultType(uint32_t slot) const {
        return m_algorithm ? m_algorithm->getResultType(slot) : RESULT_INVALID;
    }
    ZaskID getID() const { return ZaskID::of(this); }
    const std::string& getName() const { return m_config.name; }
    const ZaskAlgorithmConfig& getConfig() const { return m_config; }
    const InputMap& getInputs() const { return m_inputs; }
    ZaskAlgorithmProfiler* getProfiler() const { return m_profiler.get(); }

    // A null source changes nothing.
    void setInput(uint32_t slot, ZaskAlgorithmNode* source, uint32_t sourceSlot);
    void enableOutputs(const std::unordered_set<uint32_t>& outputs) { m_config.enabledOutputs = outputs; }
    void enable(bool enabled) { m_config.enable = enabled; }

    int32_t getUseCount() const { return m_useCount; }
    void increaseUseCount() { ++m_useCount; }
    int32_t decreaseUseCount() { return --m_useCount; }

    uint32_t preExecute();
    void execute(const ZaskAlgorithmExecuteContext& context);

protected:
    ZaskAlgorithmNode() : ZaskAlgorithmNode(nullptr, ZaskAlgorithmConfig()) {}
    ~ZaskAlgorithmNode() override;

    void _beginProfiler(BufferContainer* container);
    void _endProfiler(BufferContainer* container);
    void _refreshProfilerToBuffers(BufferContainer* container);
    void _checkEnableOutputs();
    void _checkCompatible();

    InputMap m_inputs;
    bool m_changed = true;
    int32_t m_useCount = 0;
    ZaskAlgorithmConfig m_config;
    LustrinEngine::SharePtr<ZaskAlgorithmProfiler> m_profiler;
    LustrinEngine::SharePtr<ZaskAlgorithm> m_algorithm;
    ZaskApplication* m_application = nullptr;
    // What was last handed to the algorithm (kept across reset(), which runs
    // every frame): a parameter goes down again only when it changed.
    struct Handed {
        std::unordered_map<std::string, int64_t> intParams;
        std::unordered_map<std::string, float> floatParams;
        std::unordered_map<std::string, std::string> stringParams;
        std::shared_ptr<BaseStructParam> structParam;
    };
    Handed m_handed;
    const ZaskAlgorithm* m_handedTo = nullptr;
};

}  // namespace Zask
