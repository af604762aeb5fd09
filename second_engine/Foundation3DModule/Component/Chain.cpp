#include "second_engine/Foundation3DModule/Component/Chain.h"

#include <algorithm>
#include <cmath>

#include "foundation/log/VQELog.h"

namespace QuorEngine {

Chain::Chain(size_t maxElements, size_t numberOfChains)
    : m_maxElementsPerChain(maxElements == 0 ? 1 : maxElements),
      m_chainCount(numberOfChains == 0 ? 1 : numberOfChains) {
    if (maxElements == 0 || numberOfChains == 0)
        VQE_LOGW("Chain: a count of 0 is raised to 1");
    setupChainContainers();
}

void Chain::setupChainContainers() {
    m_elements.resize(m_maxElementsPerChain * m_chainCount);
    m_segments.resize(m_chainCount);
    for (size_t i = 0; i < m_chainCount; ++i) {
        m_segments[i].start = i * m_maxElementsPerChain;
        m_segments[i].head = m_segments[i].tail = SEGMENT_EMPTY;
    }
}

bool Chain::setMaxChainElements(size_t n) {
    if (n == 0) {
        VQE_LOGE("Chain::setMaxChainElements: 0 elements refused, %zu kept", m_maxElementsPerChain);
        return false;
    }
    m_maxElementsPerChain = n;
    setupChainContainers();
    m_indexDirty = m_vertexDirty = true;
    return true;
}

bool Chain::setNumberOfChains(size_t n) {
    if (n == 0) {
        VQE_LOGE("Chain::setNumberOfChains: 0 chains refused, %zu kept", m_chainCount);
        return false;
    }
    m_chainCount = n;
    setupChainContainers();
    m_indexDirty = m_vertexDirty = true;
    return true;
}

void Chain::addChainElement(size_t chain, const Element& element) {
    ChainSegment& seg = m_segments[chain];
    if (seg.head == SEGMENT_EMPTY) {
        seg.head = seg.tail = m_maxElementsPerChain - 1;
    } else {
        seg.head = previousIndex(seg.head);
        if (seg.head == seg.tail) seg.tail = previousIndex(seg.tail);
    }
    m_elements[seg.start + seg.head] = element;
    m_indexDirty = m_vertexDirty = true;
}

void Chain::removeChainElement(size_t chain) {
    ChainSegment& seg = m_segments[chain];
    if (seg.head == SEGMENT_EMPTY) return;
    if (seg.head == seg.tail)
        seg.head = seg.tail = SEGMENT_EMPTY;
    else
        seg.tail = previousIndex(seg.tail);
    m_indexDirty = m_vertexDirty = true;
}

void Chain::updateChainElement(size_t chain, size_t element, const Element& value) {
    const ChainSegment& seg = m_segments[chain];
    m_elements[seg.start + (seg.head + element) % m_maxElementsPerChain] = value;
    m_vertexDirty = true;
}

const Chain::Element& Chain::getChainElement(size_t chain, size_t element) const {
    const ChainSegment& seg = m_segments[chain];
    return m_elements[seg.start + (seg.head + element) % m_maxElementsPerChain];
}

size_t Chain::getNumChainElements(size_t chain) const {
    const ChainSegment& seg = m_segments[chain];
    if (seg.head == SEGMENT_EMPTY) return 0;
    size_t n = seg.tail - seg.head + 1;
    if (seg.tail < seg.head) n += m_maxElementsPerChain;
    return n;
}

void Chain::clearChain(size_t chain) {
    m_segments[chain].head = m_segments[chain].tail = SEGMENT_EMPTY;
    m_indexDirty = m_vertexDirty = true;
}

void Chain::clearAllChains() {
    for (size_t i = 0; i < m_chainCount; ++i) clearChain(i);
}

void Chain::generate(const VRC::Vec3& eye) {
    updateVertexBuffer(eye);
    updateIndexBuffer();
}

void Chain::updateVertexBuffer(const VRC::Vec3& eye) {
    if (!m_vertexDirty) return;
    m_vertices.resize(2 * m_elements.size());
    const Vertex blank{VRC::Vec3(0, 0, 0), VRC::Vec2(0, 0), VRC::Vec4(1, 1, 1, 1)};
    std::fill(m_vertices.begin(), m_vertices.end(), blank);
    for (size_t c = 0; c < m_chainCount; ++c) {
        const ChainSegment& seg = m_segments[c];
        if (seg.head == SEGMENT_EMPTY || seg.head == seg.tail) continue;
        size_t previous = seg.head;
        size_t e = seg.head;
        while (true) {
            const Element& el = m_elements[seg.start + e];
            const size_t next = nextIndex(e);
            VRC::Vec3 tangent;
            if (e == seg.head)
                tangent = m_elements[seg.start + next].position - el.position;
            else if (e == seg.tail)
                tangent = el.position - m_elements[seg.start + previous].position;
            else
                tangent = m_elements[seg.start + next].position - m_elements[seg.start + previous].position;
            tangent.normalize();
            VRC::Vec3 toEye = eye - el.position;
            toEye.normalize();
            VRC::Vec3 offset = tangent.crossProduct(toEye);
            offset.normalize();
            offset *= el.width * 0.5f;
            const float v = seg.startTexCoord.y + el.texCoord * (seg.endTexCoord.y - seg.startTexCoord.y);
            const size_t base = (2 * (seg.start + e)) % 65536;
            m_vertices[base] = Vertex{el.position - offset, VRC::Vec2(seg.startTexCoord.x, v), el.colour};
            m_vertices[base + 1] = Vertex{el.position + offset, VRC::Vec2(seg.endTexCoord.x, v), el.colour};
            if (e == seg.tail) break;
            previous = e;
            e = next;
        }
    }
    m_vertexDirty = false;
}

void Chain::updateIndexBuffer() {
    if (!m_indexDirty) return;
    m_indices.assign(m_maxElementsPerChain * m_chainCount * 6, 0);
    uint16_t write = 0;
    for (size_t c = 0; c < m_chainCount; ++c) {
        const ChainSegment& seg = m_segments[c];
        if (seg.head == SEGMENT_EMPTY || seg.head == seg.tail) continue;
        for (size_t e = seg.head; e != seg.tail; e = nextIndex(e)) {
            const auto b = static_cast<uint16_t>(2 * (seg.start + e));
            const auto n = static_cast<uint16_t>(2 * (seg.start + nextIndex(e)));
            const uint16_t quad[6] = {b, static_cast<uint16_t>(b + 1), n,
                                      static_cast<uint16_t>(b + 1), static_cast<uint16_t>(n + 1), n};
            for (uint16_t q : quad) {
                if (write >= m_indices.size()) break;
                m_indices[write++] = q;
            }
        }
    }
    m_indexDirty = false;
}

Trail::Trail(size_t maxElements, size_t numberOfChains)
    : Chain(maxElements, numberOfChains),
      m_positions(m_chainCount, VRC::Vec3(0, 0, 0)),
      m_initialColours(m_chainCount, VRC::Vec4(1, 1, 1, 1)),
      m_deltaColours(m_chainCount, VRC::Vec4(0, 0, 0, 1)),
      m_initialWidths(m_chainCount, 10.0f),
      m_deltaWidths(m_chainCount, 0.0f) {
    computeElementLength();
}

void Trail::computeElementLength() {
    m_elementLength = m_trailLength / static_cast<float>(m_maxElementsPerChain);
    m_squaredElementLength = m_elementLength * m_elementLength;
}

bool Trail::setTrailLength(float length) {
    if (!(length > 0.0f)) {
        VQE_LOGE("Trail::setTrailLength: length %f refused, %f kept", static_cast<double>(length),
                 static_cast<double>(m_trailLength));
        return false;
    }
    m_trailLength = length;
    computeElementLength();
    return true;
}

bool Trail::setMaxChainElements(size_t n) {
    if (!Chain::setMaxChainElements(n)) return false;
    computeElementLength();
    resetAllTrails();
    return true;
}

bool Trail::setNumberOfChains(size_t n) {
    if (!Chain::setNumberOfChains(n)) return false;
    m_positions.resize(n, VRC::Vec3(0, 0, 0));
    m_initialColours.resize(n, VRC::Vec4(1, 1, 1, 1));
    m_deltaColours.resize(n, VRC::Vec4(0, 0, 0, 1));
    m_initialWidths.resize(n, 10.0f);
    m_deltaWidths.resize(n, 0.0f);
    // A tracked chain beyond the new count has no slots left to follow in.
    m_trackedChains.erase(std::remove_if(m_trackedChains.begin(), m_trackedChains.end(),
                                         [n](size_t c) { return c >= n; }),
                          m_trackedChains.end());
    resetAllTrails();
    return true;
}

void Trail::clearChain(size_t chain) {
    Chain::clearChain(chain);
    resetTrail(chain);
}

void Trail::trackTrail(size_t chain) {
    m_trackedChains.push_back(chain);
    resetTrail(chain);
}

void Trail::unTrackTrail(size_t chain) {
    auto it = std::find(m_trackedChains.begin(), m_trackedChains.end(), chain);
    if (it == m_trackedChains.end()) return;
    clearChain(chain);
    m_trackedChains.erase(std::find(m_trackedChains.begin(), m_trackedChains.end(), chain));
}

void Trail::resetTrail(size_t chain) {
    Chain::clearChain(chain);
    const Element e{m_positions[chain], m_initialWidths[chain], 0.0f, m_initialColours[chain]};
    addChainElement(chain, e);
    addChainElement(chain, e);
}

void Trail::resetAllTrails() {
    for (size_t chain : m_trackedChains) resetTrail(chain);
}

void Trail::update(float deltaTime) {
    for (size_t i = 0; i < m_trackedChains.size(); ++i) {
        updateTrail(m_trackedChains[i]);
        adjustTrail(m_trackedChains[i], deltaTime);
    }
}

void Trail::updateTrail(size_t chain) {
    const ChainSegment& seg = m_segments[chain];
    if (seg.head == SEGMENT_EMPTY) return;
    const VRC::Vec3 p = m_positions[chain];
    const size_t m = m_maxElementsPerChain;
    // Elements laid more than a ring behind the new position are overwritten
    // within this call anyway: start the walk one ring behind it so that a
    // far jump (or a tiny element length) costs one ring of work, not one
    // element per length travelled.
    {
        Element& next = slot(chain, nextIndex(seg.head));
        const VRC::Vec3 diff = p - next.position;
        const float distance = diff.length();
        const float ring = m_elementLength * static_cast<float>(m + 1);
        if (m_elementLength > 0.0f && std::isfinite(distance) && distance > ring + m_elementLength) {
            next.position = p - diff * (ring / distance);
            slot(chain, seg.head).position = next.position;
        }
    }
    const size_t limit = 2 * m + 4;
    bool done = false;
    for (size_t step = 0; !done; ++step) {
        Element& head = slot(chain, seg.head);
        const Element& next = slot(chain, nextIndex(seg.head));
        VRC::Vec3 diff = p - next.position;
        const float squared = diff.squaredLength();
        if (m_squaredElementLength > 0.0f && squared >= m_squaredElementLength && step < limit) {
            head.position = next.position + diff * (m_elementLength / std::sqrt(squared));
            const VRC::Vec3 oldHead = head.position;
            addChainElement(chain, Element{p, m_initialWidths[chain], 0.0f, m_initialColours[chain]});
            diff = p - oldHead;
            done = diff.squaredLength() <= m_squaredElementLength;
        } else {
            // An element length of 0 would lay elements at p for ever.
            head.position = p;
            done = true;
        }
        if (nextIndex(seg.tail) == seg.head && m > 1) {
            Element& tail = slot(chain, seg.tail);
            const Element& preTail = slot(chain, previousIndex(seg.tail));
            const VRC::Vec3 d = tail.position - preTail.position;
            const float dl = d.length();
            if (dl > 0.000001f)
                tail.position = preTail.position + d * ((m_elementLength - diff.length()) / dl);
        }
    }
    m_vertexDirty = true;
}

void Trail::adjustTrail(size_t chain, float deltaTime) {
    const size_t n = getNumChainElements(chain);
    const ChainSegment& seg = m_segments[chain];
    auto clamp01 = [](float v) { return std::min(std::max(v, 0.0f), 1.0f); };
    for (size_t k = 1; k <= n; ++k) {
        Element& e = slot(chain, (seg.head + k - 1) % m_maxElementsPerChain);
        e.width = std::max(e.width - m_deltaWidths[chain] * deltaTime, 0.0f);
        const VRC::Vec4& dc = m_deltaColours[chain];
        e.colour = VRC::Vec4(clamp01(e.colour.x - dc.x * deltaTime), clamp01(e.colour.y - dc.y * deltaTime),
                             clamp01(e.colour.z - dc.z * deltaTime), clamp01(e.colour.w - dc.w * deltaTime));
        e.texCoord = 1.0f - static_cast<float>(k) / static_cast<float>(n);
    }
    if (n) m_vertexDirty = true;
}

}  // namespace QuorEngine
