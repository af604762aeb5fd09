#pragma once
// The mesh of a 3D brush stroke while it is drawn: points appended to an
// open list and turned into a textured strip with optional head and tail
// caps.  The billboard shape faces the camera position and is rebuilt on
// every update; the ribbon shape faces across the view direction of the
// update that emits each segment and only extends.  One finished point is a
// small square.
//
// Design rules: indices are 16-bit, so a stroke refuses points once its
// vertex count would reach 65536; every write stays inside arrays sized for
// it.  Listeners are not owned.  Frame thread only.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "render_core/core/Quat.h"
#include "render_core/core/Vec2.h"
#include "render_core/core/Vec3.h"
#include "render_core/core/Vec4.h"
#include "second_engine/Foundation3DModule/Component/PositionFilter.h"

namespace QuorEngine {

class DataUpdateListener {
public:
    virtual ~DataUpdateListener() = default;
    virtual void onDataChanged() = 0;
};

// Width, or one 180th of the distance from the eye when larger; the width
// alone when eye.x is the largest float.
float calculateWidthForDistance(float width, const VRC::Vec3& eye, const VRC::Vec3& position);
float convertToTextureLengthCoord(float a, float start, float end, float total);

class GrowingChain {
public:
    static constexpr size_t MAX_VERTICES = 65536;

    struct Element {
        VRC::Vec3 position;
        float width = 0.0f;
        VRC::Vec4 colour;
    };
    struct EndElement {
        float length = 0.0f;
        float width = 0.0f;
        VRC::Vec4 colour;
    };
    struct Vertex {
        VRC::Vec3 position;
        VRC::Vec2 uv;
        VRC::Vec4 colour;
    };

    GrowingChain();
    virtual ~GrowingChain() = default;

    // False (logged, nothing changes) when the stroke's vertices would reach 65536.
    virtual bool pushElement(const Element& element);
    virtual void popElement();
    virtual void updateLastElement(const Element& element);
    virtual const Element& backElement() const { return m_elements.back(); }
    virtual const Element* getElement(size_t i) const { return i < m_elements.size() ? &m_elements[i] : nullptr; }
    virtual size_t getElementsCount() const { return m_elements.size(); }
    // A cap that appears or goes changes the index count: both flags are set.
    virtual void setHeader(const EndElement& header) {
        if ((header.length > 0.0f) != hasHeader()) m_indexDirty = m_vertexDirty = true;
        m_header = header;
    }
    virtual void setTail(const EndElement& tail) {
        if ((tail.length > 0.0f) != hasTail()) m_indexDirty = m_vertexDirty = true;
        m_tail = tail;
    }
    virtual void finish();
    // Also resets the total length, so a reused stroke starts its texture afresh.
    virtual void clear();
    virtual void generate(const VRC::Vec3& eye, const VRC::Quat& orientation);
    virtual void updateVertexBuffer(const VRC::Vec3& eye);
    virtual void updateIndexBuffer();
    virtual void updatePointVertexAndIndexBuffer(const VRC::Vec3& view, const VRC::Vec3& eye);
    virtual size_t getElementsCountForDraw() const;

    const EndElement& getHeader() const { return m_header; }
    const EndElement& getTail() const { return m_tail; }
    void setBodyStartTexCoord(const VRC::Vec2& uv) { m_bodyStart = uv; }
    void setBodyEndTexCoord(const VRC::Vec2& uv) { m_bodyEnd = uv; }
    float getTotalLength() const { return m_totalLength; }
    bool isFinished() const { return m_finished; }
    const std::vector<Vertex>& getVertices() const { return m_vertices; }
    const std::vector<uint16_t>& getIndices() const { return m_indices; }
    const VRC::Vec3& getLastSide() const { return m_lastSide; }

    PositionFilter* getPositionFilter();
    void addDataChangedListener(DataUpdateListener* listener);
    void removeDataChangedListener(DataUpdateListener* listener);
    void onDataUpdated();

protected:
    bool hasHeader() const { return m_header.length > 0.0f; }
    bool hasTail() const { return m_tail.length > 0.0f; }
    // The vertices a stroke of n elements writes.
    virtual size_t vertexCountFor(size_t n) const;
    void writePair(const Element& a, const VRC::Vec3& towards, float v, size_t& write, const VRC::Vec3& view,
                   const VRC::Vec3& eye);
    void writeQuad(size_t firstPair, size_t secondPair, size_t& write);
    Element headerPoint() const;
    Element tailPoint(float lengths) const;

    std::vector<Element> m_elements;
    EndElement m_header;
    EndElement m_tail;
    float m_totalLength = 0.0f;
    bool m_indexDirty = true;
    bool m_vertexDirty = true;
    VRC::Vec2 m_bodyStart{0.0f, 0.0f};
    VRC::Vec2 m_bodyEnd{1.0f, 1.0f};
    VRC::Vec3 m_lastSide;
    bool m_reuseSide = false;
    bool m_finished = false;
    std::vector<Vertex> m_vertices;
    std::vector<uint16_t> m_indices;
    std::vector<DataUpdateListener*> m_listeners;
    std::unique_ptr<AveragePositionFilter> m_sideFilter;
};

static_assert(sizeof(GrowingChain::Vertex) == 36, "the vertex layout is uploaded as it stands");

class GrowingRibbon : public GrowingChain {
public:
    GrowingRibbon() { m_reuseSide = true; }

    void finish() override { GrowingChain::finish(); }
    // Also resets the running texture length.
    void clear() override;
    void generate(const VRC::Vec3& eye, const VRC::Quat& orientation) override;
    void updatePointVertexAndIndexBuffer(const VRC::Vec3& view, const VRC::Vec3& eye) override;
    size_t getElementsCountForDraw() const override;
    virtual void updateVertexAndIndexBuffer(const VRC::Quat& orientation, const VRC::Vec3& eye);

    size_t getEmittedCount() const { return m_emitted; }

protected:
    size_t vertexCountFor(size_t n) const override;

private:
    size_t m_emitted = 0;
    float m_runningLength = 0.0f;
};

}  // namespace QuorEngine
