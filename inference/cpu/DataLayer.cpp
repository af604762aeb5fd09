#include "inference/cpu/DataLayer.h"

#include <cctype>
#include <cstdio>

#include "inference/core/LayerRegistry.h"
#include "inference/core/MemStore.h"
#include "inference/core/ParallelFor.h"
#include "inference/core/Status.h"
#include "inference/core/StringParser.h"
#include "inference/cpu/internal/ActivationKernels.h"

namespace brevalto {

namespace {

// Moves 16-bit values by s bits in place, rounding halves up and saturating
// to the full int16 range.
class ThreadLoopInt16Shift : public ThreadLoopBody {
public:
    ThreadLoopInt16Shift(int16_t* data, int32_t s) : data_(data), s_(s) {}
    void operator()(const Range& r) const override { kernels::Int16Shift(data_ + r.start, r.end - r.start, s_); }

private:
    int16_t* data_;
    int32_t s_;
};

}  // namespace

DataLayer::DataLayer() : top_blob_(std::make_unique<Blob>()) {}

int DataLayer::ParseNumbers(StringParser& p, const std::string& line) {
    int32_t* const members[] = {&n_, &h_, &w_, &c_, &type_, &fl_, &input_fl_};
    for (int32_t* m : members) {
        if (!NextIntToken(p, *m)) {
            std::printf("%s input line needs seven numbers: %s", layer_name_.c_str(), line.c_str());
            if (line.empty() || line.back() != '\n') std::printf("\n");
            std::fflush(stdout);
            refused_ = true;
            return kStatusNotSupported;
        }
    }
    if (!KnownType(type_)) {
        std::printf("%s input type %d is not 1, 2 or 4\n", layer_name_.c_str(), type_);
        std::fflush(stdout);
        refused_ = true;
        return kStatusNotSupported;
    }
    if (n_ == 0) n_ = 1;
    return kStatusSuccess;
}

int DataLayer::ParseConfig(const std::string& line) {
    StringParser p(line);
    layer_name_ = p.NextString();
    top_blob_name_ = layer_name_;
    return ParseNumbers(p, line);
}

int DataV2Layer::ParseConfig(const std::string& line) {
    StringParser p(line);
    p.NextString();
    layer_name_ = p.NextString();
    top_blob_name_ = layer_name_;
    if (const int rc = ParseNumbers(p, line)) return rc;
    const std::string last = p.NextString();
    if (last.size() == 1 && std::isdigit(static_cast<unsigned char>(last[0]))) dims_ = last[0] - '0';
    // An 8-bit input is declared in the caller's fraction length, never shifted.
    if (type_ == 1) fl_ = input_fl_;
    return kStatusSuccess;
}

int DataLayer::Reshape() { return kStatusSuccess; }

int DataLayer::Reshape(std::shared_ptr<MemStore>& store) {
    store->blobs_[layer_name_ + "_output"] = top_blob_.get();
    if (!ShapeFits(n_, h_, w_, c_, KnownType(type_) ? type_ : 4) || !KnownType(type_))
        return RefuseShape("input shape has a negative extent or more than 2^31 bytes", top_blob_.get());
    top_blob_->SetBlobShape(n_, h_, w_, c_, type_, fl_, dims_, kBlobUsagePlanned);
    refused_ = false;
    return Reshape();
}

int DataLayer::Forward() {
    if (refused_) return kStatusNotSupported;
    if (input_fl_ == 0 || top_blob_->data_type_ != 2 || !top_blob_->data_) return kStatusSuccess;
    const int64_t s = static_cast<int64_t>(fl_) - input_fl_;
    if (s == 0) return kStatusSuccess;
    const int32_t limited = static_cast<int32_t>(s > 64 ? 64 : (s < -64 ? -64 : s));
    ThreadLoopInt16Shift body(top_blob_->data<int16_t>(), limited);
    ParallelForWork(net_, body, Range(0, top_blob_->count_), static_cast<double>(top_blob_->count_));
    return kStatusSuccess;
}

int DataLayer::LayerOutputByteNum() { return top_blob_->byte_count_; }

void DataLayer::SetOutputMem(void* mem) { top_blob_->data_ = mem; }

void RegisterInputLayers() {
    RegisterInputType(InputForm::kNamed, &SetupLayer<DataV2Layer, true>);
    RegisterInputType(InputForm::kLegacy, &SetupLayer<DataLayer, true>);
}

}  // namespace brevalto
