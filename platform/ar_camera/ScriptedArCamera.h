#pragma once
// A stand-in for the host platform's AR camera tracker, which Linux lacks.
// It implements the twelve camera hooks and the camera factory from a JSON
// script: tracking states and poses per frame (the last one repeats), the
// intrinsics, the configuration, the known planes, the hit-test and
// plane-check answers.  It logs every hook call and counts cameras, so tests
// see calls on a released camera.  One camera set at a time (the hooks are
// process-wide); calls may come from any thread.
//
// Script keys (all optional):
//   "states": [2, 1, ...]                      host camera state per frame
//   "poses": [{"rotation": [9], "translation": [3]}, ...]
//   "intrinsics": [fx, fy, cx, cy]             absent: the getter fails (-1)
//   "configuration": {"kind": 1, "planeDetection": true}   absent: fails (-1)
//   "planes": [{"identifier": "p1", "normal": [3], "offset": f, "center": [3]}]
//   "planeDetected": n                         answer of the plane check
//   "hitTest": {"result": 0, "plane": "p1"}    plane "" gives an invalid plane
//   "hitPose": {"rotation": [9], "translation": [3]}
//   "specifiedPlane": {"result": -1}           0: the identifier is looked up

#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/ar_camera/ArCameraTypes.h"

namespace platform {

class ScriptedArCamera {
public:
    ScriptedArCamera();
    ~ScriptedArCamera();
    ScriptedArCamera(const ScriptedArCamera&) = delete;
    ScriptedArCamera& operator=(const ScriptedArCamera&) = delete;

    // Replaces the script; false (and the script unchanged) for text that is
    // not a JSON object.
    bool load(const std::string& json);

    std::vector<std::string> calls() const;
    int count(const std::string& prefix) const;
    void clearCalls();
    // Hook calls that named a camera that is not live.
    int badUses() const;
    int liveCameras() const;
    // "c<n>" for the n-th camera made.
    std::string name(const void* camera) const;

    // The hooks, as the host would register them.
    static void* cameraCreator(int kind, float x, float y);
    static void cameraDeallocator(void* camera);
    static int cameraStateGetter(void* camera);
    static int cameraPoseGetter(void* camera, vqe_pose* pose);
    static int cameraIntrinsicsGetter(void* camera, float* fx, float* fy, float* cx, float* cy);
    static int cameraProjectionGetter(void* camera, float* projection, float nearPlane, float farPlane);
    static int planeDetectedChecker(void* camera, vqe_plane* plane, int32_t* type, vqe_pose* pose,
                                    vqe_AR_effect_touch_data_st* touch, bool* hit);
    static int planeDetectedCountGetter(void* camera);
    static int planeDetectedGetter(void* camera, int index, vqe_plane* plane);
    static int specifiedPlaneGetter(void* camera, vqe_plane* plane, const char* identifier, vqe_pose* pose,
                                    vqe_AR_effect_touch_data_st* touch, bool* hit);
    static int hitTestPlaneGetter(void* camera, vqe_plane* plane, vqe_pose* pose, float x, float y);
    static int anchorAddOrUpdateAction(void* camera, const vqe_slam_anchor* anchor);
    static int anchorRemoveAction(void* camera, const vqe_slam_anchor* anchor);
    static int configurationGetter(void* camera, vqe_slam_configuration* configuration);
    static int supportChecker();

private:
    struct Script {
        std::vector<int> states;
        std::vector<vqe_pose> poses;
        bool hasIntrinsics = false;
        float intrinsics[4] = {};
        bool hasConfiguration = false;
        vqe_slam_configuration configuration{};
        std::vector<vqe_plane> planes;
        int planeDetected = 0;
        int hitResult = -1;
        std::string hitPlane;
        vqe_pose hitPose{};
        int specifiedResult = -1;
    };
    // Logs the call; false (and counted) when the camera is not live.
    bool use(const char* hook, const void* camera, const std::string& args = std::string());
    bool findPlane(const std::string& identifier, vqe_plane& out) const;

    mutable std::mutex m_mutex;
    Script m_script;
    std::vector<std::string> m_calls;
    std::set<const void*> m_live;
    std::vector<const void*> m_made;
    size_t m_stateIndex = 0;
    size_t m_poseIndex = 0;
    int m_badUses = 0;
};

}  // namespace platform
