#pragma once
// Index-driven layers.
//
//   Gather <name> <unused> <table_const> [n h w c <table>] [<index_const>
//          <unused> <k> <k dims> <indices> <top> <top_type> <fl>]
//     Picks rows (Width positions of Channel float32 elements) of a table by
//     32-bit integer indices; indices beyond the table are clamped to its
//     first or last row.  Table and indices come from another layer or, as
//     constants, from the weight buffer (the table first, in the network's
//     weight encoding; constant indices raw, as 32-bit integers, in every
//     encoding).
//   OneHot <name> [depth axis on off rank <bottom> <top> <top_type> <fl>]
//     Turns class indices (int8, int16, or float read toward zero) into
//     float rows of depth values; only the last axis is computed.
// Optional items left out at the end of a line keep their values.  Lines
// the layers cannot compute fail SetParam with 2; shapes they cannot
// compute are refused by Reshape.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "inference/core/Blob.h"
#include "inference/cpu/TensorLayer.h"

namespace brevalto {

class MemStore;

class GatherLayer : public TensorLayer {
public:
    GatherLayer();
    ~GatherLayer() override;
    int ParseConfig(const std::string& line) override;
    int SetParam(const signed char* weights, int& consumed, std::shared_ptr<MemStore>& store);
    int Reshape(std::shared_ptr<MemStore>& store) override;
    int Forward() override;
    int LayerOutputByteNum() override;
    void SetOutputMem(void* mem) override;
    void VerifyParameter() override;

    std::vector<std::string> bottom_blob_names_;
    std::string top_blob_name_;
    Blob* data_blob_ = nullptr;
    Blob* index_blob_ = nullptr;
    bool data_const_ = true;
    bool index_const_ = false;
    int32_t data_dims_[4] = {0, 0, 0, 0};
    int32_t index_dim_count_ = 0;
    std::vector<int32_t> index_dims_;
    std::string data_blob_name_;
    std::string index_blob_name_;
    std::unique_ptr<Blob> top_blob_;
    int32_t fl_layer_out_ = 0;
    int32_t top_type_ = 4;

private:
    std::unique_ptr<Blob> owned_data_;
    std::unique_ptr<Blob> owned_index_;
};

class OneHotLayer : public TensorLayer {
public:
    OneHotLayer();
    ~OneHotLayer() override;
    int ParseConfig(const std::string& line) override;
    int SetParam(std::shared_ptr<MemStore>& store);
    int Reshape(std::shared_ptr<MemStore>& store) override;
    int Forward() override;
    int LayerOutputByteNum() override;
    void SetOutputMem(void* mem) override;
    void VerifyParameter() override;

    std::string bottom_blob_name_;
    std::string top_blob_name_;
    Blob* bottom_blob_ = nullptr;
    std::unique_ptr<Blob> top_blob_;
    int32_t out_dims_[4] = {1, 1, 1, 1};
    int32_t Ndim_ = 4;
    int32_t depth_ = 0;
    int32_t axis_ = -1;
    int32_t on_value_ = 1;
    int32_t off_value_ = 0;
    int32_t top_type_ = 4;
    int32_t fl_layer_out_ = 0;
    int32_t input_rank_ = 1;
};

}  // namespace brevalto
