#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "nn_interface/NNInterfaceImpl/src/CoreML/ComnModel.h"
#include "nn_interface/NNInterfaceImpl/src/CoreML/OQTMMProcessNN.h"
#include "nn_interface/tests/CoreMLTestSupport.h"

namespace VEXONN::testing {
namespace {

class ComnModelTest : public CoreMLWorld {
protected:
    PointwiseNet conv{2, 3, 4, 2};
    std::string ConvModel() {
        return WriteModel("conv.mlmodel",
                          Description({ArrayFeature("img", {1, 4, 2, 3})}, {ArrayFeature("out", {1, 2, 2, 3})}),
                          conv.Container());
    }
};

TEST_F(ComnModelTest, CompilesOnceIntoTheCacheAndLoadsTheCachedFolder) {
    const std::string file = ConvModel();
    platform::coreml::Error e;
    ASSERT_TRUE(ComnModel::initWithContentsOfURL(file, &e)) << e.description();
    const fs::path cached = CacheFolder() / "conv.mlmodel";
    ASSERT_TRUE(fs::is_directory(cached));
    EXPECT_TRUE(fs::exists(cached / "model.json"));
    EXPECT_EQ(CoreMLLines("coreml compile model MLALL"), 1);

    // The cached folder loads without compiling.
    coremlLog.clear();
    auto fromCache = ComnModel::initWithContentsOfURL(cached.string(), &e);
    ASSERT_TRUE(fromCache);
    EXPECT_EQ(CoreMLLines("coreml compile model MLALL"), 0);
    EXPECT_EQ(fromCache->getFeatureName(), "img");

    // Loading the file again compiles again and replaces the folder.
    std::ofstream(cached / "stale").put('x');
    ASSERT_TRUE(ComnModel::initWithContentsOfURL(file, &e));
    EXPECT_EQ(CoreMLLines("coreml compile model MLALL"), 1);
    EXPECT_FALSE(fs::exists(cached / "stale"));
    EXPECT_TRUE(fs::exists(cached / "model.bin"));

    // isHaveModel loads the cached folder of a file without compiling.
    auto model = ComnModel::initWithContentsOfURL(cached.string(), &e);
    coremlLog.clear();
    EXPECT_TRUE(model->loadModel(file, true, &e));
    EXPECT_EQ(CoreMLLines("coreml compile model MLALL"), 0);

    EXPECT_TRUE(ComnModel::clearAllCache());
    EXPECT_FALSE(fs::exists(CacheFolder()));
    EXPECT_TRUE(fs::is_directory(ComnModel::cacheModleDirPath()));
    EXPECT_TRUE(fs::is_directory(ComnModel::cacheZipDirPath()));
    EXPECT_EQ(ComnModel::cacheZipDirPath(), (root / "home" / "Documents" / "VexoNNCache" / "ZipData").string());
}

TEST_F(ComnModelTest, AMissingFolderFailsThreeAttemptsOneMillisecondApart) {
    const std::string missing = (root / "models" / "gone.mlmodelc").string();
    const uint64_t probes = platform::coreml::fileExistenceProbeCount();
    const auto start = std::chrono::steady_clock::now();
    platform::coreml::Error e;
    EXPECT_FALSE(ComnModel::initWithContentsOfURL(missing, &e));
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(platform::coreml::fileExistenceProbeCount() - probes, 3u);
    EXPECT_GE(ms, 3.0);
    EXPECT_LT(ms, 1000.0);
    EXPECT_FALSE(OQTMMProcessNN::initWithURL(missing, nullptr));
}

TEST_F(ComnModelTest, ACompileFailureIsReportedAndNotRetriedForever) {
    const std::string bad = WriteModel("bad.mlmodel", "{not json", {1, 2, 3});
    platform::coreml::Error e;
    EXPECT_FALSE(ComnModel::initWithContentsOfURL(bad, &e));
    EXPECT_EQ(e.domain, platform::coreml::kErrorDomain);
    EXPECT_EQ(CoreMLLines("-[ComnModel loadModel:isHaveModel:error:] -- error:"), 3) << CoreMLAll();
    EXPECT_FALSE(fs::exists(CacheFolder() / "bad.mlmodel"));
}

TEST_F(ComnModelTest, RefusedCacheNamesLeaveTheCacheAlone) {
    const fs::path cache = ComnModel::cacheModleDirPath();
    std::ofstream(cache / "keep").put('k');
    std::ofstream(root / "home" / "Documents" / "VexoNNCache" / "keep").put('k');
    const fs::path compiled = root / "models" / "x.mlmodelc";
    fs::create_directories(compiled);
    for (const char* name : {"..", ".", "", "a/b", "../Model", "/abs"}) {
        EXPECT_EQ(ComnModel::moveModelcToNewUrl(compiled.string(), name), "") << name;
        EXPECT_EQ(ComnModel::applicationLibirayDirectory(name), "") << name;
        EXPECT_EQ(ComnModel::applicationZipDirectory(name), "") << name;
        EXPECT_TRUE(fs::exists(cache / "keep")) << name;
        EXPECT_TRUE(fs::exists(root / "home" / "Documents" / "VexoNNCache" / "keep")) << name;
        EXPECT_TRUE(fs::exists(compiled)) << name;
    }
    EXPECT_EQ(ComnModel::applicationLibirayDirectory("m", "mlmodelc"), (cache / "m.mlmodelc").string());
    EXPECT_EQ(ComnModel::getSaveZipLibirayDir("z"), (root / "home" / "Library" / "z").string());
    EXPECT_TRUE(fs::is_directory(root / "home" / "Library" / "z"));
    const std::string moved = ComnModel::moveModelcToNewUrl(compiled.string(), "ok.mlmodel");
    EXPECT_EQ(moved, (cache / "ok.mlmodel").string());
    EXPECT_FALSE(fs::exists(compiled));
    EXPECT_EQ(ComnModel::moveModelcToNewUrl(compiled.string(), "ok.mlmodel"), "");
}

TEST_F(ComnModelTest, PredictionFamily) {
    platform::coreml::Error e;
    auto model = ComnModel::initWithContentsOfURL(ConvModel(), &e);
    ASSERT_TRUE(model);
    EXPECT_EQ(model->getFeatureNameArr(), (std::vector<std::string>{"img"}));
    std::vector<float> chw = RandomFloats(24, 12);
    auto array = platform::coreml::MultiArray::create(chw.data(), {1, 4, 2, 3}, 0x10020, {24, 6, 3, 1}, nullptr, &e);
    const auto want = conv.ReferenceCHW(chw);

    auto check = [&](const std::shared_ptr<ComnModelOutput>& out, const char* what) {
        ASSERT_TRUE(out) << what;
        EXPECT_EQ(out->outputName, "out") << what;
        for (size_t i = 0; i < want.size(); ++i)
            EXPECT_NEAR(out->multiArray->valueAt(static_cast<int64_t>(i)), want[i], 1e-4) << what;
    };
    check(model->predictionFromPlaceholder(array, &e), "placeholder");
    EXPECT_EQ(model->input_feature_name, "img");
    check(model->predictionFromPlaceholderArr({array}, &e), "placeholder list");
    auto provider = ComnModelInput::initWithMLMultiArray(array, "img");
    check(model->predictionFromFeatures(*provider, platform::coreml::PredictionOptions(), &e), "features");
    const auto batch = model->predictionsFromInputs({provider, provider}, platform::coreml::PredictionOptions(), &e);
    ASSERT_EQ(batch.size(), 2u);
    check(batch[1], "batch");

    // Providers answer only for their own names.
    EXPECT_FALSE(provider->featureValueForName("other"));
    EXPECT_EQ(batch[0]->featureValueForName("out")->multiArrayValue(), batch[0]->multiArray);
    EXPECT_FALSE(batch[0]->featureValueForName("img"));
    // A pixel buffer where an array is expected is a prediction error.
    EXPECT_FALSE(model->predictionFromData(nullptr, &e));
    EXPECT_EQ(model->predictionImgFromData(nullptr, &e), nullptr);
    EXPECT_FALSE(ComnModel::init());
    EXPECT_FALSE(ComnModel::initWithConfiguration(platform::coreml::ModelConfiguration(), &e));
    EXPECT_TRUE(ComnModel::zipFileAtPath("a", "b"));
    EXPECT_TRUE(ComnModel::unzipFileAtPath("a", "b"));
}

}  // namespace
}  // namespace VEXONN::testing
