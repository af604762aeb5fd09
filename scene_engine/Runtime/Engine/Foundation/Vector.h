#pragma once
// A handle on a reference-counted sequence of Variants: the list type of
// reflection, scripts and engine files.  Copying a handle shares the storage;
// `copy`, `deepCopy`, `clone` and `cloneObject` make new storage.  Changing
// operations ignore indices outside the valid range; `get` outside it logs
// and answers nil.  The search forms that take a temporary Variant give its
// object back with setNullptr, so a temporary never destroys an object that
// nobody holds yet.

#include <functional>
#include <vector>

#include "foundation/Thread/RefBase.h"
#include "scene_engine/Runtime/Engine/Foundation/Variant.h"

namespace LustrinEngine {

class VectorPrivate : public RefBase {
public:
    std::vector<Variant> items;
};

class Vector {
public:
    Vector();
    Vector(std::initializer_list<Variant> items);
    explicit Vector(VectorPrivate* storage);  // shares (takes one reference)
    // One Variant per element (quaternion arrays excepted).
    template <class T, std::enable_if_t<!std::is_same<T, Quaternionf>::value, int> = 0>
    explicit Vector(const PrimitiveVector<T>& array) : Vector() {
        for (int i = 0; i < array.size(); ++i) pushBack(Variant(array[i]));
    }
    Vector(const Vector& o);
    Vector& operator=(const Vector& o);
    ~Vector();

    VectorPrivate* storage() const { return m_d; }
    std::vector<Variant>& items() const { return m_d->items; }
    int size() const { return int(m_d->items.size()); }
    bool empty() const { return m_d->items.empty(); }
    Variant& operator[](int i) const { return m_d->items[size_t(i)]; }
    Variant get(int i) const;
    void set(int i, const Variant& v);
    void pushBack(const Variant& v) { m_d->items.push_back(v); }
    void pushFront(const Variant& v) { insert(0, v); }
    void insert(int i, const Variant& v);
    void remove(int i);
    void erase(int i) { remove(i); }
    bool erase(const Variant& v);
    bool erase(Variant&& v);
    Variant popBack();
    Variant popFront();
    Variant front() const;
    Variant back() const;
    void clear() { m_d->items.clear(); }
    void resize(int n);

    int find(const Variant& v, int first = 0) const;
    int find(Variant&& v, int first = 0) const;
    int rfind(const Variant& v, int first = -1) const;
    int rfind(Variant&& v, int first = -1) const;
    int findLast(const Variant& v) const { return rfind(v, -1); }
    int findLast(Variant&& v) const { return rfind(std::move(v), -1); }
    int count(const Variant& v) const;
    int count(Variant&& v) const;
    bool has(const Variant& v) const { return find(v) != -1; }
    bool has(Variant&& v) const { return find(std::move(v)) != -1; }

    bool operator==(const Vector& o) const { return m_d == o.m_d; }
    bool operator!=(const Vector& o) const { return m_d != o.m_d; }
    uint32_t hash() const;

    Vector copy() const;
    Vector deepCopy() const;
    Vector clone() const;
    Vector cloneObject(CloneTable* table) const;
    Vector map(const std::function<Variant(const Variant&)>& f) const;
    Variant reduce(const std::function<Variant(const Variant&, const Variant&)>& f) const;
    Vector& sort();
    Vector& stable_sort();
    Vector& reverse();
    Vector& shuffle();

private:
    VectorPrivate* m_d;
};

}  // namespace LustrinEngine
