#include "inference/core/Thrustor.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "inference/core/Blob.h"
#include "inference/core/Net.h"

namespace brevalto {

namespace {

LayerOutput ViewOf(const Blob* blob) {
    LayerOutput v;
    if (!blob) return v;
    v.data = blob->data_;
    v.num = blob->num_;
    v.width = blob->width_;
    v.height = blob->height_;
    v.channel = blob->channel_;
    v.type = blob->data_type_;
    v.fl = blob->fl_;
    return v;
}

LayerOutput ViewOrComplain(Blob* blob, const std::string& name) {
    if (!blob) {
        std::printf("can't find %s\n", name.c_str());
        std::fflush(stdout);
    }
    return ViewOf(blob);
}

}  // namespace

Thrustor::Thrustor() : net_(new Net()) {}
Thrustor::~Thrustor() { delete net_; }

int Thrustor::Build(const char* text, const signed char* weights, int64_t weightBytes,
                    const std::vector<std::string>& outputs) {
    net_->built_ = false;
    if (!text || !weights) return -1;
    const std::string copy(text);
    if (net_->InitNet(copy.c_str(), weights, outputs, weightBytes) != 0) return -1;
    net_->built_ = true;
    return 0;
}

int Thrustor::CreateNet(const char* text, const signed char* weights, const std::vector<std::string>& outputs) {
    return Build(text, weights, -1, outputs);
}

int Thrustor::CreateNet(const char* text, const signed char* weights, int64_t weightBytes,
                        const std::vector<std::string>& outputs) {
    if (weightBytes < 0) {
        net_->built_ = false;
        return -1;
    }
    return Build(text, weights, weightBytes, outputs);
}

int Thrustor::SetInput(const std::string& name, const void* data, int bytes, int, int) {
    if (!net_->built_) return -1;
    Blob* blob = net_->GetBlob(name);
    if (!blob) return -1;
    if (bytes < 0 || blob->byte_count_ < bytes) {
        std::printf("Thrustor::SetInput, line %d, input data size error.\n", 48);
        std::fflush(stdout);
        return -1;
    }
    if (bytes == 0) return 0;
    if (!data || !blob->data_) return -1;
    std::memcpy(blob->data_, data, static_cast<size_t>(bytes));
    return 0;
}

int Thrustor::ReInferShape(int width, int height) {
    if (!net_->built_) return -1;
    return net_->InferShape(width, height) == 0 ? 0 : -1;
}

int Thrustor::Inference() {
    if (!net_->built_) return -1;
    return net_->Forward() == 0 ? 0 : -1;
}

void Thrustor::VerifyNetParamters() {
    if (net_->built_) net_->VerifyParameters();
}

int Thrustor::GetWeightLen() { return net_->built_ ? net_->GetWeightLen() : -1; }

LayerOutput Thrustor::Extract(const std::string& name) {
    if (!net_->built_) return LayerOutput();
    return ViewOrComplain(net_->GetBlob(name), name);
}

int Thrustor::getLayers() { return net_->built_ ? net_->GetLayers() : -1; }

int Thrustor::SkipLayer(const std::string& name) {
    if (!net_->built_) return -1;
    net_->SkipLayer(name);
    return 0;
}

void Thrustor::setThreads(int n) { net_->setThreads(n); }

LayerOutput Thrustor::getOutput() {
    if (!net_->built_) return LayerOutput();
    return ViewOf(net_->GetBlob(net_->LastOutputName()));
}

void ThrustorEnforceCPURuntime(Thrustor* thrustor) {
    if (thrustor) thrustor->net().enforceCPURuntime();
}

bool ThrustorGpuInUse(Thrustor* thrustor) { return thrustor && thrustor->net().GpuInUse(); }

void ThrustorDefaultInSize(Thrustor* thrustor, int& height, int& width) {
    if (thrustor) thrustor->net().defaultInSize(height, width);
}

LayerOutput ThrustorGetInput(Thrustor* thrustor) {
    if (!thrustor || !thrustor->net().built_) return LayerOutput();
    const std::string name = thrustor->net().getInputName();
    return ViewOrComplain(thrustor->net().GetBlob(name), name);
}

int ThrustorReInferShape(Thrustor* thrustor, const std::vector<std::vector<int>>& shapes) {
    if (!thrustor || !thrustor->net().built_) return -1;
    Net& net = thrustor->net();
    // Only input layers may be re-shaped from outside; a computed layer's
    // output follows its inputs.
    if (shapes.size() > static_cast<size_t>(net.InputCount())) return -1;
    for (const auto& entry : shapes)
        if (entry.size() < 2) return -1;
    for (size_t i = 0; i < shapes.size(); ++i) {
        Blob* blob = net.GetBlob(net.LayerName(static_cast<int>(i)));
        if (!blob) continue;
        blob->SetBlobShape(blob->num_, shapes[i][1], shapes[i][0], blob->channel_, blob->data_type_, blob->fl_, 4,
                           kBlobUsagePlanned);
    }
    net.Reshape();
    return 0;
}

void ThrustorReset(Thrustor* thrustor) {
    if (thrustor) thrustor->net().Reset();
}

}  // namespace brevalto
