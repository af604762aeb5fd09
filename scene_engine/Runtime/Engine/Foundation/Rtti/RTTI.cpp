#include "scene_engine/Runtime/Engine/Foundation/Rtti/RTTI.h"

#include <cstdio>
#include <deque>
#include <string>

#include "scene_engine/Runtime/Engine/Foundation/Rtti/Method.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Property.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/RTTIManager.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/MemoryMacros.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/QuorerManager.h"

namespace LustrinEngine {

namespace {
RTTIManager* registry() {
    QuorerManager* m = QuorerManager::instance();
    return m ? m->getRTTIManager() : nullptr;
}
}  // namespace

RTTI::RTTI(const Name& name, const Name& typeName) : m_name(name), m_typeName(typeName) {
    m_enumNames.max_load_factor(1.0f);
}

RTTI::~RTTI() {
    for (Method* m : m_methods) delete m;
    for (Property* p : m_properties) delete p;
}

Variant RTTI::createInstance(void*) { return Variant(); }
Object* RTTI::castFrom(const Variant&) { return nullptr; }

RTTI* RTTI::getRTTI(const Name& name) {
    RTTIManager* r = registry();
    return r ? r->getRTTI(name) : nullptr;
}

RTTI* RTTI::getRTTI(const char* name) { return getRTTI(Name(name)); }

RTTI* RTTI::getObjectRTTI() {
    RTTIManager* r = registry();
    return r ? r->getObjectRTTI() : nullptr;
}

void RTTI::addRTTIClass(RTTI* record) {
    RTTIManager* r = registry();
    if (r) r->addClass(record);
}

void RTTI::registerPool(int objectSize, int count) {
    m_poolIndex = RegisterReservedPool(m_name.c_str(), objectSize, objectSize * count, 0);
}

void RTTI::addChild(RTTI* child) {
    if (!child) return;
    for (RTTI* c : m_children)
        if (c == child) return;
    m_children.push_back(child);
    child->setParent(this);
}

void RTTI::setParent(RTTI* parent) {
    m_parent = parent;
    if (parent) parent->addChild(this);
}

bool RTTI::isDerivedFrom(const RTTI* other) const {
    if (!other) return false;
    for (const RTTI* r = this; r; r = r->m_parent)
        if (r == other) return true;
    return false;
}

bool RTTI::isDerivedFrom(const Name& name) const { return isDerivedFrom(getRTTI(name)); }

bool RTTI::isDerivedFromObject() const { return isDerivedFrom(getObjectRTTI()); }

bool RTTI::isLocal() const {
    for (const RTTI* r = this; r; r = r->m_parent)
        if (r->m_local) return true;
    return false;
}

bool RTTI::isExternal() const {
    for (const RTTI* r = this; r; r = r->m_parent)
        if (r->m_external) return true;
    return false;
}

std::vector<RTTI*> RTTI::getChildrenRecursively() {
    std::vector<RTTI*> out;
    std::deque<RTTI*> queue{this};
    while (!queue.empty()) {
        RTTI* r = queue.front();
        queue.pop_front();
        out.push_back(r);
        for (RTTI* c : r->m_children) queue.push_back(c);
    }
    return out;
}

void RTTI::addMethod(Method* method) {
    if (!method) return;
    m_methods.push_back(method);
    m_methodIndex.emplace(Name(method->getName()), method);
}

void RTTI::addProperty(Property* property) {
    if (!property) return;
    m_properties.push_back(property);
    m_propertyIndex.emplace(Name(property->getName()), property);
}

void RTTI::addEnum(const Name& name, int value) {
    if (m_enumValues.emplace(name, value)) m_enumOrder.emplace_back(name, value);
    m_enumNames.emplace(value, name);
}

Method* RTTI::getMethod(const Name& name, bool recursive) const {
    if (!recursive) return _getMethod(name);
    for (const RTTI* r = this; r; r = r->m_parent)
        if (Method* m = r->_getMethod(name)) return m;
    return nullptr;
}

std::vector<Property*> RTTI::getPropertiesRecursive() const {
    std::vector<const RTTI*> chain;
    for (const RTTI* r = this; r; r = r->m_parent) chain.push_back(r);
    std::vector<Property*> out;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        out.insert(out.end(), (*it)->m_properties.begin(), (*it)->m_properties.end());
    return out;
}

int RTTI::getEnumValue(const Name& name, bool& found) const {
    const int* v = m_enumValues.find(name);
    found = v != nullptr;
    return v ? *v : 0;
}

Name RTTI::getEnumName(int value) const {
    auto it = m_enumNames.find(value);
    return it == m_enumNames.end() ? Name("") : it->second;
}

namespace {

int s_printLevel = 0;

std::string typeText(const RTTI* type) { return type ? type->getName().str() : std::string("?"); }

}  // namespace

void printRtti(RTTI* record) {
    if (!record) return;
    std::string indent(size_t(s_printLevel * 4 > 0 ? s_printLevel * 4 - 1 : 0), ' ');
    std::printf("%s+%s(%u)\n", indent.c_str(), record->getName().c_str(), record->getName().getHash());
    ++s_printLevel;
    for (RTTI* child : record->getChildren()) printRtti(child);
    --s_printLevel;
    for (Property* p : record->getPropertiesRecursive()) {
        const RTTI* type = p->getGetter()   ? p->getGetter()->getResultType()
                           : p->getSetter() && !p->getSetter()->getArgs().empty() ? p->getSetter()->getArgs()[0].type
                                                                                   : nullptr;
        bool isClass = type && type->getKind() == RTTI_KIND_CLASS;
        std::printf("%s%s%s %s\n", indent.c_str(), typeText(type).c_str(), isClass ? " *" : "", p->getName().c_str());
    }
    for (Method* m : record->getMethods()) {
        std::string line = indent;
        if (m->getResultType()) {
            line += typeText(m->getResultType());
            if (m->isResultConst()) line += " const";
            if (m->isResultReference()) line += " &";
            line += " ";
        } else {
            line += "void ";
        }
        line += m->getName() + "(";
        for (size_t i = 0; i < m->getArgs().size(); ++i) {
            const Method::ArgType& a = m->getArgs()[i];
            if (i) line += ", ";
            line += typeText(a.type);
            if (a.constRef) line += " const &";
            if (a.type && a.type->getKind() == RTTI_KIND_CLASS) line += " *";
            line += " " + a.name;
        }
        std::printf("%s)\n", line.c_str());
    }
}

}  // namespace LustrinEngine
