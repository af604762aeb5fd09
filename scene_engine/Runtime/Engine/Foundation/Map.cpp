#include "scene_engine/Runtime/Engine/Foundation/Map.h"

#include "scene_engine/Runtime/Engine/Foundation/Vector.h"

namespace LustrinEngine {

Map::Map() : m_d(new MapPrivate()) { m_d->retain(); }
Map::Map(MapPrivate* storage) : m_d(storage ? storage : new MapPrivate()) { m_d->retain(); }
Map::Map(const Map& o) : m_d(o.m_d) { m_d->retain(); }

Map& Map::operator=(const Map& o) {
    if (o.m_d != m_d) {
        o.m_d->retain();
        m_d->release();
        m_d = o.m_d;
    }
    return *this;
}

Map::~Map() { m_d->release(); }

bool Map::has(const Variant& key) const {
    for (const auto& e : m_d->entries)
        if (e.first.isEqual(key)) return true;
    return false;
}

bool Map::has(Variant&& key) const {
    bool r = has(static_cast<const Variant&>(key));
    key.setNullptr();
    return r;
}

bool Map::hasAll(const Vector& keys) const {
    for (int i = 0; i < keys.size(); ++i)
        if (!has(keys[i])) return false;
    return true;
}

Variant Map::find(const Variant& key) const {
    auto it = m_d->entries.find(key);
    return it == m_d->entries.end() ? Variant() : it->second;
}

Variant Map::find(Variant&& key) const {
    Variant r = find(static_cast<const Variant&>(key));
    key.setNullptr();
    return r;
}

Variant& Map::get(const Variant& key) { return m_d->entries[key]; }

Variant& Map::get(Variant&& key) {
    Variant& r = get(static_cast<const Variant&>(key));
    key.setNullptr();
    return r;
}

std::list<Variant> Map::getKeys() const {
    std::list<Variant> keys;
    for (const auto& e : m_d->entries) keys.push_back(e.first);
    return keys;
}

Vector Map::getVectorKeys() const {
    Vector keys;
    for (const auto& e : m_d->entries) keys.pushBack(e.first);
    return keys;
}

uint32_t Map::hash() const {
    uint32_t h = 177614u;
    for (const auto& e : m_d->entries) {
        h = h * 33u + e.first.hash();
        h = h * 33u + e.second.hash();
    }
    return h;
}

void Map::insert(const Variant& key, const Variant& value) { m_d->entries.emplace(key, value); }

void Map::set(const Variant& key, const Variant& value) { m_d->entries[key] = value; }

bool Map::remove(const Variant& key) { return m_d->entries.erase(key) > 0; }

bool Map::remove(Variant&& key) {
    bool erased = remove(static_cast<const Variant&>(key));
    if (!erased) key.setNullptr();
    return erased;
}

Map Map::copy() const {
    Map out;
    for (const auto& e : m_d->entries) out.set(e.first, e.second);
    return out;
}

Map Map::deepCopy() const {
    Map out;
    for (const auto& e : m_d->entries) out.set(e.first, e.second.deepCopy());
    return out;
}

Map Map::clone() const {
    Map out;
    for (const auto& e : m_d->entries) out.set(e.first, e.second.clone());
    return out;
}

Map Map::cloneObject(CloneTable* table) const {
    Map out;
    for (const auto& e : m_d->entries) out.set(e.first.cloneObject(table), e.second.cloneObject(table));
    return out;
}

}  // namespace LustrinEngine
