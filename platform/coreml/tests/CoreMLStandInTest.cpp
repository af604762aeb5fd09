#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/coreml/CoreML.h"
#include "platform/coreml/Environment.h"
#include "platform/coreml/ModelFile.h"
#include "platform/corevideo/PixelBuffer.h"
#include "platform/device/DeviceIdentity.h"

namespace fs = std::filesystem;
using namespace platform::coreml;

namespace {

// Runs as a given system version for the life of the object.
struct AsVersion {
    explicit AsVersion(float v) { platform::overrideDeviceIdentity("iPhone10,3", v); }
    ~AsVersion() { platform::clearDeviceIdentityOverride(); }
};

// Doubles the one input array into every output; refuses networks that
// start with 'X' so compile-time validation can be seen.
class DoublingEvaluator : public ModelEvaluator {
public:
    explicit DoublingEvaluator(ModelDescription d) : m_d(std::move(d)) {}
    bool predict(const FeatureProvider& in, DictionaryFeatureProvider& out, Error* error) override {
        const auto src = in.featureValueForName(m_d.inputKeys[0])->multiArrayValue();
        for (const auto& key : m_d.outputKeys) {
            auto dst = MultiArray::create(m_d.outputs.at(key).shape, m_d.outputs.at(key).dataType, error);
            if (!dst) return false;
            for (int64_t i = 0; i < dst->count() && i < src->count(); ++i) dst->setValueAt(i, 2 * src->valueAt(i));
            out.add(key, FeatureValue::withMultiArray(dst));
        }
        return true;
    }
    ModelDescription m_d;
};

const char* kDescription =
    R"({"inputs":[{"name":"x","type":"multiArray","shape":[2,3]}],)"
    R"("outputs":[{"name":"y","type":"multiArray","shape":[2,3],"dataType":65600}]})";

class CoreMLStandIn : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() / ("calv-coreml-standin-" + std::to_string(::getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        setEvaluatorFactory([](const ModelDescription& d, const std::vector<uint8_t>& net,
                               Error* error) -> std::unique_ptr<ModelEvaluator> {
            if (!net.empty() && net[0] == 'X') {
                setError(error, kErrorModelDecoding, "bad network");
                return nullptr;
            }
            return std::make_unique<DoublingEvaluator>(d);
        });
    }
    void TearDown() override {
        setEvaluatorFactory(nullptr);
        fs::remove_all(m_dir);
    }
    std::string WriteModel(const std::string& name, const std::string& json, const std::vector<uint8_t>& net) {
        const auto bytes = encodeModelFile(json, net);
        const std::string path = (m_dir / name).string();
        EXPECT_TRUE(writeFileBytes(path, bytes.data(), bytes.size()));
        return path;
    }
    fs::path m_dir;
    AsVersion m_version{12.0f};
};

}  // namespace

TEST(CoreMLMultiArray, WrapsCallerMemoryWithoutCopyingAndRunsTheDeallocator) {
    float data[6] = {0, 1, 2, 3, 4, 5};
    int freed = 0;
    {
        Error e;
        auto a = MultiArray::create(data, {2, 3}, kMultiArrayDataTypeFloat32, {3, 1}, [&](void* p) {
            EXPECT_EQ(p, data);
            ++freed;
        }, &e);
        ASSERT_TRUE(a);
        EXPECT_EQ(a->dataPointer(), data);
        EXPECT_EQ(a->count(), 6);
        data[4] = 40;
        EXPECT_EQ(a->valueAt(4), 40.0);
        // Strides are honoured: a transposed view.
        auto t = MultiArray::create(data, {3, 2}, kMultiArrayDataTypeFloat32, {1, 3}, nullptr, &e);
        ASSERT_TRUE(t);
        EXPECT_EQ(t->valueAt(1), 3.0);
    }
    EXPECT_EQ(freed, 1);
}

TEST(CoreMLMultiArray, RefusesBadArgumentsWithAnError) {
    float data[4] = {};
    struct Case {
        const char* what;
        void* data;
        std::vector<int64_t> shape, strides;
        int64_t type;
    } cases[] = {
        {"null data", nullptr, {4}, {1}, kMultiArrayDataTypeFloat32},
        {"unknown type", data, {4}, {1}, 0x10041},
        {"empty shape", data, {}, {}, kMultiArrayDataTypeFloat32},
        {"rank mismatch", data, {2, 2}, {1}, kMultiArrayDataTypeFloat32},
        {"zero dimension", data, {0, 2}, {2, 1}, kMultiArrayDataTypeFloat32},
        {"negative stride", data, {2, 2}, {-2, 1}, kMultiArrayDataTypeFloat32},
        {"overflowing size", data, {int64_t(1) << 40, int64_t(1) << 40}, {int64_t(1) << 40, 1},
         kMultiArrayDataTypeDouble},
    };
    for (const Case& c : cases) {
        Error e;
        EXPECT_FALSE(MultiArray::create(c.data, c.shape, c.type, c.strides, nullptr, &e)) << c.what;
        EXPECT_EQ(e.code, kErrorInvalidArgument) << c.what;
        EXPECT_EQ(e.domain, kErrorDomain);
    }
    EXPECT_EQ(rowMajorStrides({1, 3, 224, 224}), (std::vector<int64_t>{150528, 50176, 224, 1}));
    EXPECT_EQ(elementSize(kMultiArrayDataTypeInt32), 4);
    EXPECT_EQ(elementSize(kMultiArrayDataTypeDouble), 8);
}

