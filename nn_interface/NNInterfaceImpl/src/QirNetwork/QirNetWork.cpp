#include "nn_interface/NNInterfaceImpl/src/QirNetwork/QirNetWork.h"

#include <cstring>

#include "inference/core/Thrustor.h"
#include "nn_interface/NNInterfaceImpl/src/NetworkFactory.h"
#include "nn_interface/NNInterfaceImpl/src/VexoNNLog.h"

namespace VEXONN {

namespace {

// Element width used when copying inputs, by data type (0 above 5).
int CopyWidth(int32_t type) {
    static const int kWidths[] = {1, 1, 2, 2, 4, 2};
    return (type >= 0 && type <= 5) ? kWidths[type] : 0;
}

Tensor TensorOf(const brevalto::LayerOutput& view, const std::string& name) {
    Tensor t;
    t.data = view.data;
    t.layout = 1;
    t.n = view.num;
    t.h = view.height;
    t.w = view.width;
    t.c = view.channel;
    t.dataType = static_cast<DataType>(view.type);
    t.fraction = view.fl;
    t.name = name;
    return t;
}

int64_t ViewBytes(const brevalto::LayerOutput& view) {
    return static_cast<int64_t>(view.num) * view.height * view.width * view.channel * view.type;
}

}  // namespace

int QirErrorCodeMap(int code) { return code == 0 ? 0 : 3; }

std::shared_ptr<NetworkInterface> CreateQirNetwork() { return std::make_shared<QirNetWork>(); }

QirNetWork::QirNetWork() : m_thrustor(std::make_shared<brevalto::Thrustor>()) {}

QirNetWork::~QirNetWork() = default;

brevalto::LayerOutput QirNetWork::View(const std::string& name) {
    return name.empty() ? brevalto::ThrustorGetInput(m_thrustor.get()) : m_thrustor->Extract(name);
}

int QirNetWork::CreateNetwork(VexoNNInternalConfig& config) {
    config_ = &config;
    const std::vector<std::string> outputs = config.outputNames;
    m_thrustor->setThreads(config.numThreads);

    // The first-line letter names the weight encoding; "D" texts carry a
    // 4-character prefix the CPU path does not read, and the Metal path
    // wants an explicit "C" line in front of texts without one.
    const bool metal = config.forwardType == FORWARD_METAL;
    const char first = config.netText.empty() ? '\0' : config.netText[0];
    std::string prefixed;
    const std::string* text = &config.netText;
    if (first == 'D' && !metal) {
        config.netText.erase(0, 4);
    } else if (first != 'D' && metal && first != 'C') {
        prefixed = "C\n" + config.netText;
        text = &prefixed;
    }
    const int rc = m_thrustor->CreateNet(text->c_str(), reinterpret_cast<const signed char*>(config.weights.get()),
                                         static_cast<int64_t>(config.weightsSize), outputs);
    if (rc != 0) {
        VexoNNLog(0, VEXONN_TAG, "brv CreateNet returns error %d.", rc);
        return 3;
    }
    inputNames_ = config.inputNames;
    outputNames_ = config.outputNames;
    return 0;
}

ForwardType QirNetWork::RunningType(ForwardType asked) const {
    if (asked == FORWARD_CPU) return asked;
    return brevalto::ThrustorGpuInUse(m_thrustor.get()) ? asked : FORWARD_CPU;
}

int QirNetWork::SetInputBuffer(const std::vector<Tensor>& inputs) {
    if (inputs.empty()) return 0;
    if (inputs[0].dataType > 5 || inputs[0].dataType < 0) {
        VexoNNLog(1, VEXONN_TAG, "Error: input tensor data type error:%d", static_cast<int>(inputs[0].dataType));
        return 5;
    }
    // One call carries one data type: the first tensor's width serves all.
    const int width = CopyWidth(inputs[0].dataType);
    for (const Tensor& t : inputs) {
        if (t.data == nullptr) {
            VexoNNLog(1, VEXONN_TAG, "input tensor has null pointer data address.");
            return 8;
        }
        const brevalto::LayerOutput view = View(t.name);
        if (view.data == nullptr) {
            VexoNNLog(1, VEXONN_TAG, "Failed to find tensor.name %s in the model.", t.name.c_str());
            return 5;
        }
        if (t.data == view.data) continue;
        // Nothing is copied past the blob: the size is built up against the
        // blob's so that absurd dimensions cannot wrap it.
        const int64_t limit = ViewBytes(view);
        int64_t bytes = width;
        bool fits = true;
        for (const int32_t dim : {t.n, t.h, t.w, t.c}) {
            if (dim < 0 || (dim != 0 && bytes > limit / dim)) {
                fits = false;
                break;
            }
            bytes *= dim;
        }
        if (!fits || bytes > limit) {
            VexoNNLog(1, VEXONN_TAG, "input tensor %s (%d x %d x %d x %d) does not fit its blob of %lld bytes.",
                      t.name.c_str(), t.n, t.h, t.w, t.c, static_cast<long long>(limit));
            return 5;
        }
        std::memcpy(view.data, t.data, static_cast<size_t>(bytes));
    }
    return 0;
}

int QirNetWork::Inference() { return QirErrorCodeMap(m_thrustor->Inference()); }

int QirNetWork::ReInferShape(int32_t height, int32_t width) {
    return QirErrorCodeMap(m_thrustor->ReInferShape(width, height));
}

int QirNetWork::GetOutputBuffer(std::vector<Tensor>* outputs) {
    if (outputs == nullptr) {
        VexoNNLog(1, VEXONN_TAG, "input param out_tensors is a nullptr.");
        return 5;
    }
    outputs->clear();
    if (outputNames_.empty()) {
        outputs->push_back(TensorOf(m_thrustor->getOutput(), std::string()));
        return 0;
    }
    for (const std::string& name : outputNames_) outputs->push_back(TensorOf(m_thrustor->Extract(name), name));
    return 0;
}

int QirNetWork::GetInputConfig(std::vector<Tensor>& inputs) {
    if (config_ == nullptr) {
        VexoNNLog(1, VEXONN_TAG, "Error: NULL pointer in %s", __FILE__);
        return 8;
    }
    std::vector<std::string>& names = config_->inputNames;
    if (names.empty()) {
        int unnamed = 0;
        for (const Tensor& t : inputs) {
            names.push_back(t.name);
            if (t.name.empty()) ++unnamed;
        }
        if (unnamed >= 2) {
            VexoNNLog(1, VEXONN_TAG, "Error: More than one unnamed tensors in in_tensors");
            return 5;
        }
    }
    if (names.empty()) names.push_back(std::string());
    if (config_->forwardType == FORWARD_METAL) {
        const brevalto::LayerOutput in = brevalto::ThrustorGetInput(m_thrustor.get());
        const int rc = m_thrustor->ReInferShape(in.width, in.height);
        if (rc != 0) {
            VexoNNLog(1, VEXONN_TAG, "Error: m_thrustor->ReInferShape returns error code %d", rc);
            return 3;
        }
        VexoNNLog(0, VEXONN_TAG, "Debug: Called ReInferShape to in order to generate shape info.");
    }
    for (size_t i = 0; i < names.size(); ++i) {
        const brevalto::LayerOutput view = View(names[i]);
        if (view.data == nullptr) return 3;
        if (inputs.size() < i + 1) inputs.push_back(Tensor());
        Tensor& t = inputs[i];
        t.layout = 1;
        t.n = view.num;
        t.h = view.height;
        t.w = view.width;
        t.c = view.channel;
        if (!names[i].empty()) t.name = names[i];
        t.data = view.data;
        if (view.type != 1 && view.type != 2 && view.type != 4) {
            VexoNNLog(1, VEXONN_TAG, "Error: input data type error %d.", view.type);
            return 5;
        }
        t.dataType = static_cast<DataType>(view.type);
    }
    return 0;
}

}  // namespace VEXONN
