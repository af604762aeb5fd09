// The face pipeline on a real trained network: the public face mesh grafted
// as the 106-point landmark networks (packed beside a constant detector per
// photo), run through the module's C interface and measured against dlib's
// 68 points, which tools/facemap recorded on the photo and its test copies;
// and the same networks from the model folder, live in the engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <fstream>
#include <sstream>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <rapidjson/document.h>

#include "inference/core/CpuFeatures.h"
#include "platform/gl/GLContext.h"
#include "tools/hostsim/EngineLibrary.h"
#include "inference/core/Thrustor.h"
#include "tools/nnconvert/testing/ModelInputs.h"
#include "tools/nnconvert/testing/PhotoCopies.h"
#include "tools/vision-models/support/FacePackage.h"
#include "tools/vision-models/tests/VisionModelsFixture.h"
#include "vision/core/ModelPackage.h"
#include "vision/core/PackageKeys.h"
#include "vision/core/ssd/Anchor.h"
#include "vision/core/VisionTypes.h"
#include "vision/modules/face/src/FaceDetectors.h"
#include "vision/modules/face/src/FaceModuleApi.h"
#include "vision/modules/face/src/HeadPoseEstimate.h"

namespace visionmodels {
namespace {

constexpr uint64_t kCreateFlags = 0x200001;

const FaceReferences& References() {
    static FaceReferences refs;
    static bool loaded = false;
    if (!loaded) {
        std::string error;
        if (!LoadFaceReferences(refs, error)) ADD_FAILURE() << error;
        loaded = true;
    }
    return refs;
}

std::string PackageFor(const cv::Rect2f& box, int width, int height) {
    const FaceMeshNets nets{ReadPackageFile("face_mesh.txt"), ReadPackageFile("face_mesh.bin"),
                            ReadPackageFile("face_mesh_det.txt"), ReadPackageFile("face_mesh_det.bin")};
    if (nets.trackText.empty() || nets.trackWeights.empty() || nets.detectText.empty() || nets.detectWeights.empty()) {
        ADD_FAILURE() << "the grafted face mesh networks are missing";
        return {};
    }
    return FacePackage(nets, References().meanFace, box, width, height);
}

// The package whose detector is the grafted face detector.
std::string PackageWithDetector() {
    const FaceMeshNets nets{ReadPackageFile("face_mesh.txt"), ReadPackageFile("face_mesh.bin"),
                            ReadPackageFile("face_mesh_det.txt"), ReadPackageFile("face_mesh_det.bin")};
    const FaceDetectorNet detector{ReadPackageFile("face_detector.txt"), ReadPackageFile("face_detector.bin")};
    if (nets.trackText.empty() || detector.text.empty() || detector.weights.empty()) {
        ADD_FAILURE() << "the grafted face networks are missing";
        return {};
    }
    return FacePackage(nets, References().meanFace, detector);
}

// One face handle fed BGR frames; the last report is kept.
class FaceRun {
public:
    explicit FaceRun(const std::string& package) {
        ::testing::internal::CaptureStderr();
        rc_ = FS_CreateHandlerFromBuf(kCreateFlags, package.data(), static_cast<int>(package.size()), &handle_);
        log_ = ::testing::internal::GetCapturedStderr();
    }
    ~FaceRun() { FS_ReleaseHandle(handle_); }
    bool ok() const { return rc_ == 0 && handle_ != nullptr; }
    const std::string& log() const { return log_; }

