#include "nn_interface/NNInterfaceImpl/src/VexoNNEngineImpl.h"

#include <cstdio>

#include "nn_interface/NNInterfaceImpl/src/BrevaltoDisassembler.h"
#include "nn_interface/NNInterfaceImpl/src/NetworkFactory.h"
#include "nn_interface/NNInterfaceImpl/src/VexoNNLog.h"
#include "nn_interface/NNInterfaceImpl/src/VexoNNUtils.h"

namespace VEXONN {

std::shared_ptr<VexoNNEngine> EngineFactory::Create() { return std::make_shared<VexoNNEngineImpl>(); }

VexoNNEngineImpl::~VexoNNEngineImpl() { lastError_ = 4; }

bool VexoNNEngineImpl::Blocked(const char* operation) const {
    if (lastError_ == 0) return false;
    VexoNNLog(1, VEXONN_TAG, "Error %d is not processed yet in %s.\n", static_cast<int>(lastError_), operation);
    return true;
}

bool VexoNNEngineImpl::NoNet(const char* operation) const {
    if (net_) return false;
    VexoNNLog(1, VEXONN_TAG, "Error net_ is nullptr in %s.\n", operation);
    return true;
}

int VexoNNEngineImpl::Init(const Config& config) {
    const std::string version = VexoNNUtils::GetVersion();
    VexoNNLog(0, VEXONN_TAG, "VexoNN version: %s.\n", version.c_str());
    std::printf("VexoNN::VexoNN version: %s.\n", version.c_str());
    std::fflush(stdout);
    if (Blocked("Init")) return static_cast<int>(lastError_);
    // A bad buffer is the caller's slip, not the engine's state: not stored.
    if (config.modelBuffer == nullptr || config.modelSize <= 0) {
        VexoNNLog(1, VEXONN_TAG, "config error: model buffer is null(%p) or model buffer size is invalid(%d).",
                  static_cast<const void*>(config.modelBuffer), config.modelSize);
        return 5;
    }
    config_ = VexoNNInternalConfig(Config(config));
    config_.verifyModel = true;
    if ((config_.oclPath.empty() || config_.oclPath == ".") && !gSystemSettings.firstPath.empty())
        config_.oclPath = gSystemSettings.firstPath;
    if ((config_.auxPath.empty() || config_.auxPath == ".") && !gSystemSettings.secondPath.empty())
        config_.auxPath = gSystemSettings.secondPath;

    if (config.modelSize > 8 && config.forwardType == FORWARD_COREML) {
        // The buffer is the path of a CoreML model, not a container.
        VexoNNLog(1, VEXONN_TAG, "model is .mlmodel is using CoreML.\n");
        config_.forwardType = FORWARD_COREML;
    } else {
        lastError_ = static_cast<uint32_t>(BrevaltoDisassembler::disassemble(config_));
        if (lastError_ != 0) {
            VexoNNLog(1, VEXONN_TAG, "disassemble failed with error %d.", static_cast<int>(lastError_));
            return static_cast<int>(lastError_);
        }
    }

    net_ = NetworkFactory::CreateNetwork(config_);
    if (!net_) {
        VexoNNLog(1, VEXONN_TAG, "Failed to CreateNetwork of config type:%d", static_cast<int>(config_.forwardType));
        return 8;
    }
    lastError_ = static_cast<uint32_t>(net_->CreateNetwork(config_));
    if (lastError_ == 7) {
        // The back end asks for the CPU back end and has set the type to 0.
        VexoNNLog(0, VEXONN_TAG, "Fallback to CPU assert(config.type:%d == 0)", static_cast<int>(config_.forwardType));
        net_ = NetworkFactory::CreateNetwork(config_);
        if (!net_) {
            VexoNNLog(1, VEXONN_TAG, "Failed to CreateNetwork of config type for second time:%d",
                      static_cast<int>(config_.forwardType));
            return 8;
        }
        lastError_ = static_cast<uint32_t>(net_->CreateNetwork(config_));
    }
    return static_cast<int>(lastError_);
}

int VexoNNEngineImpl::SetInput(const std::vector<Tensor>& inputs) {
    if (Blocked("SetInput")) return static_cast<int>(lastError_);
    if (NoNet("SetInput")) return 8;
    lastError_ = static_cast<uint32_t>(net_->SetInputBuffer(inputs));
    // With a listener the caller is told that synchronous input is not taken.
    if (listener_) return 2;
    return static_cast<int>(lastError_);
}

int VexoNNEngineImpl::GetInputConfig(std::vector<Tensor>& inputs) {
    if (Blocked("GetInputConfig")) return static_cast<int>(lastError_);
    if (NoNet("GetInputConfig")) return 8;
    lastError_ = static_cast<uint32_t>(net_->GetInputConfig(inputs));
    return static_cast<int>(lastError_);
}

int VexoNNEngineImpl::Inference() {
    if (Blocked("Inference")) return static_cast<int>(lastError_);
    if (listener_) {
        lastError_ = 0;
        return 0;
    }
    if (NoNet("Inference")) return 8;
    lastError_ = static_cast<uint32_t>(net_->Inference());
    return static_cast<int>(lastError_);
}

int VexoNNEngineImpl::ReInferShape(int32_t height, int32_t width) {
    if (Blocked("ReInferShape")) return static_cast<int>(lastError_);
    if (NoNet("ReInferShape")) return 8;
    lastError_ = static_cast<uint32_t>(net_->ReInferShape(height, width));
    return static_cast<int>(lastError_);
}

int VexoNNEngineImpl::ReInferShape(const std::vector<Tensor>& inputs) {
    if (Blocked("ReInferShape")) return static_cast<int>(lastError_);
    if (NoNet("ReInferShape")) return 8;
    lastError_ = static_cast<uint32_t>(net_->ReInferShape(inputs));
    return static_cast<int>(lastError_);
}

int VexoNNEngineImpl::GetOutput(std::vector<Tensor>* outputs) {
    if (Blocked("GetOutput")) return static_cast<int>(lastError_);
    if (NoNet("GetOutput")) return 8;
    return net_->GetOutputBuffer(outputs);
}

void VexoNNEngineImpl::Release() { lastError_ = 4; }

int VexoNNEngineImpl::SetAsyncOutputListener(std::shared_ptr<VexoNNAsyncOutputListener> listener) {
    if (Blocked("SetAsyncOutputListener")) return static_cast<int>(lastError_);
    listener_ = std::move(listener);
    return 0;
}

ForwardType VexoNNEngineImpl::GetForwardType() {
    return net_ ? net_->RunningType(config_.forwardType) : config_.forwardType;
}

}  // namespace VEXONN
