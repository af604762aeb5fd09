#pragma once
// An algorithm side that runs no detector: while face detection (bit 0) is
// required it publishes fixed faces under "facedetect" (with an empty
// "mouth_mask" list, as a detector without mouth model does), and while
// skeleton detection is required an optional fixed body under "skeletondetect",
// each scaled from the image it was measured on to the frame.  Tests and the command-line host use
// it so face features can be seen on a known photo without a face model.
//
// The record lives in the side and stays valid until the next frame.  Frame
// thread only (like every algorithm side).

#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

#include "effect/base/AlgorithmSystemInterface.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"
#include "effect/effect_framework/algorithm/AlgorithmResultSkeleton.h"
#include "render_core/core/Vec2.h"
#include "render_core/core/Vec3.h"

namespace VQE {

// One face: 106 landmarks in pixels of a width x height image.
struct FixedFace {
    std::vector<VRC::Vec2> points;
    int width = 0;
    int height = 0;
    int id = 1;
    float yaw = 0.f;
    float pitch = 0.f;
    float roll = 0.f;
    // Face action bits as a detector would report them (4: mouth open), so
    // action-triggered effects can be seen on a still photo.
    uint32_t action = 0;
};

// One body: the 18 key points (x, y in pixels of a width x height image,
// score; a score of 0 or below marks a missing point).
struct FixedBody {
    std::vector<VRC::Vec3> points;
    int width = 0;
    int height = 0;
};

class FixedFaceSource : public AlgorithmSystemInterface {
public:
    static constexpr int FACE_DETECT_BIT = 0;

    FixedFaceSource() = default;
    explicit FixedFaceSource(std::vector<FixedFace> faces) : m_faces(std::move(faces)) {}

    // Reads a face file ({"width", "height", "id", "yaw", "pitch", "roll",
    // "action", "points": [[x, y] x 106]}); false (logged) when it is not one.
    static bool loadFaceFile(const std::string& path, FixedFace& out);
    // Reads a body file ({"width", "height", "points": [[x, y, score] or null x 18]});
    // false (logged) when it is not one.
    static bool loadBodyFile(const std::string& path, FixedBody& out);
    // The standard face scaled to `eyeDistance` pixels between landmarks 74
    // and 77, its eye mid-point at `centre`, turned so that the face module
    // reads `rollDegrees` from its points, on a width x height frame.
    static FixedFace syntheticFace(int width, int height, float eyeDistance, const VRC::Vec2& centre,
                                   float rollDegrees = 0.f);

    void setFaces(std::vector<FixedFace> faces) { m_faces = std::move(faces); }
    void setBody(FixedBody body) { m_body = std::move(body); }
    const algorithm_result_skeleton_st& skeletonRecord() const { return m_skeleton; }
    const std::vector<FixedFace>& faces() const { return m_faces; }
    // The record of the last frame (face_count 0 when nothing was published).
    const algorithm_result_face_st& record() const { return m_record; }

    int init(ResourceFinder*, const std::string&, VQS::VqeEventSystem*) override { return 0; }
    int refreshAlgorithm(const VqeRequirement& requirement) override;
    void setDisplayMetric(int32_t width, int32_t height) override;
    int processWithBuffer(const uint8_t* data, int32_t width, int32_t height, int32_t orientation, int32_t format,
                          VRC::CBundle& bundle, float scaleX, float scaleY) override;
    int createFrameTask(const FrameTaskInfo& task) override;
    algorithm_internal_result_st* getAlgorithmResult(const std::bitset<128>& bits) override;
    bool graphActivated() override { return false; }

private:
    // Fills the record for a frame of width x height and puts it into the
    // bundle when faces are required; clears it otherwise.
    void publish(const VqeRequirement& requirement, int width, int height, VRC::CBundle* bundle);
    void publishBody(const VqeRequirement& requirement, int width, int height, VRC::CBundle* bundle);

    std::vector<FixedFace> m_faces;
    VqeRequirement m_requirement;
    int m_displayWidth = 0;
    int m_displayHeight = 0;
    algorithm_result_face_st m_record;
    FixedBody m_body;
    algorithm_result_skeleton_st m_skeleton;
    algorithm_result_mouth_mask_info_st m_mouthMasks;  // always empty
};

}  // namespace VQE
