#pragma once
// Makes the algorithms, nodes and buffers of one application: the graph's
// own source algorithms and buffer kinds itself, everything else through the
// process-wide register.  A missing creator gives a placeholder object.

#include <functional>
#include <unordered_map>

#include "algorithm_graph/Base/AlgorithmResultType.h"
#include "algorithm_graph/Base/ZaskAlgorithmConfig.h"
#include "algorithm_graph/Base/ZaskAlgorithmType.h"
#include "foundation/Thread/RefBase.h"
#include "foundation/Thread/SharePtr.h"

namespace Zask {

class ZaskAlgorithm;
class ZaskAlgorithmNode;
class ZaskApplication;
class ZaskBuffer;
class ZaskMidBuffer;

class ZaskAlgorithmFactory : public LustrinEngine::RefBase {
public:
    explicit ZaskAlgorithmFactory(ZaskApplication* application) : m_application(application) {}

    LustrinEngine::SharePtr<ZaskAlgorithmNode> createAlgorithmNode(const ZaskAlgorithmConfig& config);
    LustrinEngine::SharePtr<ZaskAlgorithm> createAlgorithm(AlgorithmType type);
    LustrinEngine::SharePtr<ZaskBuffer> createAlgorithmBuffer(AlgorithmResultType type);
    LustrinEngine::SharePtr<ZaskMidBuffer> createAlgorithmMidBuffer(AlgorithmResultType type);

private:
    ZaskApplication* m_application;
};

// Creators by type, filled once per process and only read afterwards.
class ZaskAlgorithmRegister {
public:
    using AlgorithmCreator = std::function<ZaskAlgorithm*(ZaskApplication*)>;
    using BufferCreator = std::function<ZaskBuffer*()>;
    using MidBufferCreator = std::function<ZaskMidBuffer*()>;

    static ZaskAlgorithmRegister& instance();

    // Each replaces an earlier creator of the same key; an empty one removes it.
    void registerAlgorithm(AlgorithmType type, AlgorithmCreator creator);
    void registerBuffer(AlgorithmResultType type, BufferCreator creator);
    void registerMidBuffer(AlgorithmResultType type, MidBufferCreator creator);
    const AlgorithmCreator* getAlgorithmCreator(AlgorithmType type) const;
    const BufferCreator* getBufferCreator(AlgorithmResultType type) const;
    const MidBufferCreator* getMidBufferCreator(AlgorithmResultType type) const;

private:
    ZaskAlgorithmRegister() = default;

    std::unordered_map<AlgorithmType, AlgorithmCreator, AlgorithmTypeHash> m_algorithms;
    std::unordered_map<AlgorithmResultType, BufferCreator, AlgorithmResultTypeHash> m_buffers;
    std::unordered_map<AlgorithmResultType, MidBufferCreator, AlgorithmResultTypeHash> m_midBuffers;
};

}  // namespace Zask
