#pragma once
// The buffers of one execute index: every output slot of every node writes
// one buffer here, keyed by the producing node's id and the slot.  Buffers
// of the previous preparation wait in per-type pools, so a steady graph
// allocates nothing.

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "algorithm_graph/Base/AlgorithmResultType.h"
#include "algorithm_graph/Base/ZaskBuffer.h"
#include "algorithm_graph/Base/ZaskID.h"
#include "foundation/Thread/RefBase.h"
#include "foundation/Thread/SharePtr.h"

namespace Zask {

class BufferContainer;
class ZaskAlgorithmFactory;

class ZaskAlgorithmResult : public LustrinEngine::RefBase {
public:
    explicit ZaskAlgorithmResult(BufferContainer* container) : m_container(container) {}
    // The result type is not checked.
    ZaskBuffer* getZaskBuffer(ZaskID nodeId, uint32_t slot) const;
    ZaskBuffer* getZaskBuffer(AlgorithmResultType type, ZaskID nodeId, uint32_t slot) const;
    ZaskBuffer* getImage(ZaskID nodeId, uint32_t slot) const;

private:
    BufferContainer* m_container;
};

class ZaskAlgorithmMidResult : public LustrinEngine::RefBase {
public:
    explicit ZaskAlgorithmMidResult(BufferContainer* container) : m_container(container) {}
    ZaskMidBuffer* getZaskMidBuffer(AlgorithmResultType type, ZaskID nodeId, uint32_t slot) const;

private:
    BufferContainer* m_container;
};

class BufferContainer : public LustrinEngine::RefBase {
public:
    using Predicate = std::function<bool(ZaskBuffer*)>;
    using MidPredicate = std::function<bool(ZaskMidBuffer*)>;

    explicit BufferContainer(ZaskAlgorithmFactory* factory);

    ZaskID getID() const { return ZaskID::of(this); }

    ZaskBuffer* getBuffer(ZaskID nodeId, uint32_t slot) const;
    const LustrinEngine::SharePtr<ZaskBuffer>* findBuffer(ZaskID nodeId, uint32_t slot) const;
    std::vector<ZaskBuffer*> getBuffers(ZaskID nodeId) const;
    // Calls visit for each of the node's buffers (null ones included) in slot
    // map order until it answers false; no list is built.
    template <class Visit>
    void visitBuffers(ZaskID nodeId, Visit&& visit) const {
        auto node = m_buffers.find(nodeId);
        if (node == m_buffers.end()) return;
        for (const auto& slot : node->second) {
            if (!visit(slot.second.get())) return;
        }
    }
    ZaskBuffer* getOrCreateBuffer(ZaskID nodeId, AlgorithmResultType type, uint32_t slot,
                                  const Predicate& predicate = Predicate());
    LustrinEngine::SharePtr<ZaskBuffer> createBuffer(AlgorithmResultType type, const Predicate& predicate = Predicate());

    ZaskMidBuffer* getMidBuffer(ZaskID nodeId, uint32_t slot) const;
    ZaskMidBuffer* getOrCreateMidBuffer(ZaskID nodeId, AlgorithmResultType type, uint32_t slot,
                                        const MidPredicate& predicate = MidPredicate());
    LustrinEngine::SharePtr<ZaskMidBuffer> createMidBuffer(AlgorithmResultType type,
                                                          const MidPredicate& predicate = MidPredicate());

    // Pools get exactly the buffers of the last preparation.
    void recycleBuffers();
    void clearRecycleBuffers();
    void clear();

    ZaskAlgorithmResult* getAlgorithmResult() const { return m_algorithmResult.get(); }
    ZaskAlgorithmMidResult* getAlgorithmMidResult() const { return m_algorithmMidResult.get(); }

    // Buffers made by the factory (not taken from a pool) since construction.
    uint64_t getCreatedCount() const { return m_createdCount; }

protected:
    ~BufferContainer() override;

private:
    template <class B>
    using SlotMap = std::unordered_map<uint32_t, LustrinEngine::SharePtr<B>>;
    template <class B>
    using NodeMap = std::unordered_map<ZaskID, SlotMap<B>, ZaskID::Hash, ZaskID::Equal>;
    template <class B>
    using Pool = std::unordered_map<AlgorithmResultType, std::vector<LustrinEngine::SharePtr<B>>, AlgorithmResultTypeHash>;

    NodeMap<ZaskBuffer> m_buffers;
    NodeMap<ZaskMidBuffer> m_midBuffers;
    Pool<ZaskBuffer> m_recyclePool;
    Pool<ZaskMidBuffer> m_midRecyclePool;
    LustrinEngine::SharePtr<ZaskAlgorithmResult> m_algorithmResult;
    LustrinEngine::SharePtr<ZaskAlgorithmMidResult> m_algorithmMidResult;
    ZaskAlgorithmFactory* m_factory;
    uint64_t m_createdCount = 0;
};

}  // namespace Zask
