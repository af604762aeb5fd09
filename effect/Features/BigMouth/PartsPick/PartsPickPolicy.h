#pragma once
// Which landmarks outline a face part (mouth, nose) and how the part is
// drawn for picking. `apply` turns one face record into clip-space
// positions, frame texture coordinates, the part's bounding box and centre.
// Subclasses choose the landmarks (convertPartsPoints) and the draw style.

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "render_core/core/Vec2.h"
#include "render_core/core/Vec3.h"

struct AIFaceInfoBase;

namespace VQE {

class PartsPickPolicy {
public:
    static constexpr int DRAW_TRIANGLES = 4;
    static constexpr int DRAW_TRIANGLE_FAN = 6;

    virtual void init() = 0;
    virtual ~PartsPickPolicy() = default;
    virtual int getDrawMode() const { return DRAW_TRIANGLES; }
    virtual bool needBlur() const { return false; }
    virtual bool isAlphaPick() const { return false; }
    // Appends the part's landmarks (pixels) in vertex order.
    virtual void convertPartsPoints(const AIFaceInfoBase& face, std::vector<VRC::Vec2>& out) = 0;
    virtual void processPartsPoints(const AIFaceInfoBase& face) { adjustPartsPoints(face); }

    // Stores the display size and processes the face.
    void apply(const AIFaceInfoBase& face, int width, int height);
    void normalizePartsPoints() {}

    const std::vector<VRC::Vec3>& getPartsPointPos() const { return m_positions; }
    const std::vector<VRC::Vec2>& getPartsPointUV() const { return m_uv; }
    const std::vector<uint16_t>& getPartsVertexIndex() const { return m_indices; }
    float getFaceWidth() const { return m_partWidth; }
    float getFaceHeight() const { return m_partHeight; }
    // min x, min y, max x, max y in clip space.
    const float* getPartsBoundBox() const { return m_boundBox; }
    const VRC::Vec2& getPartsCenter() const { return m_center; }
    int getVertexCount() const { return m_vertexCount; }
    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }

protected:
    void adjustPartsPoints(const AIFaceInfoBase& face);
    // Sizes the lists for `count` vertices indexed 0 .. count - 1.
    void initVertices(int count);

    std::vector<VRC::Vec3> m_positions;
    std::vector<VRC::Vec2> m_uv;
    std::vector<uint16_t> m_indices;
    int m_width = 0;
    int m_height = 0;
    int m_vertexCount = 0;
    float m_partWidth = 0.f;
    float m_partHeight = 0.f;
    float m_boundBox[4] = {0.f, 0.f, 0.f, 0.f};
    VRC::Vec2 m_center{0.f, 0.f};
};

// The outer lip (84 .. 95) and the first inner-lip point (96), drawn as a
// fan about 84; blurred into a soft alpha mask.
class MouthPickPolicy : public PartsPickPolicy {
public:
    static constexpr int kLandmarks[13] = {84, 85, 86, 87, 88, 89, 90, 91, 92, 93, 94, 95, 96};

    static bool registerPartsPickPolicy();
    void init() override { initVertices(13); }
    int getDrawMode() const override { return DRAW_TRIANGLE_FAN; }
    bool needBlur() const override { return true; }
    bool isAlphaPick() const override { return true; }
    void convertPartsPoints(const AIFaceInfoBase& face, std::vector<VRC::Vec2>& out) override;
};

// The nose wings and tip (80, 82, 47, 49, 51, 83, 81) as a fan about 80.
class NosePickPolicy : public PartsPickPolicy {
public:
    static constexpr int kLandmarks[7] = {80, 82, 47, 49, 51, 83, 81};

    static bool registerPartsPickPolicy();
    void init() override { initVertices(7); }
    int getDrawMode() const override { return DRAW_TRIANGLE_FAN; }
    bool needBlur() const override { return true; }
    bool isAlphaPick() const override { return true; }
    void convertPartsPoints(const AIFaceInfoBase& face, std::vector<VRC::Vec2>& out) override;
};

// Policies by part type (1 nose, 2 mouth). The table is process-wide and is
// written on the frame thread only.
class PartsPickPolicyFactory {
public:
    using Creator = std::function<PartsPickPolicy*()>;

    static void registerPartsPickPolicy(int type, Creator creator);
    // A new policy, owned by the caller, or null when the type has none.
    static PartsPickPolicy* makePartsPickPolicy(int type);

private:
    static std::map<int, Creator>& table();
};

}  // namespace VQE
