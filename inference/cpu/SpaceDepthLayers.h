#pragma once
// Moves between channels and space by a block size bs.
//   Depth2Space <name> bs <bottom> <top>   (n, h*bs, w*bs, c / bs^2)
//   Space2Depth <name> bs <bottom> <top>   (n, h / bs, w / bs, c * bs^2)
// Deep channel (block row * bs + block column) * C' + k holds shallow
// channel k; depth-to-space leaves the last c mod bs^2 channels unused.
// Values move unchanged in every element type, over every image, with the
// rows shared out through ThreadFor.  bs below 1 and a space-to-depth
// bottom whose h or w is no multiple of bs are refused.
#include <cstdint>
#include <memory>
#include <string>

#include "inference/core/Blob.h"
#include "inference/core/ParallelFor.h"
#include "inference/cpu/TensorLayer.h"

namespace brevalto {

class MemStore;

// Geometry of one move, carried by value into the loop bodies.
struct SpaceDepthGeometry {
    unsigned char* top = nullptr;
    const unsigned char* bottom = nullptr;
    int64_t bottom_w = 0, top_w = 0, top_h = 0, bottom_h = 0;
    int64_t bottom_c = 0, top_c = 0;
    int64_t bs = 1;
    int64_t elem = 1;
};

template <class T>
class Depth2SpaceThreadBody : public ThreadLoopBody {
public:
    explicit Depth2SpaceThreadBody(const SpaceDepthGeometry& g) : g_(g) {}
    // r: rows of the top, counted over all images.
    void operator()(const Range& r) const override;

private:
    SpaceDepthGeometry g_;
};

template <class T>
class Space2DepthThreadBody : public ThreadLoopBody {
public:
    explicit Space2DepthThreadBody(const SpaceDepthGeometry& g) : g_(g) {}
    // r: rows of the bottom, counted over all images.
    void operator()(const Range& r) const override;

private:
    SpaceDepthGeometry g_;
};

class SpaceDepthLayer : public TensorLayer {
public:
    SpaceDepthLayer();
    int ParseConfig(const std::string& line) override;
    int SetParam(std::shared_ptr<MemStore>& store);
    int LayerOutputByteNum() override;
    void SetOutputMem(void* mem) override;

    int32_t block_size_ = 0;
    std::string bottom_blob_name_;
    std::string top_blob_name_;
    Blob* bottom_blob_ = nullptr;
    std::unique_ptr<Blob> top_blob_;

protected:
    SpaceDepthGeometry Geometry() const;
    // Reshape's start: the output registered, the input's element type
    // checked; kCompute, or the refusal's result.
    int BeginReshape(std::shared_ptr<MemStore>& store);
    // Reshape's end: an output of n x h x w x c of the input's type, or the
    // refusal when it does not fit.
    int ShapeTop(int64_t h, int64_t w, int64_t c);
    // Forward over rows, one Body of the input's element type.
    template <template <class> class Body>
    int RunRows(int64_t rows);
};

class Depth2SpaceLayer : public SpaceDepthLayer {
public:
    int Reshape(std::shared_ptr<MemStore>& store) override;
    int Forward() override;
};

class Space2DepthLayer : public SpaceDepthLayer {
public:
    int Reshape(std::shared_ptr<MemStore>& store) override;
    int Forward() override;
};

}  // namespace brevalto
