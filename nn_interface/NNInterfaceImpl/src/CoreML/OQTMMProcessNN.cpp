#include "nn_interface/NNInterfaceImpl/src/CoreML/OQTMMProcessNN.h"

#include <cstdlib>
#include <cstring>

#include "nn_interface/NNInterfaceImpl/src/CoreML/VCMLUtils.h"
#include "nn_interface/NNInterfaceImpl/src/VexoNNLog.h"
#include "platform/coreml/Environment.h"
#include "platform/corevideo/PixelBuffer.h"

using platform::coreml::FeatureType;
using platform::coreml::MultiArray;

namespace {

constexpr int64_t kImageFeature = static_cast<int64_t>(FeatureType::Image);
constexpr int64_t kMultiArrayFeature = static_cast<int64_t>(FeatureType::MultiArray);

// Product of non-negative factors in 64 bits; false when one is negative or
// the product passes `limit`.
bool checkedProduct(std::initializer_list<int64_t> factors, uint64_t limit, uint64_t* out) {
    uint64_t p = 1;
    for (int64_t f : factors) {
        if (f < 0) return false;
        if (f != 0 && p > limit / static_cast<uint64_t>(f)) return false;
        p *= static_cast<uint64_t>(f);
    }
    *out = p;
    return true;
}

// Grows a malloc'd scratch buffer to `bytes`, zeroed on growth.
bool grow(void** buffer, size_t* capacity, size_t bytes) {
    if (*capacity >= bytes) return true;
    void* grown = std::realloc(*buffer, bytes);
    if (grown == nullptr) return false;
    std::memset(grown, 0, bytes);
    *buffer = grown;
    *capacity = bytes;
    return true;
}

const std::vector<int64_t> kNoShape;

}  // namespace

std::shared_ptr<OQTMMProcessNN> OQTMMProcessNN::initWithURL(const std::string& url, const char* name) {
    static const char* kMethod = "-[OQTMMProcessNN initWithURL:withName:]";
    std::shared_ptr<OQTMMProcessNN> self(new OQTMMProcessNN());
    if (name == nullptr || name[0] != '\0')
        VexoCoreMLLog(2, "INFO", "[VexoCoreML] %s -- model name:%s", kMethod, name == nullptr ? "(null)" : name);

    platform::coreml::Error error;
    self->m_model = ComnModel::initWithContentsOfURL(url, &error);
    if (!self->m_model || !self->m_model->model()) {
        self->m_error = error;
        return nullptr;
    }
    self->m_modelDescription = self->m_model->model()->modelDescription();
    self->m_hasModelDescription = true;
    const auto& d = self->m_modelDescription;
    VexoCoreMLLog(2, "INFO", "[VexoCoreML] %s -- input:%s", kMethod, d.inputsDescription().c_str());
    for (const std::string& key : d.inputKeys) {
        const auto& dsc = d.inputs.at(key);
        self->m_inputdsc = dsc;
        self->m_nameArr.push_back(key);
        VexoCoreMLLog(2, "INFO", "[VexoCoreML] %s -- straint:%s", kMethod, dsc.description().c_str());
        DataInfoMul info;
        info.name = key;
        info.featureType = static_cast<int64_t>(dsc.type);
        if (dsc.type == FeatureType::MultiArray) {
            info.shape = dsc.shape;
            info.strides = platform::coreml::rowMajorStrides(dsc.shape);
        } else if (dsc.type == FeatureType::Image) {
            info.pixelFormatType = dsc.pixelFormatType;
            VexoCoreMLLog(2, "INFO", "[VexoCoreML] %s -- type:%u", kMethod, dsc.pixelFormatType);
        }
        self->m_inputDataArr.push_back(info);
    }
    if (!d.outputKeys.empty()) self->m_outputdsc = d.outputs.at(d.outputKeys[0]);
    return self;
}

std::shared_ptr<OQTMMProcessNN> OQTMMProcessNN::initWithConfig(const VexoCoreMLConfig&) { return nullptr; }

OQTMMProcessNN::~OQTMMProcessNN() {
    VexoCoreMLLog(2, "INFO", "[VexoCoreML] %s -- dealloc", "-[OQTMMProcessNN dealloc]");
    std::free(m_dataBuff);
    std::free(m_outDataBuff);
    if (m_inputBuffer != nullptr) m_inputBuffer->release();
    if (m_outPixelbuffer != nullptr) m_outPixelbuffer->release();
}

