// The "BigMouth" type as the registries know it: the feature, its parser
// and both filters, and a feature that takes no JSON configuration.
#include <gtest/gtest.h>

#include <memory>

#include "effect/Features/BigMouth/BigMouthEmplaceFilter.h"
#include "effect/Features/BigMouth/BigMouthFeature.h"
#include "effect/Features/BigMouth/BigMouthPickFilter.h"
#include "effect/Features/BigMouth/parser/BigMouthParser.h"
#include "effect/base/FeatureRegisterConfig.h"
#include "effect/base/VQEFeatureFactory.h"
#include "effect/effect_framework/protocol/ParserFactory.h"
#include "effect/effect_framework/protocol/VQEFilterFactory.h"

namespace VQE {
namespace {

TEST(BigMouthFeatureTest, RegisteredWithParserAndBothFilters) {
    FeatureRegisterConfig::registerFeatures();
    std::unique_ptr<VQEBaseFeature> feature(VQEFeatureFactory::createFeature("BigMouth"));
    ASSERT_TRUE(dynamic_cast<BigMouthFeature*>(feature.get()));
    EXPECT_EQ(feature->getType(), "BigMouth");
    EXPECT_EQ(feature->initWithConfig(nullptr), -1);

    std::unique_ptr<BaseParser> parser(ParserFactory::getParser("BigMouth"));
    ASSERT_TRUE(dynamic_cast<BigMouthParser*>(parser.get()));
    std::unique_ptr<vqe_protocol_param_st> record(parser->createProtocol());
    EXPECT_EQ(record->filterType, "BigMouthPick");

    std::unique_ptr<VQEFilter> pick(VQEFilterFactory::createFilter("BigMouthPick"));
    std::unique_ptr<VQEFilter> emplace(VQEFilterFactory::createFilter("BigMouthEmplace"));
    EXPECT_TRUE(dynamic_cast<BigMouthPickFilter*>(pick.get()));
    EXPECT_TRUE(dynamic_cast<BigMouthEmplaceFilter*>(emplace.get()));
    EXPECT_EQ(pick->checkResExistOrLoaded(), 256);
    EXPECT_EQ(emplace->checkResExistOrLoaded(), 256);
}

}  // namespace
}  // namespace VQE
