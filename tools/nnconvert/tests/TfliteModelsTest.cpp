// The two public models that scripts/setup-deps fetches, converted and run on
// the engine.  A missing model fails: these tests are the proof that real
// trained networks run on our layers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "inference/core/CpuFeatures.h"
#include "inference/core/Thrustor.h"
#include "nn_interface/NNInterfaceImpl/src/VexoNNEngine.h"
#include "tools/nnconvert/TfliteConverter.h"
#include "tools/nnconvert/TfliteModel.h"
#include "tools/nnconvert/testing/ModelInputs.h"
#include "tools/nnconvert/testing/TfliteReference.h"

namespace nnconvert {
namespace {

using Outputs = std::vector<std::vector<float>>;

using ModelSpec = testing::PublicModel;
const ModelSpec& kFace = testing::kFaceDetectorModel;
const ModelSpec& kSelfie = testing::kSelfieSegmenterModel;

using testing::kAstronautFaceArea;
using testing::kAstronautOnPerson;
using testing::kAstronautOnWall;
using testing::MeanInside;

bool LoadModel(const ModelSpec& spec, TfliteModel& model) {
    const std::string path = testing::CachedModelPath(spec.file);
    std::string error;
    if (!ReadTfliteFile(path, model, error)) {
        ADD_FAILURE() << error << " (scripts/setup-deps fetches the models)";
        return false;
    }
    return true;
}

bool Convert(const ModelSpec& spec, bool half, ConvertedNet& net) {
    TfliteModel model;
    if (!LoadModel(spec, model)) return false;
    ConvertOptions options;
    options.halfWeights = half;
    std::string error;
    if (!ConvertTflite(model, options, net, error)) {
        ADD_FAILURE() << spec.file << ": " << error;
        return false;
    }
    return true;
}

std::vector<float> PhotoInput(const ModelSpec& spec) {
    std::vector<float> input;
    std::string error;
    EXPECT_TRUE(testing::DemoPhotoInput(spec, input, &error)) << error << " (scripts/setup-deps fetches the photo)";
    return input;
}

Outputs Infer(const ConvertedNet& net, const std::vector<float>& input, int threads = 1) {
    brevalto::Thrustor t;
    t.setThreads(threads);
    ::testing::internal::CaptureStdout();
    const int rc = t.CreateNet(net.text.c_str(), reinterpret_cast<const signed char*>(net.weights.data()),
                               static_cast<int64_t>(net.weights.size()), net.outputNames);
    const std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(rc, 0) << printed;
    if (rc != 0) return {};
    EXPECT_EQ(t.SetInput(net.inputNames[0], input.data(), static_cast<int>(input.size() * sizeof(float))), 0);
    EXPECT_EQ(t.Inference(), 0);
    Outputs outs;
    for (size_t k = 0; k < net.outputNames.size(); ++k) {
        const brevalto::LayerOutput v = t.Extract(net.outputNames[k]);
        const int64_t n = int64_t{v.num} * v.height * v.width * v.channel;
        EXPECT_EQ(n, net.outputShapes[k].count());
        const float* p = static_cast<const float*>(v.data);
        outs.emplace_back(p, p + n);
    }
    return outs;
}

float Sigmoid(float x) { return 1.0f / (1.0f + std::exp(-x)); }

// Index of the best anchor and its score after the sigmoid.
size_t BestAnchor(const ConvertedNet& net, const Outputs& outs, float& score) {
    const auto it = std::find(net.outputNames.begin(), net.outputNames.end(), "classificators");
    const std::vector<float>& logits = outs.at(static_cast<size_t>(it - net.outputNames.begin()));
    const size_t best = static_cast<size_t>(std::max_element(logits.begin(), logits.end()) - logits.begin());
    score = Sigmoid(logits[best]);
    return best;
}

// Centre of anchor i's box as fractions of the input: 16 x 16 cells with 2
// anchors each, then 8 x 8 cells with 6 each; the first two regressor
// numbers move the anchor's centre in input pixels.
void BoxCentre(const ConvertedNet& net, const Outputs& outs, size_t i, float& x, float& y) {
    const auto it = std::find(net.outputNames.begin(), net.outputNames.end(), "regressors");
    const std::vector<float>& reg = outs.at(static_cast<size_t>(it - net.outputNames.begin()));
    int grid, cell;
    if (i < 512) {
        grid = 16;
        cell = static_cast<int>(i / 2);
    } else {
        grid = 8;
        cell = static_cast<int>((i - 512) / 6);
    }
    x = ((cell % grid) + 0.5f) / grid + reg[i * 16] / 128.0f;
    y = ((cell / grid) + 0.5f) / grid + reg[i * 16 + 1] / 128.0f;
}

void ExpectClose(const Outputs& a, const Outputs& b, float tol, const std::string& what) {
    ASSERT_EQ(a.size(), b.size()) << what;
    for (size_t k = 0; k < a.size(); ++k) {
        ASSERT_EQ(a[k].size(), b[k].size()) << what;
        for (size_t i = 0; i < a[k].size(); ++i)
            ASSERT_NEAR(a[k][i], b[k][i], tol * std::max(1.0f, std::fabs(a[k][i])))
                << what << ": output " << k << " element " << i;
    }
}

TEST(TfliteModelsTest, BothModelsConvertBuildAndRunInFloatAndHalfWeights) {
    for (const ModelSpec* spec : {&kFace, &kSelfie}) {
        ConvertedNet asFloat, asHalf;
        ASSERT_TRUE(Convert(*spec, false, asFloat));
        ASSERT_TRUE(Convert(*spec, true, asHalf));
        std::string error;
        ::testing::internal::CaptureStdout();
        const bool built = VerifyConverted(asFloat, error) && VerifyConverted(asHalf, error);
        const std::string printed = ::testing::internal::GetCapturedStdout();
        ASSERT_TRUE(built) << spec->file << ": " << error << "\n" << printed;
        const std::vector<float> input = PhotoInput(*spec);
        const Outputs a = Infer(asFloat, input);
        const Outputs b = Infer(asHalf, input);
        ASSERT_FALSE(a.empty());
        for (const std::vector<float>& out : a)
            for (float v : out) ASSERT_TRUE(std::isfinite(v)) << spec->file;
        // The models store half floats: both weight files hold the same values.
        EXPECT_EQ(a, b) << spec->file;
    }
}

TEST(TfliteModelsTest, VectorAndPortableKernelsAgree) {
    if (!brevalto::CpuHasAvx2Fma()) GTEST_SKIP() << "no AVX2/FMA/F16C";
    for (const ModelSpec* spec : {&kFace, &kSelfie}) {
        ConvertedNet net;
        ASSERT_TRUE(Convert(*spec, false, net));
        const std::vector<float> input = PhotoInput(*spec);
        brevalto::ForcePortableKernels(true);
        const Outputs portable = Infer(net, input);
        brevalto::ForcePortableKernels(false);
        const Outputs vector = Infer(net, input);
        ExpectClose(vector, portable, 1e-4f, spec->file);
    }
}

TEST(TfliteModelsTest, WorkerThreadsGiveTheSameResults) {
    for (const ModelSpec* spec : {&kFace, &kSelfie}) {
        ConvertedNet net;
        ASSERT_TRUE(Convert(*spec, false, net));
        const std::vector<float> input = PhotoInput(*spec);
        ExpectClose(Infer(net, input, 8), Infer(net, input, 1), 1e-5f, spec->file);
    }
}

// Largest |a - b| / max(1, |b|) over one output.
double LargestDifference(const std::vector<float>& a, const std::vector<double>& b) {
    double worst = 0.0;
    for (size_t i = 0; i < b.size(); ++i)
        worst = std::max(worst, std::fabs(a[i] - b[i]) / std::max(1.0, std::fabs(b[i])));
    return worst;
}

// The engine against the float64 interpreter of each public model's file,
// on the demo photo: every output value within 1e-4 (relative above 1), on
// both kernel forms and split over worker threads.  One output cannot be
// held to that by any single-precision run: the pose network's
// segmentation logits (Identity_2) cancel terms of a thousand and more, and
// a plain float32 evaluation of the model's own definitions is 1.6e-2 off.
// An output whose float32 evaluation is already beyond 1e-4 is held to that
// evaluation's distance instead.
TEST(TfliteModelsTest, EachNetworkMatchesTheFloat64Reference) {
    for (const ModelSpec* spec : {&kFace, &kSelfie, &testing::kFaceMeshModel, &testing::kPoseLandmarkModel}) {
        TfliteModel model;
        ASSERT_TRUE(LoadModel(*spec, model));
        ConvertedNet net;
        ASSERT_TRUE(Convert(*spec, false, net));
        const std::vector<float> input = PhotoInput(*spec);
        std::vector<std::vector<double>> want, single;
        std::string error;
        ASSERT_TRUE(testing::RunTfliteReference(model, input, want, error)) << spec->file << ": " << error;
        ASSERT_TRUE(testing::RunTfliteFloat32(model, input, single, error)) << spec->file << ": " << error;
        ASSERT_EQ(single.size(), want.size());
        struct Run {
            const char* what;
            bool portable;
            int threads;
        };
        for (const Run& run : {Run{"vector kernels", false, 1}, Run{"portable kernels", true, 1},
                               Run{"4 threads", false, 4}}) {
            brevalto::ForcePortableKernels(run.portable);
            const Outputs got = Infer(net, input, run.threads);
            brevalto::ForcePortableKernels(false);
            ASSERT_EQ(got.size(), want.size()) << spec->file;
            for (size_t k = 0; k < want.size(); ++k) {
                ASSERT_EQ(got[k].size(), want[k].size()) << spec->file << " output " << k;
                const std::vector<float> asFloat(single[k].begin(), single[k].end());
                const double float32 = LargestDifference(asFloat, want[k]);
                const double worst = LargestDifference(got[k], want[k]);
                std::printf("%s (%s) %s: largest difference %.3g (plain float32 %.3g)\n", spec->file, run.what,
                            net.outputNames[k].c_str(), worst, float32);
                EXPECT_LE(worst, std::max(1e-4, float32)) << spec->file << " (" << run.what << "): output "
                                                          << net.outputNames[k];
            }
        }
    }
}

TEST(TfliteModelsTest, FaceDetectorFindsTheAstronautsFaceAndNoFaceOnGrey) {
    ConvertedNet net;
    ASSERT_TRUE(Convert(kFace, false, net));
    const Outputs photo = Infer(net, PhotoInput(kFace));
    ASSERT_EQ(photo.size(), 2u);
    float score = 0.0f;
    const size_t best = BestAnchor(net, photo, score);
    EXPECT_GT(score, 0.9f);
    float x, y;
    BoxCentre(net, photo, best, x, y);
    EXPECT_TRUE(kAstronautFaceArea.contains(x, y)) << x << ", " << y;

    // Flat mid grey: 128 of 255 in the model's range.
    const std::vector<float> grey(static_cast<size_t>(kFace.size) * kFace.size * 3,
                                  kFace.lo + (kFace.hi - kFace.lo) * 128.0f / 255.0f);
    const Outputs flat = Infer(net, grey);
    ASSERT_EQ(flat.size(), 2u);
    BestAnchor(net, flat, score);
    EXPECT_LT(score, 0.5f);
}

TEST(TfliteModelsTest, SelfieSegmenterSeparatesTheAstronautFromTheWall) {
    ConvertedNet net;
    ASSERT_TRUE(Convert(kSelfie, false, net));
    const Outputs outs = Infer(net, PhotoInput(kSelfie));
    ASSERT_EQ(outs.size(), 1u);
    ASSERT_EQ(outs[0].size(), static_cast<size_t>(kSelfie.size) * kSelfie.size);
    EXPECT_GT(MeanInside(outs[0], kSelfie.size, kAstronautOnPerson), 0.8);
    EXPECT_LT(MeanInside(outs[0], kSelfie.size, kAstronautOnWall), 0.2);
}

// The facade road: a container written by the tool, read and run by the
// facade's CPU back end, gives what the engine gives directly.
TEST(TfliteModelsTest, FacadeRunsTheToolsContainers) {
    const std::string dir = std::string(CALV_TEST_OUTPUT_DIR) + "/nnconvert";
    ASSERT_EQ(std::system(("mkdir -p " + dir).c_str()), 0);
    for (const ModelSpec* spec : {&kFace, &kSelfie}) {
        const bool half = spec == &kFace;
        const std::string container = dir + "/" + spec->file + ".bin";
        const std::string cmd = std::string(NNCONVERT_PATH) + " --tflite " + testing::CachedModelPath(spec->file) +
                                " --container " + container + (half ? " --container-half" : "") + " >/dev/null";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        std::ifstream in(container, std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(bytes.empty());

        ConvertedNet net;
        ASSERT_TRUE(Convert(*spec, false, net));
        const std::vector<float> input = PhotoInput(*spec);
        const Outputs direct = Infer(net, input);

        // Forward type 0 runs the text as written; the default type puts a
        // "C" line in front of a text without a letter line, which the
        // tool's float text builds with as well.
        for (VEXONN::ForwardType type : {VEXONN::FORWARD_CPU, VEXONN::FORWARD_AUTO}) {
            auto engine = VEXONN::EngineFactory::Create();
            VEXONN::Config config;
            config.forwardType = type;
            config.modelBuffer = bytes.data();
            config.modelSize = static_cast<int32_t>(bytes.size());
            config.verifyModel = true;
            config.outputNames = net.outputNames;
            ::testing::internal::CaptureStdout();
            const int init = engine->Init(config);
            const std::string printed = ::testing::internal::GetCapturedStdout();
            ASSERT_EQ(init, 0) << spec->file << " type " << type << "\n" << printed;
            std::vector<VEXONN::Tensor> inputs;
            ASSERT_EQ(engine->GetInputConfig(inputs), 0);
            ASSERT_EQ(inputs.size(), 1u);
            ASSERT_EQ(inputs[0].h, spec->size);
            ASSERT_EQ(inputs[0].w, spec->size);
            ASSERT_EQ(inputs[0].c, 3);
            VEXONN::Tensor tensor = inputs[0];
            tensor.data = const_cast<float*>(input.data());
            tensor.dataType = VEXONN::DATA_FLOAT;
            ASSERT_EQ(engine->SetInput({tensor}), 0);
            ASSERT_EQ(engine->Inference(), 0);
            std::vector<VEXONN::Tensor> outputs;
            ASSERT_EQ(engine->GetOutput(&outputs), 0);
            ASSERT_EQ(outputs.size(), direct.size());
            Outputs viaFacade;
            for (const VEXONN::Tensor& t : outputs) {
                const float* p = static_cast<const float*>(t.data);
                viaFacade.emplace_back(p, p + t.GetDataCount());
            }
            // The models' weights are half floats, so even the half container
            // carries them exactly.
            EXPECT_EQ(viaFacade, direct) << spec->file << " type " << type;
            if (spec == &kFace) {
                float score = 0.0f;
                BestAnchor(net, viaFacade, score);
                EXPECT_GT(score, 0.9f);
            } else {
                EXPECT_GT(MeanInside(viaFacade[0], spec->size, kAstronautOnPerson), 0.8);
                EXPECT_LT(MeanInside(viaFacade[0], spec->size, kAstronautOnWall), 0.2);
            }
        }
    }
}

}  // namespace
}  // namespace nnconvert