int OQTMMProcessNN::GetInputConfig(std::vector<VexoCoreML::Tensor>& inputs) {
    static const char* kMethod = "-[OQTMMProcessNN GetInputConfig:]";
    if (!m_hasModelDescription) return 4;
    int result = 0;
    for (size_t i = 0; i < m_modelDescription.inputKeys.size() && i < m_inputDataArr.size(); ++i) {
        const std::string& key = m_modelDescription.inputKeys[i];
        const auto& dsc = m_modelDescription.inputs.at(key);
        const DataInfoMul& info = m_inputDataArr[i];
        VexoCoreML::Tensor t;
        t.name = key;
        t.isNHWC = 0;
        if (dsc.type == FeatureType::Image) {
            VexoCoreMLLog(2, "INFO", "[VexoCoreML] %s -- type:%u", kMethod, dsc.pixelFormatType);
            t.height = static_cast<int32_t>(dsc.pixelsHigh);
            t.width = static_cast<int32_t>(dsc.pixelsWide);
            t.dataType = VexoCoreML::kPixelBufferDataType;
            inputs.push_back(t);
        } else if (dsc.type == FeatureType::MultiArray) {
            t.dataType = dsc.dataType;
            const auto& s = info.shape;
            auto dim = [&](size_t k) { return static_cast<int32_t>(s[k]); };
            switch (s.size()) {
                case 1: t.width = 1, t.height = 1, t.channel = dim(0); break;
                case 2: t.width = 1, t.height = dim(1), t.channel = dim(0); break;
                case 3: t.width = dim(2), t.height = dim(1), t.channel = dim(0); break;
                case 4: t.batch = dim(0), t.channel = dim(1), t.height = dim(2), t.width = dim(3); break;
                case 5: t.batch = dim(1), t.channel = dim(2), t.height = dim(3), t.width = dim(4); break;
                default: result = 8; break;
            }
            inputs.push_back(t);
        }
    }
    return result;
}

std::shared_ptr<MultiArray> OQTMMProcessNN::wrap(void* data, int64_t dataType, const DataInfoMul& info,
                                                 int64_t declaredCount, const char* method) {
    std::shared_ptr<MultiArray> array;
    if (info.featureType != kMultiArrayFeature) {
        m_error = platform::coreml::Error::make(platform::coreml::kErrorFeatureType,
                                                "input " + info.name + " is not a multi-array");
    } else {
        // The model reads its whole shape from the caller's memory: the caller
        // must have declared at least that much.
        int64_t count = 1;
        for (int64_t d : info.shape) count *= d;
        if (data != nullptr && declaredCount < count) {
            m_error = platform::coreml::Error::make(
                platform::coreml::kErrorInvalidArgument,
                "input " + info.name + " declares " + std::to_string(declaredCount) + " elements, the model reads " +
                    std::to_string(count));
        } else {
            array = MultiArray::create(data, info.shape, dataType, info.strides, nullptr, &m_error);
        }
    }
    if (!array)
        VexoCoreMLLog(4, "ERROR", "[VexoCoreML] %s -- inputArray alloc failed, inputArray:%s, error:%s", method,
                      "(null)", m_error.description().c_str());
    return array;
}

int OQTMMProcessNN::SetInputBufferArr(const std::vector<VexoCoreML::Tensor>& inputs) {
    static const char* kMethod = "-[OQTMMProcessNN SetInputBufferArr:]";
    if (inputs.empty()) return 0;
    // A new hand-over replaces one that was never predicted: left in place,
    // the old arrays would be used instead of these, and one wrapping the
    // scratch buffer would dangle once the buffer grows.
    m_inputArr.clear();
    bool scratchUsed = false;
    for (size_t i = 0; i < inputs.size(); ++i) {
        const VexoCoreML::Tensor& t = inputs[i];
        if (t.isNHWC != 0 && scratchUsed) {
            // Converted data lives in the one scratch buffer: a second
            // channels-last input would overwrite (or move) the first.
            m_inputArr.clear();
            m_error = platform::coreml::Error::make(platform::coreml::kErrorInvalidArgument,
                                                    "only one channels-last input per prediction");
            VexoCoreMLLog(4, "ERROR", "[VexoCoreML] %s -- inputArray alloc failed, inputArray:%s, error:%s", kMethod,
                          "(null)", m_error.description().c_str());
            return 3;
        }
        scratchUsed = scratchUsed || t.isNHWC != 0;
        if (i >= m_inputDataArr.size()) {
            m_inputArr.clear();
            m_error = platform::coreml::Error::make(platform::coreml::kErrorInvalidArgument,
                                                    "more inputs than the model has");
            VexoCoreMLLog(4, "ERROR", "[VexoCoreML] %s -- inputArray alloc failed, inputArray:%s, error:%s", kMethod,
                          "(null)", m_error.description().c_str());
            return 3;
        }
        void* data = t.data;
        if (t.isNHWC != 0) {
            m_isNCHW = false;
            data = hwcTochw(t.data, t.dataType, t.height, t.width, t.channel);
        } else {
            m_isNCHW = true;
        }
        m_bitWide = getBitWideFromDataType(t.dataType);
        uint64_t declared = 0;
        const bool sized = checkedProduct({t.batch, t.height, t.width, t.channel}, INT64_MAX, &declared);
        auto array = wrap(data, t.dataType, m_inputDataArr[i], sized ? static_cast<int64_t>(declared) : -1, kMethod);
        if (!array) {
            m_inputArr.clear();
            return 3;
        }
        m_inputArr.push_back(array);
    }
    return 0;
}

