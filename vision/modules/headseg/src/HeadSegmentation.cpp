#include "vision/modules/headseg/src/HeadSegmentation.h"

#include <cmath>
#include <cstdlib>
#include <map>
#include <new>

#include "vision/core/ModelPackage.h"
#include "vision/core/PackageKeys.h"
#include "vision/core/Predictor.h"
#include "vision/core/VisionCommon.h"
#include "vision/modules/internal/OutputValues.h"

namespace vorpa {
namespace beautyengine3 {

using private_utils::predict::ModelOutput;
using private_utils::predict::Predictor;

namespace {

const float kReferenceFace[106][2] = {
    {-0.094971f, 0.151144f}, {-0.09336f, 0.227065f},  {-0.089294f, 0.304166f}, {-0.081319f, 0.381586f},
    {-0.069193f, 0.459182f}, {-0.052547f, 0.535981f}, {-0.032875f, 0.611261f}, {-0.008049f, 0.685606f},
    {0.024174f, 0.756265f},  {0.064731f, 0.822912f},  {0.11191f, 0.884825f},   {0.164065f, 0.942702f},
    {0.220029f, 0.997631f},  {0.278108f, 1.050231f},  {0.341786f, 1.094799f},  {0.415014f, 1.123616f},
    {0.5f, 1.13207f},        {0.584986f, 1.123616f},  {0.658214f, 1.094799f},  {0.721892f, 1.050231f},
    {0.779971f, 0.997631f},  {0.835935f, 0.942702f},  {0.88809f, 0.884825f},   {0.935269f, 0.822912f},
    {0.975826f, 0.756265f},  {1.008049f, 0.685606f},  {1.032875f, 0.611261f},  {1.052547f, 0.535981f},
    {1.069193f, 0.459182f},  {1.081319f, 0.381586f},  {1.089294f, 0.304166f},  {1.09336f, 0.227065f},
    {1.094971f, 0.151144f},  {-0.007016f, 0.062466f}, {0.062117f, -0.006624f}, {0.159912f, -0.025746f},
    {0.260402f, -0.011624f}, {0.357498f, 0.018106f},  {0.642502f, 0.018106f},  {0.739598f, -0.011624f},
    {0.840088f, -0.025746f}, {0.937883f, -0.006624f}, {1.007015f, 0.062466f},  {0.5f, 0.214352f},
    {0.5f, 0.326287f},       {0.5f, 0.440114f},       {0.5f, 0.552338f},       {0.37269f, 0.627825f},
    {0.430461f, 0.639674f},  {0.5f, 0.652266f},       {0.569539f, 0.639674f},  {0.62731f, 0.627825f},
    {0.098222f, 0.210955f},  {0.154045f, 0.176009f},  {0.283686f, 0.191279f},  {0.326661f, 0.241235f},
    {0.267546f, 0.25658f},   {0.147374f, 0.246798f},  {0.673339f, 0.241235f},  {0.716314f, 0.191279f},
    {0.845955f, 0.176009f},  {0.901778f, 0.210955f},  {0.852627f, 0.246798f},  {0.732454f, 0.25658f},
    {0.081003f, 0.047476f},  {0.173043f, 0.043127f},  {0.264444f, 0.054412f},  {0.354234f, 0.072408f},
    {0.645766f, 0.072408f},  {0.735556f, 0.054412f},  {0.826957f, 0.043127f},  {0.918997f, 0.047476f},
    {0.220403f, 0.171435f},  {0.206627f, 0.260818f},  {0.217234f, 0.214726f},  {0.779597f, 0.171435f},
    {0.793373f, 0.260818f},  {0.782765f, 0.214726f},  {0.41333f, 0.227794f},   {0.58667f, 0.227794f},
    {0.366299f, 0.48545f},   {0.633701f, 0.48545f},   {0.324881f, 0.570364f},  {0.675119f, 0.570364f},
    {0.27769f, 0.781648f},   {0.359495f, 0.759397f},  {0.443554f, 0.748754f},  {0.5f, 0.754422f},
    {0.556447f, 0.748754f},  {0.640505f, 0.759397f},  {0.72231f, 0.781648f},   {0.670297f, 0.862589f},
    {0.594328f, 0.920659f},  {0.5f, 0.936438f},       {0.405672f, 0.920659f},  {0.329703f, 0.862589f},
    {0.300374f, 0.78791f},   {0.400305f, 0.792216f},  {0.5f, 0.800824f},       {0.599695f, 0.792216f},
    {0.699626f, 0.78791f},   {0.604309f, 0.833463f},  {0.5f, 0.849886f},       {0.395691f, 0.833463f},
    {0.217234f, 0.214726f},  {0.782765f, 0.214726f},
};


}  // namespace

const std::vector<cv::Point2f>& ReferenceFace() {
    static const std::vector<cv::Point2f> face = [] {
        std::vector<cv::Point2f> pts;
        for (const auto& p : kReferenceFace) pts.emplace_back(p[0], p[1]);
        return pts;
    }();
    return face;
}

HeadSegmentation::HeadSegmentation() : m_key(package::packageKey("headseg")) {}

HeadSegmentation::~HeadSegmentation() = default;

int HeadSegmentation::InitModel(const std::string& path) {
    unsigned char* data = nullptr;
    int len = 0;
    if (ReadFileToBuf(path.c_str(), &data, len) != 0) {
        VorpaLog("Fails read model_path: %s\n", path.c_str());
        return VORPA_ERR_MODEL_LOAD;
    }
    const int rc = InitModelFromBuff(data, static_cast<unsigned int>(len));
    std::free(data);
    return rc;
}

int HeadSegmentation::InitModelFromBuff(const unsigned char* buffer, unsigned int length) {
    if (!m_predictor) {
        m_predictor.reset(new (std::nothrow) Predictor());
        if (!m_predictor) return VORPA_ERR_ALLOC;
    }
    package::ModelPackage pack(m_key);
    if (!buffer || length == 0 || length > unsigned(INT32_MAX) ||
        pack.InitFromBuf(reinterpret_cast<const char*>(buffer), int(length)) != 0) {
        VorpaLog("InitModel fails\n");
        return VORPA_ERR_MODEL_LOAD;
    }
    std::map<std::string, std::string> model;
    if (pack.Extract("base", model) != 0) {
        VorpaLog("Model name your want to get is not exist\n");
        return VORPA_ERR_MODEL_LOAD;
    }
    if (!model.count("config") || !model.count("weight")) {
        VorpaLog("Model your provide not contain config or weight\n");
        return VORPA_ERR_MODEL_LOAD;
    }
    const std::string& weight = model["weight"];
    m_inputSize = cv::Size();
    return m_predictor->Init(model["config"], weight.data(), static_cast<int>(weight.size()), {"data"}, {"prob"}, 8,
                             128) == 0
               ? VORPA_OK
               : VORPA_ERR_FAILED;
}

int HeadSegmentation::ProcessInt8(cv::Mat& crop, int, unsigned char* mask) {
    if (!mask || crop.empty() || !m_predictor || !m_predictor->ready()) return VORPA_ERR_FAILED;
    if (crop.size() != m_inputSize) {
        if (m_predictor->NetReshape(crop.cols, crop.rows) != 0) return VORPA_ERR_FAILED;
        m_inputSize = crop.size();
    }
    cv::Mat input = crop.isContinuous() ? crop : crop.clone();
    if (m_predictor->Predict(input) != 0) return VORPA_ERR_FAILED;
    const ModelOutput prob = m_predictor->GetRawOutput("prob");
    // Two values for each crop pixel, or the mask cannot be read.
    if (!prob.data || prob.channels != 2 || prob.width != crop.cols || prob.height != crop.rows) {
        return VORPA_ERR_FAILED;
    }
    for (int64_t k = 0; k < int64_t(crop.rows) * crop.cols; ++k) {
        const float v = modules::OutputValueAt(prob, 2 * k + 1) * 255.0f;
        mask[k] = v > 0.0f ? (v >= 255.0f ? 255 : static_cast<unsigned char>(v)) : 0;
    }
    return VORPA_OK;
}

}  // namespace beautyengine3
}  // namespace vorpa
