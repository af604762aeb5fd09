#pragma once
// Our own small stand-in for the mobile platform's machine-learning model
// framework, written for this engine's CoreML back end; it is not the
// platform's interface and shares no header or file format with it.
//
// Design rules:
//  - Values are shared through std::shared_ptr; a FeatureValue that carries a
//    pixel buffer holds one reference on it (retain on creation, release on
//    destruction), as the platform's feature values do.
//  - A MultiArray may wrap caller memory without copying; the caller's
//    deallocator (possibly none) runs when the array goes.
//  - Failures return null / false and fill an Error record; nothing throws.
//  - A model does not compute by itself: its folder carries a network
//    (a model container of the neural-network facade), and a ModelEvaluator
//    made by the factory that the facade installs computes the outputs.
//    This keeps the platform layer below the inference engine.
//  - The model file format is ours: see ModelFile.h.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform::cv {
class PixelBuffer;
}

namespace platform::coreml {

// Element types of multi-arrays.
enum MultiArrayDataType : int64_t {
    kMultiArrayDataTypeFloat32 = 0x10020,
    kMultiArrayDataTypeDouble = 0x10040,
    kMultiArrayDataTypeInt32 = 0x20020,
};
// Byte width of an element type; 0 for anything else.
int elementSize(int64_t dataType);

enum class FeatureType : int64_t {
    Invalid = 0,
    Int64 = 1,
    Double = 2,
    String = 3,
    Image = 4,
    MultiArray = 5,
    Dictionary = 6,
};

enum class ComputeUnits : int64_t { CPUOnly = 0, CPUAndGPU = 1, All = 2 };

// Error domain of this stand-in and its codes.
inline constexpr const char* kErrorDomain = "com.calvorine.coreml";
enum ErrorCode : int64_t {
    kErrorGeneric = 0,
    kErrorFeatureType = 1,
    kErrorIO = 3,
    kErrorModelCompile = 4,
    kErrorModelDecoding = 5,
    kErrorInvalidArgument = 6,
    kErrorPrediction = 7,
    kErrorUnavailable = 8,
};

struct Error {
    std::string domain;
    int64_t code = 0;
    std::map<std::string, std::string> userInfo;

    static Error make(int64_t code, const std::string& message, const std::string& domain = kErrorDomain);
    std::string description() const;
};
// Fills *error when error is not null.
void setError(Error* error, int64_t code, const std::string& message);

// Row-major strides of a shape (the last one 1).
std::vector<int64_t> rowMajorStrides(const std::vector<int64_t>& shape);

class MultiArray {
public:
    using Deallocator = std::function<void(void*)>;

    // Wraps `data` without copying.  Refused (null, error set) for null data,
    // an unknown element type, an empty shape, a non-positive dimension,
    // strides of another rank or negative, or a size beyond 2^62 bytes.
    static std::shared_ptr<MultiArray> create(void* data, const std::vector<int64_t>& shape, int64_t dataType,
                                              const std::vector<int64_t>& strides, Deallocator deallocator,
                                              Error* error);
    // Owned, zero-filled, row-major.
    static std::shared_ptr<MultiArray> create(const std::vector<int64_t>& shape, int64_t dataType, Error* error);
    ~MultiArray();
    MultiArray(const MultiArray&) = delete;
    MultiArray& operator=(const MultiArray&) = delete;

    void* dataPointer() const { return m_data; }
    const std::vector<int64_t>& shape() const { return m_shape; }
    const std::vector<int64_t>& strides() const { return m_strides; }
    int64_t dataType() const { return m_dataType; }
    int64_t count() const;
    // Element at a row-major logical index, as a double (strides honoured).
    double valueAt(int64_t index) const;
    void setValueAt(int64_t index, double value);
    std::string description() const;

private:
    MultiArray() = default;
    int64_t offsetOf(int64_t index) const;

    void* m_data = nullptr;
    std::vector<int64_t> m_shape;
    std::vector<int64_t> m_strides;
    int64_t m_dataType = 0;
    Deallocator m_deallocator;
};

class FeatureValue {
public:
    static std::shared_ptr<FeatureValue> withMultiArray(std::shared_ptr<MultiArray> array);
    // Retains the buffer; null for a null buffer.
    static std::shared_ptr<FeatureValue> withPixelBuffer(cv::PixelBuffer* buffer);
    ~FeatureValue();
    FeatureValue(const FeatureValue&) = delete;
    FeatureValue& operator=(const FeatureValue&) = delete;

