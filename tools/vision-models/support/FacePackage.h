#pragma once
// The face module's package around the grafted face mesh network, and the
// reference data tools/facemap recorded with dlib for the demo photo and
// its test copies (PhotoCopies.h).
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "tools/vision-models/support/MeanFaceEntry.h"

namespace visionmodels {

struct FaceReference {
    std::string name;  // the copy's name
    int width = 0, height = 0;
    cv::Rect2f box;                     // the face box the constant detector places
    std::vector<cv::Point2f> points68;  // dlib's points, in the module's 68-point layout order
};

struct FaceReferences {
    std::vector<FaceReference> copies;
    std::vector<float> meanFace;  // 106 points (x, y) in a 256-pixel frame
    const FaceReference* find(const std::string& name) const;
};

// Reads the committed reference files; false with a message in `error`.
bool LoadFaceReferences(FaceReferences& out, std::string& error);

// The grafted mesh networks (text and weights): the tracking form, whose
// landmarks are offsets from the scaled mean face, and the detection form.
struct FaceMeshNets {
    std::string trackText, trackWeights;
    std::string detectText, detectWeights;
};

// The grafted face detector (text and weights).
struct FaceDetectorNet {
    std::string text, weights;
};

// The face package: the mean-face tables, a constant video detector that
// finds one face at `box` (pixels of a width x height frame, for the
// module's detection scale), the tracking network as "base120" and the
// detection network as "base120det" and "partface".  Empty when packing
// fails.
std::string FacePackage(const FaceMeshNets& nets, const std::vector<float>& meanFace, const cv::Rect2f& box,
                        int width, int height);

// The same package with the grafted face detector as "detect": it finds
// faces in any frame.
std::string FacePackage(const FaceMeshNets& nets, const std::vector<float>& meanFace,
                        const FaceDetectorNet& detector);

}  // namespace visionmodels
