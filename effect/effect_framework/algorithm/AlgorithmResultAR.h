#pragma once
// The AR record both camera-tracking wrappers fill, published under
// "ar_pose_handle": camera pose and projection, the selected plane and its
// pose, feature points, the tracked circle, light, tracking state and the
// echoes of the user's gestures.

#include <cstdint>
#include <cstring>
#include <vector>

#include "effect/api/vqe_slam_types.h"
#include "effect/effect_framework/algorithm/AlgorithmInternalResult.h"

namespace VQE {

struct vqe_AR_effect_data_st : algorithm_internal_result_st {
    float projection[16];  // row by row
    float cameraRotation[9];
    float cameraTranslation[3];
    float lightEstimate[4];
    vqe_plane plane;
    int32_t planeType;
    bool circleFound;
    int32_t circleId;
    float circlePosition[3];
    float circleNormal[3];
    float circleRadius;
    float planeRotation[9];
    float planeTranslation[3];
    int32_t featurePointCount;
    std::vector<float> featurePoints;  // x, y per point
    std::vector<float> featureDepths;  // with depth only
    bool withDepth;
    int32_t trackingStateReason;
    bool planeHit;
    void* platformCamera;  // not owned
    void* tracker;         // not owned
    bool valid;
    int32_t trackingState;
    int32_t planeDetected;
    bool newPlane;
    bool defaultClick;
    float touchPoint[2];
    bool touched;
    uint8_t touchKind;
    float pan[2];
    float panValue;
    bool panned;
    float scale[2];
    bool scaled;
    float rotation[2];
    bool rotated;
    bool touchDown;
    bool touchUp;
    // Handed over by the SLAM adapter: the frame's SLAM result object (type
    // 13 of the scene-engine result), the tracker behind it and its status.
    void* slamResult;  // not owned
    void* slamHandle;  // not owned
    int32_t trackStatus;

    vqe_AR_effect_data_st() { clear(); }
    const char* getClassName() const override { return "vqe_AR_effect_data_st"; }
    vqe_AR_effect_data_st* clone() const override { return new vqe_AR_effect_data_st(*this); }
    void clear() override {
        std::memset(projection, 0, sizeof(projection));
        std::memset(cameraRotation, 0, sizeof(cameraRotation));
        std::memset(cameraTranslation, 0, sizeof(cameraTranslation));
        std::memset(lightEstimate, 0, sizeof(lightEstimate));
        std::memset(static_cast<void*>(&plane), 0, sizeof(plane));
        clean_plane(&plane);
        planeType = VQE_PLANE_TYPE_NONE;
        circleFound = false;
        circleId = -1;
        std::memset(circlePosition, 0, sizeof(circlePosition));
        std::memset(circleNormal, 0, sizeof(circleNormal));
        circleRadius = 0.0f;
        std::memset(planeRotation, 0, sizeof(planeRotation));
        std::memset(planeTranslation, 0, sizeof(planeTranslation));
        featurePointCount = 0;
        featurePoints.clear();
        featureDepths.clear();
        withDepth = false;
        trackingStateReason = 0;
        planeHit = false;
        platformCamera = nullptr;
        tracker = nullptr;
        valid = false;
        trackingState = -1;
        planeDetected = 0;
        newPlane = false;
        defaultClick = false;
        touchPoint[0] = touchPoint[1] = 0.0f;
        touched = false;
        touchKind = 0;
        pan[0] = pan[1] = 0.0f;
        panValue = 1.0f;
        panned = false;
        scale[0] = 0.0f;
        scale[1] = 1.0f;
        scaled = false;
        rotation[0] = 0.0f;
        rotation[1] = 1.0f;
        rotated = false;
        touchDown = false;
        touchUp = false;
        slamResult = nullptr;
        slamHandle = nullptr;
        trackStatus = -1;
    }
};

}  // namespace VQE
