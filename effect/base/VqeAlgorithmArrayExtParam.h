#pragma once
// The extended detection parameters of a frame: what the app hands in beside
// the requirement bits, copied by value into the algorithm system and the
// algorithm manager.  Each detector and adapter reads only its own part and
// compares it between frames.

#include <cstdint>
#include <string>

#include "effect/base/VqeRequirement.h"

struct vqe_face_detect_ext_param_st {
    int32_t dectectIntervalTime = 0;
    // Several faces may be tracked (the bool right after the interval).
    bool multiFace = false;
    bool imageMode = false;
    bool useFastModel = false;
    int32_t maxFaceNum = 0;
};

// Code scanning: region of interest as fractions of the frame size.
struct vqe_tarsel_detect_ext_param_st {
    float roiLeft = 0.0f;
    float roiTop = 0.0f;
    float roiWidth = 0.0f;
    float roiHeight = 0.0f;
    bool roiEnabled = false;
    // Scan on the calling thread (also decode hint 8).
    bool synchronous = false;
    uint8_t reserved0[6] = {};
    // Decode hint 10.
    bool hint = false;
    uint8_t reserved1[2] = {};
};

struct vqe_hand_detect_ext_param_st {
    int32_t handLowPowerMode = 0;
    int32_t mode = 0;
    int32_t handDetectMaxNum = 0;
    int32_t handDetectFrequency = 0;
};

struct vqe_hair_color_detect_ext_param_st {
    bool noUseTracking = false;
    bool noUseBlur = false;
    int32_t minSideLength = 0;
};

struct vqe_hdrnet_detect_ext_param_st {
    int32_t modelType = 0;
    bool useExternalModel = false;
    char modelPath[1024] = {};
};

struct vqe_pet_face_detect_ext_param_st {
    bool useImageMode = false;
};

struct vqe_matting_ext_param_st {
    bool useLargeModel = false;
    bool useContour = false;
    bool useSkeleton = false;
    int32_t contour_width = 0;
    int32_t contour_height = 0;
    int32_t density = 0;
    int32_t contour_thickness = 0;
    int32_t contour_type = 0;
    float contour_stable = 0.0f;
    bool supportNPU = false;
    bool useNoRealTimeMode = false;
    bool useSubjectModel = false;
};

struct VqeAlgorithmArrayExtParam {
    vqe_face_detect_ext_param_st faceDetectExtParam;
    // The algorithms these parameters are meant for.
    VqeRequirement requirement;
    vqe_tarsel_detect_ext_param_st tarselDetectExtParam;
    vqe_hand_detect_ext_param_st handDetectExtParam;
    int32_t forceDetect = 0;
    vqe_hair_color_detect_ext_param_st hairColorDetectExtParam;
    vqe_hdrnet_detect_ext_param_st hdrnetDetectExtParam;
    vqe_pet_face_detect_ext_param_st petFaceDetectExtParam;
    vqe_matting_ext_param_st mattingExtParam;
    // A graph description to run on a still image; empty when none.
    std::string algGraphConfigPath;
};
