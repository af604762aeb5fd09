// The memory planner of NetGraph: every layer output gets a block of one
// shared pool, reused once the last reader of a block has been placed.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "inference/core/Layer.h"
#include "inference/core/NetGraph.h"

namespace brevalto {

namespace {

// The largest pool the plan hands out: its end plus the alignment slack the
// network adds must stay an int32.
constexpr int64_t kMaxPool = INT32_MAX - 63;

}  // namespace

int32_t NetGraph::Producer(const std::string& name) {
    auto it = producer_.find(name);
    if (it == producer_.end()) it = producer_.emplace(name, 0).first;
    return it->second;
}

int32_t NetGraph::MemPoolGet(std::vector<PoolBlock>& pool, int32_t size) {
    if (size < 1) return -1;
    const int64_t rounded = (static_cast<int64_t>(size) + 31) / 32 * 32;
    for (size_t i = 0; i < pool.size(); ++i) {
        PoolBlock& b = pool[i];
        if (b.used || b.size < rounded) continue;
        b.used = 1;
        if (b.size > rounded) {
            const PoolBlock rest{0, static_cast<int32_t>(b.offset + rounded), static_cast<int32_t>(b.size - rounded)};
            b.size = static_cast<int32_t>(rounded);
            pool.insert(pool.begin() + static_cast<std::ptrdiff_t>(i) + 1, rest);
        }
        return pool[i].offset;
    }
    const int64_t offset = pool.empty() ? 0 : static_cast<int64_t>(pool.back().offset) + pool.back().size;
    if (offset + rounded > kMaxPool) return -1;
    pool.push_back({1, static_cast<int32_t>(offset), static_cast<int32_t>(rounded)});
    if (offset + rounded > pool_size_) pool_size_ = static_cast<int32_t>(offset + rounded);
    return static_cast<int32_t>(offset);
}

void NetGraph::MemPoolFree(std::vector<PoolBlock>& pool, int32_t offset) {
    if (offset < 0) return;
    size_t i = 0;
    while (i < pool.size() &&
           !(pool[i].used && pool[i].offset <= offset && offset - pool[i].offset < pool[i].size))
        ++i;
    if (i == pool.size()) return;
    pool[i].used = 0;
    if (i > 0 && !pool[i - 1].used) {
        pool[i - 1].size += pool[i].size;
        pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(i));
        --i;
    }
    if (i + 1 < pool.size() && !pool[i + 1].used) {
        pool[i].size += pool[i + 1].size;
        pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(i) + 1);
    }
    if (i + 1 == pool.size()) pool.pop_back();
}

bool NetGraph::CalcMem() {
    const size_t count = layer_names_.size();
    // A graph whose lists disagree (a failed build) has nothing to plan.
    if (graph_layers_.size() < count || bottom_names_.size() < count) return false;
    offsets_.assign(count, 0);
    planned_bytes_.assign(count, 0);
    std::vector<int32_t> refs(count, 0);
    std::vector<PoolBlock> pool;
    auto in_range = [count](int32_t p) { return p >= 0 && static_cast<size_t>(p) < count; };

    for (size_t i = 0; i < count; ++i) {
        for (const std::string& s : bottom_names_[i]) {
            const int32_t p = Producer(s);
            if (!in_range(p)) continue;
            ++refs[p];
            // Whoever reads an in-place layer also reads that layer's input.
            if (graph_layers_[p]->inPlace())
                for (const std::string& t : bottom_names_[p]) {
                    const int32_t q = Producer(t);
                    if (in_range(q)) ++refs[q];
                }
        }
    }

    // An input keeps its block for the whole plan: a SetInput made while a
    // reader still holds the previous outputs must not write over them.
    // Outputs the caller names, by layer or by output name, are kept too.
    auto named = [&](int32_t x) {
        for (const std::string& out : output_names_) {
            if (out == graph_layers_[x]->layer_name_) return true;
            if (static_cast<size_t>(x) < top_names_.size())
                for (const std::string& top : top_names_[x])
                    if (out == top) return true;
        }
        return false;
    };
    auto release = [&](int32_t x) {
        if (refs[x] != 0 || x < input_count_ || named(x)) return;
        MemPoolFree(pool, offsets_[x]);
    };

    for (size_t i = 0; i < count; ++i) {
        const int bytes = graph_layers_[i]->LayerOutputByteNum();
        planned_bytes_[i] = bytes > 0 ? bytes : 1;
        offsets_[i] = MemPoolGet(pool, planned_bytes_[i]);
        if (offsets_[i] < 0) {
            std::printf("memory plan too large at layer %s\n", layer_names_[i].c_str());
            std::fflush(stdout);
            return false;
        }
        for (const std::string& q : bottom_names_[i]) {
            const int32_t g = Producer(q);
            if (!in_range(g)) continue;
            --refs[g];
            if (graph_layers_[g]->inPlace())
                for (const std::string& r : bottom_names_[g]) {
                    const int32_t u = Producer(r);
                    if (!in_range(u)) continue;
                    --refs[u];
                    release(u);
                }
            release(g);
        }
    }
    return true;
}

bool NetGraph::PlanHolds() const {
    if (planned_bytes_.size() < graph_layers_.size()) return false;
    for (size_t i = 0; i < graph_layers_.size(); ++i)
        if (graph_layers_[i]->LayerOutputByteNum() > planned_bytes_[i]) return false;
    return true;
}

}  // namespace brevalto
