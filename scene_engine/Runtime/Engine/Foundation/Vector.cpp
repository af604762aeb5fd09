#include "scene_engine/Runtime/Engine/Foundation/Vector.h"

#include <algorithm>
#include <cstdlib>

#include "scene_engine/Runtime/Engine/Foundation/PrimitiveVector.h"

namespace LustrinEngine {

Vector::Vector() : m_d(new VectorPrivate()) { m_d->retain(); }

Vector::Vector(std::initializer_list<Variant> items) : Vector() { m_d->items.assign(items); }

Vector::Vector(VectorPrivate* storage) : m_d(storage ? storage : new VectorPrivate()) { m_d->retain(); }

Vector::Vector(const Vector& o) : m_d(o.m_d) { m_d->retain(); }

Vector& Vector::operator=(const Vector& o) {
    if (o.m_d != m_d) {
        o.m_d->retain();
        m_d->release();
        m_d = o.m_d;
    }
    return *this;
}

Vector::~Vector() { m_d->release(); }

Variant Vector::get(int i) const {
    if (i < 0 || i >= size()) {
        pv_detail::logBadIndex("Vector", i, size());
        return Variant();
    }
    return m_d->items[size_t(i)];
}

void Vector::set(int i, const Variant& v) {
    if (i >= 0 && i < size()) m_d->items[size_t(i)] = v;
}

void Vector::insert(int i, const Variant& v) {
    if (i >= 0 && i <= size()) m_d->items.insert(m_d->items.begin() + i, v);
}

void Vector::remove(int i) {
    if (i >= 0 && i < size()) m_d->items.erase(m_d->items.begin() + i);
}

bool Vector::erase(const Variant& v) {
    for (size_t i = 0; i < m_d->items.size(); ++i) {
        if (m_d->items[i].isEqual(v)) {
            m_d->items.erase(m_d->items.begin() + long(i));
            return true;
        }
    }
    return false;
}

bool Vector::erase(Variant&& v) {
    bool erased = erase(static_cast<const Variant&>(v));
    if (!erased) v.setNullptr();
    return erased;
}

Variant Vector::popBack() {
    if (empty()) return Variant();
    Variant v = m_d->items.back();
    m_d->items.pop_back();
    return v;
}

Variant Vector::popFront() {
    if (empty()) return Variant();
    Variant v = m_d->items.front();
    m_d->items.erase(m_d->items.begin());
    return v;
}

Variant Vector::front() const { return empty() ? Variant() : m_d->items.front(); }
Variant Vector::back() const { return empty() ? Variant() : m_d->items.back(); }

void Vector::resize(int n) {
    if (n >= 0) m_d->items.resize(size_t(n));
}

int Vector::find(const Variant& v, int first) const {
    if (first < 0) return -1;
    for (int i = first; i < size(); ++i)
        if (v.isEqual(m_d->items[size_t(i)])) return i;
    return -1;
}

int Vector::find(Variant&& v, int first) const {
    int r = find(static_cast<const Variant&>(v), first);
    v.setNullptr();
    return r;
}

int Vector::rfind(const Variant& v, int first) const {
    int n = size();
    if (n == 0) return -1;
    if (first < 0) first += n;
    if (first < 0 || first >= n) first = n - 1;
    for (int i = first; i >= 0; --i)
        if (m_d->items[size_t(i)].isEqual(v)) return i;
    return -1;
}

int Vector::rfind(Variant&& v, int first) const {
    int r = rfind(static_cast<const Variant&>(v), first);
    v.setNullptr();
    return r;
}

int Vector::count(const Variant& v) const {
    int c = 0;
    for (const Variant& e : m_d->items)
        if (e.isEqual(v)) ++c;
    return c;
}

int Vector::count(Variant&& v) const {
    int c = count(static_cast<const Variant&>(v));
    v.setNullptr();
    return c;
}

uint32_t Vector::hash() const {
    uint32_t h = 177613u;
    for (const Variant& e : m_d->items) h = h * 33u + e.hash();
    return h;
}

Vector Vector::copy() const {
    Vector out;
    out.m_d->items = m_d->items;
    return out;
}

Vector Vector::deepCopy() const {
    Vector out;
    for (const Variant& e : m_d->items) out.pushBack(e.deepCopy());
    return out;
}

Vector Vector::clone() const {
    Vector out;
    for (const Variant& e : m_d->items) out.pushBack(e.clone());
    return out;
}

Vector Vector::cloneObject(CloneTable* table) const {
    Vector out;
    for (const Variant& e : m_d->items) out.pushBack(e.cloneObject(table));
    return out;
}

Vector Vector::map(const std::function<Variant(const Variant&)>& f) const {
    Vector out;
    for (const Variant& e : m_d->items) out.pushBack(f(e));
    return out;
}

Variant Vector::reduce(const std::function<Variant(const Variant&, const Variant&)>& f) const {
    if (empty()) return Variant();
    Variant acc = m_d->items.front();
    for (size_t i = 1; i < m_d->items.size(); ++i) acc = f(acc, m_d->items[i]);
    return acc;
}

Vector& Vector::sort() {
    // A merge sort: the Variant order across kinds is not a strict weak order,
    // and an introsort may run past the ends under such a comparison.
    std::stable_sort(m_d->items.begin(), m_d->items.end(), [](const Variant& a, const Variant& b) { return a.isLess(b); });
    return *this;
}

Vector& Vector::stable_sort() {
    std::stable_sort(m_d->items.begin(), m_d->items.end(),
                     [](const Variant& a, const Variant& b) { return a.isLess(b); });
    return *this;
}

Vector& Vector::reverse() {
    std::reverse(m_d->items.begin(), m_d->items.end());
    return *this;
}

Vector& Vector::shuffle() {
    for (int k = size(); k >= 2; --k) std::swap(m_d->items[size_t(k - 1)], m_d->items[size_t(std::rand() % k)]);
    return *this;
}

}  // namespace LustrinEngine
