#pragma once
// Temporal smoothing of one face's landmarks by groups (contour 0-32,
// inner 33-105, extra 106-239, irises 240-279, and the pose angles), each
// with its own filter held by the face's alignment stage.  Stateless
// functions; the lists are the caller's reusable work lists.

#include <vector>

#include <opencv2/core.hpp>

namespace vorpa {
namespace face2 {
namespace align {
class AlignAlgo;
}

class Helper {
public:
    using Points = std::vector<cv::Point2f>;

    static void BaseInfoSmoothInit(align::AlignAlgo& stage, int rows, int cols, const Points& landmarks,
                                   float contour, float inner);
    static void ExtraInfoSmoothInit(align::AlignAlgo& stage, int rows, int cols, const Points& landmarks,
                                    Points& contourList, Points& innerList, Points& extraList, float contour,
                                    float inner, float extra);
    static void IrisInfoSmoothInit(align::AlignAlgo& stage, int rows, int cols, const Points& landmarks,
                                   Points& irisList, float iris);
    static void EularInfoSmoothInit(align::AlignAlgo& stage, std::vector<float>& pose, bool zero);
    static void BaseInfoSmoothOutput(align::AlignAlgo& stage, Points& landmarks, Points& contourList,
                                     Points& innerList, Points& contourOut, Points& innerOut);
    static void ExtraInfoSmoothOutput(align::AlignAlgo& stage, Points& landmarks, Points& contourList,
                                      Points& innerList, Points& extraList, Points& contourOut, Points& innerOut,
                                      Points& extraOut, bool affine);
    static void IrisInfoSmoothOutput(align::AlignAlgo& stage, Points& landmarks, Points& irisList, Points& irisOut);
    static void MovelessSmooth(align::AlignAlgo& stage, Points& extraList, Points& extraOut);
    static void MovelessSmoothV2(align::AlignAlgo& stage, Points& extraList, Points& extraOut);
};

}  // namespace face2
}  // namespace vorpa