    int predict(const cv::Mat& bgr, int orientation = 0) {
        return FS_DoPredict(handle_, bgr.data, kPixelFormat_BGR888, bgr.cols, bgr.rows,
                            static_cast<int>(bgr.step[0]), orientation, 0x1, &info_);
    }
    const AIFaceInfo& info() const { return info_; }
    // Kind 4 sets the landmark smoothing strength (0 turns it off).
    int setParam(int kind, float value) { return FS_SetParam(handle_, kind, value); }
    std::vector<cv::Point2f> points106() const {
        std::vector<cv::Point2f> p;
        for (int i = 0; i < 106; ++i) p.emplace_back(info_.base_infos[0].points_array[i].x, info_.base_infos[0].points_array[i].y);
        return p;
    }

private:
    void* handle_ = nullptr;
    int rc_ = -1;
    std::string log_;
    AIFaceInfo info_{};
};

std::vector<cv::Point2f> Layout68(const std::vector<cv::Point2f>& points106) {
    std::vector<cv::Point2f> out;
    vorpa::face::HeadPoseEstimate::getFaceResult(points106, out);
    return out;
}

// Distance of the eye centres (the means of dlib's six points per eye).
double InterOcular(const std::vector<cv::Point2f>& p68) {
    cv::Point2f l(0, 0), r(0, 0);
    for (int i = 36; i < 42; ++i) l += p68[i];
    for (int i = 42; i < 48; ++i) r += p68[i];
    return cv::norm((l - r) * (1.0f / 6));
}

double MeanDistance(const std::vector<cv::Point2f>& a, const std::vector<cv::Point2f>& b) {
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) sum += cv::norm(a[i] - b[i]);
    return sum / a.size();
}

// Runs `frames` frames of one image; the points of the last.
bool Track(FaceRun& run, const cv::Mat& image, int frames, std::vector<cv::Point2f>& points, int orientation = 0) {
    for (int f = 0; f < frames; ++f) {
        if (run.predict(image, orientation) != 0) return false;
        // The face found on frame 0 is reported from frame 1 on.
        if (f >= 1 && run.info().face_count != 1) {
            ADD_FAILURE() << "frame " << f << " reports " << run.info().face_count << " faces";
            return false;
        }
    }
    points = run.points106();
    return true;
}

// Each copy of the photo with the detector placing dlib's face box, and
// with the grafted face detector: one face, reported from frame 1, whose 68
// layout points lie near dlib's.
TEST(FaceRealModelTest, LandmarksFollowDlibOnTheTurnedAndScaledCopies) {
    const cv::Mat& photo = AstronautBgr();
    ASSERT_FALSE(photo.empty());
    const std::vector<nnconvert::testing::PhotoCopy> copies = nnconvert::testing::PhotoTestCopies(photo);
    const std::string grafted = PackageWithDetector();
    for (bool realDetector : {false, true}) {
        const char* detector = realDetector ? "grafted detector" : "placed box";
        double transformedSum = 0;
        int transformed = 0;
        for (const auto& copy : copies) {
            SCOPED_TRACE(copy.name + ", " + detector);
            const FaceReference* ref = References().find(copy.name);
            ASSERT_NE(ref, nullptr);
            ASSERT_EQ(ref->width, copy.image.cols);
            FaceRun run(realDetector ? grafted : PackageFor(ref->box, copy.image.cols, copy.image.rows));
            ASSERT_TRUE(run.ok()) << run.log();
            ASSERT_EQ(run.predict(copy.image), 0);
            EXPECT_EQ(run.info().face_count, 0);  // found now, reported from the next frame
            std::vector<cv::Point2f> points;
            ASSERT_TRUE(Track(run, copy.image, 6, points));
            const double error = MeanDistance(Layout68(points), ref->points68) / InterOcular(ref->points68);
            std::printf("[ figures  ] %s, %s: mean distance to dlib's 68 points %.2f %% of the inter-ocular "
                        "distance\n",
                        copy.name.c_str(), detector, 100 * error);
            if (copy.name != "original") {
                transformedSum += error;
                ++transformed;
            }
        }
        ASSERT_EQ(transformed, 4);
        EXPECT_LT(transformedSum / transformed, 0.08) << detector;
    }
}

// The detector graft's numbers re-encode the detector's boxes for the
// module's anchors: a centre offset c (input pixels from the cell's
// centre) becomes dx = (c + stride / 2) / aw for the decoder's cx = dx aw +
// column stride, and a size w becomes dw = log w - log aw.
TEST(FaceRealModelTest, DetectorGraftMatchesTheModuleAnchors) {
    std::ifstream in(std::string(VISION_MODELS_SCRIPT).substr(0, std::string(VISION_MODELS_SCRIPT).rfind('/')) +
                     "/tests/data/face_detector.graft.json");
    std::stringstream text;
    text << in.rdbuf();
    rapidjson::Document doc;
    doc.Parse(text.str().c_str());
    ASSERT_TRUE(doc.IsObject() && doc.HasMember("outputs"));
    const struct {
        const char* name;
        int base, stride, channels;
    } levels[] = {{"rpn_bbox_pred/8s", 16, 8, 32}, {"rpn_bbox_pred/16s", 32, 16, 96}};
    for (const auto& level : levels) {
        SCOPED_TRACE(level.name);
        const rapidjson::Value* out = nullptr;
        for (const auto& o : doc["outputs"].GetArray())
            if (std::string(o["rename"].GetString()) == level.name) out = &o;
        ASSERT_NE(out, nullptr);
        std::vector<vorpa::private_utils::ssd::Box> anchors;
        vorpa::private_utils::ssd::Anchor::GenerateAnchors(level.base, {1.0f, 1.4142f}, {1.3f}, anchors);
        ASSERT_EQ(anchors.size(), 2u);
        const auto& step = (*out)["linear"][0];
        const auto& m = step["matrix"];
        const auto& bias = step["bias"];
        ASSERT_EQ(m.Size(), 8u);
        for (int k = 0; k < 2; ++k) {
            const double aw = anchors[k].x2 - anchors[k].x1 + 1, ah = anchors[k].y2 - anchors[k].y1 + 1;
            // Anchor k's values sit at 16 k + (x, y, w, h); the logarithms of
            // its w and h are appended as channels C + k and C + 2 + k.
            EXPECT_NEAR(m[k][16 * k].GetDouble(), 1 / aw, 1e-6);
            EXPECT_NEAR(bias[k].GetDouble(), 0.5 * level.stride / aw, 1e-6);
            EXPECT_NEAR(m[2 + k][16 * k + 1].GetDouble(), 1 / ah, 1e-6);
            EXPECT_NEAR(bias[2 + k].GetDouble(), 0.5 * level.stride / ah, 1e-6);
            EXPECT_EQ(m[4 + k][level.channels + k].GetDouble(), 1.0);
            EXPECT_NEAR(bias[4 + k].GetDouble(), -std::log(aw), 1e-6);
            EXPECT_EQ(m[6 + k][level.channels + 2 + k].GetDouble(), 1.0);
            EXPECT_NEAR(bias[6 + k].GetDouble(), -std::log(ah), 1e-6);
        }
        const auto& logs = (*out)["log"];
        ASSERT_EQ(logs.Size(), 4u);
        EXPECT_EQ(logs[0].GetInt(), 2);
        EXPECT_EQ(logs[1].GetInt(), 18);
        EXPECT_EQ(logs[2].GetInt(), 3);
        EXPECT_EQ(logs[3].GetInt(), 19);
    }
}

// The grafted detector alone, as the module sets it up: its best box on each
// copy overlaps the box drawn around dlib's points.
TEST(FaceRealModelTest, GraftedDetectorBoxesTheFaceOnEveryCopy) {
    const std::string bytes = PackageWithDetector();
    vorpa::package::ModelPackage package(vorpa::package::packageKey("face"));
    ASSERT_EQ(package.InitFromBuf(bytes.data(), static_cast<int>(bytes.size())), 0);
    vorpa::face2::detect::FaceDetector detector;
    ASSERT_EQ(detector.Init(package), 0);
    ASSERT_EQ(detector.SetMinSideLen(128), 0);
    for (const auto& copy : nnconvert::testing::PhotoTestCopies(AstronautBgr())) {
        SCOPED_TRACE(copy.name);
        const FaceReference* ref = References().find(copy.name);
        ASSERT_NE(ref, nullptr);
        std::vector<cv::Rect2f> boxes;
        std::vector<float> scores;
        ASSERT_EQ(detector.Detect(copy.image, boxes, scores), 0);
        ASSERT_FALSE(boxes.empty());
        const cv::Rect2f& best = boxes[std::max_element(scores.begin(), scores.end()) - scores.begin()];
        const double overlap = (best & ref->box).area() / static_cast<double>((best | ref->box).area());
        std::printf("[ figures  ] %s: detector box IoU with dlib's %.2f (score %.2f, %zu boxes)\n",
                    copy.name.c_str(), overlap, *std::max_element(scores.begin(), scores.end()), boxes.size());
        EXPECT_GE(overlap, 0.5);
        EXPECT_EQ(boxes.size(), 1u);
    }
}

TEST(FaceRealModelTest, TurnedFrameWithItsOrientationGivesTheSamePoints) {
    const cv::Mat& photo = AstronautBgr();
    ASSERT_FALSE(photo.empty());
    const FaceReference* ref = References().find("original");
    ASSERT_NE(ref, nullptr);
    const std::string package = PackageFor(ref->box, photo.cols, photo.rows);
    std::vector<cv::Point2f> upright, turned;
    {
        FaceRun run(package);
        ASSERT_TRUE(run.ok()) << run.log();
        ASSERT_TRUE(Track(run, photo, 4, upright));
    }
    cv::Mat frame;
    cv::rotate(photo, frame, cv::ROTATE_90_COUNTERCLOCKWISE);
    FaceRun run(package);
    ASSERT_TRUE(Track(run, frame, 4, turned, 1));
    // Orientation 1: the module turns the frame upright and reports points in
    // the frame as given.
    double worst = 0;
    for (int i = 0; i < 106; ++i) {
        const cv::Point2f want(upright[i].y, photo.cols - 1 - upright[i].x);
        worst = std::max(worst, cv::norm(turned[i] - want));
    }
    EXPECT_LE(worst, 2.0);
}

// The photo moved 2 px to the right per frame for 30 frames: the face keeps
// its ID, and each frame's points are the first frame's moved alike.  The
// module's landmark smoothing (on by default) trails a steadily moving face
// by about one frame's motion, so the 2 px bound holds with smoothing off;
// with the default smoothing the trail stays under 1.5 frames' motion.
TEST(FaceRealModelTest, ShiftedFramesKeepTheFaceAndItsPoints) {
    const cv::Mat& photo = AstronautBgr();
    ASSERT_FALSE(photo.empty());
    const FaceReference* ref = References().find("original");
    ASSERT_NE(ref, nullptr);
    for (bool smoothing : {false, true}) {
        SCOPED_TRACE(smoothing ? "default smoothing" : "smoothing off");
        FaceRun run(PackageFor(ref->box, photo.cols, photo.rows));
        ASSERT_TRUE(run.ok()) << run.log();
        if (!smoothing) {
            ASSERT_EQ(run.setParam(4, 0.0f), 0);
        }
        std::vector<cv::Point2f> start;
        ASSERT_TRUE(Track(run, photo, 4, start));
        const int id = run.info().base_infos[0].id;
        double worst = 0;
        for (int f = 1; f <= 30; ++f) {
            const float dx = 2.0f * f;
            cv::Mat shifted;
            cv::warpAffine(photo, shifted, cv::Matx23f(1, 0, dx, 0, 1, 0), photo.size(), cv::INTER_NEAREST,
                           cv::BORDER_REPLICATE);
            ASSERT_EQ(run.predict(shifted), 0);
            ASSERT_EQ(run.info().face_count, 1) << "frame " << f;
            EXPECT_EQ(run.info().base_infos[0].id, id) << "frame " << f;
            std::vector<cv::Point2f> want = start;
            for (auto& p : want) p.x += dx;
            worst = std::max(worst, MeanDistance(run.points106(), want));
        }
        std::printf("[ figures  ] shifted frames, %s: worst mean distance to the first points moved alike %.2f px\n",
                    smoothing ? "default smoothing" : "smoothing off", worst);
        EXPECT_LE(worst, smoothing ? 3.0 : 2.0);
    }
}

// A detector that insists on a face box in the middle, and the grafted
// detector: the landmark network's face flag turns both down on the cat
// photo and on a flat grey frame.
TEST(FaceRealModelTest, CatPhotoAndGreyFrameGiveNoFace) {
    const cv::Mat cat = cv::imread(nnconvert::testing::CalvCacheDir() + "/photos/chelsea.png", cv::IMREAD_COLOR);
    ASSERT_FALSE(cat.empty());
    const cv::Mat grey(512, 512, CV_8UC3, cv::Scalar(128, 128, 128));
    const std::string grafted = PackageWithDetector();
    for (const cv::Mat* image : {&cat, &grey}) {
        const float side = 0.5f * std::min(image->cols, image->rows);
        const cv::Rect2f box((image->cols - side) / 2, (image->rows - side) / 2, side, side);
        for (bool realDetector : {false, true}) {
            SCOPED_TRACE(std::string(image == &cat ? "cat" : "grey") + (realDetector ? ", grafted detector" : ", placed box"));
            FaceRun run(realDetector ? grafted : PackageFor(box, image->cols, image->rows));
            ASSERT_TRUE(run.ok()) << run.log();
            for (int f = 0; f < 30; ++f) {
                ASSERT_EQ(run.predict(*image), 0);
                EXPECT_EQ(run.info().face_count, 0) << "frame " << f;
            }
        }
    }
}

// The grafted network on the detection crop of the photo, with the
// portable or the AVX2 kernels.
std::vector<float> MeshOutputs(bool portable) {
    const std::string text = ReadPackageFile("face_mesh.txt");
    const std::string weights = ReadPackageFile("face_mesh.bin");
    brevalto::ForcePortableKernels(portable);
    brevalto::Thrustor t;
    std::vector<float> out;
    if (t.CreateNet(text.c_str(), reinterpret_cast<const signed char*>(weights.data()),
                    static_cast<int64_t>(weights.size()), {"fc_landmark_s1", "prob"}) != 0) {
        brevalto::ForcePortableKernels(false);
        ADD_FAILURE() << "the engine refuses the grafted network";
        return out;
    }
    const FaceReference* ref = References().find("original");
    cv::Mat crop;
    cv::resize(AstronautBgr()(cv::Rect(ref->box)), crop, cv::Size(120, 120), 0, 0, cv::INTER_AREA);
    std::vector<short> input(crop.total() * 3);
    for (size_t i = 0; i < input.size(); ++i) input[i] = static_cast<short>(crop.data[i] - 128);
    EXPECT_EQ(t.SetInput("data", input.data(), static_cast<int>(input.size() * sizeof(short))), 0);
    EXPECT_EQ(t.Inference(), 0);
    for (const char* name : {"fc_landmark_s1", "prob"}) {
        const brevalto::LayerOutput v = t.Extract(name);
        const float* f = static_cast<const float*>(v.data);
        if (f != nullptr) out.insert(out.end(), f, f + int64_t{v.num} * v.height * v.width * v.channel);
    }
    brevalto::ForcePortableKernels(false);
    return out;
}

TEST(FaceRealModelTest, PortableAndAvx2KernelsAgree) {
    const std::vector<float> portable = MeshOutputs(true);
    const std::vector<float> fast = MeshOutputs(false);
    ASSERT_EQ(portable.size(), 215u);
    ASSERT_EQ(fast.size(), portable.size());
    float worst = 0;
    for (size_t i = 0; i < fast.size(); ++i) worst = std::max(worst, std::fabs(fast[i] - portable[i]));
    std::printf("[ figures  ] portable and AVX2 kernels: largest difference %.3g\n", worst);
    // Landmarks are crop pixels up to 120: 1e-4 relative to their range.
    EXPECT_LE(worst, 120 * 1e-4f);
    EXPECT_GT(portable[212], 0.9f);  // the face flag on the astronaut
}

namespace visionmodels {
namespace {

// An app's view: the engine's shared library, loaded as a host loads it,
// with the model folder the vision-models script writes for strModelDir
// and no face file; faces come from the grafted detector and face mesh.
class GlLiveFaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(library.open(CALV_ENGINE_LIBRARY, error)) << error;
        gl = platform::GLContext::create(platform::GLApi::ES3);
        ASSERT_TRUE(gl && platform::GLContext::setCurrent(gl.get()));
        ASSERT_FALSE(PackageDir().empty());
    }
    void TearDown() override {
        if (handle) library.engine().destroy(handle);
        platform::GLContext::setCurrent(nullptr);
    }

