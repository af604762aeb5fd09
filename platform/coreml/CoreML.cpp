#include "platform/coreml/CoreML.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <system_error>
#include <unistd.h>

#include "platform/coreml/Environment.h"
#include "platform/coreml/ModelFile.h"
#include "platform/corevideo/PixelBuffer.h"

namespace platform::coreml {

int elementSize(int64_t dataType) {
    switch (dataType) {
        case kMultiArrayDataTypeFloat32:
        case kMultiArrayDataTypeInt32:
            return 4;
        case kMultiArrayDataTypeDouble:
            return 8;
        default:
            return 0;
    }
}

Error Error::make(int64_t code, const std::string& message, const std::string& domain) {
    Error e;
    e.domain = domain;
    e.code = code;
    e.userInfo["description"] = message;
    return e;
}

std::string Error::description() const {
    std::ostringstream s;
    s << "Error Domain=" << domain << " Code=" << code << " UserInfo={";
    bool first = true;
    for (const auto& [k, v] : userInfo) {
        s << (first ? "" : ", ") << k << "=" << v;
        first = false;
    }
    s << "}";
    return s.str();
}

void setError(Error* error, int64_t code, const std::string& message) {
    if (error != nullptr) *error = Error::make(code, message);
}

std::vector<int64_t> rowMajorStrides(const std::vector<int64_t>& shape) {
    std::vector<int64_t> strides(shape.size(), 1);
    for (size_t i = shape.size(); i-- > 1;) strides[i - 1] = strides[i] * shape[i];
    return strides;
}

// ---- MultiArray ------------------------------------------------------------

namespace {
constexpr int64_t kMaxBytes = int64_t(1) << 62;
}

std::shared_ptr<MultiArray> MultiArray::create(void* data, const std::vector<int64_t>& shape, int64_t dataType,
                                               const std::vector<int64_t>& strides, Deallocator deallocator,
                                               Error* error) {
    const int width = elementSize(dataType);
    if (data == nullptr || width == 0 || shape.empty() || strides.size() != shape.size()) {
        setError(error, kErrorInvalidArgument,
                 data == nullptr ? "multi-array without data"
                 : width == 0    ? "multi-array of an unknown data type"
                                 : "multi-array shape and strides do not match");
        return nullptr;
    }
    // The furthest element must be addressable.
    int64_t last = 0;
    for (size_t i = 0; i < shape.size(); ++i) {
        if (shape[i] < 1 || strides[i] < 0) {
            setError(error, kErrorInvalidArgument, "multi-array with a non-positive dimension or negative stride");
            return nullptr;
        }
        if (strides[i] != 0 && shape[i] - 1 > (kMaxBytes / width - last) / strides[i]) {
            setError(error, kErrorInvalidArgument, "multi-array too large");
            return nullptr;
        }
        last += (shape[i] - 1) * strides[i];
    }
    std::shared_ptr<MultiArray> a(new MultiArray());
    a->m_data = data;
    a->m_shape = shape;
    a->m_strides = strides;
    a->m_dataType = dataType;
    a->m_deallocator = std::move(deallocator);
    return a;
}

std::shared_ptr<MultiArray> MultiArray::create(const std::vector<int64_t>& shape, int64_t dataType, Error* error) {
    const int width = elementSize(dataType);
    int64_t count = 1;
    for (int64_t d : shape) {
        if (d < 1 || width == 0 || count > kMaxBytes / width / d) {
            setError(error, kErrorInvalidArgument, "multi-array of a bad shape or data type");
            return nullptr;
        }
        count *= d;
    }
    if (shape.empty()) {
        setError(error, kErrorInvalidArgument, "multi-array without a shape");
        return nullptr;
    }
    void* data = std::calloc(static_cast<size_t>(count), static_cast<size_t>(width));
    if (data == nullptr) {
        setError(error, kErrorInvalidArgument, "multi-array allocation failed");
        return nullptr;
    }
    auto a = create(data, shape, dataType, rowMajorStrides(shape), [](void* p) { std::free(p); }, error);
    if (!a) std::free(data);
    return a;
}

MultiArray::~MultiArray() {
    if (m_deallocator) m_deallocator(m_data);
}

int64_t MultiArray::count() const {
    int64_t n = 1;
    for (int64_t d : m_shape) n *= d;
    return n;
}

int64_t MultiArray::offsetOf(int64_t index) const {
    int64_t offset = 0;
    for (size_t i = m_shape.size(); i-- > 0;) {
        offset += (index % m_shape[i]) * m_strides[i];
        index /= m_shape[i];
    }
    return offset;
}

double MultiArray::valueAt(int64_t index) const {
    const int64_t at = offsetOf(index);
    switch (m_dataType) {
        case kMultiArrayDataTypeFloat32:
            return static_cast<const float*>(m_data)[at];
        case kMultiArrayDataTypeDouble:
            return static_cast<const double*>(m_data)[at];
        default:
            return static_cast<const int32_t*>(m_data)[at];
    }
}

void MultiArray::setValueAt(int64_t index, double value) {
    const int64_t at = offsetOf(index);
    switch (m_dataType) {
        case kMultiArrayDataTypeFloat32:
            static_cast<float*>(m_data)[at] = static_cast<float>(value);
            break;
        case kMultiArrayDataTypeDouble:
            static_cast<double*>(m_data)[at] = value;
            break;
        default: {
            // Saturate rather than wrap.
            const double clamped = value < -2147483648.0 ? -2147483648.0 : value > 2147483647.0 ? 2147483647.0 : value;
            static_cast<int32_t*>(m_data)[at] = static_cast<int32_t>(clamped);
        }
    }
}

std::string MultiArray::description() const {
    std::ostringstream s;
    s << "MultiArray(type 0x" << std::hex << m_dataType << std::dec << ", shape [";
    for (size_t i = 0; i < m_shape.size(); ++i) s << (i ? ", " : "") << m_shape[i];
    s << "])";
    return s.str();
}

// ---- Feature values and providers ------------------------------------------

std::shared_ptr<FeatureValue> FeatureValue::withMultiArray(std::shared_ptr<MultiArray> array) {
    if (!array) return nullptr;
    std::shared_ptr<FeatureValue> v(new FeatureValue());
    v->m_type = FeatureType::MultiArray;
    v->m_array = std::move(array);
    return v;
}

std::shared_ptr<FeatureValue> FeatureValue::withPixelBuffer(cv::PixelBuffer* buffer) {
    if (buffer == nullptr) return nullptr;
    std::shared_ptr<FeatureValue> v(new FeatureValue());
    v->m_type = FeatureType::Image;
    v->m_buffer = buffer->retain();
    return v;
}

FeatureValue::~FeatureValue() {
    if (m_buffer != nullptr) m_buffer->release();
}

void DictionaryFeatureProvider::add(const std::string& name, FeatureValuePtr value) {
    for (auto& entry : m_values)
        if (entry.first == name) {
            entry.second = std::move(value);
            return;
        }
    m_values.emplace_back(name, std::move(value));
}

std::vector<std::string> DictionaryFeatureProvider::featureNames() const {
    std::vector<std::string> names;
    for (const auto& entry : m_values) names.push_back(entry.first);
    return names;
}

FeatureValuePtr DictionaryFeatureProvider::featureValueForName(const std::string& name) const {
    for (const auto& entry : m_values)
        if (entry.first == name) return entry.second;
    return nullptr;
}

// ---- Descriptions ----------------------------------------------------------

std::string FeatureDescription::description() const {
    std::ostringstream s;
    s << name << " : ";
    if (type == FeatureType::Image) {
        s << "Image (" << pixelsWide << " x " << pixelsHigh << ", format " << pixelFormatType << ")";
    } else if (type == FeatureType::MultiArray) {
        s << "MultiArray (0x" << std::hex << dataType << std::dec << ", [";
        for (size_t i = 0; i < shape.size(); ++i) s << (i ? ", " : "") << shape[i];
        s << "])";
    } else {
        s << "type " << static_cast<int64_t>(type);
    }
    return s.str();
}

std::string ModelDescription::inputsDescription() const {
    std::string s = "{";
    for (size_t i = 0; i < inputKeys.size(); ++i) s += (i ? ", " : "") + inputs.at(inputKeys[i]).description();
    return s + "}";
}

// ---- Evaluators and models -------------------------------------------------

namespace {
std::mutex g_factoryLock;
EvaluatorFactory& factorySlot() {
    static EvaluatorFactory factory;
    return factory;
}
EvaluatorFactory currentFactory() {
    std::lock_guard<std::mutex> lock(g_factoryLock);
    return factorySlot();
}
}  // namespace

void setEvaluatorFactory(EvaluatorFactory factory) {
    std::lock_guard<std::mutex> lock(g_factoryLock);
    factorySlot() = std::move(factory);
}

namespace {

bool loadFolder(const std::string& folder, ModelDescription* description, std::vector<uint8_t>* network,
                Error* error) {
    bool isDir = false;
    if (!fileExistsAtPath(folder, &isDir) || !isDir) {
        setError(error, kErrorIO, "compiled model folder not found: " + folder);
        return false;
    }
    std::vector<uint8_t> json;
    const std::filesystem::path dir(folder);
    if (!readFileBytes((dir / kCompiledDescriptionFile).string(), &json) ||
        !readFileBytes((dir / kCompiledNetworkFile).string(), network) || network->empty()) {
        setError(error, kErrorIO, "compiled model folder is incomplete: " + folder);
        return false;
    }
    return parseModelDescription(std::string(json.begin(), json.end()), description, error);
}

}  // namespace

std::shared_ptr<Model> Model::modelWithContentsOfURL(const std::string& folder, Error* error) {
    if (!modelFrameworkAvailable()) {
        setError(error, kErrorUnavailable, "model framework unavailable on this system version");
        return nullptr;
    }
    ModelDescription description;
    std::vector<uint8_t> network;
    if (!loadFolder(folder, &description, &network, error)) return nullptr;
    const EvaluatorFactory factory = currentFactory();
    if (!factory) {
        setError(error, kErrorUnavailable, "no network evaluator is installed");
        return nullptr;
    }
    std::unique_ptr<ModelEvaluator> evaluator = factory(description, network, error);
    if (!evaluator) return nullptr;
    std::shared_ptr<Model> model(new Model());
    model->m_description = std::move(description);
    model->m_evaluator = std::move(evaluator);
    return model;
}

std::shared_ptr<Model> Model::modelWithContentsOfURL(const std::string& folder,
                                                     const ModelConfiguration& configuration, Error* error) {
    if (!computeUnitsAvailable()) {
        setError(error, kErrorUnavailable, "model configurations need system version 12");
        return nullptr;
    }
    auto model = modelWithContentsOfURL(folder, error);
    if (model) model->m_configuration = configuration;
    return model;
}

std::string Model::compileModelAtURL(const std::string& modelFile, Error* error) {
    if (!modelFrameworkAvailable()) {
        setError(error, kErrorUnavailable, "model framework unavailable on this system version");
        return std::string();
    }
    std::vector<uint8_t> file;
    if (!readFileBytes(modelFile, &file)) {
        setError(error, kErrorIO, "cannot read model file " + modelFile);
        return std::string();
    }
    std::string json;
    std::vector<uint8_t> network;
    ModelDescription description;
    if (!decodeModelFile(file, &json, &network, error) || !parseModelDescription(json, &description, error))
        return std::string();
    // The network must be one the evaluator accepts.
    const EvaluatorFactory factory = currentFactory();
    if (factory && !factory(description, network, error)) return std::string();

    static std::atomic<uint64_t> counter{0};
    std::error_code ec;
    const std::filesystem::path stem = std::filesystem::path(modelFile).stem();
    // One fresh folder per compile, flat, so moving it away leaves nothing.
    const std::filesystem::path dir = std::filesystem::temp_directory_path(ec) / "calv-coreml-compiled" /
                                      (stem.string() + "-" + std::to_string(::getpid()) + "-" +
                                       std::to_string(counter++) + ".mlmodelc");
    std::filesystem::remove_all(dir, ec);
    std::filesystem::create_directories(dir, ec);
    if (ec || !writeFileBytes((dir / kCompiledDescriptionFile).string(), json.data(), json.size()) ||
        !writeFileBytes((dir / kCompiledNetworkFile).string(), network.data(), network.size())) {
        setError(error, kErrorModelCompile, "cannot write the compiled model at " + dir.string());
        return std::string();
    }
    return dir.string();
}

FeatureProviderPtr Model::predictionFromFeatures(const FeatureProvider& input, Error* error) {
    return predictionFromFeatures(input, PredictionOptions(), error);
}

FeatureProviderPtr Model::predictionFromFeatures(const FeatureProvider& input, const PredictionOptions&,
                                                 Error* error) {
    // Every input of the description must be present with its type.
    for (const std::string& key : m_description.inputKeys) {
        const FeatureValuePtr v = input.featureValueForName(key);
        if (!v || v->type() != m_description.inputs.at(key).type) {
            setError(error, kErrorFeatureType, "input feature " + key + " is missing or of the wrong type");
            return nullptr;
        }
    }
    auto outputs = std::make_shared<DictionaryFeatureProvider>();
    if (!m_evaluator->predict(input, *outputs, error)) return nullptr;
    return outputs;
}

std::vector<FeatureProviderPtr> Model::predictionsFromBatch(const ArrayBatchProvider& inputs,
                                                            const PredictionOptions& options, Error* error) {
    std::vector<FeatureProviderPtr> results;
    for (size_t i = 0; i < inputs.count(); ++i) {
        const FeatureProviderPtr& p = inputs.featuresAtIndex(i);
        FeatureProviderPtr r = p ? predictionFromFeatures(*p, options, error) : nullptr;
        if (!r) {
            if (!p) setError(error, kErrorInvalidArgument, "batch without a provider");
            return {};
        }
        results.push_back(std::move(r));
    }
    return results;
}

}  // namespace platform::coreml