int OQTMMProcessNN::SetInputBuffer(const std::string&, void* data, int height, int width, int channel,
                                   int64_t dataType, bool isNCHW) {
    static const char* kMethod = "-[OQTMMProcessNN SetInputBuffer:data:height:width:channel:dataType:isNCHW:]";
    m_isNCHW = isNCHW;
    if (!isNCHW) data = hwcTochw(data, dataType, height, width, channel);
    m_bitWide = getBitWideFromDataType(dataType);
    if (m_inputDataArr.empty()) return 3;
    uint64_t declared = 0;
    const bool sized = checkedProduct({height, width, channel}, INT64_MAX, &declared);
    m_inputArray = wrap(data, dataType, m_inputDataArr[0], sized ? static_cast<int64_t>(declared) : -1, kMethod);
    return m_inputArray ? 0 : 3;
}

int OQTMMProcessNN::SetInputPixelBuffer(const std::string&, platform::cv::PixelBuffer* buffer) {
    if (buffer == nullptr) return 6;
    buffer->retain();
    if (m_inputBuffer != nullptr) m_inputBuffer->release();
    m_inputBuffer = buffer;
    return 0;
}

bool OQTMMProcessNN::outputIsImage() const { return m_outputdsc.type == FeatureType::Image; }

int OQTMMProcessNN::Inference() {
    static const char* kMethod = "-[OQTMMProcessNN Inference]";
    if (!platform::coreml::modelFrameworkAvailable()) return 4;
    m_outputArray.reset();
    if (m_outPixelbuffer != nullptr) m_outPixelbuffer->release();
    m_outPixelbuffer = nullptr;
    m_error = platform::coreml::Error();
    bool failed = false;

    auto keepImage = [&](const std::shared_ptr<ComnModelImgOutput>& img) {
        m_outputImg = img;
        if (img && img->outPixelbuffer != nullptr) m_outPixelbuffer = img->outPixelbuffer->retain();
        failed = !img;
    };

    if (m_inputDataArr.size() == 1 && m_inputDataArr[0].featureType == kMultiArrayFeature) {
        // The single-input entry's array serves when no list was handed over.
        auto input = !m_inputArr.empty() ? m_inputArr[0] : m_inputArray;
        if (!input) {
            m_error = platform::coreml::Error::make(platform::coreml::kErrorInvalidArgument, "no input was set");
            failed = true;
        } else if (outputIsImage()) {
            keepImage(m_model->predictionImgFromPlaceholder(input, &m_error));
        } else {
            auto out = m_model->predictionFromPlaceholder(input, &m_error);
            if (out) m_outputArray = out->multiArray;
            failed = !m_outputArray;
        }
        m_inputArr.clear();
    } else if (m_inputDataArr.size() == 1 && m_inputDataArr[0].featureType == kImageFeature) {
        if (outputIsImage()) {
            m_outPixelbuffer = m_model->predictionImgFromData(m_inputBuffer, &m_error);
            failed = m_outPixelbuffer == nullptr;
        } else {
            auto out = m_model->predictionFromData(m_inputBuffer, &m_error);
            if (out) m_outputArray = out->multiArray;
            failed = !m_outputArray;
        }
        if (m_inputBuffer != nullptr) m_inputBuffer->release();
        m_inputBuffer = nullptr;
    } else {
        if (m_inputDataArr.empty() || m_inputDataArr[0].featureType != kMultiArrayFeature) return 0;
        auto provider = ComnModelInput::initWithMLMultiArrayArr(m_inputArr, m_nameArr);
        if (outputIsImage()) {
            keepImage(m_model->predictionImgOutputFromPlaceholderArr(m_inputArr, &m_error));
        } else {
            auto out = m_model->predictionFromFeatures(*provider, &m_error);
            if (out) m_outputArray = out->multiArray;
            failed = !m_outputArray;
        }
        m_inputArr.clear();
    }
    if (failed) {
        if (m_error.domain.empty())
            m_error = platform::coreml::Error::make(platform::coreml::kErrorPrediction, "prediction gave no output");
        VexoCoreMLLog(4, "ERROR", "[VexoCoreML] %s -- error :%s", kMethod, m_error.description().c_str());
        return 1;
    }
    return 0;
}

