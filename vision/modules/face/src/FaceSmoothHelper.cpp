#include "vision/modules/face/src/FaceSmoothHelper.h"

#include <algorithm>

#include "vision/core/VisionCommon.h"
#include "vision/modules/face/src/AlignAlgo.h"

namespace vorpa {
namespace face2 {

namespace {

// Filter slots of an alignment stage.
enum { kContour = 0, kInner = 1, kExtra = 2, kPose = 5, kIris = 6 };

void Split(const Helper::Points& landmarks, int first, int count, Helper::Points& out) {
    out.clear();
    for (int i = first; i < first + count && i < static_cast<int>(landmarks.size()); ++i) out.push_back(landmarks[i]);
}

void WriteBack(Helper::Points& landmarks, int first, const Helper::Points& values) {
    for (size_t i = 0; i < values.size() && first + i < landmarks.size(); ++i) landmarks[first + i] = values[i];
}

// Strengths reach the filters as whole radii.
int Radius(float strength) { return static_cast<int>(strength); }

const int kExtraRanges[][2] = {{0, 11},  {11, 22}, {22, 33},  {33, 44},  {44, 51},   {51, 57},
                               {57, 64}, {64, 70}, {70, 85},  {85, 100}, {100, 115}, {115, 134}};

}  // namespace

void Helper::BaseInfoSmoothInit(align::AlignAlgo& stage, int rows, int cols, const Points& landmarks, float contour,
                                float inner) {
    Points list;
    Split(landmarks, 0, 33, list);
    stage.pointSmoother(kContour).init(list, 0, 33, rows, cols, Radius(contour), 33);
    Split(landmarks, 33, 73, list);
    stage.pointSmoother(kInner).init(list, 0, 73, rows, cols, Radius(inner), 73);
}

void Helper::ExtraInfoSmoothInit(align::AlignAlgo& stage, int rows, int cols, const Points& landmarks,
                                 Points& contourList, Points& innerList, Points& extraList, float contour, float inner,
                                 float extra) {
    Split(landmarks, 0, 33, contourList);
    Split(landmarks, 33, 73, innerList);
    Split(landmarks, 106, 134, extraList);
    stage.pointSmoother(kContour).init(contourList, 0, 33, rows, cols, Radius(contour), 33);
    stage.pointSmoother(kInner).init(innerList, 0, 73, rows, cols, Radius(inner), 73);
    stage.pointSmoother(kExtra).init(extraList, 0, 134, rows, cols, Radius(extra), 134);
    stage.affineSmoother(2).init(extraList, 0, 134, 10, 134);
    stage.affineSmoother(0).init(contourList, 0, 33, 10, 33);
    stage.affineSmoother(1).init(innerList, 0, 73, 10, 73);
}

void Helper::IrisInfoSmoothInit(align::AlignAlgo& stage, int rows, int cols, const Points& landmarks, Points& irisList,
                                float iris) {
    Split(landmarks, 240, 40, irisList);
    stage.pointSmoother(kIris).init(irisList, 0, 40, rows, cols, Radius(iris), 40);
}

void Helper::EularInfoSmoothInit(align::AlignAlgo& stage, std::vector<float>& pose, bool zero) {
    if (zero) pose.assign(3, 0.0f);
    stage.pointSmoother(kPose).init_seq(pose, 0, 3, 3, 3);
}

void Helper::BaseInfoSmoothOutput(align::AlignAlgo& stage, Points& landmarks, Points& contourList, Points& innerList,
                                  Points& contourOut, Points& innerOut) {
    Split(landmarks, 0, 33, contourList);
    Split(landmarks, 33, 73, innerList);
    contourOut.clear();
    innerOut.clear();
    stage.pointSmoother(kContour).GetCurrentPostition(contourList, contourOut);
    stage.pointSmoother(kInner).GetCurrentPostition(innerList, innerOut);
    WriteBack(landmarks, 0, contourOut);
    WriteBack(landmarks, 33, innerOut);
}

void Helper::ExtraInfoSmoothOutput(align::AlignAlgo& stage, Points& landmarks, Points& contourList,
                                   Points& innerList, Points& extraList, Points& contourOut, Points& innerOut,
                                   Points& extraOut, bool affine) {
    contourOut.clear();
    innerOut.clear();
    extraOut.clear();
    Split(landmarks, 0, 33, contourList);
    Split(landmarks, 33, 73, innerList);
    Split(landmarks, 106, 134, extraList);
    // The inner filter advances here and once more below.
    stage.pointSmoother(kInner).GetCurrentPostition(innerList, innerOut);
    if (affine) {
        Points work;
        stage.affineSmoother(0).affine_smooth(contourList, work);
        stage.pointSmoother(kContour).GetCurrentPostition(work, contourOut);
        stage.affineSmoother(0).referencePoints() = contourOut;
        work.clear();
        stage.affineSmoother(1).affine_smooth(innerList, work);
        stage.pointSmoother(kInner).GetCurrentPostition(work, innerOut);
        stage.affineSmoother(1).referencePoints() = innerOut;
        work.clear();
        stage.affineSmoother(2).affine_smooth(extraList, work);
        stage.pointSmoother(kExtra).GetCurrentPostition(work, extraOut);
        MovelessSmoothV2(stage, extraList, extraOut);
        stage.affineSmoother(2).referencePoints() = extraOut;
    } else {
        stage.pointSmoother(kContour).GetCurrentPostition(contourList, contourOut);
        stage.pointSmoother(kInner).GetCurrentPostition(innerList, innerOut);
        stage.pointSmoother(kExtra).GetCurrentPostition(extraList, extraOut);
        MovelessSmooth(stage, extraList, extraOut);
    }
    WriteBack(landmarks, 0, contourOut);
    WriteBack(landmarks, 33, innerOut);
    WriteBack(landmarks, 106, extraOut);
}

void Helper::IrisInfoSmoothOutput(align::AlignAlgo& stage, Points& landmarks, Points& irisList, Points& irisOut) {
    Split(landmarks, 240, 40, irisList);
    irisOut.clear();
    AvgFilterTracking& filter = stage.pointSmoother(kIris);
    filter.GetCurrentPostition(irisList, irisOut);
    filter.motionless_smooth(irisList, irisOut, 0, 20, 1);
    filter.motionless_smooth(irisList, irisOut, 20, 40, 1);
    WriteBack(landmarks, 240, irisOut);
}

void Helper::MovelessSmooth(align::AlignAlgo& stage, Points& extraList, Points& extraOut) {
    for (const auto& r : kExtraRanges) stage.pointSmoother(kExtra).motionless_smooth(extraList, extraOut, r[0], r[1], 1);
}

void Helper::MovelessSmoothV2(align::AlignAlgo& stage, Points& extraList, Points& extraOut) {
    for (const auto& r : kExtraRanges)
        stage.pointSmoother(kExtra).motionless_smooth_v2(extraList, extraOut, r[0], r[1], 1);
}

}  // namespace face2
}  // namespace vorpa
