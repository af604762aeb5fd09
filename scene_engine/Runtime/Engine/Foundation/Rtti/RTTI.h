#pragma once
// The reflection record of one type: a class (kind 3), an enumeration (2) or
// a primitive value type (1).  It carries the registered name, the class tree,
// the reflected properties and methods (first of a name wins the index), the
// enumeration values and the class's reserved pool.  Records are created and
// bound on one thread while the registry initialises, then only read.

#include <unordered_map>
#include <utility>
#include <vector>

#include "scene_engine/Runtime/Engine/Foundation/Name.h"
#include "scene_engine/Runtime/Engine/Foundation/NameMap.h"
#include "scene_engine/Runtime/Engine/Foundation/Variant.h"

namespace LustrinEngine {

class Method;
class Property;
class Object;

enum RTTIKind {
    RTTI_KIND_NONE = 0,
    RTTI_KIND_PRIMITIVE = 1,
    RTTI_KIND_ENUM = 2,
    RTTI_KIND_CLASS = 3,
};

class RTTI {
public:
    RTTI(const Name& name, const Name& typeName);
    virtual ~RTTI();
    RTTI(const RTTI&) = delete;
    RTTI& operator=(const RTTI&) = delete;

    virtual void bind() {}
    virtual Variant createInstance() = 0;
    virtual Variant createInstance(void* memory);
    virtual Object* castFrom(const Variant& v);

    // Registry lookups (null without a registry or for unknown names).
    static RTTI* getRTTI(const Name& name);
    static RTTI* getRTTI(const char* name);
    static RTTI* getObjectRTTI();
    static void addRTTIClass(RTTI* record);

    int getKind() const { return m_kind; }
    const Name& getName() const { return m_name; }
    const Name& getTypeName() const { return m_typeName; }
    int getPoolIndex() const { return m_poolIndex; }
    void setPoolIndex(int index) { m_poolIndex = index; }
    // Registers the class's reserved pool of `count` objects of `objectSize` bytes.
    void registerPool(int objectSize, int count);

    RTTI* getParent() const { return m_parent; }
    const std::vector<RTTI*>& getChildren() const { return m_children; }
    void addChild(RTTI* child);
    void setParent(RTTI* parent);
    bool isDerivedFrom(const RTTI* other) const;
    bool isDerivedFrom(const Name& name) const;
    bool isDerivedFromObject() const;
    bool isLocal() const;
    bool isExternal() const;
    std::vector<RTTI*> getChildrenRecursively();

    void addMethod(Method* method);
    void addProperty(Property* property);
    void addEnum(const Name& name, int value);
    void addEnum(const char* name, int value) { addEnum(Name(name), value); }
    Method* _getMethod(const Name& name) const {
        Method* const* m = m_methodIndex.find(name);
        return m ? *m : nullptr;
    }
    Property* _getProperty(const Name& name) const {
        Property* const* p = m_propertyIndex.find(name);
        return p ? *p : nullptr;
    }
    Method* getMethod(const Name& name, bool recursive) const;
    Property* getProperty(const Name& name, bool recursive) const {
        if (name.getHash() == 0) return nullptr;
        if (Property* p = _getProperty(name)) return p;
        return recursive && m_parent ? m_parent->getProperty(name, true) : nullptr;
    }
    const std::vector<Method*>& getMethods() const { return m_methods; }
    const std::vector<Property*>& getProperties() const { return m_properties; }
    std::vector<Property*> getPropertiesRecursive() const;
    int getEnumValue(const Name& name, bool& found) const;
    Name getEnumName(int value) const;
    // The enumerators in the order they were added (a repeated name keeps its first value).
    const std::vector<std::pair<Name, int>>& getEnumEntries() const { return m_enumOrder; }

protected:
    int m_kind = RTTI_KIND_NONE;
    bool m_local = false;
    bool m_external = false;

private:
    int m_poolIndex = -1;
    Name m_name;
    Name m_typeName;
    RTTI* m_parent = nullptr;
    std::vector<RTTI*> m_children;
    std::vector<Method*> m_methods;
    NameMap<Method*> m_methodIndex;
    std::vector<Property*> m_properties;
    NameMap<Property*> m_propertyIndex;
    NameMap<int> m_enumValues;
    std::unordered_map<int, Name> m_enumNames;
    std::vector<std::pair<Name, int>> m_enumOrder;
};

// Diagnostic dump of a record, its subtree and its members to standard output.
void printRtti(RTTI* record);

}  // namespace LustrinEngine