void OQTMMProcessNN::GetOutputBuffer(VexoCoreML::Tensor* output) {
    static const char* kMethod = "-[OQTMMProcessNN GetOutputBuffer:]";
    if (output == nullptr) return;
    if (outputIsImage()) {
        output->width = output->height = output->channel = output->batch = 1;
        output->dataType = VexoCoreML::kPixelBufferDataType;
        output->data = m_outPixelbuffer;
        return;
    }
    if (!m_outputArray) {
        VexoCoreMLLog(4, "ERROR", "[VexoCoreML] %s -- no output array", kMethod);
        return;
    }
    output->dataType = m_outputArray->dataType();
    const auto& s = m_outputArray->shape();
    const size_t r = s.size();
    if (r > 2) {
        output->width = static_cast<int32_t>(s[r - 1]);
        output->height = static_cast<int32_t>(s[r - 2]);
        output->channel = static_cast<int32_t>(s[r - 3]);
    } else if (r == 2) {
        output->width = static_cast<int32_t>(s[1]);
        output->height = s[0] == 0 ? 1 : static_cast<int32_t>(s[0]);
        output->channel = 1;
    } else if (r == 1) {
        output->width = 1;
        output->height = 1;
        output->channel = static_cast<int32_t>(s[0]);
    }
    if (m_isNCHW) {
        output->data = m_outputArray->dataPointer();
        return;
    }
    // Channels-last callers get channels-last data, whatever the element type;
    // the record says so, so nobody converts it a second time.
    const int width = platform::coreml::elementSize(output->dataType);
    uint64_t bytes = 0;
    if (width == 0 ||
        !checkedProduct({output->height, output->width, output->channel, width}, SIZE_MAX, &bytes) ||
        !grow(&m_outDataBuff, &m_outDataLen, static_cast<size_t>(bytes))) {
        VexoCoreMLLog(4, "ERROR", "[VexoCoreML] %s -- output buffer of %d x %d x %d cannot be made", kMethod,
                      output->height, output->width, output->channel);
        return;
    }
    VCMLUtils::trans_chw2hwc(m_outDataBuff, m_outputArray->dataPointer(), output->height, output->width,
                             output->channel, width);
    output->data = m_outDataBuff;
    output->isNHWC = 1;
}

int OQTMMProcessNN::getBitWideFromDataType(int64_t dataType) {
    return (dataType == platform::coreml::kMultiArrayDataTypeFloat32 ||
            dataType == platform::coreml::kMultiArrayDataTypeInt32)
               ? 4
               : 8;
}

void* OQTMMProcessNN::hwcTochw(const void* data, int64_t dataType, int height, int width, int channel) {
    const int elementWidth = platform::coreml::elementSize(dataType);
    if (elementWidth == 0 || data == nullptr) return nullptr;
    uint64_t bytes = 0;
    if (!checkedProduct({height, width, channel, elementWidth}, SIZE_MAX, &bytes) ||
        !grow(&m_dataBuff, &m_dataLen, static_cast<size_t>(bytes))) {
        VexoCoreMLLog(4, "ERROR", "[VexoCoreML] %s -- input buffer of %d x %d x %d cannot be made",
                      "-[OQTMMProcessNN hwcTochw:dataType:height:width:channel:]", height, width, channel);
        return nullptr;
    }
    VCMLUtils::trans_hwc2chw(m_dataBuff, data, channel, height, width, elementWidth);
    return m_dataBuff;
}

const std::vector<int64_t>& OQTMMProcessNN::shape() const {
    return m_inputDataArr.empty() ? kNoShape : m_inputDataArr[0].shape;
}

const std::vector<int64_t>& OQTMMProcessNN::stride() const {
    return m_inputDataArr.empty() ? kNoShape : m_inputDataArr[0].strides;
}
