#pragma once
// The process-wide registry of reflection records, by registered name and by
// type name (first record of a name wins).  `init` runs the five start-up
// registration lists; the registry owns every record it was given.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "scene_engine/Runtime/Engine/Foundation/NameMap.h"

namespace LustrinEngine {

class RTTI;

class RTTIManager {
public:
    using RegistrationList = void (*)();

    RTTIManager();
    ~RTTIManager();
    RTTIManager(const RTTIManager&) = delete;
    RTTIManager& operator=(const RTTIManager&) = delete;

    void init();
    void deinit();
    void clear();
    bool isInited() const { return m_inited; }

    void addClass(RTTI* record);
    RTTI* getRTTI(const Name& name) const {
        RTTI* const* r = m_byName.find(name);
        return r ? *r : nullptr;
    }
    // The first record (in map order) whose registered name has this hash.
    RTTI* getRTTI(uint32_t hash) const;
    RTTI* getRTTIByTypeName(const Name& typeName) const;
    RTTI* getObjectRTTI() const { return m_objectRtti; }
    std::vector<RTTI*> getClassRttis() const;
    std::vector<RTTI*> getEnumRttis() const;
    std::vector<RTTI*> getPrimitiveRttis() const;
    size_t recordCount() const { return m_owned.size(); }

    // The effect layer's two lists (its classes live above the engine); they
    // run in their place in `init`.
    static void setAppRegistrationLists(RegistrationList app, RegistrationList mocGenApp);

private:
    std::vector<RTTI*> byKind(int kind) const;

    NameMap<RTTI*> m_byName;
    NameMap<RTTI*> m_byTypeName;
    std::vector<RTTI*> m_owned;
    RTTI* m_objectRtti = nullptr;
    bool m_inited = false;
};

// The start-up registration lists, run in this order by RTTIManager::init.
void initAllRttis();
void initAllMocGenRttis();
void initAllAlgorithmRttis();
void initAllAppRttis();
void initAllMocGenAppRttis();

}  // namespace LustrinEngine
