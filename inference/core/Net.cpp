#include "inference/core/Net.h"

#include <algorithm>
#include <cstdio>

#include "inference/core/AlignedMemory.h"
#include "inference/core/Blob.h"
#include "inference/core/GpuRuntime.h"
#include "inference/core/Layer.h"
#include "inference/core/MemStore.h"
#include "inference/core/NetGraph.h"
#include "inference/core/StringParser.h"
#include "inference/core/ThreadPool.h"

namespace brevalto {

namespace {

// One GPU input line: "DataV2 <name> n h w c type", type 4.
bool ParseGpuInput(const std::string& line, std::string& name, int32_t dims[4]) {
    StringParser p(line);
    if (p.NextString() != "DataV2") return false;
    name = p.NextString();
    for (int i = 0; i < 4; ++i) dims[i] = p.NextInt();
    return !name.empty() && p.NextInt() == 4;
}

}  // namespace

Net::Net() : graph_(std::make_shared<NetGraph>()), store_(std::make_shared<MemStore>()) {}

Net::~Net() {
    worker_pool_.reset();  // stops and joins the workers
    // Layers point into the store's memory: they go first.
    layers_.clear();
    graph_.reset();
}

void Net::setThreads(int n) {
    threads_ = n;
    const unsigned workers = n < 2 ? 0u : static_cast<unsigned>(std::min(n - 1, kMaxWorkers));
    if (workers == 0) {
        worker_pool_.reset();
    } else if (worker_pool_) {
        worker_pool_->setNumOfThreads(workers);
    } else {
        worker_pool_ = std::make_unique<ThreadPool>(workers);
    }
}

int Net::TryGpuPath(const char* text, const signed char* weights, const std::vector<std::string>& outputs) {
    StringParser parser(text);
    const std::string first = parser.NextLine();
    const bool half_float = first.size() >= 3 && first[1] == '1' && first[2] == '6';
    const std::string count_line = parser.NextLine();
    const int32_t n = StringParser(count_line).NextInt();
    if (n < 1) return -1;
    std::vector<std::string> names;
    std::vector<Tensor> tensors;
    for (int32_t i = 0; i < n; ++i) {
        std::string name;
        int32_t d[4];
        const std::string line = parser.NextLine();
        if (!ParseGpuInput(line, name, d)) return -1;
        names.push_back(name);
        tensors.emplace_back(d[0], d[1], d[2], d[3], 4, 0, true);
    }
    std::shared_ptr<Network> network = Network::make(kRuntimeTypeMetal);
    std::shared_ptr<Runtime> runtime = Runtime::make(kRuntimeTypeMetal);
    if (!network || !runtime) return -1;
    std::shared_ptr<Sequential> sequence = network->buildGraph(text, weights, 0, half_float, outputs);
    if (!sequence) return -1;

    input_names_ = names;
    input_tensors_ = tensors;
    input_width_ = tensors[0].width();
    input_height_ = tensors[0].height();
    input_channels_ = tensors[0].channel();
    network_ = network;
    runtime_ = runtime;
    runtime_kind_ = 1;
    runtime_->setSequential(sequence);
    runtime_->build(input_tensors_);
    allocOutTensors();
    return 0;
}

int Net::InitNet(const char* text, const signed char* weights, const std::vector<std::string>& outputs,
                 int64_t weight_len) {
    // Everything of the previous build goes; layers first, they point into the store.
    layers_.clear();
    store_ = std::make_shared<MemStore>();
    graph_ = std::make_shared<NetGraph>();
    runtime_kind_ = 0;
    runtime_.reset();
    network_.reset();
    input_tensors_.clear();
    output_tensors_.clear();
    input_names_.clear();
    planned_width_ = planned_height_ = input_width_ = input_height_ = 0;
    input_channels_ = 3;
    runnable_ = true;

    const std::string first = StringParser(text).NextLine();
    if (!first.empty() && (first[0] == 'C' || first[0] == 'D') && enforce_cpu_ == 0 &&
        TryGpuPath(text, weights, outputs) == 0)
        return 0;

    if (!graph_->BuildGraph(text, weights, layers_, store_, outputs, weight_len)) return 4;
    for (const auto& layer : layers_) {
        layer->net_ = this;
        if (layer->Reshape(store_) != 0) return 4;
    }
    if (const int rc = SetLayerOutputMem()) return rc;
    if (Blob* data = getDataBlob()) {
        planned_height_ = data->height_;
        planned_width_ = data->width_;
    }
    return SetColBlob();
}

int Net::SetLayerOutputMem() {
    if (!graph_->CalcMem()) return 1;
    if (store_->AllocSharedMem(graph_->pool_size_ + 31) != 0) return 1;
    unsigned char* base = store_->shared_mem_ + store_->shared_mem_offset_;
    for (size_t i = 0; i < layers_.size() && i < graph_->offsets_.size(); ++i)
        if (!layers_[i]->ShapeInferOp()) layers_[i]->SetOutputMem(base + graph_->offsets_[i]);
    return 0;
}

int Net::SetColBlob() {
    if (store_->col_mem_capacity_ < store_->col_mem_size_) {
        void* mem = alignMalloc(static_cast<uint64_t>(store_->col_mem_size_) + 32);
        if (!mem) return 1;
        alignFree(store_->col_mem_);
        store_->col_mem_ = mem;
        store_->col_mem_capacity_ = store_->col_mem_size_;
    }
    for (const auto& layer : layers_) layer->SetColMem(store_->col_mem_);
    return 0;
}

int Net::Forward() {
    if (!runnable_) return -1;
    if (GpuInUse()) {
        runtime_->forward(input_tensors_, output_tensors_);
        return 0;
    }
    for (const auto& layer : layers_)
        if (!layer->skip_ && !layer->ShapeInferOp()) layer->Forward();
    return 0;
}

int Net::ReshapeAndPlan(int width, int height, bool record_smaller) {
    runnable_ = false;
    for (size_t i = static_cast<size_t>(InputCount()); i < layers_.size(); ++i)
        if (layers_[i]->Reshape(store_) != 0) return 2;
    const int64_t area = static_cast<int64_t>(width) * height;
    // A smaller input area mostly keeps the plan, but an output need not
    // shrink with the area (a wider, lower input may pool or upsample to
    // more), nor the scratch a layer asks for: a plan that no longer holds
    // is made again.
    const bool outgrown = !graph_->PlanHolds() || store_->col_mem_size_ > store_->col_mem_capacity_;
    if (area > static_cast<int64_t>(planned_width_) * planned_height_ || outgrown) {
        if (const int rc = SetLayerOutputMem()) return rc;
        planned_width_ = width;
        planned_height_ = height;
        if (const int rc = SetColBlob()) return rc;
    } else if (record_smaller) {
        planned_width_ = width;
        planned_height_ = height;
    }
    runnable_ = true;
    return 0;
}

int Net::InferShape(int width, int height) {
    if (runnable_ && width == input_width_ && height == input_height_) return 0;
    input_width_ = width;
    input_height_ = height;
    if (GpuInUse()) {
        input_tensors_.clear();
        const std::vector<TensorShape> shapes = network_->defaultIn();
        const TensorShape s = shapes.empty() ? TensorShape(1, height, width, input_channels_) : shapes[0];
        input_tensors_.emplace_back(s.n, height, width, s.c, 4, 0, true);
        runtime_->build(input_tensors_);
        allocOutTensors();
        return 0;
    }
    Blob* data = getDataBlob();
    if (!data) return 2;
    if (InputCount() >= 2 && layers_.size() >= 2) {
        // The second input is set first, as the description orders them.
        Blob* second = GetBlob(LayerName(1));
        if (second)
            second->SetBlobShape(second->num_, height, width, second->channel_, second->data_type_, second->fl_, 4,
                                 kBlobUsagePlanned);
    }
    data->SetBlobShape(data->num_, height, width, data->channel_, data->data_type_, data->fl_, 4, kBlobUsagePlanned);
    const int rc = ReshapeAndPlan(width, height, false);
    // A failed size is not remembered, so asking for it again retries.
    if (rc != 0) input_width_ = input_height_ = -1;
    return rc;
}

int Net::Reshape() {
    if (GpuInUse()) return 0;
    Blob* data = getDataBlob();
    if (!data) return 2;
    return ReshapeAndPlan(data->width_, data->height_, true);
}

Blob* Net::GetBlob(const std::string& name) {
    if (GpuInUse()) {
        for (size_t i = 0; i < input_names_.size() && i < input_tensors_.size(); ++i)
            if (input_names_[i] == name) return input_tensors_[i].getBlob();
        const std::vector<std::string> outs = runtime_->outName();
        for (size_t i = 0; i < outs.size() && i < output_tensors_.size(); ++i)
            if (outs[i] == name) return output_tensors_[i].getBlob();
        return nullptr;
    }
    // The key is built in a buffer kept per thread, so looking up an output
    // each frame does not allocate.
    thread_local std::string key;
    key.assign(name).append("_output");
    const auto it = store_->blobs_.find(key);
    return it == store_->blobs_.end() ? nullptr : it->second;
}

Blob* Net::getDataBlob() {
    if (Blob* b = GetBlob("data")) return b;
    if (Blob* b = GetBlob("data0")) return b;
    if (layers_.empty() || !layers_[0]) return nullptr;
    return GetBlob(layers_[0]->layer_name_);
}

void Net::defaultInSize(int& height, int& width) {
    if (GpuInUse()) {
        const std::vector<TensorShape> shapes = network_->defaultIn();
        if (shapes.empty()) return;
        height = shapes[0].h;
        width = shapes[0].w;
        return;
    }
    height = planned_height_;
    width = planned_width_;
}

std::string Net::LayerName(int index) {
    if (GpuInUse()) {
        if (index == 0) return "data";
        if (index + 1 == runtime_->getLayers()) {
            const std::vector<std::string> outs = runtime_->outName();
            if (!outs.empty()) return outs.back();
        }
    }
    if (index < 0 || static_cast<size_t>(index) >= layers_.size() || !layers_[index]) return "";
    return layers_[index]->layer_name_;
}

std::string Net::LastOutputName() {
    const int last = GetLayers() - 1;
    if (!GpuInUse() && graph_ && last >= 0 && static_cast<size_t>(last) < graph_->top_names_.size() &&
        !graph_->top_names_[last].empty())
        return graph_->top_names_[last].back();
    return LayerName(last);
}

int Net::GetLayers() { return GpuInUse() ? runtime_->getLayers() : graph_->GetLayers(); }

void Net::allocOutTensors() {
    output_tensors_.clear();
    const int n = runtime_->getOutputNum();
    for (int i = 0; i < n; ++i) {
        const TensorShape s = runtime_->getOutShapeByIndex(i);
        output_tensors_.emplace_back(s.n, s.h, s.w, s.c, 4, 0, true);
    }
}

void Net::VerifyParameters() {
    for (const auto& layer : layers_)
        if (layer) layer->VerifyParameter();
}

void Net::Reset() {
    for (const auto& layer : layers_)
        if (layer) layer->Reset();
}

int Net::SkipLayer(const std::string& name) {
    for (const auto& layer : layers_)
        if (layer && layer->layer_name_ == name) {
            layer->skip_ = true;
            return 0;
        }
    return 3;
}

std::string Net::getInputName() {
    if (GpuInUse()) return input_names_.empty() ? "" : input_names_[0];
    return layers_.empty() || !layers_[0] ? "" : layers_[0]->layer_name_;
}

int Net::GetWeightLen() const { return graph_->weight_len_; }
int Net::InputCount() const { return graph_->input_count_; }

}  // namespace brevalto
