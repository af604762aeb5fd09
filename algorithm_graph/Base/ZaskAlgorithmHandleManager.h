#pragma once
// Vision-module handles shared between graph algorithms and detection
// tasks, one per algorithm type, with a use count.  The concrete handle
// kinds belong to the module wrappers, which register a creator per type.

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "algorithm_graph/Base/ZaskAlgorithmType.h"

namespace Zask {

class ZaskHandleInfo {
public:
    explicit ZaskHandleInfo(AlgorithmType type) : m_type(type) {}
    virtual ~ZaskHandleInfo() = default;

    AlgorithmType getType() const { return m_type; }
    int32_t getUseCount() const { return m_useCount; }
    void retain() { ++m_useCount; }
    void release() { --m_useCount; }
    void* getHandle() const { return m_handle; }
    // A different handle replaces the held one.  Participants still working
    // on the old one free what they made on it when they next check, so the
    // old handle lives until each of them has checked out (at once when
    // nobody uses it).
    void setHandle(void* handle);
    // A participant moved from `handle` to the current one or let go of it;
    // the last one out of a replaced handle frees it.
    void checkOut(void* handle);
    // Frees the native handle through the module and forgets it.
    virtual void _release();
    // Frees every replaced handle still waiting for its participants.
    void releaseRetired();
    // Replaced handles not yet freed.
    size_t retiredCount() const { return m_retired.size(); }

protected:
    // Frees one native handle through the module; the record keeps no module.
    virtual void freeModule(void*) {}

    AlgorithmType m_type;
    int32_t m_useCount = 0;
    void* m_handle = nullptr;

private:
    struct Retired {
        void* handle;
        int32_t holders;
    };
    std::vector<Retired> m_retired;
};

class ZaskAlgorithmHandleManager {
public:
    using InfoCreator = std::function<ZaskHandleInfo*(AlgorithmType)>;

    class ZaskHandleInfoFactory {
    public:
        // Null for a type whose wrapper registered no handle kind.
        ZaskHandleInfo* create(AlgorithmType type) const;
        // Process-wide; the wrappers of the shareable modules register here.
        static void registerCreator(AlgorithmType type, InfoCreator creator);
    };

    ZaskAlgorithmHandleManager();
    ~ZaskAlgorithmHandleManager();
    ZaskAlgorithmHandleManager(const ZaskAlgorithmHandleManager&) = delete;
    ZaskAlgorithmHandleManager& operator=(const ZaskAlgorithmHandleManager&) = delete;

    ZaskHandleInfo* getOrCreateHandle(AlgorithmType type);
    ZaskHandleInfo* getHandle(AlgorithmType type) const;
    void retainHandle(AlgorithmType type);
    void releaseHandle(AlgorithmType type);
    // Frees and forgets every handle nobody uses.
    void cleanUnusedHandle();

private:
    std::unordered_map<AlgorithmType, std::unique_ptr<ZaskHandleInfo>, AlgorithmTypeHash> m_infos;
    std::unique_ptr<ZaskHandleInfoFactory> m_factory;
};

}  // namespace Zask