    // Creates and initialises a handle over `width` x `height` frames with
    // the face-driven `effect` package set.
    void Start(int width, int height, const std::string& effect) {
        const auto& e = library.engine();
        ASSERT_EQ(e.create(&handle), 0);
        ASSERT_EQ(e.init(handle, width, height, ModelFolder().c_str(), "test"), 0);
        ASSERT_EQ(e.setEffect(handle, effect.c_str()), 0);
    }

    // One frame through the engine; the faces it reports after it.
    AIFaceInfo Frame(const cv::Mat& bgr, double timeMs) {
        cv::cvtColor(bgr, rgba, cv::COLOR_BGR2RGBA);
        const auto& e = library.engine();
        const int stride = static_cast<int>(rgba.step[0]);
        // Until the first frame is drawn the engine does not know that its
        // effect wants faces, and answers "nothing to detect" (-11).
        const int detect =
            e.algorithmBuffer(handle, rgba.data, VQE_AI_PIXEL_FORMAT_RGBA, rgba.cols, rgba.rows, stride, timeMs);
        EXPECT_TRUE(detect == 0 || (frames == 0 && detect == -11)) << detect;
        ++frames;
        EXPECT_EQ(e.processBuffer(handle, rgba.data, VQE_AI_PIXEL_FORMAT_RGBA, rgba.cols, rgba.rows, stride,
                                  rgba.data, VQE_AI_PIXEL_FORMAT_RGBA, timeMs),
                  0);
        AIFaceInfo faces{};
        EXPECT_EQ(library.host().getFaces(handle, &faces), 0);
        return faces;
    }

