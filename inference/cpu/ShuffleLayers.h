#pragma once
// Channel shuffles.
//   Shuffle    <name> S G <bottom> <top>
//   ShuffleNet <name> 2 <a> <b> block 2 <top0> fl0 <top1> fl1
//
//  - Shuffle: C = G * S * B channels form G groups of B blocks of S; the
//    top lists block 0 of every group, then block 1, ...  Values move
//    unchanged.  C other than G * S * B, or G or S below 1, is refused.
//  - ShuffleNet: two bottoms of one shape and type read as one map of 2C
//    channels, shuffled in two groups of blocks of `block` and split into
//    two tops of C: top 0 interleaves the first halves of a and b, top 1
//    their second halves.  Each top moves values to its own fraction length
//    (left shifts saturate to -128..127 or -2047..2047, right shifts round
//    halves up, floats scale by 2^t).  Refused: not two bottoms and two
//    tops, a block below 1, C odd or C / 2 no multiple of the block.
// Both work on every image; ShuffleNet's tops share one output block, each
// starting on a 32-byte boundary.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "inference/core/Blob.h"
#include "inference/cpu/TensorLayer.h"

namespace brevalto {

class MemStore;

class ShuffleLayer : public TensorLayer {
public:
    ShuffleLayer();
    int ParseConfig(const std::string& line) override;
    int SetParam(std::shared_ptr<MemStore>& store);
    int Reshape(std::shared_ptr<MemStore>& store) override;
    int Forward() override;
    int LayerOutputByteNum() override;
    void SetOutputMem(void* mem) override;
    void VerifyParameter() override;

    void shuffle_optimize_int8();
    void shuffle_optimize_int16();

    std::string bottom_blob_name_;
    std::string top_blob_name_;
    int32_t shuffle_ = 0;
    int32_t group_ = 0;
    Blob* bottom_blob_ = nullptr;
    std::unique_ptr<Blob> top_blob_;

private:
    template <class T>
    void Permute();
};

class ShuffleNetLayer : public TensorLayer {
public:
    int ParseConfig(const std::string& line) override;
    int SetParam(std::shared_ptr<MemStore>& store);
    int Reshape(std::shared_ptr<MemStore>& store) override;
    int Forward() override;
    int LayerOutputByteNum() override;
    void SetOutputMem(void* mem) override;
    void VerifyParameter() override;

    void shuffle_int8();
    void shuffle_int16();
    void shuffle_float();
    void shuffle_int8_optimize();
    void shuffle_int16_optimize();

    std::vector<std::string> bottom_blob_names_;
    int32_t block_ = 0;
    std::vector<std::string> top_blob_names_;
    std::vector<std::unique_ptr<Blob>> top_blobs_;
    std::vector<int32_t> top_blob_fl_;
    std::vector<Blob*> bottom_blobs_;

private:
    template <class T>
    void Split();
    template <class T>
    void SplitBlocksOfFour();
};

}  // namespace brevalto
