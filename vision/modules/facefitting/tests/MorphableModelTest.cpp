#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "vision/modules/facefitting/src/FittingMath.h"
#include "vision/modules/facefitting/src/LinearMorphableModel.h"
#include "vision/modules/facefitting/src/LinearMorphableModel2.h"
#include "vision/modules/facefitting/testing/SyntheticFaceModel.h"
#include "vision/modules/facefitting/tests/FaceFittingFixture.h"

namespace vorpa {
namespace fitting {
namespace testing {
namespace {

std::unique_ptr<MorphableModel> modelOfType(int type) {
    if (type == 0) return std::make_unique<LinearMorphableModel>();
    return std::make_unique<LinearMorphableModel2>();
}

int64_t sizeOfType(int type) { return type == 0 ? kModelSize0 : kModelSize1; }

// Loads bytes into a fresh model of the type; the log lines in `log`.
bool loadBytes(int type, const std::vector<char>& bytes, std::string* log = nullptr) {
    auto model = modelOfType(type);
    ::testing::internal::CaptureStderr();
    const bool ok = model->loadModelFromBuf(bytes.data(), static_cast<int64_t>(bytes.size()), sizeOfType(type));
    const std::string text = ::testing::internal::GetCapturedStderr();
    if (log) *log = text;
    return ok;
}

void patchInt(std::vector<char>& bytes, size_t offset, int32_t value) { std::memcpy(&bytes[offset], &value, 4); }

class ModelFiles : public ::testing::TestWithParam<int> {};

TEST_P(ModelFiles, TheTrackerSizesLoadFromBufferAndFile) {
    const int type = GetParam();
    const SyntheticModel synthetic = makeFaceModel(type);
    const std::vector<char> bytes = serializeModel(synthetic);
    ASSERT_EQ(static_cast<int64_t>(bytes.size()), sizeOfType(type));
    EXPECT_TRUE(loadBytes(type, bytes));

    const std::string path = processTempPath("facefitting_model_type" + std::to_string(type) + ".bin");
    ASSERT_TRUE(writeModelFile(synthetic, path));
    auto model = modelOfType(type);
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(model->loadModelFromFile(path.c_str(), sizeOfType(type)));
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(model->m_vertexNum, type == 0 ? 845 : 1220);
    EXPECT_EQ(model->m_paramNum, model->m_basisNum + 6);
    EXPECT_EQ(model->m_outputLandmarkNum, 106 + static_cast<int>(model->m_extraVertex.size()));
    // The front pole (vertex 0) faces +z for type 0 (the weak-perspective
    // frame) and -z for type 1 (towards the pinhole camera at the origin).
    std::vector<cv::Point3f> normals;
    calVertexNormal(type == 0 ? model->m_mean : model->m_basis.row(0), model->m_triangles, normals);
    EXPECT_NEAR(normals[0].z, type == 0 ? 1.0f : -1.0f, 0.1f);  // the nose tilts it a little
    // Model type 0 is read but not set up.
    EXPECT_EQ(model->isOk, type == 1);
    if (type == 0) {
        EXPECT_EQ(model->m_mean.rows, 3 * model->m_vertexNum);
        EXPECT_EQ(model->m_basis.rows, 3 * model->m_vertexNum);
        EXPECT_EQ(model->m_basis.cols, model->m_basisNum);
        EXPECT_GE(model->m_landmarkNum, 65);
    }

    // A file of another size than the expected one is refused.
    auto other = modelOfType(type);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(other->loadModelFromFile(path.c_str(), sizeOfType(type) + 1));
    EXPECT_FALSE(other->loadModelFromFile((path + ".missing").c_str(), sizeOfType(type)));
    EXPECT_FALSE(other->loadModelFromFile(nullptr, sizeOfType(type)));
    ::testing::internal::GetCapturedStderr();
    std::remove(path.c_str());
}

TEST_P(ModelFiles, OneByteMoreOrLessIsRefused) {
    const int type = GetParam();
    std::vector<char> bytes = serializeModel(makeFaceModel(type));
    std::vector<char> longer = bytes;
    longer.push_back(0);
    std::string log;
    EXPECT_FALSE(loadBytes(type, longer, &log));
    EXPECT_NE(log.find("longer than its content"), std::string::npos) << log;
    bytes.pop_back();
    EXPECT_FALSE(loadBytes(type, bytes));
    EXPECT_FALSE(loadBytes(type, {}));
    auto model = modelOfType(type);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(model->loadModelFromBuf(nullptr, 100, 100));
    ::testing::internal::GetCapturedStderr();
}

// One broken invariant per row; each must be refused before the model is used.
struct Breakage {
    const char* name;
    std::function<void(SyntheticModel&)> breakIt;
    const char* reason;
};

std::vector<Breakage> sharedBreakages() {
    return {
        {"landmark vertex = V", [](SyntheticModel& m) { m.landmarkVertex[3] = m.vertexNum; }, "landmark vertex"},
        {"triangle vertex = V", [](SyntheticModel& m) { m.triangles[10] = static_cast<uint16_t>(m.vertexNum); },
         "triangle vertex"},
        {"contour candidate vertex = V", [](SyntheticModel& m) { m.contourLines[4][6] = float(m.vertexNum); },
         "contour vertex"},
        {"contour candidate vertex negative", [](SyntheticModel& m) { m.contourLines[4][1] = -1.0f; },
         "contour vertex"},
        {"extra vertex = V", [](SyntheticModel& m) { m.extraVertex[2] = m.vertexNum; }, "extra vertex"},
        {"landmark triangle vertex = V",
         [](SyntheticModel& m) { m.landmarkTriangles[1] = static_cast<uint16_t>(m.vertexNum); },
         "landmark triangle"},
        {"model landmark index 106", [](SyntheticModel& m) { m.landmarkIndex[0] = 106; }, "landmark index"},
        {"extra landmark index 106 + X",
         [](SyntheticModel& m) { m.landmarkIndex.back() = 106 + static_cast<int>(m.extraVertex.size()); },
         "landmark index"},
        {"K < L",
         [](SyntheticModel& m) {
             const size_t k = static_cast<size_t>(m.landmarkNum) - 1;
             m.landmarkIndex.resize(k);
             m.landmarkVertex.resize(k);
             if (!m.landmarkWeight.empty()) m.landmarkWeight.resize(k);
             m.landmarkCount = static_cast<int32_t>(k);
         },
         "fewer landmark entries"},
        {"7-float contour line", [](SyntheticModel& m) { m.contourLines[5].push_back(0.0f); }, "whole candidates"},
        {"16 contour lines", [](SyntheticModel& m) { m.contourLines.resize(16); }, "fewer than 17"},
        {"line 0 with one candidate", [](SyntheticModel& m) { m.contourLines[0].resize(6); }, "too few candidates"},
        {"M != 106 + X", [](SyntheticModel& m) { m.outputLandmarkNum += 1; }, "output landmark count"},
    };
}

std::vector<Breakage> breakagesOf(int type) {
    std::vector<Breakage> all = sharedBreakages();
    if (type == 0) {
        all.push_back({"L = 64", [](SyntheticModel& m) { m.landmarkNum = 64; }, "65 model landmarks"});
        all.push_back({"P != 6 + B", [](SyntheticModel& m) { m.paramNum += 1; }, "basis count + 6"});
    } else {
        all.push_back({"line 17 with two candidates", [](SyntheticModel& m) { m.contourLines[17].resize(12); },
                       "too few candidates"});
        all.push_back({"B != 1 + E + I", [](SyntheticModel& m) { m.basisNum += 1; }, "1 + expressions"});
        all.push_back({"sliding line missing", [](SyntheticModel& m) { m.slidingNum = 11; }, "without its contour line"});
        all.push_back({"S > L", [](SyntheticModel& m) { m.slidingNum = m.landmarkNum + 1; }, "sliding landmarks"});
        all.push_back({"identity deviation 0", [](SyntheticModel& m) { m.identityStd[4] = 0.0f; }, "deviation"});
        all.push_back({"identity deviation negative", [](SyntheticModel& m) { m.identityStd[0] = -1.0f; },
                       "deviation"});
    }
    return all;
}

TEST_P(ModelFiles, EachBrokenInvariantIsRefused) {
    const int type = GetParam();
    const SyntheticModel good = makeFaceModel(type);
    for (const Breakage& b : breakagesOf(type)) {
        SyntheticModel broken = good;
        b.breakIt(broken);
        std::string log;
        EXPECT_FALSE(loadBytes(type, serializeModel(broken), &log)) << b.name;
        EXPECT_NE(log.find(b.reason), std::string::npos) << b.name << ": " << log;
    }
}

TEST_P(ModelFiles, CountsAreCheckedAgainstTheBytesLeft) {
    const int type = GetParam();
    const SyntheticModel good = makeFaceModel(type);
    const std::vector<char> bytes = serializeModel(good);
    for (int32_t K : {-1, -100000, 100000000}) {
        std::vector<char> patched = bytes;
        patchInt(patched, landmarkCountOffset(good), K);
        std::string log;
        EXPECT_FALSE(loadBytes(type, patched, &log)) << K;
        EXPECT_NE(log.find("landmark table"), std::string::npos) << log;
    }
}

INSTANTIATE_TEST_SUITE_P(BothTypes, ModelFiles, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) { return "type" + std::to_string(info.param); });

TEST(ModelFileType0, AHugeBasisIsRefusedBeforeAllocation) {
    std::vector<char> bytes = serializeModel(makeFaceModel(0));
    // 3V x B x 4 bytes is past 2^31 (and past 2^32).
    patchInt(bytes, 8, 1000000);
    patchInt(bytes, 12, 1000006);
    std::string log;
    EXPECT_FALSE(loadBytes(0, bytes, &log));
    EXPECT_NE(log.find("basis past the end"), std::string::npos) << log;
    // Any count below 1 in the header.
    for (size_t field = 1; field < 8; ++field) {
        std::vector<char> zero = serializeModel(makeFaceModel(0));
        patchInt(zero, 4 * field, 0);
        EXPECT_FALSE(loadBytes(0, zero)) << field;
    }
}

TEST(ModelFileType1, HeaderBoundsAreCheckedBeforeTheBasis) {
    const std::vector<char> bytes = serializeModel(makeFaceModel(1));
    // Only the header is there: the bound is what refuses it, not the missing basis.
    std::vector<char> header(bytes.begin(), bytes.begin() + 44);
    patchInt(header, 12, 100);
    std::string log;
    EXPECT_FALSE(loadBytes(1, header, &log));
    EXPECT_NE(log.find("header out of bounds"), std::string::npos) << log;

    struct Bound {
        size_t offset;
        int32_t high;
    };
    const Bound bounds[] = {{4, 9999}, {8, 99}, {12, 99}, {16, 10000}, {20, 99},
                            {24, 999}, {28, 999}, {32, 999}, {36, 9999}};
    for (const Bound& b : bounds) {
        for (int32_t value : {0, b.high + 1}) {
            std::vector<char> patched = bytes;
            patchInt(patched, b.offset, value);
            EXPECT_FALSE(loadBytes(1, patched, &log)) << b.offset << " " << value;
            EXPECT_NE(log.find("header out of bounds"), std::string::npos) << log;
        }
    }
}

TEST(ModelFileType1, SetUpFromTheFile) {
    SyntheticModel synthetic = makeFaceModel(1);
    // Names decide the expression weights; the first word found wins in the
    // order mouth, cheek or nose, brow, eye.
    const std::vector<std::pair<std::string, float>> names = {
        {"mouth_eye", 30.0f}, {"brow_eye", 15.0f}, {"eye_only", 12.0f}, {"plain", 15.0f},
        {"cheek_x", 22.5f},   {"nose_x", 22.5f},   {std::string(46, 'a') + "nose", 22.5f}};
    for (size_t i = 0; i < names.size(); ++i) synthetic.basisNames[2 + i] = names[i].first;
    const std::vector<char> bytes = serializeModel(synthetic);
    // The 50-byte name has no terminating NUL in the file.
    const size_t last = basisNameOffset(synthetic) + 50 * (2 + names.size() - 1);
    ASSERT_EQ(std::string(&bytes[last], 50), names.back().first);

    LinearMorphableModel2 model;
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(model.loadModelFromBuf(bytes.data(), static_cast<int64_t>(bytes.size()), kModelSize1));
    const std::string log = ::testing::internal::GetCapturedStderr();
    char expected[128];
    std::snprintf(expected, sizeof(expected), "VORPA_E_LOG .... model_1220_new load sucessed .... %d, %d, %d  2020-5-9\n",
                  model.m_identityNum, model.m_expressionNum, model.m_landmarkNum);
    EXPECT_EQ(log, expected);

    EXPECT_TRUE(model.isOk);
    EXPECT_EQ(model.m_paramNum, model.m_basisNum + 6);
    EXPECT_EQ(model.m_basisNum, 1 + model.m_expressionNum + model.m_identityNum);
    ASSERT_EQ(model.m_coeffWeight.size(), static_cast<size_t>(model.m_basisNum));
    EXPECT_EQ(model.m_coeffWeight[0], 0.0f);
    EXPECT_EQ(model.m_coeffWeight[1], 30.0f);  // "mouth_open"
    for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(model.m_coeffWeight[2 + i], names[i].second) << names[i].first;
    EXPECT_EQ(model.m_basisNames[2 + names.size() - 1].size(), 50u);
    for (int i = 0; i < model.m_identityNum; ++i)
        EXPECT_EQ(model.m_coeffWeight[model.m_expressionNum + 1 + i], 0.3f / synthetic.identityStd[i]);

    // The basis is the stored int16 over the scale.
    EXPECT_FLOAT_EQ(model.m_basis.at<float>(1, 5), std::round(synthetic.basis[model.m_basis.cols + 5] * 1000.0f) / 1000.0f);
    // Landmark basis columns are those of the landmark vertices.
    for (int i = 0; i < model.m_landmarkNum; ++i) {
        const int v = model.m_landmarkVertex[i];
        EXPECT_EQ(cv::norm(model.m_landmarkBasis.colRange(3 * i, 3 * i + 3), model.m_basis.colRange(3 * v, 3 * v + 3),
                           cv::NORM_INF),
                  0.0);
    }
    EXPECT_EQ(model.m_meanNormal.size(), static_cast<size_t>(model.m_vertexNum));

    // Coefficients start at the mean; the landmark rows of the mesh are the
    // mesh rows of their vertices.
    const cv::Mat start = model.initCoeffs();
    ASSERT_EQ(start.cols, model.m_basisNum);
    EXPECT_EQ(start.at<float>(0), 1.0f);
    EXPECT_EQ(cv::countNonZero(start), 1);
    cv::Mat coeffs = start.clone(), full, landmarks;
    coeffs.at<float>(1) = 0.02f;
    coeffs.at<float>(model.m_basisNum - 1) = 0.7f;
    model.toMesh(coeffs, full, true);
    model.toMesh(coeffs, landmarks, false);
    ASSERT_EQ(full.cols, 3 * model.m_vertexNum);
    ASSERT_EQ(landmarks.cols, 3 * model.m_landmarkNum);
    for (int i = 0; i < model.m_landmarkNum; ++i) {
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(landmarks.at<float>(3 * i + k), full.at<float>(3 * model.m_landmarkVertex[i] + k), 1e-5);
    }

    // Observed landmarks, flipped and not.
    std::vector<float> points(212);
    for (int i = 0; i < 212; ++i) points[i] = static_cast<float>(i);
    cv::Mat observed;
    model.sampleUsedLandmark(points.data(), 0, 720, observed, true);
    ASSERT_EQ(observed.rows, model.m_landmarkNum);
    const int k = model.m_landmarkIndex[5];
    EXPECT_EQ(observed.at<float>(5, 0), points[2 * k]);
    EXPECT_EQ(observed.at<float>(5, 1), 720.0f - points[2 * k + 1]);
    model.sampleUsedLandmark(points.data(), 0, 720, observed, false);
    EXPECT_EQ(observed.at<float>(5, 1), points[2 * k + 1]);
}

TEST(ModelFileType1, TheSlidingColumnsFollowTheChosenCandidates) {
    const std::vector<char> bytes = serializeModel(makeFaceModel(1));
    LinearMorphableModel2 model;
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(model.loadModelFromBuf(bytes.data(), static_cast<int64_t>(bytes.size()), kModelSize1));
    ::testing::internal::GetCapturedStderr();
    TrackingObject object;
    const double pose[6] = {0.1, 0.5, 0.05, 0, 0, 45};
    std::copy(pose, pose + 6, object.m_pose);
    object.m_coeffs = model.initCoeffs();
    object.m_vertex = model.m_basis.row(0).clone();
    object.m_normal = model.m_meanNormal;
    cv::Mat out;
    model.sampleUsedVertex3d(&object, out);
    ASSERT_EQ(out.rows, model.m_landmarkNum);
    ASSERT_EQ(out.cols, 3);
    const int S = model.m_contourLandmarkNum, L = model.m_landmarkNum;
    for (int i = 0; i < S; ++i) {
        // The sliding landmark sits on the candidate chosen for line 2i,
        // which is also the contour point of that line.
        const cv::Point3f& contour = object.m_contourPoints3d[2 * i];
        EXPECT_NEAR(out.at<float>(L - S + i, 0), contour.x, 1e-4);
        EXPECT_NEAR(out.at<float>(L - S + i, 1), contour.y, 1e-4);
        EXPECT_NEAR(out.at<float>(L - S + i, 2), contour.z, 1e-4);
    }
    EXPECT_EQ(object.m_edgeVertex.size(), model.m_contourLines.size());
}

// A hand-built model whose normals the test sets: vertices 0 and 3 face the
// camera, the others face away.  Candidate k of a line sits on one vertex and
// names vertex k with weight 0, so that candidates differ.
class SilhouetteSearch : public ::testing::Test {
protected:
    static std::vector<float> line(std::initializer_list<int> vertices) {
        std::vector<float> out;
        int k = 0;
        for (int v : vertices) {
            const std::vector<float> c{float(v), float(k), float(k), 1, 0, 0};
            out.insert(out.end(), c.begin(), c.end());
            ++k;
        }
        return out;
    }