TEST(CoreMLFeatureValue, HoldsOneReferenceOnItsPixelBuffer) {
    platform::cv::PixelBuffer* pb = platform::cv::PixelBuffer::create(4, 4, platform::cv::kPixelFormat32BGRA);
    ASSERT_NE(pb, nullptr);
    {
        auto v = FeatureValue::withPixelBuffer(pb);
        EXPECT_EQ(pb->retainCount(), 2);
        EXPECT_EQ(v->type(), FeatureType::Image);
        EXPECT_EQ(v->imageBufferValue(), pb);
    }
    EXPECT_EQ(pb->retainCount(), 1);
    pb->release();
    EXPECT_FALSE(FeatureValue::withPixelBuffer(nullptr));
}

TEST(CoreMLModelFile, RoundTripsAndRefusesDamagedFiles) {
    const std::vector<uint8_t> net = {1, 2, 3};
    const auto file = encodeModelFile(kDescription, net);
    std::string json;
    std::vector<uint8_t> back;
    Error e;
    ASSERT_TRUE(decodeModelFile(file, &json, &back, &e));
    EXPECT_EQ(json, kDescription);
    EXPECT_EQ(back, net);

    auto cut = [&](size_t n) { return std::vector<uint8_t>(file.begin(), file.begin() + n); };
    const size_t head = std::string(kModelFileMagic).size();
    const std::vector<std::vector<uint8_t>> bad = {
        {}, cut(5), cut(head), cut(head + 3), cut(file.size() - net.size()),  // no network
        cut(file.size() - net.size() - 1),                                  // description cut
        encodeModelFile("", {}),
    };
    for (size_t i = 0; i < bad.size(); ++i) EXPECT_FALSE(decodeModelFile(bad[i], &json, &back, &e)) << i;
}

