#include "nn_interface/NNInterfaceImpl/src/CoreML/CoreMLNetwork.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "nn_interface/NNInterfaceImpl/src/CoreML/CoreMLEvaluator.h"
#include "nn_interface/NNInterfaceImpl/src/CoreML/OQTMMProcessNN.h"
#include "nn_interface/NNInterfaceImpl/src/CoreML/VCMLUtils.h"
#include "nn_interface/NNInterfaceImpl/src/NetworkFactory.h"
#include "nn_interface/NNInterfaceImpl/src/VexoNNLog.h"
#include "platform/coreml/CoreML.h"
#include "platform/coreml/Environment.h"

namespace VEXONN {

namespace {
bool available() { return platform::coreml::modelFrameworkAvailable(); }
}  // namespace

std::shared_ptr<NetworkInterface> CreateCoreMLNetwork() { return std::make_shared<CoreMLNetwork>(); }

int64_t VexoNNDataTypeToCoreMLType(int32_t type) {
    if (!available()) return 0;
    switch (type) {
        case DATA_FLOAT:
            return platform::coreml::kMultiArrayDataTypeFloat32;
        case DATA_DOUBLE:
            return platform::coreml::kMultiArrayDataTypeDouble;
        default:
            return 0;
    }
}

int32_t CoreMLTypeToVexoNNDataType(int64_t type) {
    if (!available()) return DATA_FLOAT;
    switch (type) {
        case platform::coreml::kMultiArrayDataTypeFloat32:
        case platform::coreml::kMultiArrayDataTypeInt32:
            return DATA_FLOAT;
        case platform::coreml::kMultiArrayDataTypeDouble:
            return DATA_DOUBLE;
        default:
            return DATA_FIX8;
    }
}

int IosErrorCodeMap(int code) {
    switch (code) {
        case 1: return 5;
        case 2: return 4;
        case 3: return 1;
        case 4: return 2;
        case 6: return 5;
        case 8: return 5;
        default: return 0;  // 5 and 7 are successes too
    }
}

void transchw2hwc(float* dst, const float* src, int height, int width, int channels) {
    VCMLUtils::trans_chw2hwc(dst, src, height, width, channels);
}

void transhwc2chw(float* dst, const float* src, int height, int width, int channels) {
    VCMLUtils::trans_hwc2chw(dst, src, channels, height, width, 4);
}

CoreMLNetwork::~CoreMLNetwork() {
    releaseData();
    std::free(channelsLastBuffer_);
}

void CoreMLNetwork::releaseData() {
    if (available()) processNN_.reset();
    for (VexoCoreML::Tensor* t : outputs_) delete t;
    outputs_.clear();
}

int CoreMLNetwork::CreateNetwork(VexoNNInternalConfig& config) {
    config_ = &config;
    // The path ends at its NUL, and never past the buffer.
    const char* bytes = reinterpret_cast<const char*>(config.modelBuffer);
    const std::string path =
        bytes == nullptr ? std::string()
                         : std::string(bytes, strnlen(bytes, config.modelSize > 0 ? config.modelSize : 0));
    if (!available()) {
        processNN_.reset();
        return 2;
    }
    InstallCoreMLEvaluator();
    processNN_ = OQTMMProcessNN::initWithURL(path, nullptr);
    return processNN_ ? 0 : 2;
}

int CoreMLNetwork::SetInputBuffer(const std::vector<Tensor>& inputs) {
    if (!processNN_) return 5;
    if (!available()) return 2;
    std::vector<VexoCoreML::Tensor> records;
    for (const Tensor& t : inputs) {
        if (t.dataType == DATA_FIX8) {
            processNN_->SetInputPixelBuffer(t.name, static_cast<platform::cv::PixelBuffer*>(t.data));
            continue;
        }
        VexoCoreML::Tensor r;
        r.dataType = VexoNNDataTypeToCoreMLType(t.dataType);
        r.name = t.name;
        r.data = t.data;
        r.width = t.w;
        r.height = t.h;
        r.channel = t.c;
        r.isNHWC = t.layout != 0 ? 1 : 0;
        outputsChannelsFirst = t.layout == 0;
        records.push_back(r);
    }
    return IosErrorCodeMap(processNN_->SetInputBufferArr(records));
}

int CoreMLNetwork::Inference() {
    if (!processNN_) return 5;
    if (!available()) return 2;
    return IosErrorCodeMap(processNN_->Inference());
}

int CoreMLNetwork::ReInferShape(int32_t, int32_t) { return 0; }

int CoreMLNetwork::GetOutputBuffer(std::vector<Tensor>* outputs) {
    if (!processNN_) return 5;
    if (!available()) return 2;
    if (outputs == nullptr) {
        VexoNNLog(1, VEXONN_TAG, "input param out_tensors is a nullptr.");
        return 5;
    }
    for (VexoCoreML::Tensor* t : outputs_) delete t;
    outputs_.clear();
    auto* record = new VexoCoreML::Tensor();
    outputs_.push_back(record);
    processNN_->GetOutputBuffer(record);

    Tensor t;
    t.data = record->data;
    t.layout = record->isNHWC != 0 ? 1 : 0;
    t.n = 1;
    t.h = record->height;
    t.w = record->width;
    t.c = record->channel;
    t.dataType = static_cast<DataType>(CoreMLTypeToVexoNNDataType(record->dataType));
    t.fraction = 0;
    const bool pixelBuffer = record->dataType == VexoCoreML::kPixelBufferDataType;
    if (t.data == nullptr && !pixelBuffer) {
        // Handing back null data would look like success to the caller.
        VexoNNLog(1, VEXONN_TAG, "CoreML output has no data.");
        return 8;
    }
    // Convert only what the run object left channels-first; pixel buffers
    // pass through as they are.
    if (!outputsChannelsFirst && record->isNHWC == 0 && !pixelBuffer) {
        const int width = platform::coreml::elementSize(record->dataType);
        const int64_t count = static_cast<int64_t>(t.h) * t.w * t.c;
        if (width == 0 || t.h < 0 || t.w < 0 || t.c < 0) {
            VexoNNLog(1, VEXONN_TAG, "CoreML output of type %lld cannot be reordered.",
                      static_cast<long long>(record->dataType));
            return 8;
        }
        const size_t bytes = static_cast<size_t>(count) * static_cast<size_t>(width);
        if (bytes > channelsLastBytes_) {
            void* grown = std::realloc(channelsLastBuffer_, bytes);
            if (grown == nullptr) {
                VexoNNLog(1, VEXONN_TAG, "CoreML output buffer of %zu bytes cannot be made.", bytes);
                return 8;
            }
            channelsLastBuffer_ = grown;
            channelsLastBytes_ = bytes;
        }
        VCMLUtils::trans_chw2hwc(channelsLastBuffer_, record->data, t.h, t.w, t.c, width);
        t.data = channelsLastBuffer_;
        t.layout = 1;
    }
    outputs->push_back(t);
    return 0;
}

int CoreMLNetwork::GetInputConfig(std::vector<Tensor>& inputs) {
    if (!processNN_ || config_ == nullptr || config_->forwardType != FORWARD_COREML) return 5;
    if (!available()) return 2;
    std::vector<VexoCoreML::Tensor> records;
    const int code = IosErrorCodeMap(processNN_->GetInputConfig(records));
    inputs.clear();
    if (code != 0) return code;
    for (const VexoCoreML::Tensor& r : records) {
        Tensor t;
        t.data = nullptr;
        t.layout = r.isNHWC;
        t.dataType = static_cast<DataType>(CoreMLTypeToVexoNNDataType(r.dataType));
        t.n = r.batch;
        t.h = r.height;
        t.w = r.width;
        t.c = r.channel;
        t.fraction = 0;
        t.name = r.name;
        inputs.push_back(t);
    }
    return 0;
}

}  // namespace VEXONN
