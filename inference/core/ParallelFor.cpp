#include "inference/core/ParallelFor.h"

#include <algorithm>
#include <atomic>
#include <cstdint>

#include "inference/core/Net.h"
#include "platform/dispatch/Dispatch.h"

namespace brevalto {

namespace {

constexpr int64_t kStripesPerIteration = 48;

}  // namespace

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

void block_function(void* context, size_t i) {
    const auto& wrapper = *static_cast<const ParallelLoopBodyWrapper*>(context);
    const int64_t first = static_cast<int64_t>(i) * kStripesPerIteration;
    const int64_t last = std::min(first + kStripesPerIteration, wrapper.stripes());
    wrapper(Range(static_cast<int>(first), static_cast<int>(last)));
}

void ParallelFor(const Net* net, const ThreadLoopBody& body, const Range& range, int nstripes) {
    const int64_t len = static_cast<int64_t>(range.end) - range.start;
    // An empty or reversed range has no index to process.
    if (len <= 0) return;
    if (len < 2 || !net || net->threads() < 2) {
        body(range);
        return;
    }
    const int64_t stripes = (nstripes >= 1 && nstripes <= len) ? nstripes : len;
    if (stripes == 1) {
        body(range);
        return;
    }
    ParallelLoopBodyWrapper wrapper(body, range, stripes);
    const size_t iterations = static_cast<size_t>((stripes + kStripesPerIteration - 1) / kStripesPerIteration);
    using namespace platform::dispatch;
    dispatch_apply_f(iterations, dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT, 0), &wrapper,
                     block_function);
}

namespace {

std::atomic<int64_t> g_split_loops{0};

// One queue iteration per stripe.
void piece_function(void* context, size_t i) {
    const auto& wrapper = *static_cast<const ParallelLoopBodyWrapper*>(context);
    wrapper(Range(static_cast<int>(i), static_cast<int>(i) + 1));
}

}  // namespace

int WorkPieces(const Net* net, int64_t len, double work) {
    if (!net || net->threads() < 2 || len < 2 || !(work >= 2 * kMinWorkPerPiece)) return 1;
    int64_t pieces = std::min<int64_t>(net->threads(), len);
    pieces = std::min<int64_t>(pieces, static_cast<int64_t>(platform::dispatch::dispatch_worker_count()) + 1);
    pieces = std::min<int64_t>(pieces, static_cast<int64_t>(work / kMinWorkPerPiece));
    return static_cast<int>(std::max<int64_t>(pieces, 1));
}

void ParallelForWork(const Net* net, const ThreadLoopBody& body, const Range& range, double work) {
    const int64_t len = static_cast<int64_t>(range.end) - range.start;
    if (len <= 0) return;
    const int pieces = WorkPieces(net, len, work);
    if (pieces < 2) {
        body(range);
        return;
    }
    g_split_loops.fetch_add(1, std::memory_order_relaxed);
    ParallelLoopBodyWrapper wrapper(body, range, pieces);
    using namespace platform::dispatch;
    dispatch_apply_f(static_cast<size_t>(pieces), dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT, 0),
                     &wrapper, piece_function);
}

int64_t SplitLoopCount() { return g_split_loops.load(std::memory_order_relaxed); }

void ThreadFor(const Net* net, const ThreadLoopBody& body, const Range& range) {
    ParallelFor(net, body, range, -1);
}

}  // namespace brevalto
