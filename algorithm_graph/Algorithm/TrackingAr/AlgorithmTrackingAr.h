#pragma once
// Graph node of the image-target AR tracker (type 28): which known target the
// frame shows, its pose, a projection for rendering on it and, on request, a
// rectified image of the target's plane.  It combines the library's own
// tracking with the platform tracker's camera facts from the frame
// parameters; parameter, camera-side and orientation changes re-initialise
// the module, and geometry changes push new camera settings.

#include <cstdint>
#include <vector>

#include "algorithm_graph/Base/ZaskAlgorithm.h"
#include "foundation/Math/Matrix4x4f.h"
#include "vision/api/TrackingArApi.h"

namespace Zask {

class TrackingArInfo;

// The 3 x 3 rotation about x, row-major.
void calc_rot_x(float angle, float out[9]);
// True when the four plane corners mapped through the row-major homography
// lie inside the image widened by the margins, bounds included.
bool is_plane_inside_image(const double homography[9], int32_t imageWidth, int32_t imageHeight, int32_t planeWidth,
                           int32_t planeHeight, double marginX, double marginY);

class AlgorithmTrackingAr : public ZaskAlgorithm {
public:
    explicit AlgorithmTrackingAr(ZaskApplication* application);
    uint32_t doFixParams(const ZaskAlgorithmParamOverrides* overrides) override;

    const vision::Dorvo_TrackingAr_Params& libraryParams() const { return m_params; }
    const LustrinEngine::Matrix4x4f& projection() const { return m_projection; }
    const float* viewMatrix() const { return m_view; }

    // The plane image of a tracked result: empty unless the target lies fully
    // inside the frame.  `frame` is the 4-channel frame, `fov` in degrees.
    static void getPlaneImage(const uint8_t* frame, int32_t frameWidth, int32_t frameHeight, int32_t stride,
                              float fov, const vision::Dorvo_TrackingAr_Result& result, int32_t width,
                              int32_t height, std::vector<uint8_t>& planeImage);
    // A plane image may hold at most as many pixels as the frame it is cut from.
    static bool planeFitsFrame(int32_t width, int32_t height, int32_t frameWidth, int32_t frameHeight);

protected:
    ~AlgorithmTrackingAr() override = default;
    int32_t _doLoadModel(ZaskAlgorithmModel& model) override;
    uint32_t _doInit() override;
    uint32_t _doDestroy() override;
    uint32_t _doApply(ZaskAlgorithmNodeContext& context) override;
    uint32_t _doExecute(ZaskAlgorithmNodeContext& context) override;

private:
    bool parseParam();
    void updateCameraPosition(const ZaskAlgorithmNodeContext& context);
    bool checkCameraSetting(const ZaskAlgorithmNodeContext& context);
    void getProjection();
    void updateCameraPose(const ZaskAlgorithmNodeContext& context);
    void updateQuaternion(const ZaskAlgorithmNodeContext& context, float quaternion[4]);
    int64_t readInt(const char* key);

    float m_view[16] = {};
    int32_t m_extTrackingStatus = 2;
    int32_t m_extFeatureCount = 0;
    vision::Dorvo_TrackingAr_Params m_params{0, 1, 0.7f, false, false, nullptr, 0};
    vision::Dorvo_CameraSettings m_camera{nullptr, 0, 0.0f, 0, 0};
    bool m_intrinsicsValid = false;
    float m_intrinsics[9] = {};
    bool m_calibrationApplied = false;
    bool m_mirrored = false;
    bool m_mirrorChanged = false;
    bool m_rotationAvailable = false;
    LustrinEngine::Matrix4x4f m_projection;
    float m_xScale = 0.0f;
    float m_yScale = 0.0f;
    int32_t m_orientation = 0;
    bool m_settingsChanged = true;
    bool m_planeSizeRefused = false;  // logged once per refusal
};

}  // namespace Zask