    hostsim::EngineLibrary library;
    std::unique_ptr<platform::GLContext> gl;
    vqe_effect_handle_t handle = nullptr;
    cv::Mat rgba;
    int frames = 0;
};

std::vector<cv::Point2f> Points106(const AIFaceInfoBase& face) {
    std::vector<cv::Point2f> p;
    for (int i = 0; i < 106; ++i) p.emplace_back(face.points_array[i].x, face.points_array[i].y);
    return p;
}

// The sticker that makes the engine ask for faces.
std::string FaceSticker() { return std::string(CALV_SOURCE_DIR) + "/effect/Features/2DSticker/resources/sticker_g1"; }

TEST_F(GlLiveFaceTest, ThePhotosFaceIsFoundAndItsPointsFollowDlib) {
    const cv::Mat& photo = AstronautBgr();
    ASSERT_FALSE(photo.empty());
    Start(photo.cols, photo.rows, FaceSticker());
    const FaceReference* ref = References().find("original");
    ASSERT_NE(ref, nullptr);
    // The engine learns that its effect wants faces while it draws the first
    // frame; the module reports a face from the frame after it found it.
    int first = -1;
    AIFaceInfo faces{};
    for (int f = 0; f < 8; ++f) {
        faces = Frame(photo, 33.0 * f);
        if (first < 0 && faces.face_count > 0) first = f;
        if (first >= 0) EXPECT_EQ(faces.face_count, 1) << "frame " << f;
    }
    std::printf("[ figures  ] live detection: first face reported on frame %d\n", first);
    ASSERT_GE(first, 0) << "no face on 8 frames";
    EXPECT_LE(first, 2);
    const std::vector<cv::Point2f> p68 = Layout68(Points106(faces.base_infos[0]));
    const double corners = cv::norm(ref->points68[36] - ref->points68[45]);
    const double error = MeanDistance(p68, ref->points68) / corners;
    std::printf("[ figures  ] live detection: mean distance to dlib's 68 points %.2f %% of the outer eye-corner "
                "distance\n",
                100 * error);
    EXPECT_LT(error, 0.05);
}

}  // namespace
}  // namespace visionmodels

