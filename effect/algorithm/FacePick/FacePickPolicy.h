#pragma once
// How a face is cut out of the frame for picking: the policy turns one face
// record into drawn positions (de-rotated, the face filling -1 .. 1), frame
// texture coordinates and a triangle list.  Subclasses choose the points
// (convertFacePoints) and may tweak them; the base does the rest.

#include <cstdint>
#include <vector>

#include "render_core/core/Vec2.h"
#include "render_core/core/Vec3.h"

struct AIFaceInfoBase;

namespace VQE {

class FacePickPolicy {
public:
    virtual void init() = 0;
    virtual ~FacePickPolicy() = default;
    virtual const std::vector<VRC::Vec3>& getFacePointPos() const { return m_positions; }
    virtual const std::vector<VRC::Vec2>& getFacePointUV() const { return m_uv; }
    virtual const std::vector<uint16_t>& getFaceVertexIndex() const { return m_topology; }
    // Must deliver at least getPointCount() points in pixels.
    virtual void convertFacePoints(const AIFaceInfoBase& face, std::vector<VRC::Vec2>& out) = 0;
    virtual void processFacePoints(const AIFaceInfoBase& face);
    virtual void tweakFacePoints(const AIFaceInfoBase& face) { (void)face; }

    // Stores the display size and processes the face.
    void apply(const AIFaceInfoBase& face, int displayWidth, int displayHeight);
    float getFaceWidth() const { return m_faceWidth; }
    float getFaceHeight() const { return m_faceHeight; }
    const float* getFaceBoundBox() const { return m_boundBox; }
    int getPointCount() const { return m_pointCount; }

protected:
    void adjustFacePoints(const AIFaceInfoBase& face);
    void normalizeFacePoints();

    std::vector<VRC::Vec3> m_positions;
    std::vector<VRC::Vec2> m_uv;
    std::vector<uint16_t> m_topology;
    int32_t m_displayWidth = 0;
    int32_t m_displayHeight = 0;
    int32_t m_pointCount = 0;
    float m_faceWidth = 0;
    float m_faceHeight = 0;
    float m_boundBox[4] = {0, 0, 0, 0};
    bool m_withForehead = false;
};

// 68 of the 106 landmarks and an 11-point forehead arc, 134 triangles.
class FullFacePickPolicy : public FacePickPolicy {
public:
    static constexpr int kPointsWithForehead = 79;
    static constexpr int kPointsWithoutForehead = 68;

    void init() override { initWithForehead(); }
    void convertFacePoints(const AIFaceInfoBase& face, std::vector<VRC::Vec2>& out) override;
    virtual void initWithForehead();

    static const std::vector<uint16_t>& topology();
};

}  // namespace VQE
