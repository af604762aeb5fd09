#include "render_core/framework/geometry/Polygon.h"

#include <algorithm>
#include <cmath>

#include "foundation/log/VQELog.h"

namespace VRC {

Polygon::Polygon() { m_vertices.reserve(6); }

Polygon::Polygon(const Polygon& o)
    : Loop(), m_vertices(o.m_vertices), m_extra(o.m_extra), m_extraValue(o.m_extraValue) {
    if (m_vertices.capacity() < 6) m_vertices.reserve(6);
}

Polygon& Polygon::operator=(const Polygon& o) {
    if (this != &o) {
        Loop::operator=(o);
        m_vertices = o.m_vertices;
        m_extra = o.m_extra;
        m_extraValue = o.m_extraValue;
        m_edges = o.m_edges;
        m_indexDirty = o.m_indexDirty;
    }
    return *this;
}

const Name& Polygon::baseClassTypeStatic() {
    static const Name name("Loop");
    return name;
}

const Name& Polygon::classTypeStatic() {
    static const Name name("Polygon");
    return name;
}

void Polygon::insertVertex(const Vertex& v) { m_vertices.push_back(v); }

void Polygon::insertVertex(const Vertex& v, size_t i) {
    if (i > m_vertices.size()) {
        VQE_LOGE("Polygon::insertVertex position %zu beyond %zu vertices", i, m_vertices.size());
        return;
    }
    m_vertices.insert(m_vertices.begin() + static_cast<std::ptrdiff_t>(i), v);
}

const Vertex& Polygon::getVertex(size_t i) const {
    if (i >= m_vertices.size()) {
        VQE_LOGE("Polygon::getVertex index %zu out of range (%zu)", i, m_vertices.size());
        return Vertex::ORIGIN;
    }
    return m_vertices[i];
}

Vertex& Polygon::getVertex(size_t i) {
    if (i >= m_vertices.size()) {
        VQE_LOGE("Polygon::getVertex index %zu out of range (%zu)", i, m_vertices.size());
        m_scratch = Vertex::ORIGIN;
        return m_scratch;
    }
    return m_vertices[i];
}

void Polygon::setVertex(const Vertex& v, size_t i) {
    if (i >= m_vertices.size()) {
        VQE_LOGE("Polygon::setVertex index %zu out of range (%zu)", i, m_vertices.size());
        return;
    }
    m_vertices[i] = v;
}

void Polygon::deleteVertex(size_t i) {
    if (i >= m_vertices.size()) {
        VQE_LOGE("Polygon::deleteVertex index %zu out of range (%zu)", i, m_vertices.size());
        return;
    }
    m_vertices.erase(m_vertices.begin() + static_cast<std::ptrdiff_t>(i));
}

void Polygon::removeDuplicates() {
    for (size_t i = 0; i < m_vertices.size(); ++i) {
        while (m_vertices.size() > 1 && i < m_vertices.size() &&
               m_vertices[i].m_position == m_vertices[(i + 1) % m_vertices.size()].m_position) {
            m_vertices.erase(m_vertices.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
}

void Polygon::reset() {
    m_vertices.clear();
    m_extraValue = 0;
}

bool Polygon::operator==(const Polygon& o) const {
    const size_t n = m_vertices.size();
    if (n != o.m_vertices.size() || n == 0) return false;
    for (size_t j = 0; j < n; ++j) {
        if (o.m_vertices[j].m_position == m_vertices[0].m_position) {
            for (size_t k = 0; k < n; ++k) {
                if (m_vertices[k].m_position != o.m_vertices[(j + k) % n].m_position) return false;
            }
            return true;
        }
    }
    return false;
}

bool Polygon::isPointInside(const Vertex& p) const {
    const size_t n = m_vertices.size();
    if (n == 0) return false;
    float sum = 0.0f;
    for (size_t i = 0; i < n; ++i) {
        const Vec2 a = m_vertices[i].m_position - p.m_position;
        const Vec2 b = m_vertices[(i + 1) % n].m_position - p.m_position;
        const float f = a.length() * b.length();
        if (f <= 0.0001f) return true;
        // Rounding can push the cosine just past +-1.
        sum += std::acos(std::clamp(a.dotProduct(b) / f, -1.0f, 1.0f));
    }
    return std::fabs(6.2831855f - sum) <= 0.0001f;
}

}  // namespace VRC