namespace visionmodels {
namespace {

// The points of the last face line of a faces file hostsim wrote; empty
// when there is none.
std::vector<cv::Point2f> LastFacePoints(const std::string& path) {
    std::ifstream in(path);
    std::string line, last;
    while (std::getline(in, line))
        if (line.find("\"points\"") != std::string::npos) last = line;
    rapidjson::Document doc;
    doc.Parse(last.c_str());
    std::vector<cv::Point2f> points;
    if (doc.HasParseError() || !doc.IsObject() || !doc["faces"].IsArray() || doc["faces"].Empty()) return points;
    const auto& p = doc["faces"][0]["points"];
    for (rapidjson::SizeType i = 0; i + 1 < p.Size(); i += 2) points.emplace_back(p[i].GetFloat(), p[i + 1].GetFloat());
    return points;
}

cv::Vec3d MeanAround(const cv::Mat& bgr, cv::Point2f at) {
    const cv::Rect box(cv::Point(cvRound(at.x) - 1, cvRound(at.y) - 1), cv::Size(3, 3));
    return cv::Vec3d(cv::mean(bgr(box & cv::Rect(0, 0, bgr.cols, bgr.rows))).val);
}

// hostsim, loading the engine's library with the model folder and no face
// file, puts the crown sticker at the place its anchor landmarks give and
// the lipstick on the lips of the detected face.
TEST(GlHostsimLiveFaceTest, StickerAndLipstickLandOnTheDetectedFace) {
    ASSERT_FALSE(PackageDir().empty());
    const std::string out = PackageDir() + "/hostsim-live";
    const std::string command =
        std::string(HOSTSIM_PATH) + " --in " + nnconvert::testing::DemoPhotoPath() +
        " --size 640x480 --motion 0,0 --frames 6 --no-progress --engine-log 7 --out " + out + " --faces-out " + out +
        "/faces.jsonl --prop 'vqe_effect_ai_init={\"strModelDir\": \"" + ModelFolder() +
        "\", \"deviceName\": \"test\"}' --lipstick " + CALV_SOURCE_DIR +
        "/effect/Features/FaceMakeupV2/resources/builtin,1 --prop 'vqe_effect_ai_set_effect={\"strPath\": \"" +
        CALV_SOURCE_DIR + "/effect/Features/2DSticker/resources/sticker_crown\"}' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::vector<cv::Point2f> p = LastFacePoints(out + "/faces.jsonl");
    ASSERT_EQ(p.size(), 106u) << "no face on the last frame";
    const cv::Mat result = cv::imread(out + "/output.png", cv::IMREAD_COLOR);
    ASSERT_EQ(result.size(), cv::Size(640, 480));
    // The input: the photo centred on the frame.
    cv::Mat input(480, 640, CV_8UC3, cv::Scalar(0, 0, 0));
    AstronautBgr()(cv::Rect(0, 16, 512, 480)).copyTo(input(cv::Rect(64, 0, 512, 480)));

    // The crown's jewel (part pixel (32, 48)) sits 48 part pixels above
    // landmark 43, whose distance to landmark 46 is 32 part pixels.
    const float scale = static_cast<float>(cv::norm(p[46] - p[43])) / 32.0f;
    const cv::Point2f up = (p[43] - p[46]) * (1.0f / static_cast<float>(cv::norm(p[43] - p[46])));
    const cv::Point2f jewel = p[43] + up * (48.0f * scale);
    const cv::Vec3d j = MeanAround(result, jewel);
    EXPECT_GT(j[2], 150) << "jewel at " << jewel;
    EXPECT_LT(j[1], 90) << "jewel at " << jewel;

    // The lower lip (between the outer and inner contours' bottom centres)
    // turns redder; the background far from the face stays.
    const cv::Point2f lip = (p[93] + p[102]) * 0.5f;
    const cv::Vec3d before = MeanAround(input, lip), after = MeanAround(result, lip);
    std::printf("[ figures  ] lower lip (B, G, R) %.0f %.0f %.0f -> %.0f %.0f %.0f; jewel %.0f %.0f %.0f\n", before[0],
                before[1], before[2], after[0], after[1], after[2], j[0], j[1], j[2]);
    EXPECT_GT((after[2] - after[1]) - (before[2] - before[1]), 15.0) << "lip at " << lip;
    const cv::Vec3d wall = MeanAround(result, {600, 40}), wallBefore = MeanAround(input, {600, 40});
    EXPECT_LT(cv::norm(wall - wallBefore), 12.0);
}

}  // namespace
}  // namespace visionmodels

