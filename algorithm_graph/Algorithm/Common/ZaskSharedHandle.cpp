#include "algorithm_graph/Algorithm/Common/ZaskSharedHandle.h"

#include "algorithm_graph/Base/internal/AssertLine.h"

namespace Zask {

ZaskSharedHandle::Obtain ZaskSharedHandle::obtain(ZaskAlgorithmHandleManager* manager, void*& module) {
    if (!manager) return Obtain::None;
    ZaskHandleInfo* info = manager->getOrCreateHandle(m_type);
    if (!info) {
        ZASK_ASSERT_LINE("handleInfo");
        return Obtain::None;
    }
    if (!info->getHandle()) return Obtain::None;
    if (!module) {
        module = info->getHandle();
        manager->retainHandle(m_type);
        m_shared = true;
        return Obtain::Adopted;
    }
    if (module == info->getHandle()) return Obtain::AlreadyHeld;
    ZASK_ASSERT_LINE("false");
    return Obtain::Conflict;
}

ZaskHandleInfo* ZaskSharedHandle::retain(ZaskAlgorithmHandleManager* manager, void* module) {
    if (!manager || !module) return nullptr;
    ZaskHandleInfo* info = manager->getHandle(m_type);
    if (!info) info = manager->getOrCreateHandle(m_type);
    if (!info) {
        ZASK_ASSERT_LINE("handleInfo");
        return nullptr;
    }
    if (info->getHandle()) {
        ZASK_ASSERT_LINE("handleInfo->getHandle() == nullptr");
        return nullptr;
    }
    info->setHandle(module);
    manager->retainHandle(m_type);
    m_shared = true;
    return info;
}

bool ZaskSharedHandle::check(ZaskAlgorithmHandleManager* manager, void*& module) {
    if (!manager || !m_shared) return false;
    ZaskHandleInfo* info = manager->getHandle(m_type);
    if (!info) {
        ZASK_ASSERT_LINE("handleInfo");
        return false;
    }
    if (!info->getHandle() || info->getHandle() == module) return false;
    void* old = module;
    module = info->getHandle();
    // The caller freed what it made on the old module before this check.
    info->checkOut(old);
    return true;
}

bool ZaskSharedHandle::release(ZaskAlgorithmHandleManager* manager, void*& module) {
    if (!module) return true;
    if (!m_shared) return false;
    m_shared = false;
    if (manager) {
        if (ZaskHandleInfo* info = manager->getHandle(m_type)) info->checkOut(module);
        manager->releaseHandle(m_type);
    }
    module = nullptr;
    return true;
}

}  // namespace Zask
