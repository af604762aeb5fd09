#include "algorithm_graph/Base/BufferContainer.h"

#include "algorithm_graph/Base/ZaskAlgorithmFactory.h"

namespace Zask {

namespace {

template <class B, class Map>
B* lookup(const Map& map, ZaskID nodeId, uint32_t slot) {
    auto node = map.find(nodeId);
    if (node == map.end()) return nullptr;
    auto entry = node->second.find(slot);
    return entry == node->second.end() ? nullptr : entry->second.get();
}

// Takes a pooled buffer: the first the predicate accepts, else (no
// predicate) the most recently recycled one.
template <class B, class Pool, class Pred>
LustrinEngine::SharePtr<B> takeFromPool(Pool& pool, AlgorithmResultType type, const Pred& predicate) {
    auto found = pool.find(type);
    if (found == pool.end() || found->second.empty()) return {};
    auto& list = found->second;
    LustrinEngine::SharePtr<B> taken;
    if (predicate) {
        for (auto it = list.begin(); it != list.end(); ++it) {
            if (predicate(it->get())) {
                taken = *it;
                list.erase(it);
                break;
            }
        }
    } else {
        taken = list.back();
        list.pop_back();
    }
    return taken;
}

template <class Nodes, class Pool>
void moveIntoPools(Nodes& nodes, Pool& pool) {
    for (auto& list : pool) list.second.clear();
    for (auto& node : nodes) {
        for (auto& slot : node.second) {
            if (slot.second) pool[slot.second->getType()].push_back(slot.second);
        }
    }
    nodes.clear();
}

}  // namespace

ZaskBuffer* ZaskAlgorithmResult::getZaskBuffer(ZaskID nodeId, uint32_t slot) const {
    return m_container->getBuffer(nodeId, slot);
}
ZaskBuffer* ZaskAlgorithmResult::getZaskBuffer(AlgorithmResultType, ZaskID nodeId, uint32_t slot) const {
    return m_container->getBuffer(nodeId, slot);
}
ZaskBuffer* ZaskAlgorithmResult::getImage(ZaskID nodeId, uint32_t slot) const {
    return m_container->getBuffer(nodeId, slot);
}
ZaskMidBuffer* ZaskAlgorithmMidResult::getZaskMidBuffer(AlgorithmResultType, ZaskID nodeId, uint32_t slot) const {
    return m_container->getMidBuffer(nodeId, slot);
}

BufferContainer::BufferContainer(ZaskAlgorithmFactory* factory)
    : m_algorithmResult(LustrinEngine::makeShare<ZaskAlgorithmResult>(this)),
      m_algorithmMidResult(LustrinEngine::makeShare<ZaskAlgorithmMidResult>(this)),
      m_factory(factory) {}

BufferContainer::~BufferContainer() {
    clear();
    m_algorithmResult = nullptr;
    m_algorithmMidResult = nullptr;
}

ZaskBuffer* BufferContainer::getBuffer(ZaskID nodeId, uint32_t slot) const {
    return lookup<ZaskBuffer>(m_buffers, nodeId, slot);
}

const LustrinEngine::SharePtr<ZaskBuffer>* BufferContainer::findBuffer(ZaskID nodeId, uint32_t slot) const {
    auto node = m_buffers.find(nodeId);
    if (node == m_buffers.end()) return nullptr;
    auto entry = node->second.find(slot);
    return entry == node->second.end() ? nullptr : &entry->second;
}

ZaskMidBuffer* BufferContainer::getMidBuffer(ZaskID nodeId, uint32_t slot) const {
    return lookup<ZaskMidBuffer>(m_midBuffers, nodeId, slot);
}

std::vector<ZaskBuffer*> BufferContainer::getBuffers(ZaskID nodeId) const {
    std::vector<ZaskBuffer*> result;
    auto node = m_buffers.find(nodeId);
    if (node == m_buffers.end()) return result;
    result.reserve(node->second.size());
    for (const auto& slot : node->second) result.push_back(slot.second.get());
    return result;
}

ZaskBuffer* BufferContainer::getOrCreateBuffer(ZaskID nodeId, AlgorithmResultType type, uint32_t slot,
                                               const Predicate& predicate) {
    auto& entry = m_buffers[nodeId][slot];
    if (entry && entry->getType() == type) return entry.get();
    entry = createBuffer(type, predicate);
    return entry.get();
}

LustrinEngine::SharePtr<ZaskBuffer> BufferContainer::createBuffer(AlgorithmResultType type,
                                                                  const Predicate& predicate) {
    auto buffer = takeFromPool<ZaskBuffer>(m_recyclePool, type, predicate);
    if (!buffer) {
        buffer = m_factory ? m_factory->createAlgorithmBuffer(type) : LustrinEngine::SharePtr<ZaskBuffer>();
        if (!buffer) buffer = LustrinEngine::makeShare<ZaskBuffer>(type);
        buffer->setType(type);
        ++m_createdCount;
    }
    return buffer;
}

ZaskMidBuffer* BufferContainer::getOrCreateMidBuffer(ZaskID nodeId, AlgorithmResultType type, uint32_t slot,
                                                     const MidPredicate& predicate) {
    auto& entry = m_midBuffers[nodeId][slot];
    if (entry && entry->getType() == type) return entry.get();
    entry = createMidBuffer(type, predicate);
    return entry.get();
}

LustrinEngine::SharePtr<ZaskMidBuffer> BufferContainer::createMidBuffer(AlgorithmResultType type,
                                                                        const MidPredicate& predicate) {
    auto buffer = takeFromPool<ZaskMidBuffer>(m_midRecyclePool, type, predicate);
    if (!buffer) {
        buffer = m_factory ? m_factory->createAlgorithmMidBuffer(type) : LustrinEngine::SharePtr<ZaskMidBuffer>();
        if (!buffer) buffer = LustrinEngine::makeShare<ZaskMidBuffer>(type);
        buffer->setType(type);
        ++m_createdCount;
    }
    return buffer;
}

void BufferContainer::recycleBuffers() {
    moveIntoPools(m_buffers, m_recyclePool);
    moveIntoPools(m_midBuffers, m_midRecyclePool);
}

void BufferContainer::clearRecycleBuffers() {
    m_recyclePool.clear();
    m_midRecyclePool.clear();
}

void BufferContainer::clear() {
    m_buffers.clear();
    m_midBuffers.clear();
    clearRecycleBuffers();
}

}  // namespace Zask
