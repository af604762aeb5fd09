#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "inference/core/Layer.h"
#include "inference/core/NetGraph.h"

namespace brevalto {
namespace {

// A layer of a fixed output size, optionally in place.
class SizedLayer : public Layer {
public:
    SizedLayer(const std::string& name, int bytes, bool in_place) : bytes_(bytes), in_place_(in_place) {
        layer_name_ = name;
    }
    int LayerOutputByteNum() override { return bytes_; }
    bool inPlace() override { return in_place_; }
    int bytes_;
    bool in_place_;
};

struct Spec {
    std::string name;
    int bytes;
    std::vector<std::string> bottoms;
    bool in_place = false;
};

// A graph whose layer i writes the blob named like the layer.
NetGraph Graph(const std::vector<Spec>& specs, std::vector<std::string> outputs) {
    NetGraph g;
    for (size_t i = 0; i < specs.size(); ++i) {
        g.layer_names_.push_back(specs[i].name);
        g.graph_layers_.push_back(std::make_shared<SizedLayer>(specs[i].name, specs[i].bytes, specs[i].in_place));
        g.bottom_names_.push_back(specs[i].bottoms);
        if (i > 0) g.producer_[specs[i].name] = static_cast<int32_t>(i);
    }
    g.output_names_ = outputs;
    return g;
}

TEST(MemPlan, ChainReusesFreedBlocksAndKeepsNamedOutputs) {
    struct Case {
        const char* what;
        std::vector<Spec> specs;
        std::vector<std::string> outputs;
        std::vector<int32_t> offsets;
        int32_t pool;
    };
    const Case cases[] = {
        {"three 100-byte layers", {{"a", 100, {}}, {"b", 100, {"a"}}, {"c", 100, {"b"}}}, {"c"}, {0, 128, 0}, 256},
        {"a zero-byte output still gets 32 bytes", {{"a", 0, {}}, {"b", 0, {"a"}}, {"c", 0, {"b"}}}, {"c"},
         {0, 32, 0}, 64},
        {"a named output keeps its block", {{"a", 100, {}}, {"b", 100, {"a"}}, {"c", 100, {"b"}}}, {"a", "c"},
         {0, 128, 256}, 384},
        {"an in-place layer keeps its input alive",
         {{"a", 64, {}}, {"b", 0, {"a"}, true}, {"c", 64, {"b"}}, {"d", 64, {"c"}}}, {"d"}, {0, 64, 96, 0}, 160},
    };
    for (const Case& c : cases) {
        NetGraph g = Graph(c.specs, c.outputs);
        ASSERT_TRUE(g.CalcMem()) << c.what;
        EXPECT_EQ(g.offsets_, c.offsets) << c.what;
        EXPECT_EQ(g.pool_size_, c.pool) << c.what;
        for (int32_t o : g.offsets_) EXPECT_EQ(o % 32, 0) << c.what;
    }
}

TEST(MemPlan, InputsAndOutputsNamedByTheirBlobKeepTheirBlocks) {
    // a is the input; c writes the blob "result" and is named by it.
    NetGraph g = Graph({{"a", 100, {}}, {"b", 100, {"a"}}, {"c", 100, {"b"}}, {"d", 100, {"result"}}}, {"result"});
    g.input_count_ = 1;
    g.top_names_ = {{}, {"b"}, {"result"}, {"d"}};
    g.producer_.erase("c");
    g.producer_["result"] = 2;
    ASSERT_TRUE(g.CalcMem());
    // Without the rules c would reuse a's block and d would reuse c's.
    EXPECT_EQ(g.offsets_, (std::vector<int32_t>{0, 128, 256, 128}));
}

TEST(MemPlan, PoolSplitsMergesAndDropsItsFreeTail) {
    NetGraph g;
    std::vector<PoolBlock> pool;
    EXPECT_EQ(g.MemPoolGet(pool, 0), -1);
    EXPECT_EQ(g.MemPoolGet(pool, 1), 0);
    EXPECT_EQ(g.MemPoolGet(pool, 32), 32);
    EXPECT_EQ(g.MemPoolGet(pool, 20), 64);
    g.MemPoolFree(pool, 40);  // inside the middle block
    g.MemPoolFree(pool, 0);
    ASSERT_EQ(pool.size(), 2u);
    EXPECT_EQ(pool[0].used, 0);
    EXPECT_EQ(pool[0].offset, 0);
    EXPECT_EQ(pool[0].size, 64);
    // First fit splits the free block.
    EXPECT_EQ(g.MemPoolGet(pool, 10), 0);
    ASSERT_EQ(pool.size(), 3u);
    EXPECT_EQ(pool[1].offset, 32);
    EXPECT_EQ(pool[1].used, 0);
    g.MemPoolFree(pool, 0);
    g.MemPoolFree(pool, -1);
    g.MemPoolFree(pool, 1000);
    g.MemPoolFree(pool, 64);
    EXPECT_TRUE(pool.empty());
    EXPECT_EQ(g.pool_size_, 96);
}

}  // namespace
}  // namespace brevalto