    void SetUp() override {
        model.m_vertexNum = 8;
        model.m_contourLines.assign(18, line({1, 1}));
        object.m_normal = {{0, 0, -1}, {0, 0, 1}, {0, 0, 1}, {0, 0, -1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
        object.m_vertex = cv::Mat(1, 24, CV_32F);
        for (int i = 0; i < 24; ++i) object.m_vertex.at<float>(i) = static_cast<float>(i / 3);
    }

    int chosen(size_t lineIndex) const {
        const std::vector<float>& c = object.m_edgeCandidate[lineIndex];
        const std::vector<float>& l = model.m_contourLines[lineIndex];
        for (size_t i = 0; i < l.size(); i += 6) {
            if (std::equal(c.begin(), c.end(), l.begin() + i)) return static_cast<int>(i / 6);
        }
        return -1;
    }

    LinearMorphableModel2 model;
    TrackingObject object;
};

TEST_F(SilhouetteSearch, CandidateRules) {
    model.m_contourLines[0] = line({0, 1, 1});         // candidate 0 faces: take 1 even though it faces away
    model.m_contourLines[1] = line({1, 1, 1, 1});      // none faces: the last
    model.m_contourLines[2] = line({1, 1, 0, 1});      // the first facing from candidate 1
    model.m_contourLines[17] = line({0, 3, 1, 0, 1});  // later lines search from candidate 2
    // The vertex of largest weight: b over a on a tie, c over that on a tie.
    model.m_contourLines[3] = {1, 1, 1, 1, 0, 0, 4, 5, 6, 0.2f, 0.5f, 0.3f};
    model.m_contourLines[4] = {1, 1, 1, 1, 0, 0, 4, 5, 6, 0.5f, 0.2f, 0.5f};
    model.m_contourLines[5] = {1, 1, 1, 1, 0, 0, 4, 5, 6, 0.5f, 0.5f, 0.0f};
    const std::vector<int32_t> edges = model.movingToEdge(&object);
    EXPECT_EQ(chosen(0), 1);
    EXPECT_EQ(chosen(1), 3);
    EXPECT_EQ(chosen(2), 2);
    EXPECT_EQ(chosen(17), 3);
    EXPECT_EQ(edges[3], 5);
    EXPECT_EQ(edges[4], 6);
    EXPECT_EQ(edges[5], 5);
    ASSERT_EQ(object.m_contourPoints3d.size(), 17u);
    EXPECT_EQ(object.m_contourPoints3d[2], cv::Point3f(0, 0, 0));
    EXPECT_EQ(object.m_contourPoints3d[0], cv::Point3f(1, 1, 1));
    EXPECT_NEAR(cv::norm(object.m_contourPoints3d[3] - cv::Point3f(5.1f, 5.1f, 5.1f)), 0.0, 1e-5);

    // Turned half way round, what faced the camera faces away.
    object.m_pose[1] = CV_PI;
    model.movingToEdge(&object);
    EXPECT_EQ(chosen(1), 1);
    EXPECT_EQ(chosen(2), 1);
}

TEST(ModelBase, DefaultsAndBaseOperations) {
    std::unique_ptr<MorphableModel> model = std::make_unique<MorphableModel>();
    EXPECT_EQ(model->m_versionCode, 3);
    EXPECT_FALSE(model->isOk);
    EXPECT_FALSE(model->initialize());
    const char byte = 0;
    EXPECT_FALSE(model->loadModelFromBuf(&byte, 1, 1));
    EXPECT_TRUE(model->initCoeffs().empty());
    cv::Mat out = cv::Mat::ones(2, 2, CV_32F);
    EXPECT_EQ(model->toMesh(cv::Mat(), out, true).data, out.data);
    LinearMorphableModel2 type1;
    EXPECT_EQ(type1.m_scale, 2800.0f);
    EXPECT_EQ(type1.m_versionCode, 3);
}

TEST(ModelBase, FreadbufCopiesAndAdvances) {
    const char source[] = "abcdefgh";
    char out[4] = {};
    size_t offset = 2;
    freadbuf(out, 2, 2, source, offset);
    EXPECT_EQ(std::string(out, 4), "cdef");
    EXPECT_EQ(offset, 6u);
}

}  // namespace
}  // namespace testing
}  // namespace fitting
}  // namespace vorpa
