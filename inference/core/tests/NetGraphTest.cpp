#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "inference/core/Layer.h"
#include "inference/core/MemStore.h"
#include "inference/core/NetGraph.h"
#include "inference/core/tests/TestLayers.h"
#include "inference/core/tests/WeightBytes.h"

namespace brevalto {
namespace {

using testing::ScopedTestLayers;
using testing::WeightBytes;

class NetGraphTest : public ::testing::Test {
protected:
    // Builds text over weights (an exact-size copy; sized unless told not to),
    // capturing what the builder prints.
    bool Build(const std::string& text, const WeightBytes& weights = WeightBytes(), bool sized = true) {
        buffer_ = weights.exact();
        store_ = std::make_shared<MemStore>();
        graph_ = NetGraph();
        layers_.clear();
        ::testing::internal::CaptureStdout();
        const bool ok = graph_.BuildGraph(text.c_str(), buffer_.get(), layers_, store_, {"out"},
                                          sized ? static_cast<int64_t>(weights.size()) : -1);
        printed_ = ::testing::internal::GetCapturedStdout();
        return ok;
    }

    template <class L>
    L* LayerAt(size_t i) { return dynamic_cast<L*>(layers_.at(i).get()); }

    ScopedTestLayers registered_;
    std::unique_ptr<signed char[]> buffer_;
    std::shared_ptr<MemStore> store_;
    NetGraph graph_;
    std::vector<std::shared_ptr<Layer>> layers_;
    std::string printed_;
};

TEST_F(NetGraphTest, FirstLineLetterChoosesTheWeightEncoding) {
    struct Case { const char* first; int encoding; };
    const Case cases[] = {
        {"A\n", 1}, {"B\n", 2}, {"C\n", 0}, {"C16\n", 5}, {"D\n", 0}, {"D16\n", 5}, {"E\n", 5},
        {"F\n", 6}, {"F16\n", 8}, {"F1\n", 6}, {"C61\n", 0}, {"", 0},
    };
    for (const Case& c : cases) {
        const std::string text = std::string(c.first) + "1 1\nDataV2 in 1 2 2 3 4\nTestRelu r in out\n";
        EXPECT_TRUE(Build(text)) << c.first << printed_;
        EXPECT_EQ(store_->weight_encoding_, c.encoding) << c.first;
        EXPECT_EQ(graph_.GetLayers(), 2);
    }
}

TEST_F(NetGraphTest, LayersReadTheirWeightsInTurnAndTheGraphRecordsNames) {
    const WeightBytes w = WeightBytes().f32(1).f32(2).f32(3).f32(4).f32(5).i32(777);
    ASSERT_TRUE(Build("C\n1 3 777\nDataV2 img 1 4 4 2 4\n"
                      "TestScale s1 img mid 2\n"
                      "TestRelu r mid act\n"
                      "TestScale s2 act out 3\n",
                      w))
        << printed_;
    EXPECT_EQ(LayerAt<testing::TestScale>(1)->values_, (std::vector<float>{1, 2}));
    EXPECT_EQ(LayerAt<testing::TestScale>(3)->values_, (std::vector<float>{3, 4, 5}));
    EXPECT_EQ(graph_.weight_len_, 20);
    EXPECT_EQ(graph_.input_count_, 1);
    EXPECT_EQ(graph_.layer_names_, (std::vector<std::string>{"img", "s1", "r", "s2"}));
    EXPECT_EQ(graph_.bottom_names_,
              (std::vector<std::vector<std::string>>{{}, {"img"}, {"mid"}, {"act"}}));
    EXPECT_EQ(graph_.producer_, (std::map<std::string, int32_t>{{"mid", 1}, {"act", 2}, {"out", 3}}));
    EXPECT_EQ(graph_.output_names_, (std::vector<std::string>{"out"}));
    EXPECT_EQ(graph_.graph_layers_, layers_);
    EXPECT_NE(store_->blobs_["out_output"], nullptr);
    EXPECT_EQ(store_->blobs_["out_output"]->Channel(), 2);
    EXPECT_EQ(printed_, "");
}

TEST_F(NetGraphTest, MultiInputAndOutputLayersRecordEveryName) {
    ASSERT_TRUE(Build("2 1\nDataV2 a 1 1 1 1 4\nDataV2 b 1 1 1 1 4\nTestSplit t a b : x y z\n")) << printed_;
    EXPECT_EQ(graph_.bottom_names_[2], (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(graph_.producer_, (std::map<std::string, int32_t>{{"x", 2}, {"y", 2}, {"z", 2}}));
    EXPECT_EQ(graph_.layer_names_, (std::vector<std::string>{"a", "b", "t"}));
}

TEST_F(NetGraphTest, WeightCheckValue) {
    struct Case { const char* counts; WeightBytes weights; bool sized; bool ok; };
    const Case cases[] = {
        {"1 1 42", WeightBytes().f32(1).i32(42), true, true},
        {"1 1 42", WeightBytes().f32(1).i32(41), true, false},
        {"1 1 42", WeightBytes().f32(1).i32(42), false, true},
        {"1 1 42", WeightBytes().f32(1).i32(41), false, false},
        {"1 1 -5", WeightBytes().f32(1).i32(-5), true, true},
        {"1 1 0", WeightBytes().f32(1), true, true},
        {"1 1", WeightBytes().f32(1), true, true},
        {"1 1 42", WeightBytes().f32(1).u8(42).u8(0), true, false},  // the check value itself cut short
    };
    for (const Case& c : cases) {
        const std::string text = std::string(c.counts) + "\nDataV2 in 1 1 1 1 4\nTestScale s in out 1\n";
        EXPECT_EQ(Build(text, c.weights, c.sized), c.ok) << c.counts;
        EXPECT_EQ(printed_, c.ok ? "" : "weight not match net !!!\n") << c.counts;
    }
}

TEST_F(NetGraphTest, InputForms) {
    // One older-form input is known as "data".
    ASSERT_TRUE(Build("1 1\nData 1 2 2 1\nTestRelu r data out\n")) << printed_;
    EXPECT_EQ(graph_.producer_.count("data"), 1u);
    EXPECT_EQ(graph_.producer_.at("data"), 0);
    EXPECT_EQ(graph_.layer_names_[0], "data");

    // Named inputs have no producer entry.
    ASSERT_TRUE(Build("1 1\nDataV2 img 1 2 2 1 4\nTestRelu r img out\n")) << printed_;
    EXPECT_EQ(graph_.producer_.count("img"), 0u);
    EXPECT_EQ(graph_.layer_names_[0], "img");

    // Several older-form inputs are named by their first token.
    ASSERT_TRUE(Build("2 1\nfirst 1 1 1 1\nsecond 1 1 1 1\nTestRelu r data out\n")) << printed_;
    EXPECT_EQ(graph_.layer_names_[0], "first");
    EXPECT_EQ(graph_.layer_names_[1], "second");
    EXPECT_EQ(graph_.producer_.count("data"), 0u);
}

TEST_F(NetGraphTest, UnknownWordsAndInputWordsOnLayerLinesFail) {
    for (const char* line : {"Data d in out", "DataV2 d in out", "relu r in out", "Nonsense x"}) {
        const std::string text = std::string("1 1\nDataV2 in 1 1 1 1 4\n") + line + "\n";
        EXPECT_FALSE(Build(text)) << line;
        EXPECT_EQ(printed_, std::string("Layer not implemented ") + line + "\n\n");
    }
}

TEST_F(NetGraphTest, CountLineErrors) {
    const std::string body = "DataV2 in 1 1 1 1 4\nTestRelu r in out\n";
    for (const char* counts : {"0 1", "1 0", "1", "", "x y", "-1 2", "1 -1", "2147483648 1", "1 2147483647",
                               "2 1", "1 2"}) {
        const std::string text = std::string(counts) + "\n" + body;
        EXPECT_FALSE(Build(text)) << counts;
        EXPECT_EQ(printed_, std::string("config error!!! ") + counts + "\n\n");
        EXPECT_TRUE(layers_.empty()) << counts;  // nothing sized by the counts
    }
}

TEST_F(NetGraphTest, LayerFailuresFailTheBuild) {
    struct Case { const char* layers; WeightBytes weights; const char* printed; };
    const Case cases[] = {
        {"TestScale s missing out 1\n", WeightBytes().f32(1), "s: no input missing\n"},
        {"TestRefuse r in out\n", WeightBytes(), "Layer reshape failed TestRefuse r in out\n\n"},
        {"TestScale s in out 2\n", WeightBytes().f32(1).cut(1),
         "weight record of layer s at offset 0 refused: needs 8 bytes, 3 left\n"},
        {"TestScale s in mid 1\nTestScale t mid out 2\n", WeightBytes().f32(1).f32(2),
         "weight record of layer t at offset 4 refused: needs 8 bytes, 4 left\n"},
        {"TestSloppy s 5\n", WeightBytes().f32(1), "weight record of layer s at offset 0 refused: needs 5 bytes, 4 left\n"},
        {"TestGreedy g 5\n", WeightBytes().f32(1), "weight record of layer g at offset 0 refused: 5 bytes taken, 4 left\n"},
        {"TestGreedy g -1\n", WeightBytes().f32(1), "weight record of layer g at offset 0 refused: -1 bytes taken, 4 left\n"},
    };
    for (const Case& c : cases) {
        const int lines = static_cast<int>(std::count(c.layers, c.layers + std::strlen(c.layers), '\n'));
        const std::string text = "1 " + std::to_string(lines) + "\nDataV2 in 1 1 1 1 4\n" + c.layers;
        EXPECT_FALSE(Build(text, c.weights)) << c.layers;
        EXPECT_EQ(printed_, c.printed) << c.layers;
        // The layers made so far stay in the list.
        EXPECT_NE(layers_.at(1), nullptr);
    }
}

TEST_F(NetGraphTest, ParseResultsDecideOnlyWhereRegisteredSo) {
    struct Case { const char* line; bool ok; const char* printed; };
    const Case cases[] = {
        {"TestStrict s in out 3", true, ""},
        {"TestStrict s in out 0", false, "s parameters error: k 0\n"},
        {"TestStrictStore s in out 2", true, ""},
        {"TestStrictStore s in out -1", false, "s parameters error: k -1\n"},
        {"TestStrictStore s nowhere out 2", false, ""},
        {"TestLax s in out 0", true, "s parameters error: k 0\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Build(std::string("1 1\nDataV2 in 1 1 1 1 4\n") + c.line + "\n"), c.ok) << c.line;
        EXPECT_EQ(printed_, c.printed) << c.line;
    }
}

TEST_F(NetGraphTest, EveryRecordKindCutShortFailsTheBuild) {
    struct Case { const char* letter; WeightBytes whole; const char* reason; };
    const Case cases[] = {
        {"C", WeightBytes().f32(1).f32(2), "needs 8 bytes, 7 left"},
        {"A", WeightBytes().u8(2).u8(0).u8(0).u8(0).i16(1).i16(2), "needs 8 bytes, 7 left"},
        {"C16", WeightBytes().u16(0x3C00).u16(0x4000), "needs 4 bytes, 3 left"},
        {"F", WeightBytes().u8(128).i32(0).f32(1).f32(2), "needs 13 bytes, 12 left"},
        {"F", WeightBytes().u8(3).i32(2).f32(1).f32(2).u32(0), "needs 17 bytes, 16 left"},
        {"F16", WeightBytes().u8(3).i32(2).u16(0x3C00).u16(0x4000).u32(0), "needs 13 bytes, 12 left"},
    };
    for (const Case& c : cases) {
        const std::string text = std::string(c.letter) + "\n1 1\nDataV2 in 1 1 1 1 4\nTestScale s in out 2\n";
        ASSERT_TRUE(Build(text, c.whole)) << c.letter << printed_;
        WeightBytes cut = c.whole;
        EXPECT_FALSE(Build(text, cut.cut(1))) << c.letter;
        EXPECT_EQ(printed_, std::string("weight record of layer s at offset 0 refused: ") + c.reason + "\n");
    }
}

TEST_F(NetGraphTest, SparseRecordPastItsArrayFailsTheBuildUnsizedToo) {
    const WeightBytes w = WeightBytes().u8(3).i32(2).f32(1).f32(2).u32(1u | (7u << 3));
    for (bool sized : {true, false}) {
        EXPECT_FALSE(Build("F\n1 1\nDataV2 in 1 1 1 1 4\nTestScale s in out 3\n", w, sized));
        EXPECT_EQ(printed_, "weight record of layer s at offset 0 refused: position 9 past 3 elements\n");
    }
}

TEST_F(NetGraphTest, MissingInputClassesAreReported) {
    RegisterInputType(InputForm::kNamed, nullptr);
    EXPECT_FALSE(Build("1 1\nDataV2 in 1 1 1 1 4\nTestRelu r in out\n"));
    EXPECT_EQ(printed_, "Layer not implemented DataV2 in 1 1 1 1 4\n\n");
}

}  // namespace
}  // namespace brevalto