namespace visionmodels {
namespace {

// One motion of the camera over the photo at 640 x 480: frame i shows the
// photo with the face's centre moved to `Centre(i)` and scaled by `Zoom(i)`.
struct Motion {
    const char* name;
    float vx, vy;                  // pan speed, pixels per frame
    float zoomFrom, zoomTo;        // over the run
};

constexpr int kMotionFrames = 150;
constexpr float kPanReach = 120.0f;  // pans go back and forth within this many pixels of the centre

cv::Point2f PanOffset(const Motion& m, int i) {
    // A triangle wave at the pan's speed: out to the reach, back, and on.
    const float speed = std::max(std::fabs(m.vx), std::fabs(m.vy));
    if (speed == 0) return {0, 0};
    const float period = 4 * kPanReach / speed;
    const float phase = std::fmod(static_cast<float>(i), period) / period;
    const float s = phase < 0.25f ? phase * 4 : phase < 0.75f ? 2 - phase * 4 : phase * 4 - 4;
    return {m.vx / speed * kPanReach * s, m.vy / speed * kPanReach * s};
}

float Zoom(const Motion& m, int i) {
    return m.zoomFrom + (m.zoomTo - m.zoomFrom) * static_cast<float>(i) / (kMotionFrames - 1);
}

// The photo-to-frame map of frame i: the face centre `face` goes to the
// frame centre plus the pan, scaled about it.
cv::Matx23f FrameMap(const Motion& m, int i, cv::Point2f face) {
    const float z = Zoom(m, i);
    const cv::Point2f to = cv::Point2f(320, 240) + PanOffset(m, i);
    return cv::Matx23f(z, 0, to.x - z * face.x, 0, z, to.y - z * face.y);
}

cv::Point2f Apply(const cv::Matx23f& a, cv::Point2f p) {
    return {a(0, 0) * p.x + a(0, 1) * p.y + a(0, 2), a(1, 0) * p.x + a(1, 1) * p.y + a(1, 2)};
}

// A face moving with the camera stays found on every frame after the first
// detection, and its box follows the motion within a tenth of its width.
TEST(FaceRealModelTest, AMovingFaceIsTrackedOnEveryFrame) {
    const cv::Mat& photo = AstronautBgr();
    ASSERT_FALSE(photo.empty());
    const FaceReference* ref = References().find("original");
    ASSERT_NE(ref, nullptr);
    const cv::Point2f face(ref->box.x + ref->box.width / 2, ref->box.y + ref->box.height / 2);
    const std::string package = ReadPackageFile("folder/zvfacemodel/zv_face_v10.0.model");
    ASSERT_FALSE(package.empty());
    const Motion motions[] = {
        {"up 2", 0, -2, 1, 1},     {"up 4", 0, -4, 1, 1},       {"up 8", 0, -8, 1, 1},     {"down 2", 0, 2, 1, 1},
        {"down 4", 0, 4, 1, 1},    {"down 8", 0, 8, 1, 1},      {"left 2", -2, 0, 1, 1},   {"left 4", -4, 0, 1, 1},
        {"left 8", -8, 0, 1, 1},   {"right 2", 2, 0, 1, 1},     {"right 4", 4, 0, 1, 1},   {"right 8", 8, 0, 1, 1},
        {"zoom 0.8-1.25", 0, 0, 0.8f, 1.25f},
    };
    int failedMotions = 0;
    for (const Motion& m : motions) {
        SCOPED_TRACE(m.name);
        FaceRun run(package);
        ASSERT_TRUE(run.ok()) << run.log();
        int first = -1, lost = 0;
        double worst = 0;
        cv::Point2f found;  // the first box's centre, in photo pixels
        cv::Mat frame;
        for (int i = 0; i < kMotionFrames; ++i) {
            const cv::Matx23f map = FrameMap(m, i, face);
            cv::warpAffine(photo, frame, cv::Mat(map), cv::Size(640, 480), cv::INTER_LINEAR, cv::BORDER_CONSTANT);
            ASSERT_EQ(run.predict(frame), 0);
            const AIFaceInfo& info = run.info();
            if (info.face_count < 1) {
                if (first >= 0) ++lost;
                continue;
            }
            const AIRect& r = info.base_infos[0].rect;
            const cv::Point2f centre((r.left + r.right) * 0.5f, (r.top + r.bottom) * 0.5f);
            const float width = static_cast<float>(r.right - r.left);
            if (first < 0) {
                first = i;
                const float z = Zoom(m, i);
                found = face + (centre - (cv::Point2f(320, 240) + PanOffset(m, i))) * (1.0f / z);
            }
            worst = std::max(worst, cv::norm(centre - Apply(map, found)) / std::max(1.0f, width));
        }
        std::printf("[ figures  ] %s: first face on frame %d, lost on %d of the later frames, box off by up to "
                    "%.1f %% of its width\n",
                    m.name, first, lost, 100 * worst);
        EXPECT_GE(first, 0);
        EXPECT_LE(first, 2);
        EXPECT_EQ(lost, 0);
        EXPECT_LT(worst, 0.10);
        if (first < 0 || lost > 0 || worst >= 0.10) ++failedMotions;
    }
    EXPECT_EQ(failedMotions, 0);
}

}  // namespace
}  // namespace visionmodels

