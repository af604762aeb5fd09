#include "algorithm_graph/Base/ZaskAlgorithmHandleManager.h"

#include <mutex>

namespace Zask {

namespace {

struct CreatorTable {
    std::mutex lock;
    std::unordered_map<AlgorithmType, ZaskAlgorithmHandleManager::InfoCreator, AlgorithmTypeHash> creators;
};

CreatorTable& creatorTable() {
    static CreatorTable* table = new CreatorTable();
    return *table;
}

}  // namespace

void ZaskHandleInfo::setHandle(void* handle) {
    if (handle != m_handle && m_handle) {
        // Every participant holds the current handle or one replaced earlier.
        int32_t holders = m_useCount;
        for (const Retired& retired : m_retired) holders -= retired.holders;
        if (holders > 0) {
            m_retired.push_back({m_handle, holders});
            // The record's own state goes with the old handle; the handle waits.
            m_handle = nullptr;
        }
        _release();
    }
    m_handle = handle;
}

void ZaskHandleInfo::checkOut(void* handle) {
    if (!handle) return;
    for (auto it = m_retired.begin(); it != m_retired.end(); ++it) {
        if (it->handle != handle) continue;
        if (--it->holders <= 0) {
            void* old = it->handle;
            m_retired.erase(it);
            freeModule(old);
        }
        return;
    }
}

void ZaskHandleInfo::_release() {
    if (m_handle) freeModule(m_handle);
    m_handle = nullptr;
}

void ZaskHandleInfo::releaseRetired() {
    std::vector<Retired> retired;
    retired.swap(m_retired);
    for (const Retired& entry : retired) freeModule(entry.handle);
}

ZaskHandleInfo* ZaskAlgorithmHandleManager::ZaskHandleInfoFactory::create(AlgorithmType type) const {
    ZaskAlgorithmHandleManager::InfoCreator creator;
    {
        CreatorTable& table = creatorTable();
        std::lock_guard<std::mutex> lock(table.lock);
        auto found = table.creators.find(type);
        if (found == table.creators.end()) return nullptr;
        creator = found->second;
    }
    return creator ? creator(type) : nullptr;
}

void ZaskAlgorithmHandleManager::ZaskHandleInfoFactory::registerCreator(AlgorithmType type, InfoCreator creator) {
    CreatorTable& table = creatorTable();
    std::lock_guard<std::mutex> lock(table.lock);
    if (creator) {
        table.creators[type] = std::move(creator);
    } else {
        table.creators.erase(type);
    }
}

ZaskAlgorithmHandleManager::ZaskAlgorithmHandleManager() : m_factory(new ZaskHandleInfoFactory()) {}

ZaskAlgorithmHandleManager::~ZaskAlgorithmHandleManager() {
    m_factory.reset();
    for (auto& entry : m_infos) {
        entry.second->_release();
        entry.second->releaseRetired();
    }
    m_infos.clear();
}

ZaskHandleInfo* ZaskAlgorithmHandleManager::getOrCreateHandle(AlgorithmType type) {
    auto found = m_infos.find(type);
    if (found != m_infos.end()) return found->second.get();
    ZaskHandleInfo* info = m_factory->create(type);
    if (!info) return nullptr;
    m_infos[type].reset(info);
    return info;
}

ZaskHandleInfo* ZaskAlgorithmHandleManager::getHandle(AlgorithmType type) const {
    auto found = m_infos.find(type);
    return found == m_infos.end() ? nullptr : found->second.get();
}

void ZaskAlgorithmHandleManager::retainHandle(AlgorithmType type) {
    if (ZaskHandleInfo* info = getHandle(type)) info->retain();
}

void ZaskAlgorithmHandleManager::releaseHandle(AlgorithmType type) {
    if (ZaskHandleInfo* info = getHandle(type)) info->release();
}

void ZaskAlgorithmHandleManager::cleanUnusedHandle() {
    for (auto it = m_infos.begin(); it != m_infos.end();) {
        if (it->second->getUseCount() == 0) {
            it->second->_release();
            it->second->releaseRetired();
            it = m_infos.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace Zask
