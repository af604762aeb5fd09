#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <opencv2/calib3d.hpp>

#include "vision/modules/head3d/src/HeadFitting.h"
#include "vision/modules/head3d/tests/HeadFixture.h"

namespace vorpa {
namespace module {
namespace head3d {
namespace testing {
namespace {

std::unique_ptr<FittingModelBase> loadWith(const SyntheticFitting& fit) {
    auto model = std::make_unique<FittingModelBase>();
    const std::vector<char> bytes = serializeFitting(fit);
    if (!model->loadModelFromBuf(headBytes().data(), kSmplxFileBytes) ||
        !model->loadFittingModelFromBuf(bytes.data(), static_cast<int64_t>(bytes.size())))
        return nullptr;
    return model;
}

TrackingObject frontal() {
    TrackingObject obj;
    obj.coefficients = cv::Mat::zeros(kParams, 1, CV_32F);
    return obj;
}

// Rotation vector turning unit direction d onto +z (towards the camera).
void turnTowardsCamera(const cv::Vec3d& d, double* rotation) {
    const cv::Vec3d z(0, 0, 1);
    cv::Vec3d axis = d.cross(z);
    const double angle = std::acos(d.dot(z) / cv::norm(d));
    axis = axis / cv::norm(axis) * angle;
    for (int i = 0; i < 3; ++i) rotation[i] = axis[i];
}

TEST(HeadContourSelection, SixFrontFacingCandidatesAtTheStartChooseCandidateZero) {
    auto model = loadedModel();
    ASSERT_TRUE(model);
    HeadFitting state(model.get());
    TrackingObject obj = frontal();
    // Turn the head so the far end of line 8 looks at the camera.
    const int first = model->fit.contourFaces[8][0];
    const float* mean = model->faceMeanS.ptr<float>(3 * first);
    turnTowardsCamera(cv::Vec3d(mean[0] / 0.075, mean[1] / 0.095, mean[2] / 0.085), obj.rotation);
    state.get_cur_contours(obj);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(state.triIndex.at<int32_t>(8, k), model->fit.faceTriIndex.at<int32_t>(first, k));
    // Seen frontally the line starts behind the silhouette: not candidate 0.
    TrackingObject front = frontal();
    state.get_cur_contours(front);
    EXPECT_NE(state.triIndex.at<int32_t>(8, 0), model->fit.faceTriIndex.at<int32_t>(first, 0));
}

TEST(HeadContourSelection, AlternatingFacingFallsBackToRowFive) {
    SyntheticFitting fit = fitting62();
    const int begin = fit.offsets[0], end = fit.offsets[1];
    const int back = fit.candidates[begin], frontFace = fit.candidates[end - 1];
    for (int j = begin; j < end; ++j) {
        const int row = j - begin;
        fit.candidates[j] = row % 2 ? frontFace : back;
        const float w0 = 0.1f + 0.01f * row;
        fit.candidateWeights[3 * j] = w0;
        fit.candidateWeights[3 * j + 1] = 0.3f;
        fit.candidateWeights[3 * j + 2] = 0.7f - w0;
    }
    auto model = loadWith(fit);
    ASSERT_TRUE(model);
    HeadFitting state(model.get());
    state.get_cur_contours(frontal());
    EXPECT_FLOAT_EQ(state.weights.at<float>(0, 0), 0.1f + 0.05f);
    EXPECT_EQ(state.triIndex.at<int32_t>(0, 0), model->fit.faceTriIndex.at<int32_t>(frontFace, 0));
}

TEST(HeadContourSelection, ContourRowsAreTheWeightedChosenFaceVertices) {
    auto model = loadedModel();
    ASSERT_TRUE(model);
    HeadFitting state(model.get());
    TrackingObject obj = frontal();
    cv::randu(obj.coefficients, -0.3, 0.3);
    obj.rotation[1] = 0.4;
    state.get_cur_contours(obj);
    state.forward(obj, false);
    for (int i = 0; i < kLandmarks; ++i) {
        for (int c = 0; c < 3; ++c) {
            double expected = 0;
            for (int k = 0; k < 3; ++k)
                expected += state.weights.at<float>(i, k) * obj.mesh.at<float>(state.triIndex.at<int32_t>(i, k), c);
            EXPECT_NEAR(obj.landmarks3D.at<float>(i, c), expected, 1e-6) << "row " << i;
        }
    }
}

TEST(HeadContourSelection, BackwardOnFixedRowsIsTheScaledLandmarkBasis) {
    auto model = loadedModel();
    ASSERT_TRUE(model);
    model->s = 2.0f;
    model->scale_model();
    HeadFitting state(model.get());
    TrackingObject obj = frontal();
    state.backward(obj);
    for (int l = 0; l < kFixedLandmarks; ++l) {
        EXPECT_EQ(cv::norm(obj.Jx.row(17 + l), model->lmkBasisS.row(3 * l), cv::NORM_INF), 0.0);
        EXPECT_EQ(cv::norm(obj.Jy.row(17 + l), model->lmkBasisS.row(3 * l + 1), cv::NORM_INF), 0.0);
        EXPECT_EQ(cv::norm(obj.Jz.row(17 + l), model->lmkBasisS.row(3 * l + 2), cv::NORM_INF), 0.0);
    }
    EXPECT_FLOAT_EQ(model->lmkBasisS.at<float>(5, 40), 2.0f * model->fit.lmkBasis.at<float>(5, 40));
}

TEST(HeadContourSelection, AZeroAreaContourFaceGivesNoNaN) {
    SyntheticFitting fit = fitting62();
    // Collapse every candidate face of line 2 onto one vertex.
    for (int j = fit.offsets[2]; j < fit.offsets[3]; ++j) {
        const int f = fit.candidates[j];
        fit.meshFaces[3 * f + 1] = fit.meshFaces[3 * f];
        fit.meshFaces[3 * f + 2] = fit.meshFaces[3 * f];
    }
    auto model = loadWith(fit);
    ASSERT_TRUE(model);
    HeadFitting state(model.get());
    TrackingObject obj = frontal();
    state.get_cur_contours(obj);
    state.forward(obj, true);
    EXPECT_TRUE(cv::checkRange(obj.landmarks3D));
    EXPECT_TRUE(cv::checkRange(state.lmkBasis));
}

}  // namespace
}  // namespace testing
}  // namespace head3d
}  // namespace module
}  // namespace vorpa
