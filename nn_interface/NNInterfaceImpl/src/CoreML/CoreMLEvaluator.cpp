#include "nn_interface/NNInterfaceImpl/src/CoreML/CoreMLEvaluator.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

#include "nn_interface/NNInterfaceImpl/src/VexoNNEngine.h"
#include "platform/coreml/CoreML.h"
#include "platform/corevideo/PixelBuffer.h"

namespace VEXONN {

namespace {

using platform::coreml::DictionaryFeatureProvider;
using platform::coreml::Error;
using platform::coreml::FeatureDescription;
using platform::coreml::FeatureProvider;
using platform::coreml::FeatureType;
using platform::coreml::ModelDescription;
using platform::coreml::setError;
using platform::coreml::kErrorPrediction;
using platform::coreml::kErrorModelDecoding;

// The blob carrying a feature: named in the description, else the
// network's default input (one input) or last output (one output), else the
// feature's own name.
std::string blobOf(const FeatureDescription& f, size_t featureCount) {
    if (!f.blob.empty()) return f.blob;
    return featureCount == 1 ? std::string() : f.name;
}

class ContainerEvaluator : public platform::coreml::ModelEvaluator {
public:
    ContainerEvaluator(ModelDescription description, std::vector<uint8_t> network)
        : m_description(std::move(description)), m_network(std::move(network)) {}

    bool init(Error* error) {
        Config config;
        config.forwardType = FORWARD_CPU;
        config.modelBuffer = m_network.data();
        config.modelSize = static_cast<int32_t>(std::min<size_t>(m_network.size(), INT32_MAX));
        for (const auto& key : m_description.inputKeys) {
            const std::string blob = blobOf(m_description.inputs.at(key), m_description.inputKeys.size());
            if (!blob.empty()) config.inputNames.push_back(blob);
        }
        for (const auto& key : m_description.outputKeys) {
            const std::string blob = blobOf(m_description.outputs.at(key), m_description.outputKeys.size());
            if (!blob.empty()) config.outputNames.push_back(blob);
        }
        m_engine = EngineFactory::Create();
        int rc = m_engine->Init(config);
        if (rc == 0) {
            m_inputs.clear();
            for (const auto& key : m_description.inputKeys) {
                Tensor t;
                t.name = blobOf(m_description.inputs.at(key), m_description.inputKeys.size());
                m_inputs.push_back(t);
            }
            rc = m_engine->GetInputConfig(m_inputs);
        }
        if (rc != 0) {
            setError(error, kErrorModelDecoding, "the model's network cannot be built (code " + std::to_string(rc) + ")");
            return false;
        }
        return true;
    }

    bool predict(const FeatureProvider& in, DictionaryFeatureProvider& out, Error* error) override {
        std::vector<std::vector<float>> buffers(m_inputs.size());
        std::vector<Tensor> tensors;
        for (size_t i = 0; i < m_description.inputKeys.size() && i < m_inputs.size(); ++i) {
            const std::string& key = m_description.inputKeys[i];
            const Tensor& blob = m_inputs[i];
            const auto value = in.featureValueForName(key);
            if (!value || !fill(*value, blob, &buffers[i], key, error)) return false;
            Tensor t = blob;
            t.data = buffers[i].data();
            t.layout = 1;
            t.dataType = DATA_FLOAT;
            tensors.push_back(t);
        }
        int rc = m_engine->SetInput(tensors);
        if (rc == 0) rc = m_engine->Inference();
        std::vector<Tensor> results;
        if (rc == 0) rc = m_engine->GetOutput(&results);
        if (rc != 0 || results.size() < m_description.outputKeys.size()) {
            setError(error, kErrorPrediction, "the network failed (code " + std::to_string(rc) + ")");
            return false;
        }
        for (size_t i = 0; i < m_description.outputKeys.size(); ++i) {
            const std::string& key = m_description.outputKeys[i];
            platform::coreml::FeatureValuePtr value = emit(m_description.outputs.at(key), results[i], error);
            if (!value) return false;
            out.add(key, value);
        }
        return true;
    }

private:
    // Channels-first feature data into the blob's channels-last floats.
    static bool fill(const platform::coreml::FeatureValue& value, const Tensor& blob, std::vector<float>* dst,
                     const std::string& key, Error* error) {
        const int64_t n = blob.n, h = blob.h, w = blob.w, c = blob.c;
        dst->assign(static_cast<size_t>(n * h * w * c), 0.0f);
        if (value.type() == FeatureType::MultiArray) {
            const auto& a = value.multiArrayValue();
            if (a->count() != n * h * w * c) {
                setError(error, kErrorPrediction, "input " + key + " does not match its network blob");
                return false;
            }
            int64_t i = 0;
            for (int64_t b = 0; b < n; ++b)
                for (int64_t k = 0; k < c; ++k)
                    for (int64_t y = 0; y < h; ++y)
                        for (int64_t x = 0; x < w; ++x)
                            (*dst)[static_cast<size_t>(((b * h + y) * w + x) * c + k)] =
                                static_cast<float>(a->valueAt(i++));
            return true;
        }
        platform::cv::PixelBuffer* pb = value.imageBufferValue();
        if (pb == nullptr || pb->pixelFormat() != platform::cv::kPixelFormat32BGRA || pb->width() != w ||
            pb->height() != h || n != 1 || c > 4) {
            setError(error, kErrorPrediction, "image input " + key + " does not match its network blob");
            return false;
        }
        pb->lock(platform::cv::kLockReadOnly);
        // The visible image starts after any extended pixels.
        const platform::cv::ExtendedPixels ext = pb->extendedPixels();
        const auto* base = static_cast<const uint8_t*>(pb->baseAddress()) + ext.top * pb->bytesPerRow() + ext.left * 4;
        for (int64_t y = 0; y < h; ++y)
            for (int64_t x = 0; x < w; ++x)
                for (int64_t k = 0; k < c; ++k)
                    (*dst)[static_cast<size_t>((y * w + x) * c + k)] = base[y * pb->bytesPerRow() + x * 4 + k];
        pb->unlock(platform::cv::kLockReadOnly);
        return true;
    }

