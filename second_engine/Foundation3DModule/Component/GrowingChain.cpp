#include "second_engine/Foundation3DModule/Component/GrowingChain.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/log/VQELog.h"

namespace QuorEngine {

namespace {

constexpr float kLargest = std::numeric_limits<float>::max();
const VRC::Vec3 kFar(kLargest, kLargest, kLargest);

VRC::Vec3 normalised(VRC::Vec3 v) {
    v.normalize();
    return v;
}

}  // namespace

float calculateWidthForDistance(float width, const VRC::Vec3& eye, const VRC::Vec3& position) {
    if (eye.x == kLargest) return width;
    return std::max(width, (eye - position).length() * 0.0055555557f);
}

float convertToTextureLengthCoord(float a, float start, float end, float total) {
    return start + (end - start) * (a / total);
}

GrowingChain::GrowingChain() : m_lastSide(kFar) {}

size_t GrowingChain::getElementsCountForDraw() const {
    return m_elements.size() + (hasHeader() ? 1 : 0) + (hasTail() ? 1 : 0);
}

size_t GrowingChain::vertexCountFor(size_t n) const {
    return 2 * (n + (hasHeader() ? 1 : 0) + (hasTail() ? 1 : 0));
}

bool GrowingChain::pushElement(const Element& element) {
    if (vertexCountFor(m_elements.size() + 1) >= MAX_VERTICES) {
        VQE_LOGE("GrowingChain::pushElement: the stroke is full (%zu points); the point is refused",
                 m_elements.size());
        return false;
    }
    m_elements.push_back(element);
    if (m_elements.size() >= 2)
        m_totalLength += (element.position - m_elements[m_elements.size() - 2].position).length();
    m_indexDirty = m_vertexDirty = true;
    return true;
}

void GrowingChain::popElement() {
    if (!m_elements.empty()) m_elements.pop_back();
    m_indexDirty = m_vertexDirty = true;
}

void GrowingChain::updateLastElement(const Element& element) {
    if (!m_elements.empty()) m_elements.back() = element;
    m_indexDirty = m_vertexDirty = true;
}

void GrowingChain::finish() {
    m_elements.shrink_to_fit();
    m_vertices.shrink_to_fit();
    m_indices.shrink_to_fit();
    m_finished = true;
}

void GrowingChain::clear() {
    m_elements.clear();
    m_vertices.clear();
    m_indices.clear();
    m_indexDirty = m_vertexDirty = true;
    m_finished = false;
    m_totalLength = 0.0f;
}

void GrowingChain::generate(const VRC::Vec3& eye, const VRC::Quat& orientation) {
    (void)orientation;
    updateVertexBuffer(eye);
    updateIndexBuffer();
}

PositionFilter* GrowingChain::getPositionFilter() {
    if (!m_sideFilter) m_sideFilter = std::make_unique<AveragePositionFilter>(3);
    return m_sideFilter.get();
}

void GrowingChain::addDataChangedListener(DataUpdateListener* listener) {
    if (!listener) return;
    m_listeners.push_back(listener);
    listener->onDataChanged();
}

void GrowingChain::removeDataChangedListener(DataUpdateListener* listener) {
    if (!listener) return;
    auto it = std::find(m_listeners.begin(), m_listeners.end(), listener);
    if (it != m_listeners.end()) m_listeners.erase(it);
    listener->onDataChanged();
}

void GrowingChain::onDataUpdated() {
    for (size_t i = 0; i < m_listeners.size(); ++i) m_listeners[i]->onDataChanged();
}

GrowingChain::Element GrowingChain::headerPoint() const {
    const VRC::Vec3 e0 = m_elements[0].position, e1 = m_elements[1].position;
    return Element{e0 + normalised(e0 - e1) * m_header.length, m_header.width, m_header.colour};
}

GrowingChain::Element GrowingChain::tailPoint(float lengths) const {
    const size_t n = m_elements.size();
    const VRC::Vec3 last = m_elements[n - 1].position;
    const VRC::Vec3 d = normalised(last - m_elements[n - 2].position);
    return Element{last + d * (m_tail.length * lengths), m_tail.width, m_tail.colour};
}

void GrowingChain::writePair(const Element& a, const VRC::Vec3& towards, float v, size_t& write,
                             const VRC::Vec3& view, const VRC::Vec3& eye) {
    const VRC::Vec3 d = normalised(towards - a.position);
    const VRC::Vec3 w = normalised(view);
    VRC::Vec3 side = d.crossProduct(w);
    const float length = side.normalize();
    if (m_reuseSide && length < 0.2f) {
        side = m_lastSide.x != kLargest ? m_lastSide : w;
        side.normalize();
    }
    side = getPositionFilter()->filtered(side);
    m_lastSide = side;
    side *= calculateWidthForDistance(a.width, eye, a.position) * 0.5f;
    if (write + 2 > m_vertices.size()) return;
    m_vertices[write] = Vertex{a.position - side, VRC::Vec2(m_bodyStart.x, v), a.colour};
    m_vertices[write + 1] = Vertex{a.position + side, VRC::Vec2(m_bodyEnd.x, v), a.colour};
    write += 2;
}

void GrowingChain::writeQuad(size_t firstPair, size_t secondPair, size_t& write) {
    if (write + 6 > m_indices.size()) return;
    const auto p = static_cast<uint16_t>(2 * firstPair), q = static_cast<uint16_t>(2 * secondPair);
    const uint16_t quad[6] = {p, static_cast<uint16_t>(p + 1), q, static_cast<uint16_t>(p + 1),
                              static_cast<uint16_t>(q + 1), q};
    std::copy(quad, quad + 6, m_indices.begin() + static_cast<std::ptrdiff_t>(write));
    write += 6;
}

void GrowingChain::updateVertexBuffer(const VRC::Vec3& eye) {
    getPositionFilter()->reset();
    const size_t n = m_elements.size();
    if (n >= 2) {
        const Vertex blank{VRC::Vec3(0, 0, 0), VRC::Vec2(0, 0), VRC::Vec4(1, 1, 1, 1)};
        m_vertices.assign(vertexCountFor(n), blank);
        size_t write = 0;
        if (hasHeader()) {
            const Element h = headerPoint();
            writePair(h, m_elements[0].position, 0.0f, write, eye - h.position, eye);
        }
        float s = 0.0f;
        for (size_t i = 0; i < n; ++i) {
            const Element& e = m_elements[i];
            const VRC::Vec3 view = eye - e.position;
            if (i + 1 < n) {
                const float along = m_totalLength > 0.0f ? s / m_totalLength : 0.0f;
                writePair(e, m_elements[i + 1].position, m_bodyStart.y + along * (m_bodyEnd.y - m_bodyStart.y),
                          write, view, eye);
                s += (m_elements[i + 1].position - e.position).length();
            } else {
                writePair(e, e.position + (e.position - m_elements[n - 2].position), m_bodyEnd.y, write, view, eye);
            }
        }
        if (hasTail()) {
            const Element t = tailPoint(1.0f);
            writePair(t, tailPoint(2.0f).position, 1.0f, write, eye - t.position, eye);
        }
        onDataUpdated();
    } else if (n == 1 && m_finished) {
        updatePointVertexAndIndexBuffer(eye - m_elements[0].position, eye);
    } else {
        m_vertices.clear();
    }
    m_vertexDirty = false;
}

void GrowingChain::updateIndexBuffer() {
    if (!m_indexDirty) return;
    const size_t n = m_elements.size();
    if (n < 2) {
        m_indices.clear();
        m_indexDirty = false;
        return;
    }
    m_indices.assign(6 * getElementsCountForDraw() - 6, 0);
    size_t write = 0;
    size_t first = 0;
    if (hasHeader()) {
        writeQuad(0, 1, write);
        first = 1;
    }
    for (size_t j = 0; j + 1 < n; ++j) writeQuad(first + j, first + j + 1, write);
    if (hasTail()) writeQuad(first + n - 1, first + n, write);
    m_indexDirty = false;
    onDataUpdated();
}

void GrowingChain::updatePointVertexAndIndexBuffer(const VRC::Vec3& view, const VRC::Vec3& eye) {
    if (m_elements.size() != 1) return;
    const Element& e = m_elements[0];
    VRC::Vec3 a = VRC::Vec3(1, 0, 0).crossProduct(view);
    if (a.length() < 0.1f) a = VRC::Vec3(0, 1, 0).crossProduct(view);
    a.normalize();
    VRC::Vec3 b = normalised(a.crossProduct(view));
    const float half = calculateWidthForDistance(e.width, eye, e.position) * 0.5f;
    a *= half;
    b *= half;
    m_vertices = {Vertex{e.position - a, VRC::Vec2(0, 0), e.colour}, Vertex{e.position - b, VRC::Vec2(1, 0), e.colour},
                  Vertex{e.position + b, VRC::Vec2(0, 1), e.colour}, Vertex{e.position + a, VRC::Vec2(1, 1), e.colour}};
    m_indices = {0, 1, 2, 1, 3, 2};
    m_indexDirty = m_vertexDirty = false;
    onDataUpdated();
}

size_t GrowingRibbon::getElementsCountForDraw() const {
    return m_elements.size() + (hasHeader() ? 1 : 0) + (hasTail() ? 2 : 0);
}

// The ribbon writes the last element twice: one pair more than its draw
// count when it has no tail.
size_t GrowingRibbon::vertexCountFor(size_t n) const {
    return 2 * (n + (hasHeader() ? 1 : 0) + 1 + (hasTail() ? 1 : 0));
}

void GrowingRibbon::clear() {
    GrowingChain::clear();
    m_emitted = 0;
    m_runningLength = 0.0f;
}

void GrowingRibbon::generate(const VRC::Vec3& eye, const VRC::Quat& orientation) {
    updateVertexAndIndexBuffer(orientation, eye);
}

void GrowingRibbon::updatePointVertexAndIndexBuffer(const VRC::Vec3& view, const VRC::Vec3& eye) {
    (void)eye;
    GrowingChain::updatePointVertexAndIndexBuffer(view, kFar);
    m_emitted = m_elements.empty() ? 0 : m_elements.size() - 1;
}

void GrowingRibbon::updateVertexAndIndexBuffer(const VRC::Quat& orientation, const VRC::Vec3& eye) {
    if (!m_vertexDirty && !m_indexDirty) return;
    const VRC::Vec3 view = orientation * VRC::Vec3(0, 0, -1);
    const size_t n = m_elements.size();
    if (n >= 2) {
        // After a pop the emitted count may pass the elements left.
        const size_t k = std::min(m_emitted, n - 1);
        const size_t header = hasHeader() ? 1 : 0;
        m_vertices.resize(vertexCountFor(n));
        m_indices.resize(6 * (n + header + (hasTail() ? 1 : 0)));
        size_t vw = 2 * k, iw = 6 * k, c = k;
        if (header) {
            if (k == 0) {
                writePair(headerPoint(), m_elements[0].position, 0.0f, vw, view, kFar);
                writeQuad(0, 1, iw);
            } else {
                vw += 2;
                iw += 6;
            }
            c += 1;
        }
        const float scale = std::ldexp(1.0f, -12) * (m_bodyEnd.y - m_bodyStart.y);
        for (size_t i = k; i + 1 < n; ++i) {
            writePair(m_elements[i], m_elements[i + 1].position, m_bodyStart.y + m_runningLength * scale, vw, view,
                      kFar);
            writeQuad(c, c + 1, iw);
            m_runningLength += (m_elements[i + 1].position - m_elements[i].position).length();
            c += 1;
        }
        const Element& last = m_elements[n - 1];
        const VRC::Vec3 beyond = last.position * 2.0f - m_elements[n - 2].position;
        writePair(last, beyond, m_bodyStart.y + m_runningLength * scale, vw, view, kFar);
        writeQuad(c, c + 1, iw);
        writePair(last, beyond, m_bodyEnd.y, vw, view, kFar);
        if (hasTail()) {
            writePair(tailPoint(1.0f), tailPoint(2.0f).position, 1.0f, vw, view, kFar);
            writeQuad(c + 1, c + 2, iw);
        }
        m_vertexDirty = m_indexDirty = false;
        m_emitted = n - 1;
        onDataUpdated();
    } else if (n == 1 && m_finished) {
        updatePointVertexAndIndexBuffer(view, eye);
    } else {
        m_vertices.clear();
        m_indices.clear();
        m_emitted = 0;
    }
}

}  // namespace QuorEngine
