#include "effect/Features/GeneralEffect/GrabPixloopFilter.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "effect/Features/GeneralEffect/RCResultAlgorithm.h"
#include "effect/base/EffectManager.h"
#include "effect/base/RCResultTexture.h"
#include "effect/base/RenderCache.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"
#include "effect/effect_framework/algorithm/AlgorithmResultHairColor.h"
#include "effect/effect_framework/algorithm/AlgorithmResultHand.h"
#include "effect/effect_framework/algorithm/AlgorithmResultHeadSeg.h"
#include "effect/effect_framework/algorithm/AlgorithmResultMatting.h"
#include "effect/effect_framework/algorithm/AlgorithmResultPetFace.h"
#include "effect/effect_framework/algorithm/AlgorithmResultSkeleton.h"
#include "effect/effect_framework/luasystem/LuaPlus.h"
#include "foundation/Lua/LuaSandbox.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/CBundle.h"
#include "render_core/core/Texture.h"
#include "render_core/core/Vec3.h"
#include "render_core/framework/geometry/Delaunay.h"
#include "render_core/util/string/StringUtil.h"

namespace VQE {

namespace {

constexpr const char* kRequiredKeys[] = {"maskAlgorithm", "attPos", "inputTexture", "resultTexture",
                                         "gridSize",      "flowX",  "flowY"};

float paramFloat(const GFCommandCPUAlgorithm& command, const char* key) {
    auto it = command.params.find(key);
    return it == command.params.end() ? 0.f : VRC::StringUtil::str2num<float>(it->second);
}

}  // namespace

GrabPixloopFilter::GrabPixloopFilter() { m_className = "GrabPixloopFilter"; }

GrabPixloopFilter::~GrabPixloopFilter() { m_maskImage = GrabCpuImage(); }

bool GrabPixloopFilter::validCommand(const GFCommandCPUAlgorithm& command, int* gridSize) {
    for (const char* key : kRequiredKeys) {
        if (command.params.find(key) == command.params.end()) {
            VQE_LOGE("GrabPixloopFilter: pixel-loop command without \"%s\" dropped", key);
            return false;
        }
    }
    const std::string& grid = command.params.at("gridSize");
    const double g = VRC::StringUtil::isNumber(grid) ? VRC::StringUtil::str2num<double>(grid) : 0.0;
    if (!VRC::StringUtil::isNumber(grid) || !(g >= 1.0) || g > 1e6) {
        VQE_LOGE("GrabPixloopFilter: pixel-loop command with gridSize \"%s\" dropped", grid.c_str());
        return false;
    }
    if (gridSize) *gridSize = static_cast<int>(g);
    return true;
}

void GrabPixloopFilter::grabAlgorithm(VRC::CBundle& bundle, RenderCache* cache, GFCommandCPUAlgorithm* command) {
    if (!cache || !command || !validCommand(*command)) return;
    EffectManager* manager = m_effectInterface && m_effectInterface->isEffectManager()
                                 ? static_cast<EffectManager*>(m_effectInterface)
                                 : nullptr;
    m_frameOrient = manager ? manager->frameBundle().GetInt("frameOrient") : bundle.GetInt("frameOrient");
    if (!getMattingResult(command, bundle)) return;

    const std::string& meshName = command->params.at("attPos");
    VRC::SharePtr<RCResultBase> old = cache->getRenderResult(meshName);
    VRC::SharePtr<RCResultPixloopVertex> mesh(dynamic_cast<RCResultPixloopVertex*>(old.get()));
    if (!mesh) mesh = new RCResultPixloopVertex(meshName);
    calcVertexPoints(command, mesh->m_positions, mesh->m_flow, mesh->m_indices);
    cache->setRenderResult(meshName, VRC::SharePtr<RCResultBase>(mesh.get()));
    m_publishedNames.insert(meshName);
    m_publishedNames.insert(command->params.at("inputTexture"));

    const std::string& maskName = command->params.at("resultTexture");
    vqe_rectf_t region{0.f, 0.f, 1.f, 1.f};
    VRC::SharePtr<RCResultBase> previous = cache->getRenderResult(maskName);
    if (auto* record = dynamic_cast<RCResultTexture*>(previous.get())) {
        if (record->getWidth() == static_cast<float>(m_maskImage.width) &&
            record->getHeight() == static_cast<float>(m_maskImage.height))
            region = record->getRegion();
    }
    VRC::SharePtr<RCResultTexture> maskRecord(new RCResultTexture(
        maskName, region, static_cast<float>(m_maskImage.width), static_cast<float>(m_maskImage.height)));
    VRC::SharePtr<VRC::Texture> texture = uploadImage(m_maskImage, maskName);
    maskRecord->setTexture(texture.get(), VRC::PF_RGBA8);
    cache->setRenderResult(maskName, VRC::SharePtr<RCResultBase>(maskRecord.get()));
    m_publishedNames.insert(maskName);
}

bool GrabPixloopFilter::getMattingResult(GFCommandCPUAlgorithm* command, VRC::CBundle& bundle) {
    const uint8_t* maskBytes = nullptr;
    int maskW = 0;
    int maskH = 0;
    const std::string algorithm = command ? command->params["maskAlgorithm"] : std::string();
    if (algorithm == "matting") {
        // The app's bridge result shares the key under a tag of its own; it is no mask record.
        const char* tag = bundle.GetHandleType("matting");
        auto* result = tag && std::strcmp(tag, algorithm_result_matting_st::kTypeTag) != 0
                           ? nullptr
                           : static_cast<algorithm_result_matting_st*>(bundle.GetHandle("matting"));
        if (result) {
            VQE_LOG(8, "%s [%s %d] matting result realW = %d, realH = %d", "GrabPixloopFilter", __FUNCTION__,
                    __LINE__, result->mask_width, result->mask_height);
            if (result->mask_width > 0 && result->mask_height > 0 &&
                static_cast<int64_t>(result->mask_width) * result->mask_height <=
                    static_cast<int64_t>(algorithm_result_matting_st::kMaskBytes)) {
                maskBytes = result->mask;
                maskW = result->mask_width;
                maskH = result->mask_height;
            }
        } else {
            VQE_LOG(8, "%s [%s %d] pixloop: matting result is null", "GrabPixloopFilter", __FUNCTION__, __LINE__);
        }
    } else if (algorithm == "haircolor") {
        auto* result = static_cast<algorithm_result_hair_color_st*>(bundle.GetHandle("haircolor"));
        if (result) {
            VQE_LOG(8, "%s [%s %d] hair result realW = %d, realH = %d", "GrabPixloopFilter", __FUNCTION__, __LINE__,
                    result->width, result->height);
            if (result->width > 0 && result->height > 0 &&
                static_cast<int64_t>(result->width) * result->height <=
                    static_cast<int64_t>(algorithm_result_hair_color_st::kMaskBytes)) {
                maskBytes = result->mask;
                maskW = result->width;
                maskH = result->height;
            }
        } else {
            VQE_LOG(8, "%s [%s %d] pixloop: hair result is null", "GrabPixloopFilter", __FUNCTION__, __LINE__);
        }
    }
    if (m_cpuImage.empty() || m_cpuImage.width <= 0 || m_cpuImage.height <= 0) {
        VQE_LOGE("GrabPixloopFilter: no frame image to lay the mask over");
        return false;
    }
    cv::Mat mask;
    if (maskBytes) {
        VQE_LOG(8, "%s [%s %d] pixloop : other", "GrabPixloopFilter", __FUNCTION__, __LINE__);
        cv::Mat grey(maskH, maskW, CV_8UC1, const_cast<uint8_t*>(maskBytes));
        cv::cvtColor(grey, mask, cv::COLOR_GRAY2RGBA);
    } else {
        VQE_LOG(8, "%s [%s %d] pixloop: matting data is null", "GrabPixloopFilter", __FUNCTION__, __LINE__);
        mask = cv::Mat(kDefaultMaskRows, kDefaultMaskCols, CV_8UC4, cv::Scalar(0, 0, 0, 255));
    }
    VQE_LOG(8, "%s [%s %d] pixloop: 4ch size =[%d,%d], img size = [%d,%d]", "GrabPixloopFilter", __FUNCTION__,
            __LINE__, mask.cols, mask.rows, m_cpuImage.width, m_cpuImage.height);
    VQE_LOG(8, "%s [%s %d] pixloop: mattingImg channel = %d, ori channel = %d", "GrabPixloopFilter", __FUNCTION__,
            __LINE__, mask.channels(), 4);
    cv::Mat resized;
    cv::resize(mask, resized, cv::Size(m_cpuImage.width, m_cpuImage.height), 0, 0, cv::INTER_LINEAR);

    const int W = static_cast<int>(m_viewport.m_width);
    const int H = static_cast<int>(m_viewport.m_height);
    const int r = resized.rows;
    const int c = resized.cols;
    cv::Mat fitted;
    cv::Mat padded;
    if (static_cast<float>(r) / static_cast<float>(c) < (W != 0 ? static_cast<float>(H) / static_cast<float>(W) : 0.f)) {
        const int height = c != 0 ? static_cast<int>(static_cast<int64_t>(r) * W / c) : 0;
        if (W <= 0 || height <= 0) {
            VQE_LOGE("GrabPixloopFilter: mask cannot be fitted into %d x %d", W, H);
            return false;
        }
        cv::resize(resized, fitted, cv::Size(W, height), 0, 0, cv::INTER_LINEAR);
        const int pad = static_cast<int>((static_cast<unsigned>(H) - static_cast<unsigned>(height)) >> 1);
        cv::copyMakeBorder(fitted, padded, pad, pad, 0, 0, cv::BORDER_CONSTANT, cv::Scalar(0, 0, 0, 0));
    } else {
        const int width = r != 0 ? static_cast<int>(static_cast<int64_t>(c) * H / r) : 0;
        if (H <= 0 || width <= 0) {
            VQE_LOGE("GrabPixloopFilter: mask cannot be fitted into %d x %d", W, H);
            return false;
        }
        cv::resize(resized, fitted, cv::Size(width, H), 0, 0, cv::INTER_LINEAR);
        const int pad = static_cast<int>((static_cast<unsigned>(W) - static_cast<unsigned>(width)) >> 1);
        cv::copyMakeBorder(fitted, padded, 0, 0, pad, pad, cv::BORDER_CONSTANT, cv::Scalar(0, 0, 0, 0));
    }
    const size_t bytes = static_cast<size_t>(padded.rows) * padded.cols * 4;
    if (m_maskImage.pixels.size() != bytes) m_maskImage.pixels.assign(bytes, 0);
    m_maskImage.width = padded.cols;
    m_maskImage.height = padded.rows;
    for (int y = 0; y < padded.rows; ++y)
        std::memcpy(m_maskImage.pixels.data() + static_cast<size_t>(y) * padded.cols * 4, padded.ptr(y),
                    static_cast<size_t>(padded.cols) * 4);
    VQE_LOG(8, "%s [%s %d] pixloop: test size = %d,%d, inputTexData size = %d,%d", "GrabPixloopFilter", __FUNCTION__,
            __LINE__, padded.rows, padded.cols, m_cpuImage.height, m_cpuImage.width);
    return true;
}

void GrabPixloopFilter::applyMaskOperator(uint8_t* grey, size_t count) {
    LuaPlus::LuaObject fn;
    if (!hasScript() || !getLuaObject("maskOperator", fn) || !fn.IsFunction()) return;
    LuaSandbox::ScopedPackageFolder own(scriptState(), m_scriptFolder);
    const LuaPlus::LuaFunction op(fn);
    for (size_t i = 0; i < count; ++i) {
        LuaPlus::LuaObject value = op.callForValue(m_luaSelf, static_cast<int>(grey[i]));
        if (!value.IsNumber()) {
            VQE_LOGE("GrabPixloopFilter: maskOperator failed at pixel %zu; the rest of the mask stays", i);
            break;
        }
        const double v = value.ToNumber();
        grey[i] = static_cast<uint8_t>(std::isnan(v) ? 0.0 : std::min(255.0, std::max(0.0, v)));
    }
    disableIfOverBudget();
}

bool GrabPixloopFilter::calcVertexPoints(GFCommandCPUAlgorithm* command, std::vector<float>& positions,
                                         std::vector<float>& flow, std::vector<uint16_t>& indices) {
    int g = 1;
    if (!command || !validCommand(*command, &g)) return false;
    if (m_maskImage.empty()) return false;
    const float W = static_cast<float>(m_viewport.m_width);
    const float H = static_cast<float>(m_viewport.m_height);
    if (!(W > 0.f) || !(H > 0.f)) return false;

    cv::Mat rgba(m_maskImage.height, m_maskImage.width, CV_8UC4, m_maskImage.pixels.data());
    cv::Mat grey;
    cv::cvtColor(rgba, grey, cv::COLOR_RGBA2GRAY);
    applyMaskOperator(grey.data, grey.total());
    if (cv::countNonZero(grey) == 0) grey.setTo(255);
    // The letterbox padding (alpha 0) drops out of the mask.
    for (int y = 0; y < grey.rows; ++y) {
        uint8_t* row = grey.ptr(y);
        const uint8_t* alpha = rgba.ptr(y);
        for (int x = 0; x < grey.cols; ++x)
            row[x] = static_cast<uint8_t>(static_cast<float>(row[x]) * (static_cast<float>(alpha[x * 4 + 3]) / 255.f));
    }
    std::vector<std::vector<cv::Point>> contours;
    std::vector<cv::Vec4i> hierarchy;
    cv::findContours(grey.clone(), contours, hierarchy, cv::RETR_CCOMP, cv::CHAIN_APPROX_NONE);

    std::vector<float> boundary;
    std::vector<float> interior;
    std::vector<float> weights;
    int d = 2 * g;
    for (;;) {
        boundary = {0.f, 0.f, 0.f, 0.f, 1.f, 0.f, 1.f, 1.f, 0.f, 1.f, 0.f, 0.f};
        interior.clear();
        weights.clear();
        for (const auto& contour : contours)
            for (size_t k = 0; k < contour.size(); k += static_cast<size_t>(d)) {
                boundary.push_back(static_cast<float>(contour[k].x) / W);
                boundary.push_back(static_cast<float>(contour[k].y) / H);
                boundary.push_back(0.f);
            }
        for (int y = 0; y < grey.rows; y += d) {
            const uint8_t* row = grey.ptr(y);
            for (int x = 0; x < grey.cols; x += d) {
                if (row[x] <= 128) continue;
                bool inside = false;
                double nearest = -1.0;
                for (const auto& contour : contours) {
                    const double dist = cv::pointPolygonTest(contour, cv::Point2f(static_cast<float>(x),
                                                                                  static_cast<float>(y)),
                                                             true);
                    if (dist > 0.0) inside = true;
                    const double a = std::fabs(dist);
                    if (nearest < 0.0 || a < nearest) nearest = a;
                }
                if (!inside) continue;
                interior.push_back(static_cast<float>(x) / W);
                interior.push_back(static_cast<float>(y) / H);
                interior.push_back(0.f);
                weights.push_back(nearest > static_cast<double>(g) ? 1.f
                                                                   : static_cast<float>(nearest / static_cast<double>(g)));
            }
        }
        const size_t points = boundary.size() / 3 + interior.size() / 3;
        if (points <= kMaxVertices) break;
        VQE_LOGW("GrabPixloopFilter: %zu mesh points exceed 16-bit indices; step %d becomes %d", points, d, d * 2);
        d *= 2;
    }
    m_lastStep = d;

    positions.clear();
    positions.insert(positions.end(), boundary.begin(), boundary.end());
    positions.insert(positions.end(), interior.begin(), interior.end());
    calcFlowDir(command, boundary, interior, weights, flow);

    indices.clear();
    std::vector<VRC::Vec3> points;
    points.reserve(positions.size() / 3);
    for (size_t i = 0; i + 2 < positions.size(); i += 3) points.emplace_back(positions[i], positions[i + 1], 0.f);
    VRC::Delaunay delaunay;
    delaunay.triangulate(points);
    for (const VRC::Triangle& t : delaunay.getTriangles()) {
        if (!t.m_p1 || !t.m_p2 || !t.m_p3) continue;
        indices.push_back(static_cast<uint16_t>(t.m_p1->m_index));
        indices.push_back(static_cast<uint16_t>(t.m_p2->m_index));
        indices.push_back(static_cast<uint16_t>(t.m_p3->m_index));
    }
    return true;
}

void GrabPixloopFilter::calcFlowDir(GFCommandCPUAlgorithm* command, const std::vector<float>& boundary,
                                    const std::vector<float>& interior, const std::vector<float>& weights,
                                    std::vector<float>& flow) {
    const float fx = command ? paramFloat(*command, "flowX") : 0.f;
    const float fy = command ? paramFloat(*command, "flowY") : 0.f;
    const float theta = static_cast<float>(m_frameOrient) * 1.5707964f;
    const size_t b = boundary.size() / 3;
    const size_t n = interior.size() / 3;
    flow.assign(2 * (b + n), 0.f);
    const float c = std::cos(theta);
    const float s = std::sin(theta);
    for (size_t k = 0; k < n && k < weights.size(); ++k) {
        flow[2 * (b + k)] = (fx * c + fy * s) * weights[k];
        flow[2 * (b + k) + 1] = (fy * c - fx * s) * weights[k];
    }
}

}  // namespace VQE
