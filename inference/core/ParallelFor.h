#pragma once
// Parallel loops of the layers.
//
// Design rules:
//  - A body is called on sub-ranges of an index range and computes only the
//    indices of the range it is given; sub-ranges run in no particular order
//    and, with threads, at the same time, each writing its own outputs.
//  - ParallelFor returns when every index has been processed exactly once.
//    It runs inline (one call with the whole range) for a null network, a
//    network with fewer than 2 threads, a range of fewer than 2 indices, a
//    single stripe, or a loop started inside another loop's piece; otherwise
//    the stripes are cut once into as many contiguous pieces as the network
//    has threads (never more than the stripes), each one body call, run on
//    the network's own workers and the calling thread.
#include <cstddef>
#include <cstdint>

namespace brevalto {

class Net;

struct Range {
    Range() = default;
    Range(int s, int e) : start(s), end(e) {}
    int start = 0;
    int end = 0;  // exclusive
};

class ThreadLoopBody {
public:
    virtual ~ThreadLoopBody();
    virtual void operator()(const Range& range) const = 0;
};

// Maps stripe ranges of one loop to index ranges and calls the caller's
// body: stripe s begins at start + (s * len + S / 2) / S (to nearest) and the
// last one ends at the range's end.  Lives on ParallelFor's stack.
class ParallelLoopBodyWrapper : public ThreadLoopBody {
public:
    ParallelLoopBodyWrapper(const ThreadLoopBody& body, const Range& range, int64_t stripes)
        : body_(body), range_(range), stripes_(stripes) {}
    void operator()(const Range& stripes) const override;
    int64_t stripes() const { return stripes_; }

private:
    const ThreadLoopBody& body_;
    Range range_;
    int64_t stripes_;
};

// nstripes: how many pieces the range is cut into; below 1 or above the
// range's length means one per index.
void ParallelFor(const Net* net, const ThreadLoopBody& body, const Range& range, int nstripes);
void ThreadFor(const Net* net, const ThreadLoopBody& body, const Range& range);

// Loops that say what they cost.  A piece must carry kMinWorkPerPiece
// multiply-adds to be worth a worker: handing a piece to a spinning worker
// costs a few microseconds, but a worker that has gone to sleep, or lost its
// core on a busy machine, holds up the caller for a wake-up.  So a loop is
// cut only into pieces that each carry at least that much: into WorkPieces()
// contiguous pieces (never more than the network's thread count or the
// range's length), one body call each.  With fewer than two pieces it runs
// inline in one call with the whole range, so a loop that splitting cannot
// speed up never pays for it.  work: the whole range's cost in multiply-adds
// (or comparable element operations).
constexpr double kMinWorkPerPiece = 1048576.0;  // 2^20: tens of microseconds of one core
int WorkPieces(const Net* net, int64_t len, double work);
void ParallelForWork(const Net* net, const ThreadLoopBody& body, const Range& range, double work);
// Loops ParallelForWork has cut into pieces since the process started (for
// benchmarks: which layers of a network use the workers at all).
int64_t SplitLoopCount();

}  // namespace brevalto
