#pragma once
// "MatrixMul <name> <A> <a_trans> <B> <b_trans> <top> [top_type] [top_fl]":
// top = L * T^T over the first image of each operand, a blob being read as
// Height * Width rows of Channel values.  L is A (flag 0) or A^T (flag 1),
// T is B (flag 0: N rows of K values) or B^T (flag 1: B is the usual K x N).
// A missing output type reads as 4 (float), a missing fraction length as 0.
//
// Float: the multiplier's float form.  int16 / int8: exact products, int16
// sums in 64 bits and int8 sums in 32, requantised by top_fl - fl(L) - fl(T)
// (halves up) and clamped to [-2047, 2047] / [-128, 127].
//
// Refused by Reshape (the build fails): a transpose flag other than 0 or 1
// (3, as Forward then returns), and with 2 and a message operands whose
// element type differs from the output's (the fixed path reads them at the
// output's width) or whose shared dimension K differs (the product would read
// past the shorter one).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "inference/core/Blob.h"
#include "inference/cpu/TensorLayer.h"

namespace brevalto {

class MemStore;

class MatrixMulLayer : public TensorLayer {
public:
    MatrixMulLayer();
    ~MatrixMulLayer() override;

    int ParseConfig(const std::string& line) override;
    // 3 when an input is not registered.
    int SetParam(std::shared_ptr<MemStore>& store);
    int Reshape(std::shared_ptr<MemStore>& store) override;
    int Forward() override;
    int LayerOutputByteNum() override;
    void SetOutputMem(void* mem) override;
    void VerifyParameter() override {}

    // destination element c * R + r = source element r * C + c over the
    // source's first image (R = Height * Width, C = Channel).
    static void tranpose(const Blob& source, Blob& destination);

    std::vector<std::string> bottom_blob_names_;
    std::string top_blob_name_;
    std::vector<Blob*> bottom_blobs_;
    std::vector<int32_t> trans_flags_;
    std::vector<std::unique_ptr<Blob>> trans_blobs_;
    std::unique_ptr<Blob> top_blob_;
    int32_t top_fl_ = 0;
    int32_t top_type_ = 4;

private:
    bool FlagsValid() const;
};

}  // namespace brevalto
