#pragma once
// Records and constants of the face alignment stage: the score pair of a
// base network, the mask set of the refinement network, the per-call output
// of one alignment, the crop sizes and the handle-owned landmark tables
// (mean faces and the 280-point index layout).

#include <vector>

#include <opencv2/core.hpp>

namespace vorpa {
namespace face {

// Face score, then occlusion score.
struct ProbOutput {
    float face = 0.0f;
    float occlusion = 0.0f;
};

// Mouth, teeth and face masks (8-bit, one channel) of the refinement frame.
struct MatComposeMaskOutput {
    cv::Mat mouth;
    cv::Mat teeth;
    cv::Mat face;
};

// One mask handed out by an alignment: pixels, side and the 2 x 3 float
// matrix from the input image into the mask.  All null / 0 when absent.
struct MaskEntry {
    unsigned char* pixels = nullptr;
    int side = 0;
    float* matrix = nullptr;
};

struct AlignmentOutput {
    float yaw = 0.0f;
    float roll = 0.0f;
    float pitch = 0.0f;
    ProbOutput prob;
    std::vector<bool> actions = std::vector<bool>(8, false);
    MaskEntry masks[3];  // mouth, teeth, face

    // Back to a fresh record, keeping the room of the action list.
    void clear() {
        yaw = roll = pitch = 0.0f;
        prob = ProbOutput();
        actions.assign(8, false);
        for (MaskEntry& m : masks) m = MaskEntry();
    }
};

}  // namespace face

namespace face2 {
namespace align {

struct BasicCfg {
    static constexpr float ScaleEnlarge = 1.4f;
    static constexpr float FaceThresh = 0.4f;
    static constexpr float FaceThreshDet = 0.9f;
    static constexpr int NumLandmarks = 280;
    static constexpr int NumLandmarksInStage1 = 106;
    static constexpr int NormalSize = 160;
};

struct NetSize {
    static constexpr int Base = 160;
    static constexpr int Eye = 40;
    static constexpr int EyeBrow = 40;
    static constexpr int Mouth = 56;
    static constexpr int Iris = 48;
    static constexpr int Pout = 56;
    static constexpr int EyeClosed = 40;
};

// The landmark tables of one face handle, filled from its package's mean
// entry.  Mean faces are interleaved x, y lists laid out in a 256 square
// (MeanIris in the 48 x 48 iris crop); index tables give the columns of each
// part in the 280-point layout.  A handle owns its tables, so two handles
// with different packages never see each other's mean faces.
struct Landmark {
    Landmark();

    std::vector<float> Base120MeanFace;        // 106 points
    std::vector<float> PartFaceMeanFace;       // 106 points
    std::vector<float> ExtraInfoMeanFace;      // 240 points
    std::vector<float> ExtraInfoFastMeanFace;  // 240 points
    std::vector<float> ExtraInfoMapping2;      // 240 offsets
    std::vector<float> MeanIris;               // 20 points

    std::vector<int> Stage1;  // 0..239
    std::vector<int> Stage2EyeLeft, Stage2EyeRight, Stage2BrowLeft, Stage2BrowRight, Stage2Mouth;
    std::vector<int> Stage2IrisLeft, Stage2IrisRight;
};

}  // namespace align
}  // namespace face2
}  // namespace vorpa