    // The blob's channels-last floats as the described feature.
    static platform::coreml::FeatureValuePtr emit(const FeatureDescription& f, const Tensor& t, Error* error) {
        const int64_t n = t.n, h = t.h, w = t.w, c = t.c;
        if (t.data == nullptr || t.dataType != DATA_FLOAT) {
            setError(error, kErrorPrediction, "output " + f.name + " is not a float blob");
            return nullptr;
        }
        const float* src = static_cast<const float*>(t.data);
        if (f.type == FeatureType::MultiArray) {
            auto a = platform::coreml::MultiArray::create(f.shape, f.dataType, error);
            if (!a) return nullptr;
            if (a->count() != t.GetDataCount()) {
                setError(error, kErrorPrediction, "output " + f.name + " does not match its network blob");
                return nullptr;
            }
            int64_t i = 0;
            for (int64_t b = 0; b < n; ++b)
                for (int64_t k = 0; k < c; ++k)
                    for (int64_t y = 0; y < h; ++y)
                        for (int64_t x = 0; x < w; ++x)
                            a->setValueAt(i++, src[((b * h + y) * w + x) * c + k]);
            return platform::coreml::FeatureValue::withMultiArray(a);
        }
        if (f.pixelsWide != w || f.pixelsHigh != h || n != 1 || c > 4) {
            setError(error, kErrorPrediction, "image output " + f.name + " does not match its network blob");
            return nullptr;
        }
        platform::cv::PixelBuffer* pb =
            platform::cv::PixelBuffer::create(static_cast<int>(w), static_cast<int>(h), platform::cv::kPixelFormat32BGRA);
        if (pb == nullptr) {
            setError(error, kErrorPrediction, "cannot allocate the image output " + f.name);
            return nullptr;
        }
        pb->lock();
        auto* base = static_cast<uint8_t*>(pb->baseAddress());
        for (int64_t y = 0; y < h; ++y)
            for (int64_t x = 0; x < w; ++x)
                for (int64_t k = 0; k < 4; ++k) {
                    const float v = k < c ? src[(y * w + x) * c + k] : 255.0f;
                    base[y * pb->bytesPerRow() + x * 4 + k] =
                        static_cast<uint8_t>(std::lround(std::min(255.0f, std::max(0.0f, v))));
                }
        pb->unlock();
        auto value = platform::coreml::FeatureValue::withPixelBuffer(pb);
        pb->release();
        return value;
    }

    ModelDescription m_description;
    std::vector<uint8_t> m_network;  // the engine's configuration points into it
    std::shared_ptr<VexoNNEngine> m_engine;
    std::vector<Tensor> m_inputs;
};

}  // namespace

void InstallCoreMLEvaluator() {
    static std::once_flag once;
    std::call_once(once, [] {
        platform::coreml::setEvaluatorFactory(
            [](const ModelDescription& description, const std::vector<uint8_t>& network,
               Error* error) -> std::unique_ptr<platform::coreml::ModelEvaluator> {
                auto evaluator = std::make_unique<ContainerEvaluator>(description, network);
                if (!evaluator->init(error)) return nullptr;
                return evaluator;
            });
    });
}

}  // namespace VEXONN
