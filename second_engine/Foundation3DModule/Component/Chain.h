#pragma once
// Chains of elements in fixed-size rings, turned into camera-facing strips
// (two vertices per element), and trails: chains whose head follows a
// position, lays a new element every element length and ages with time.
//
// Design rules: each chain owns `maximum` consecutive slots of one element
// array; head is the newest element, tail the oldest, both ring indices.
// Vertices and indices are rebuilt only under their dirty flags, indices only
// when the ring structure changes.  Counts and lengths that would break the
// ring arithmetic or the trail walk are refused and the old value kept.
// Frame thread only.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "render_core/core/Vec2.h"
#include "render_core/core/Vec3.h"
#include "render_core/core/Vec4.h"

namespace QuorEngine {

class Chain {
public:
    static constexpr size_t SEGMENT_EMPTY = static_cast<size_t>(-1);

    struct Element {
        VRC::Vec3 position;
        float width = 0.0f;
        float texCoord = 0.0f;
        VRC::Vec4 colour;
    };

    struct ChainSegment {
        size_t start = 0;
        size_t head = SEGMENT_EMPTY;
        size_t tail = SEGMENT_EMPTY;
        VRC::Vec2 startTexCoord{0.0f, 0.0f};
        VRC::Vec2 endTexCoord{0.0f, 0.0f};
    };

    struct Vertex {
        VRC::Vec3 position;
        VRC::Vec2 uv;
        VRC::Vec4 colour;
    };

    Chain(size_t maxElements, size_t numberOfChains);
    virtual ~Chain() = default;

    // Refused (false, logged, nothing changes) for 0.
    virtual bool setMaxChainElements(size_t n);
    virtual size_t getMaxChainElements() const { return m_maxElementsPerChain; }
    virtual bool setNumberOfChains(size_t n);
    virtual size_t getNumberOfChains() const { return m_chainCount; }
    virtual void addChainElement(size_t chain, const Element& element);
    virtual void removeChainElement(size_t chain);
    // Element i counted from the head.
    virtual void updateChainElement(size_t chain, size_t element, const Element& value);
    virtual const Element& getChainElement(size_t chain, size_t element) const;
    virtual size_t getNumChainElements(size_t chain) const;
    virtual void clearChain(size_t chain);
    virtual void clearAllChains();
    virtual void setupChainContainers();
    virtual void updateVertexBuffer(const VRC::Vec3& eye);
    virtual void updateIndexBuffer();

    void setStartTexCoord(size_t chain, const VRC::Vec2& uv) { m_segments[chain].startTexCoord = uv; }
    void setEndTexCoord(size_t chain, const VRC::Vec2& uv) { m_segments[chain].endTexCoord = uv; }
    void generate(const VRC::Vec3& eye);

    const std::vector<Vertex>& getVertices() const { return m_vertices; }
    const std::vector<uint16_t>& getIndices() const { return m_indices; }
    const ChainSegment& getSegment(size_t chain) const { return m_segments[chain]; }
    bool isVertexDirty() const { return m_vertexDirty; }
    bool isIndexDirty() const { return m_indexDirty; }

protected:
    size_t nextIndex(size_t ring) const { return ring + 1 == m_maxElementsPerChain ? 0 : ring + 1; }
    size_t previousIndex(size_t ring) const { return ring == 0 ? m_maxElementsPerChain - 1 : ring - 1; }
    Element& slot(size_t chain, size_t ring) { return m_elements[m_segments[chain].start + ring]; }

    std::vector<Element> m_elements;
    std::vector<ChainSegment> m_segments;
    size_t m_maxElementsPerChain;
    size_t m_chainCount;
    bool m_indexDirty = true;
    bool m_vertexDirty = true;
    std::vector<Vertex> m_vertices;
    std::vector<uint16_t> m_indices;
};

static_assert(sizeof(Chain::Vertex) == 36, "the vertex layout is uploaded as it stands");

class Trail : public Chain {
public:
    Trail(size_t maxElements, size_t numberOfChains);

    bool setMaxChainElements(size_t n) override;
    bool setNumberOfChains(size_t n) override;
    void clearChain(size_t chain) override;

    void trackTrail(size_t chain);
    void unTrackTrail(size_t chain);
    void resetTrail(size_t chain);
    void resetAllTrails();
    void setTrailPosition(size_t chain, const VRC::Vec3& position) { m_positions[chain] = position; }
    const VRC::Vec3& getTrailPosition(size_t chain) const { return m_positions[chain]; }
    // Refused (false, logged, nothing changes) for 0, negative or not-a-number lengths.
    bool setTrailLength(float length);
    float getTrailLength() const { return m_trailLength; }
    float getElementLength() const { return m_elementLength; }

    void setColor(size_t chain, const VRC::Vec4& c) { m_initialColours[chain] = c; }
    const VRC::Vec4& getColor(size_t chain) const { return m_initialColours[chain]; }
    void setDeltaColor(size_t chain, const VRC::Vec4& c) { m_deltaColours[chain] = c; }
    const VRC::Vec4& getDeltaColor(size_t chain) const { return m_deltaColours[chain]; }
    void setWidth(size_t chain, float w) { m_initialWidths[chain] = w; }
    float getWidth(size_t chain) const { return m_initialWidths[chain]; }
    void setDeltaWidth(size_t chain, float w) { m_deltaWidths[chain] = w; }
    float getDeltaWidth(size_t chain) const { return m_deltaWidths[chain]; }

    void update(float deltaTime);
    void updateTrail(size_t chain);
    void adjustTrail(size_t chain, float deltaTime);

    const std::vector<size_t>& getTrackedChains() const { return m_trackedChains; }

private:
    void computeElementLength();

    std::vector<size_t> m_trackedChains;
    std::vector<VRC::Vec3> m_positions;
    std::vector<VRC::Vec4> m_initialColours;
    std::vector<VRC::Vec4> m_deltaColours;
    std::vector<float> m_initialWidths;
    std::vector<float> m_deltaWidths;
    float m_trailLength = 100.0f;
    float m_elementLength = 0.0f;
    float m_squaredElementLength = 0.0f;
};

}  // namespace QuorEngine