    FeatureType type() const { return m_type; }
    const std::shared_ptr<MultiArray>& multiArrayValue() const { return m_array; }
    // Not retained for the caller.
    cv::PixelBuffer* imageBufferValue() const { return m_buffer; }

private:
    FeatureValue() = default;
    FeatureType m_type = FeatureType::Invalid;
    std::shared_ptr<MultiArray> m_array;
    cv::PixelBuffer* m_buffer = nullptr;
};
using FeatureValuePtr = std::shared_ptr<FeatureValue>;

class FeatureProvider {
public:
    virtual ~FeatureProvider() = default;
    // In the provider's own order.
    virtual std::vector<std::string> featureNames() const = 0;
    // Null for a name the provider does not have.
    virtual FeatureValuePtr featureValueForName(const std::string& name) const = 0;
};
using FeatureProviderPtr = std::shared_ptr<FeatureProvider>;

// Named values in insertion order.
class DictionaryFeatureProvider : public FeatureProvider {
public:
    void add(const std::string& name, FeatureValuePtr value);
    std::vector<std::string> featureNames() const override;
    FeatureValuePtr featureValueForName(const std::string& name) const override;

private:
    std::vector<std::pair<std::string, FeatureValuePtr>> m_values;
};

class ArrayBatchProvider {
public:
    explicit ArrayBatchProvider(std::vector<FeatureProviderPtr> providers) : m_providers(std::move(providers)) {}
    size_t count() const { return m_providers.size(); }
    const FeatureProviderPtr& featuresAtIndex(size_t i) const { return m_providers.at(i); }

private:
    std::vector<FeatureProviderPtr> m_providers;
};

struct FeatureDescription {
    std::string name;
    FeatureType type = FeatureType::Invalid;
    // Multi-arrays.
    std::vector<int64_t> shape;
    int64_t dataType = kMultiArrayDataTypeFloat32;
    // Images.
    int64_t pixelsWide = 0;
    int64_t pixelsHigh = 0;
    uint32_t pixelFormatType = 0;
    // The network blob that carries the feature (empty: the network's
    // default input, or its last output).
    std::string blob;

    std::string description() const;
};

struct ModelDescription {
    // Keys in the model's order, and their descriptions.
    std::vector<std::string> inputKeys;
    std::vector<std::string> outputKeys;
    std::map<std::string, FeatureDescription> inputs;
    std::map<std::string, FeatureDescription> outputs;

    std::string inputsDescription() const;
};

struct ModelConfiguration {
    ComputeUnits computeUnits = ComputeUnits::All;
};

struct PredictionOptions {
    bool usesCPUOnly = false;
};

// Computes a model's outputs.  Made once per loaded model.
class ModelEvaluator {
public:
    virtual ~ModelEvaluator() = default;
    // One value per output key of the description, in key order.
    virtual bool predict(const FeatureProvider& inputs, DictionaryFeatureProvider& outputs, Error* error) = 0;
};
// Builds an evaluator from a description and its network bytes; null with
// the error set when the network is unusable.
using EvaluatorFactory = std::function<std::unique_ptr<ModelEvaluator>(
    const ModelDescription& description, const std::vector<uint8_t>& network, Error* error)>;
// Installed by the layer that can run networks; an empty one removes it.
void setEvaluatorFactory(EvaluatorFactory factory);

class Model {
public:
    // Loads a compiled model folder (see ModelFile.h).  Refused before
    // system version 11.
    static std::shared_ptr<Model> modelWithContentsOfURL(const std::string& folder, Error* error);
    // Refused before system version 12 (compute units need it).
    static std::shared_ptr<Model> modelWithContentsOfURL(const std::string& folder,
                                                         const ModelConfiguration& configuration, Error* error);
    // Validates a model file and writes its compiled folder in a fresh
    // temporary location; its path, or empty with the error set.
    static std::string compileModelAtURL(const std::string& modelFile, Error* error);

    const ModelDescription& modelDescription() const { return m_description; }
    const ModelConfiguration& configuration() const { return m_configuration; }

    // The outputs, or null with the error set.
    FeatureProviderPtr predictionFromFeatures(const FeatureProvider& input, Error* error);
    FeatureProviderPtr predictionFromFeatures(const FeatureProvider& input, const PredictionOptions& options,
                                              Error* error);
    // One result per provider; empty with the error set on the first failure.
    std::vector<FeatureProviderPtr> predictionsFromBatch(const ArrayBatchProvider& inputs,
                                                         const PredictionOptions& options, Error* error);

private:
    Model() = default;
    ModelDescription m_description;
    ModelConfiguration m_configuration;
    std::unique_ptr<ModelEvaluator> m_evaluator;
};

}  // namespace platform::coreml
