// The standalone face detector of the C interface on the face package of
// the model folder, through the engine's shared library as an app loads it,
// and through hostsim --detect-faces.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include <rapidjson/document.h>

#include "tools/hostsim/EngineLibrary.h"
#include "tools/nnconvert/testing/ModelInputs.h"
#include "tools/vision-models/tests/VisionModelsFixture.h"

namespace visionmodels {
namespace {

std::string FacePackagePath() { return PackageDir() + "/folder/zvfacemodel/zv_face_v10.0.model"; }

TEST(StandaloneFaceDetectorRealModelTest, FindsTheAstronautWithAPositiveEyeDistance) {
    ASSERT_FALSE(PackageDir().empty());
    const cv::Mat& photo = AstronautBgr();
    ASSERT_FALSE(photo.empty());
    hostsim::EngineLibrary library;
    std::string error;
    ASSERT_TRUE(library.open(CALV_ENGINE_LIBRARY, error)) << error;
    const hostsim::DetectFunctions& f = library.detect();

    int64_t handle = 0;
    ASSERT_EQ(f.faceCreate(0x200001, FacePackagePath().c_str(), &handle), 0);
    auto faces = std::make_unique<vqe_ai_face_info_st>();
    // The first frame finds the face; the later ones place its points.
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(f.faceDetect(handle, photo.data, 2, photo.cols, photo.rows, static_cast<int>(photo.step[0]), 0, 0x1,
                               faces.get()),
                  0);
    ASSERT_EQ(faces->face_count, 1);
    const AIFaceInfoBase& face = faces->base_infos[0];
    EXPECT_GT(face.eye_dist, 0.0f);
    const AIPoint& a = face.points_array[74];
    const AIPoint& b = face.points_array[77];
    EXPECT_FLOAT_EQ(face.eye_dist, std::hypot(a.x - b.x, a.y - b.y));
    EXPECT_EQ(f.faceDestroy(handle), 0);
    EXPECT_EQ(f.faceDetect(handle, photo.data, 2, photo.cols, photo.rows, static_cast<int>(photo.step[0]), 0, 0x1,
                           faces.get()),
              -5);

    // A package that is not there is refused.
    EXPECT_EQ(f.faceCreate(0x200001, (PackageDir() + "/no-such.model").c_str(), &handle), -22);
}

TEST(StandaloneFaceDetectorRealModelTest, HostsimWritesTheDetectedFace) {
    ASSERT_FALSE(PackageDir().empty());
    const std::string out = PackageDir() + "/hostsim-detect";
    const std::string command = std::string(HOSTSIM_PATH) + " --in " + nnconvert::testing::DemoPhotoPath() +
                                " --detect-faces " + FacePackagePath() + " --out " + out + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(out + "/faces.json");
    std::string line;
    ASSERT_TRUE(std::getline(in, line)) << "no face written";
    rapidjson::Document face;
    ASSERT_FALSE(face.Parse(line.c_str()).HasParseError()) << line;
    ASSERT_TRUE(face.HasMember("eye_dist") && face["eye_dist"].IsNumber());
    EXPECT_GT(face["eye_dist"].GetDouble(), 0.0);
    ASSERT_TRUE(face["points"].IsArray());
    EXPECT_EQ(face["points"].Size(), 212u);
    EXPECT_FALSE(std::getline(in, line)) << "a second face: " << line;
}

}  // namespace
}  // namespace visionmodels
