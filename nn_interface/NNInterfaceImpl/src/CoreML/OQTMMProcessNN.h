#pragma once
// The CoreML run object: loads a model, describes its inputs, wraps input
// data as multi-arrays (without copying channels-first data) or takes a
// pixel buffer, runs one prediction and hands out the single output.
//
// Codes: 0 success; 1 prediction error; 3 an input array cannot be made; 4
// no model description or no model framework; 6 null pixel buffer; 8 an
// input rank outside 1..5.  Output data handed out stays valid until the
// next Inference or GetOutputBuffer.  One thread at a time.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "nn_interface/NNInterfaceImpl/src/CoreML/ComnModel.h"
#include "nn_interface/NNInterfaceImpl/src/CoreML/VexoCoreMLTensor.h"
#include "platform/coreml/CoreML.h"

// One model input.
struct DataInfoMul {
    std::string name;
    int64_t featureType = 0;  // 4 image, 5 multi-array
    int64_t pixelFormatType = 0;
    std::vector<int64_t> shape;
    std::vector<int64_t> strides;
};

// Accepted and refused by initWithConfig.
struct VexoCoreMLConfig {
    std::string modelPath;
    int first = 0;
    std::string second;
    int third = 0;
    std::function<void(int, const char*, const char*)> logCallback;
};

class OQTMMProcessNN {
public:
    // Null when the model fails to load; `name` null stands for no name.
    static std::shared_ptr<OQTMMProcessNN> initWithURL(const std::string& url, const char* name);
    static std::shared_ptr<OQTMMProcessNN> initWithConfig(const VexoCoreMLConfig& config);
    ~OQTMMProcessNN();
    OQTMMProcessNN(const OQTMMProcessNN&) = delete;
    OQTMMProcessNN& operator=(const OQTMMProcessNN&) = delete;

    int GetInputConfig(std::vector<VexoCoreML::Tensor>& inputs);
    int SetInputBufferArr(const std::vector<VexoCoreML::Tensor>& inputs);
    // The single-input entry (the first input's shape and strides).
    int SetInputBuffer(const std::string& name, void* data, int height, int width, int channel, int64_t dataType,
                       bool isNCHW);
    int SetInputPixelBuffer(const std::string& name, platform::cv::PixelBuffer* buffer);
    void GetOutputBuffer(VexoCoreML::Tensor* output);
    int Inference();

    static int getBitWideFromDataType(int64_t dataType);
    // Channels-last data copied channels-first into dataBuff; null for an
    // unknown type, bad dimensions or a failed growth.
    void* hwcTochw(const void* data, int64_t dataType, int height, int width, int channel);

    const std::vector<int64_t>& shape() const;
    const std::vector<int64_t>& stride() const;

    // Read access for callers and tests.
    bool isNCHW() const { return m_isNCHW; }
    int bitWide() const { return m_bitWide; }
    const void* dataBuff() const { return m_dataBuff; }
    platform::cv::PixelBuffer* inputBuffer() const { return m_inputBuffer; }
    const std::vector<DataInfoMul>& inputDataArr() const { return m_inputDataArr; }
    const platform::coreml::Error& error() const { return m_error; }
    const std::shared_ptr<ComnModel>& model() const { return m_model; }
    const std::shared_ptr<platform::coreml::MultiArray>& outputArray() const { return m_outputArray; }

private:
    OQTMMProcessNN() = default;
    std::shared_ptr<platform::coreml::MultiArray> wrap(void* data, int64_t dataType, const DataInfoMul& info,
                                                       int64_t declaredCount, const char* method);
    bool outputIsImage() const;

    platform::cv::PixelBuffer* m_outPixelbuffer = nullptr;
    std::vector<DataInfoMul> m_inputDataArr;
    std::vector<DataInfoMul> m_outputDataArr;
    std::vector<std::string> m_nameArr;
    bool m_isNCHW = false;
    int m_bitWide = 0;
    size_t m_dataLen = 0;
    size_t m_outDataLen = 0;
    platform::coreml::Error m_error;
    platform::cv::PixelBuffer* m_inputBuffer = nullptr;
    std::vector<std::shared_ptr<platform::coreml::MultiArray>> m_inputArr;
    std::shared_ptr<platform::coreml::MultiArray> m_inputArray;
    std::shared_ptr<platform::coreml::MultiArray> m_outputArray;
    std::shared_ptr<ComnModel> m_model;
    platform::coreml::FeatureDescription m_inputdsc;
    platform::coreml::FeatureDescription m_outputdsc;
    bool m_hasModelDescription = false;
    platform::coreml::ModelDescription m_modelDescription;
    void* m_dataBuff = nullptr;
    void* m_outDataBuff = nullptr;
    std::shared_ptr<ComnModelImgOutput> m_outputImg;
};
