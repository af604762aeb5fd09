// Reading "ColorTransfer" records: the reference from an image path or from a
// mean and covariance, the covariance transposed, bad arrays zeroed.
#include <gtest/gtest.h>

#include <cjson/cJSON.h>

#include <memory>
#include <string>

#include "effect/Features/ColorTransfer/parser/ColorTransferParser.h"

namespace {

struct Parsed {
    bool ok = false;
    std::unique_ptr<VQE::vqe_colortransfer_protocol_param_st> owned =
        std::make_unique<VQE::vqe_colortransfer_protocol_param_st>();
    VQE::vqe_colortransfer_protocol_param_st& record = *owned;
};

std::unique_ptr<Parsed> parse(const char* text) {
    std::unique_ptr<cJSON, decltype(&cJSON_Delete)> json(cJSON_Parse(text), &cJSON_Delete);
    EXPECT_TRUE(json) << text;
    VQE::ColorTransferParser parser;
    parser.setResourceDir("/pkg/ct");
    auto out = std::make_unique<Parsed>();
    out->ok = parser.parseContent(json.get(), &out->record);
    return out;
}

TEST(ColorTransferParserTest, MeanAndCovarianceAreReadWithTheCovarianceTransposed) {
    const auto p = parse(R"({"strength": 0.25, "mask": "m.png",
        "target": {"mean": [0.1, 0.2, 0.3], "cov": [1, 2, 3, 4, 5, 6, 7, 8, 9]}})");
    ASSERT_TRUE(p->ok);
    EXPECT_FLOAT_EQ(p->record.strength, 0.25f);
    EXPECT_EQ(p->record.maskPath, "m.png");
    EXPECT_EQ(p->record.resourceDir, "/pkg/ct/");
    EXPECT_TRUE(p->record.targetPath.empty());
    EXPECT_FLOAT_EQ(p->record.mean[2], 0.3f);
    const float transposed[9] = {1, 4, 7, 2, 5, 8, 3, 6, 9};
    for (int i = 0; i < 9; ++i) EXPECT_FLOAT_EQ(p->record.cov[i], transposed[i]) << i;
}

TEST(ColorTransferParserTest, APathIgnoresMeanAndCovariance) {
    const auto p = parse(R"({"target": {"path": "ref.png", "mean": [1, 2, 3], "cov": [1, 1, 1, 1, 1, 1, 1, 1, 1]}})");
    ASSERT_TRUE(p->ok);
    EXPECT_EQ(p->record.targetPath, "ref.png");
    EXPECT_FLOAT_EQ(p->record.strength, 1.0f);
    EXPECT_TRUE(p->record.maskPath.empty());
    for (float v : p->record.mean) EXPECT_EQ(v, 0.f);
    for (float v : p->record.cov) EXPECT_EQ(v, 0.f);
}

TEST(ColorTransferParserTest, MisSizedOrMissingArraysBecomeZeros) {
    struct Case {
        const char* text;
        bool meanZero, covZero;
    };
    const Case cases[] = {
        {R"({"target": {"mean": [0.5, 0.5], "cov": [1, 0, 0, 0, 1, 0, 0, 0, 1]}})", true, false},
        {R"({"target": {"mean": [0.5, 0.5, 0.5], "cov": [1, 0, 0]}})", false, true},
        {R"({"target": {"cov": [1, 0, 0, 0, 1, 0, 0, 0, 1]}})", true, false},
        {R"({"target": {"mean": [0.5, 0.5, 0.5]}})", false, true},
    };
    for (const Case& c : cases) {
        const auto p = parse(c.text);
        ASSERT_TRUE(p->ok) << c.text;
        EXPECT_EQ(p->record.mean[0], c.meanZero ? 0.f : 0.5f) << c.text;
        EXPECT_EQ(p->record.cov[0], c.covZero ? 0.f : 1.f) << c.text;
        EXPECT_EQ(p->record.cov[8], c.covZero ? 0.f : 1.f) << c.text;
    }
}

TEST(ColorTransferParserTest, WithoutATargetObjectTheParseFails) {
    EXPECT_FALSE(parse(R"({"strength": 1})")->ok);
    EXPECT_FALSE(parse(R"({"target": "ref.png"})")->ok);
}

}  // namespace
