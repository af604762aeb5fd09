#include "scene_engine/Runtime/Engine/Foundation/Rtti/RTTIManager.h"

#include "foundation/Performance/PerformanceCap.h"
#include "foundation/Performance/StatisticsFrameCost.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/RTTI.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/RTTIType.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/QuorerManager.h"

namespace LustrinEngine {

namespace {
RTTIManager::RegistrationList s_appList = nullptr;
RTTIManager::RegistrationList s_mocGenAppList = nullptr;
}  // namespace

bool hasRTTIRegistry() {
    QuorerManager* m = QuorerManager::instance();
    return m && m->getRTTIManager();
}

void pooledObjectDelete(RTTI* record, void* p) {
    if (!PooledDeallocInternal(record ? record->getPoolIndex() : -1, p)) ::operator delete(p);
}

void RTTIManager::setAppRegistrationLists(RegistrationList app, RegistrationList mocGenApp) {
    s_appList = app;
    s_mocGenAppList = mocGenApp;
}

void initAllAppRttis() {
    if (s_appList) s_appList();
}

void initAllMocGenAppRttis() {
    if (s_mocGenAppList) s_mocGenAppList();
}

RTTIManager::RTTIManager() = default;

RTTIManager::~RTTIManager() { clear(); }

void RTTIManager::init() {
    initAllRttis();
    initAllMocGenRttis();
    initAllAlgorithmRttis();
    initAllAppRttis();
    initAllMocGenAppRttis();
    if (PerformanceCap* cap = QuorerManager::m_performanceCap) {
        if (StatisticsFrameCost* stats = cap->getStatisticsFrameCost(2)) stats->trigStatisticsPoint("RTTIManager init end");
    }
    m_inited = true;
}

void RTTIManager::deinit() {
    clear();
    m_inited = false;
}

void RTTIManager::clear() {
    // Lookups must fail while the records are deleted.
    std::vector<RTTI*> owned;
    owned.swap(m_owned);
    m_byName.clear();
    m_byTypeName.clear();
    m_objectRtti = nullptr;
    for (RTTI* r : owned) delete r;
}

void RTTIManager::addClass(RTTI* record) {
    if (!record) return;
    m_owned.push_back(record);
    m_byName.emplace(record->getName(), record);
    m_byTypeName.emplace(record->getTypeName(), record);
    if (record->getName().str() == "AObject") m_objectRtti = record;
}

RTTI* RTTIManager::getRTTI(uint32_t hash) const {
    for (const auto& e : m_byName.entries())
        if (e.first.getHash() == hash) return e.second;
    return nullptr;
}

RTTI* RTTIManager::getRTTIByTypeName(const Name& typeName) const {
    RTTI* const* r = m_byTypeName.find(typeName);
    return r ? *r : nullptr;
}

std::vector<RTTI*> RTTIManager::byKind(int kind) const {
    std::vector<RTTI*> out;
    for (const auto& e : m_byName.entries())
        if (e.second->getKind() == kind) out.push_back(e.second);
    return out;
}

std::vector<RTTI*> RTTIManager::getClassRttis() const { return byKind(RTTI_KIND_CLASS); }
std::vector<RTTI*> RTTIManager::getEnumRttis() const { return byKind(RTTI_KIND_ENUM); }
std::vector<RTTI*> RTTIManager::getPrimitiveRttis() const { return byKind(RTTI_KIND_PRIMITIVE); }

}  // namespace LustrinEngine