TEST(CoreMLModelFile, DescriptionsKeepOrderAndRefuseBadFeatures) {
    ModelDescription d;
    Error e;
    ASSERT_TRUE(parseModelDescription(
        R"({"inputs":[{"name":"b","type":"multiArray","shape":[1,3,224,224]},)"
        R"({"name":"a","type":"image","width":8,"height":6}],)"
        R"("outputs":[{"name":"o","type":"multiArray","shape":[3],"dataType":131104}]})",
        &d, &e))
        << e.description();
    EXPECT_EQ(d.inputKeys, (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(d.inputs["a"].type, FeatureType::Image);
    EXPECT_EQ(d.inputs["a"].pixelsWide, 8);
    EXPECT_EQ(d.inputs["a"].pixelFormatType, platform::cv::kPixelFormat32BGRA);
    EXPECT_EQ(d.outputs["o"].dataType, kMultiArrayDataTypeInt32);

    const char* bad[] = {
        "not json",
        R"({"inputs":[],"outputs":[{"name":"o","type":"multiArray","shape":[3]}]})",
        R"({"inputs":[{"name":"x","type":"multiArray","shape":[0]}],"outputs":[{"name":"o","type":"multiArray","shape":[3]}]})",
        R"({"inputs":[{"name":"x","type":"multiArray","shape":[2],"dataType":7}],"outputs":[{"name":"o","type":"multiArray","shape":[3]}]})",
        R"({"inputs":[{"name":"x","type":"image","width":0,"height":2}],"outputs":[{"name":"o","type":"multiArray","shape":[3]}]})",
        R"({"inputs":[{"name":"x","type":"text"}],"outputs":[{"name":"o","type":"multiArray","shape":[3]}]})",
        R"({"inputs":[{"name":"x","type":"multiArray","shape":[2]},{"name":"x","type":"multiArray","shape":[2]}],"outputs":[{"name":"o","type":"multiArray","shape":[3]}]})",
        R"({"inputs":[{"name":"x","type":"multiArray","shape":[2]}]})",
    };
    for (const char* json : bad) EXPECT_FALSE(parseModelDescription(json, &d, &e)) << json;
}

TEST(CoreMLEnvironment, AvailabilityFollowsTheSystemVersion) {
    const struct {
        float version;
        bool available, units;
    } cases[] = {{10.3f, false, false}, {11.0f, true, false}, {12.0f, true, true}, {13.1f, true, true}};
    for (const auto& c : cases) {
        AsVersion v(c.version);
        EXPECT_EQ(modelFrameworkAvailable(), c.available) << c.version;
        EXPECT_EQ(computeUnitsAvailable(), c.units) << c.version;
    }
}

TEST(CoreMLEnvironment, HomeFolderIsASettingAndProbesAreCounted) {
    setApplicationHomeDirectory("/some/scratch");
    EXPECT_EQ(applicationHomeDirectory(), "/some/scratch");
    setApplicationHomeDirectory("");
    EXPECT_FALSE(applicationHomeDirectory().empty());
    const uint64_t before = fileExistenceProbeCount();
    bool dir = true;
    EXPECT_FALSE(fileExistsAtPath("/no/such/calv/path", &dir));
    EXPECT_FALSE(dir);
    EXPECT_TRUE(fileExistsAtPath("/", &dir));
    EXPECT_TRUE(dir);
    EXPECT_EQ(fileExistenceProbeCount(), before + 2);
}

TEST_F(CoreMLStandIn, CompilesToAFolderThatLoadsAndPredicts) {
    const std::string path = WriteModel("double.mlmodel", kDescription, {'N'});
    Error e;
    const std::string compiled = Model::compileModelAtURL(path, &e);
    ASSERT_FALSE(compiled.empty()) << e.description();
    EXPECT_TRUE(fs::exists(fs::path(compiled) / kCompiledDescriptionFile));
    EXPECT_TRUE(fs::exists(fs::path(compiled) / kCompiledNetworkFile));
    EXPECT_EQ(fs::path(compiled).extension(), ".mlmodelc");

    auto model = Model::modelWithContentsOfURL(compiled, ModelConfiguration{ComputeUnits::All}, &e);
    ASSERT_TRUE(model) << e.description();
    EXPECT_EQ(model->configuration().computeUnits, ComputeUnits::All);
    float x[6] = {1, 2, 3, 4, 5, 6};
    DictionaryFeatureProvider in;
    in.add("x", FeatureValue::withMultiArray(
                    MultiArray::create(x, {2, 3}, kMultiArrayDataTypeFloat32, {3, 1}, nullptr, &e)));
    auto out = model->predictionFromFeatures(in, &e);
    ASSERT_TRUE(out);
    const auto y = out->featureValueForName("y")->multiArrayValue();
    EXPECT_EQ(y->dataType(), kMultiArrayDataTypeDouble);
    EXPECT_EQ(y->valueAt(5), 12.0);

    // A batch gives one result per provider.
    auto p = std::make_shared<DictionaryFeatureProvider>(in);
    auto results = model->predictionsFromBatch(ArrayBatchProvider({p, p}), PredictionOptions(), &e);
    EXPECT_EQ(results.size(), 2u);

    // A missing input is a prediction error, not a crash.
    DictionaryFeatureProvider empty;
    EXPECT_FALSE(model->predictionFromFeatures(empty, &e));
    EXPECT_EQ(e.code, kErrorFeatureType);
    fs::remove_all(compiled);
}

TEST_F(CoreMLStandIn, RefusesWhatCannotBeCompiledOrLoaded) {
    Error e;
    EXPECT_TRUE(Model::compileModelAtURL((m_dir / "missing.mlmodel").string(), &e).empty());
    EXPECT_EQ(e.code, kErrorIO);
    EXPECT_TRUE(Model::compileModelAtURL(WriteModel("badnet.mlmodel", kDescription, {'X'}), &e).empty());
    EXPECT_EQ(e.userInfo["description"], "bad network");
    EXPECT_FALSE(Model::modelWithContentsOfURL((m_dir / "nothing").string(), &e));
    // A file is not a compiled folder.
    EXPECT_FALSE(Model::modelWithContentsOfURL(WriteModel("plain.mlmodel", kDescription, {'N'}), &e));
    {
        AsVersion old(10.0f);
        EXPECT_TRUE(Model::compileModelAtURL(WriteModel("m.mlmodel", kDescription, {'N'}), &e).empty());
        EXPECT_EQ(e.code, kErrorUnavailable);
    }
    {
        AsVersion eleven(11.0f);
        const std::string compiled = Model::compileModelAtURL(WriteModel("m.mlmodel", kDescription, {'N'}), &e);
        ASSERT_FALSE(compiled.empty());
        EXPECT_TRUE(Model::modelWithContentsOfURL(compiled, &e));
        // Configurations need 12.
        EXPECT_FALSE(Model::modelWithContentsOfURL(compiled, ModelConfiguration(), &e));
        EXPECT_EQ(e.code, kErrorUnavailable);
        fs::remove_all(compiled);
    }
}