// The engine may change its detection size between frames (an effect that
// loads later asks for another one). A face tracked on the small frames is
// reported on the first large one, where it is on that frame, and on every
// frame after it.
TEST(FaceRealModelTest, AFaceTrackedOnSmallerFramesIsFoundWhereItIsWhenTheFramesGrow) {
    const cv::Mat& photo = AstronautBgr();
    ASSERT_FALSE(photo.empty());
    const std::string package = ReadPackageFile("folder/zvfacemodel/zv_face_v10.0.model");
    ASSERT_FALSE(package.empty());
    cv::Mat small, large;
    cv::resize(photo, small, cv::Size(298, 224), 0, 0, cv::INTER_AREA);
    cv::resize(photo, large, cv::Size(853, 640), 0, 0, cv::INTER_LINEAR);
    auto centreAndWidth = [](const AIFaceInfo& info) {
        const AIRect& r = info.base_infos[0].rect;
        return cv::Point3f((r.left + r.right) * 0.5f, (r.top + r.bottom) * 0.5f, static_cast<float>(r.right - r.left));
    };

    // Where the face is on the large frames, tracked on them alone.
    FaceRun alone(package);
    ASSERT_TRUE(alone.ok()) << alone.log();
    for (int i = 0; i < 3; ++i) ASSERT_EQ(alone.predict(large), 0);
    ASSERT_EQ(alone.info().face_count, 1);
    const cv::Point3f expected = centreAndWidth(alone.info());

    // One small frame: the face is only detected (as on the engine's first
    // frame); three: it is tracked with its points.
    for (int smallFrames : {1, 3}) {
        SCOPED_TRACE(std::to_string(smallFrames) + " small frames");
        FaceRun run(package);
        ASSERT_TRUE(run.ok()) << run.log();
        for (int i = 0; i < smallFrames; ++i) ASSERT_EQ(run.predict(small), 0);
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE("large frame " + std::to_string(i));
            ASSERT_EQ(run.predict(large), 0);
            ASSERT_EQ(run.info().face_count, 1);
            const cv::Point3f got = centreAndWidth(run.info());
            EXPECT_LT(cv::norm(cv::Point2f(got.x - expected.x, got.y - expected.y)), 0.1f * expected.z);
            EXPECT_NEAR(got.z, expected.z, 0.1f * expected.z);
        }
    }
}

}  // namespace
}  // namespace visionmodels
