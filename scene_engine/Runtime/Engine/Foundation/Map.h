#pragma once
// Dictionary from Variant keys to Variant values, as a handle on shared,
// reference-counted storage (copying a handle shares it).  Keys hash with
// Variant::hash and compare with Variant::isEqual; walking order is the hash
// map's node order.  `get` and `operator[]` add a nil value for a missing key;
// `find` never changes the map.

#include <list>
#include <unordered_map>

#include "foundation/Thread/RefBase.h"
#include "scene_engine/Runtime/Engine/Foundation/Variant.h"

namespace LustrinEngine {

class Vector;

class MapPrivate : public RefBase {
public:
    MapPrivate() { entries.max_load_factor(1.0f); }
    std::unordered_map<Variant, Variant, VariantHash, VariantEqual> entries;
};

class Map {
public:
    Map();
    explicit Map(MapPrivate* storage);  // shares (takes one reference)
    Map(const Map& o);
    Map& operator=(const Map& o);
    ~Map();

    MapPrivate* storage() const { return m_d; }
    int size() const { return int(m_d->entries.size()); }
    bool empty() const { return m_d->entries.empty(); }
    bool has(const Variant& key) const;
    bool has(Variant&& key) const;
    bool hasAll(const Vector& keys) const;
    Variant find(const Variant& key) const;
    Variant find(Variant&& key) const;
    Variant& get(const Variant& key);
    Variant& get(Variant&& key);
    Variant& operator[](const Variant& key) { return get(key); }
    std::list<Variant> getKeys() const;
    Vector getVectorKeys() const;
    uint32_t hash() const;

    void insert(const Variant& key, const Variant& value);
    void set(const Variant& key, const Variant& value);
    bool remove(const Variant& key);
    bool remove(Variant&& key);
    void clear() { m_d->entries.clear(); }

    Map copy() const;
    Map deepCopy() const;
    Map clone() const;
    Map cloneObject(CloneTable* table) const;

    bool operator==(const Map& o) const { return m_d == o.m_d; }

private:
    MapPrivate* m_d;
};

}  // namespace LustrinEngine
