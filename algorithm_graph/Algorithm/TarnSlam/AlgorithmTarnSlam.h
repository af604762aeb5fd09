#pragma once
// Graph node of the plane-tracking library (type SLAM_TARN, input 0 the
// blitted RGBA frame, input 1 the portrait matte, output result type 17).
// Each frame a centred crop of the frame goes to the tracker as grey bytes;
// the node publishes the camera pose and projection, feature points, light,
// the tracked circle, and a plane anchor and a point anchor for content on
// the plane a touch selected.
//
// Threads: motion and touch messages arrive on other threads through
// dealMessage.  The tracker is created and destroyed only under the node's
// lock, which dealMessage also holds while it feeds the tracker; the click is
// atomic because the frame reads and consumes it without the lock.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "algorithm_graph/Base/ZaskAlgorithm.h"
#include "plane_slam/api/TarnSlamApi.h"

namespace Zask {

// The plane the node keeps: normal, offset, centre and an identifier.
struct zask_plane {
    float normal[3] = {0.0f, 1.0f, 0.0f};
    float offset = 0.0f;
    float center[3] = {};
    char identifier[64] = {};

    void clean_plane();
};

class AlgorithmTarnSlam : public ZaskAlgorithm {
public:
    explicit AlgorithmTarnSlam(ZaskApplication* application);

    void dealMessage(const AlgorithmMessage& message) override;

    // Usable when tracking, finite and no further than 100 from the origin.
    static bool checkSlamData(const TarnSLAM_Pose& pose);
    // Row-major perspective from pinhole intrinsics; nothing when out is null.
    static void makePerspectiveByCameraIntrinsic(float fx, float fy, float cx, float cy, float width, float height,
                                                 float nearPlane, float farPlane, float* out);
    // Row-major [R | t; 0 0 0 1].
    static void convertHomogeneous(float out[16], const float rotation[9], const float translation[3]);
    // The version code of a configuration string; an unknown string is
    // entered with code 0.
    static int32_t versionCode(const std::string& text);

    void ingestIMUAcc(const double values[3], double time);
    void ingestIMUGyr(const double values[3], double time);
    void ingestIMUGra(const double values[3], double time);
    void ingestIMUOri(const double values[9], double time);
    void ingestIMU(const double acc[3], const double gyr[3], const double rotation[9], double time);

    // Test and diagnostic access.
    void* tracker() const { return m_tracker; }
    int32_t version() const { return m_version; }
    int32_t planeState() const { return m_planeState; }
    int32_t clickFlag() const { return m_clickFlag.load(); }
    bool withDepth() const { return m_withDepth; }
    bool humanStability() const { return m_humanStability; }
    int32_t frameOrientation() const { return m_frameOrientation; }
    const zask_plane& storedPlane() const { return m_plane; }

protected:
    ~AlgorithmTarnSlam() override;

    int32_t _doLoadModel(ZaskAlgorithmModel& model) override;
    uint32_t _doPreConfig(const ZaskAlgorithmConfig& config) override;
    uint32_t _doInit() override;
    uint32_t _doDestroy() override;
    uint32_t _doApply(ZaskAlgorithmNodeContext& context) override;
    uint32_t _doExecute(ZaskAlgorithmNodeContext& context) override;

    void _checkHandle();
    // Creates the tracker when there is none; the caller holds the lock.
    void _obtainIOSHandle();
    void resetState();
    uint32_t _setPlaneNormal();

private:
    bool changed(const std::string& key);

    void* m_tracker = nullptr;
    int32_t m_channels = 0;
    TarnSLAM_CameraInfo m_cameraInfo{};
    std::string m_deviceName;
    int32_t m_version = TARN_SLAM_VERSION_HORIZONTAL_PLANE;
    bool m_versionChanged = true;
    std::atomic<int32_t> m_clickFlag{0};
    std::atomic<float> m_clickX{0.5f};
    std::atomic<float> m_clickY{0.5f};
    TarnSLAM_CameraIntrinsic m_libraryIntrinsic{};
    int32_t m_displayWidth = 720;
    int32_t m_displayHeight = 1280;
    float m_fx = 0.0f, m_fy = 0.0f, m_cx = 0.0f, m_cy = 0.0f;
    float m_near = 0.01f;
    float m_far = 1000.0f;
    zask_plane m_plane;
    // Identity and zero until a plane is stored, so a frame tracked before
    // any click publishes a defined plane pose.
    float m_planeRotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    float m_planeTranslation[3] = {};
    float m_planeOffset = 0.0f;
    int32_t m_planeState = -1;
    std::unique_ptr<uint8_t[]> m_grey;
    bool m_withDepth = false;
    double m_motionTimeOffset = 0.0;
    float m_normalX = 0.0f, m_normalY = 0.0f, m_normalZ = 0.0f;
    bool m_normalChanged = false;
    bool m_humanStability = false;
    int32_t m_frameOrientation = 0;
    std::mutex m_lock;
};

}  // namespace Zask
