#include "inference/core/ParallelFor.h"

#include <algorithm>
#include <atomic>
#include <cstdint>

#include "inference/core/Net.h"
#include "inference/core/ThreadPool.h"

namespace brevalto {

ThreadLoopBody::~ThreadLoopBody() = default;

void ParallelLoopBodyWrapper::operator()(const Range& stripes) const {
    const uint64_t len = static_cast<uint64_t>(static_cast<int64_t>(range_.end) - range_.start);
    const uint64_t s = static_cast<uint64_t>(stripes_);
    const uint64_t half = s / 2;
    const auto at = [&](int stripe) {
        return static_cast<int>(range_.start + static_cast<int64_t>((static_cast<uint64_t>(stripe) * len + half) / s));
    };
    body_(Range(at(stripes.start), static_cast<uint64_t>(stripes.end) >= s ? range_.end : at(stripes.end)));
}

namespace {

std::atomic<int64_t> g_split_loops{0};

// The network's pool when its loops may leave this thread.
ThreadPool* PoolFor(const Net* net) {
    if (!net || net->threads() < 2 || ThreadPool::InsidePiece()) return nullptr;
    return net->workerPool();
}

}  // namespace

void ParallelFor(const Net* net, const ThreadLoopBody& body, const Range& range, int nstripes) {
    const int64_t len = static_cast<int64_t>(range.end) - range.start;
    // An empty or reversed range has no index to process.
    if (len <= 0) return;
    ThreadPool* pool = len < 2 ? nullptr : PoolFor(net);
    const int64_t stripes = (nstripes >= 1 && nstripes <= len) ? nstripes : len;
    if (!pool || stripes == 1) {
        body(range);
        return;
    }
    const ParallelLoopBodyWrapper wrapper(body, range, stripes);
    const int pieces = static_cast<int>(std::min<int64_t>(stripes, net->threads()));
    pool->runPieces(wrapper, Range(0, static_cast<int>(stripes)), pieces);
}

int WorkPieces(const Net* net, int64_t len, double work) {
    if (!net || net->threads() < 2 || len < 2 || !(work >= 2 * kMinWorkPerPiece)) return 1;
    int64_t pieces = std::min<int64_t>(net->threads(), len);
    pieces = std::min<int64_t>(pieces, static_cast<int64_t>(work / kMinWorkPerPiece));
    return static_cast<int>(std::max<int64_t>(pieces, 1));
}

void ParallelForWork(const Net* net, const ThreadLoopBody& body, const Range& range, double work) {
    const int64_t len = static_cast<int64_t>(range.end) - range.start;
    if (len <= 0) return;
    ThreadPool* pool = PoolFor(net);
    const int pieces = pool ? WorkPieces(net, len, work) : 1;
    if (pieces < 2) {
        body(range);
        return;
    }
    g_split_loops.fetch_add(1, std::memory_order_relaxed);
    const ParallelLoopBodyWrapper wrapper(body, range, pieces);
    pool->runPieces(wrapper, Range(0, pieces), pieces);
}

int64_t SplitLoopCount() { return g_split_loops.load(std::memory_order_relaxed); }

void ThreadFor(const Net* net, const ThreadLoopBody& body, const Range& range) {
    ParallelFor(net, body, range, -1);
}

}  // namespace brevalto
