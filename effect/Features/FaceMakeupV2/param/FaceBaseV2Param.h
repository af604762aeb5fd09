#pragma once
// A face model of the makeup: turns one tracked face (landmarks, and where the
// detector delivered them its extra contours and mouth mask) into the point
// sets, meshes and measures the makeup parts draw with.  One concrete model
// per landmark profile; the makeup filter keeps one per face slot plus one fed
// once with the package's standard face, whose meshes serve as texture
// coordinates.
//
// Rules: every call comes from the frame thread; returned vectors are owned
// by the model (or are the built-in tables) and stay valid until its next
// update.  The face and extra records given to update are not owned and must
// outlive the getter calls of the frame.  A getter called before the first
// update returns empty or zero-filled points.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "effect/Features/FaceMakeupV2/param/FaceExtraInfo.h"
#include "effect/Features/FaceMakeupV2/param/MakeupPartType.h"
#include "render_core/core/Vec2.h"
#include "render_core/core/Vec3.h"

struct AIFaceInfoBase;
struct AIFaceInfoExtra;
struct algorithm_face_mask_entry_st;

namespace VQE {

class FaceBaseV2Param {
public:
    using Vec2 = VRC::Vec2;
    using Vec3 = VRC::Vec3;
    using Points = std::vector<VRC::Vec2>;
    using Indices = std::vector<uint16_t>;

    FaceBaseV2Param() = default;
    virtual ~FaceBaseV2Param() = default;
    FaceBaseV2Param(const FaceBaseV2Param&) = delete;
    FaceBaseV2Param& operator=(const FaceBaseV2Param&) = delete;

    // Live update; 1 when updated, 0 without a face.
    virtual int update(const AIFaceInfoBase* face, int width, int height, int detectWidth, int detectHeight,
                       MakeupV2::face_extra_info* extra) = 0;
    // Standard-face update from count floats of eleSize-component points;
    // non-zero when accepted.  The caller's floats are never changed.
    virtual int update(float* points, int eleSize, int count, int width, int height, bool force) = 0;

    virtual const float* getFaceVertex(int& count, int& components, int flag) = 0;
    virtual const Points* getFaceVertex(int kind) = 0;
    virtual const Points* getEyePartVertex() = 0;
    virtual const Points* getDenseEyePartVertex();
    virtual const std::vector<Vec3>* getPupilVertex(int eye) = 0;
    virtual const Points* getMouthPartVertex() = 0;
    virtual const Points* getBrowThinVertex() = 0;
    virtual const Points* getBrowPartVertex() = 0;
    virtual const uint16_t* getFaceTriangle(int& count, int kind) = 0;
    virtual const Indices* getFaceTriangle(int kind) = 0;
    virtual const Indices* getEyePartTriangle() = 0;
    virtual const Indices* getDenseEyePartTriangle();
    virtual const Indices* getPupilTriangle() = 0;
    virtual const Indices* getMouthPartTriangle() = 0;
    virtual const Indices* getBrowPartTriangle() = 0;
    virtual const Points* getEyePartRect() = 0;
    virtual const Indices* getEyePartRectTriangle() = 0;
    virtual const Points* getBrowPartRect() = 0;
    virtual const Indices* getBrowPartRectTriangle() = 0;
    // Records history: once per frame and face.
    virtual bool isMouthOpen() = 0;
    virtual float getEyeOpenDegree(int eye) = 0;
    virtual const Points* getUVDataByType(int kind);
    virtual const Points* getVertexDataByType(int kind);
    virtual const Indices* getIndexDataByType(int kind);
    virtual void addForeheadPoints(const AIFaceInfoBase* face);
    virtual void addBorderPoints(const AIFaceInfoBase* face);
    virtual void calEyePartPoints(const AIFaceInfoBase* face);
    virtual void calMouthPartPoints(const AIFaceInfoBase* face);
    virtual void calPupilPoints(const AIFaceInfoBase* face);
    virtual void calBrowPartPoints(const AIFaceInfoBase* face);

    // Marks the part of that name as used; other names change nothing.
    void enablePart(const std::string& name);
    // Copies n flags (none when n is negative, at most MAKEUP_PART_COUNT).
    void enablePart(const bool* flags, int n);
    bool isPartEnabled(int type) const {
        return type >= 0 && type < MAKEUP_PART_COUNT && m_enabledParts[type];
    }
    static void convertFaceExtra(int sdkType, const AIFaceInfoExtra* in, MakeupV2::face_extra_info* out);
    static void convertMouthExtra(int sdkType, const algorithm_face_mask_entry_st* mask,
                                  MakeupV2::face_extra_info* out);
    MakeupV2::face_extra_info* getFaceExtra() const { return m_faceExtra; }
    int getFaceId() const { return m_faceId; }
    // The size of the image the model's points are in (pixels).
    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }
    // The size of the frame the detector saw, which the part meshes project from.
    int getDetectWidth() const { return m_detectWidth; }
    int getDetectHeight() const { return m_detectHeight; }

    // Mouth-open decision over the last frames: the current frame alone for
    // the first 10 entries, then a weighted gap (newer entries count more)
    // against the mean lip thicknesses of the last 10.
    struct MouthHistory {
        // The last ten frames' sizes, oldest first.  Vectors of at most
        // eleven entries: unlike a deque sliding along, they never allocate
        // again once they have grown.
        std::vector<float> gaps, uppers, lowers;
        bool decide(float gap, float upper, float lower);
        void clear() {
            gaps.clear();
            uppers.clear();
            lowers.clear();
        }
    };

protected:
    // Stores the sizes and records of a live update; true when the slot now
    // holds another face than before (its history must not carry over).
    bool storeLiveUpdate(const AIFaceInfoBase* face, int width, int height, int detectWidth, int detectHeight,
                         MakeupV2::face_extra_info* extra);
    bool eyesAvailable() const { return m_faceExtra && m_faceExtra->eye_state > 0; }
    bool browsAvailable() const { return m_faceExtra && m_faceExtra->brow_state > 0; }
    bool lipsAvailable() const { return m_faceExtra && m_faceExtra->lips_state > 0; }
    bool irisAvailable() const { return m_faceExtra && m_faceExtra->iris_state > 0; }
    bool anyEnabled(std::initializer_list<MakeupPartType> parts) const;
    static Points landmarksOf(const AIFaceInfoBase* face);
    // landmarksOf into a list the caller keeps, so its storage is reused.
    static void landmarksInto(const AIFaceInfoBase* face, Points& out);
    // The first n points of a list of x, y floats.
    static Points pointsOf(const float* xy, size_t n);
    // Opacity of the iris from the eye-open degree: faded out below 0.15.
    static float pupilOpacity(float degree);
    // Fills both eyes' outer rings: vertex 20 + k lies beyond iris vertex
    // 1 + k, away from the centre by -feather times its offset, opacity 0.
    static void addPupilFeather(std::vector<Vec3>& pupil, int pointsPerEye, float feather);
    static float ratioOf(float num, float den) { return den > 0.0f ? num / den : 0.0f; }

    int m_width = 0;
    int m_height = 0;
    int m_detectWidth = 10;
    int m_detectHeight = 10;
    const AIFaceInfoBase* m_face = nullptr;
    MakeupV2::face_extra_info* m_faceExtra = nullptr;
    int m_faceId = -1;
    bool m_enabledParts[MAKEUP_PART_COUNT] = {};
};

}  // namespace VQE
