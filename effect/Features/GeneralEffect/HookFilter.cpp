#include "effect/Features/GeneralEffect/HookFilter.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

#include "effect/Features/GeneralEffect/GrabFrameFilter.h"
#include "effect/Features/GeneralEffect/SegMaskInfo.h"
#include "effect/base/EffectOperations.h"
#include "effect/effect_framework/protocol/EffectInterface.h"
#include "effect/effect_framework/algorithm/AlgorithmResultMatting.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/RenderDevice.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/Texture.h"
#include "render_core/core/TextureManager.h"

namespace VQE {

namespace {

constexpr const char* kCpuImageKey = "inputTexture_TImage";

// Frame-bundle keys whose handles hold the matting layout.  The command's name
// comes from a script, and a handle of another kind (raw image bytes, other
// records) must never be read as a matting record.
bool isMattingKey(const std::string& name) {
    static const std::string suffix = "_matting";
    return name == "matting" || name == "skyseg" ||
           (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0);
}

// The matting mask of a record, or an empty Mat when the record is missing or
// claims more bytes than it holds.
cv::Mat maskOf(const algorithm_result_matting_st* matting) {
    if (!matting || matting->mask_width <= 0 || matting->mask_height <= 0) return cv::Mat();
    if (static_cast<int64_t>(matting->mask_width) * matting->mask_height >
        static_cast<int64_t>(sizeof(matting->mask))) {
        return cv::Mat();
    }
    return cv::Mat(matting->mask_height, matting->mask_width, CV_8UC1, const_cast<uint8_t*>(matting->mask));
}

}  // namespace

HookFilter::HookFilter(bool useFrameBuffer) {
    m_className = "HookFilter";
    m_useRenderTarget = useFrameBuffer;
    m_needBlend = true;
    m_hasDepth = false;
    if (m_param) m_param->enable = true;
    // Aliased outputs and kept textures must never be lent out.
    m_reuseForbidLevel = 0x7fff;
    setTag("HookFilter" + std::to_string(reinterpret_cast<uintptr_t>(this)));
}

HookFilter::~HookFilter() {
    VQE_LOGE("------- -------- %s destruct OX%p", "~HookFilter", static_cast<void*>(this));
    if (m_param && m_param->enable && !m_useRenderTarget) {
        auto it = m_privateTextures.find("notUseFrameBuffer");
        if (it != m_privateTextures.end() && it->second && m_savedTextureId != 0) {
            // The alias shared the input's GL name; the texture deletes its own.
            it->second->setTextureId(m_savedTextureId);
        }
    }
    m_privateTextures.clear();
    m_segMaskInfos.clear();
    if (m_innerProtocol) m_innerProtocol->setPipelineDirty();
    for (const std::string& name : m_resultNames) m_results.Remove(name);
    m_results = VRC::CBundle();
    m_scaleFilter.reset();
    m_commands.clear();
}

void HookFilter::registerMaker() {
    FeatureHookFilter::setMaker([](int flag) -> FeatureHookFilter* { return new HookFilter(flag != 0); });
}

bool HookFilter::draw(VRC::CBundle& bundle) {
    if (m_innerProtocol) {
        m_innerProtocol->setInputTexture(m_inputTexture.get(), 0);
        m_innerProtocol->setOutputTexture(getOutputTexture());
        m_innerProtocol->draw(bundle);
    }
    if (m_renderEngine) m_renderEngine->render();
    return true;
}

int32_t HookFilter::checkResExistOrLoaded() {
    return m_innerProtocol ? m_innerProtocol->checkResExistOrLoaded() : RES_STATUS_READY;
}

VRC::Texture* HookFilter::getOutputTexture() {
    if (m_useRenderTarget) return VQEFilter::getOutputTexture();
    auto it = m_privateTextures.find("notUseFrameBuffer");
    if (it != m_privateTextures.end()) return it->second.get();
    if (!m_renderEngine || !m_viewport.isValid()) return nullptr;
    VRC::SharePtr<VRC::Texture> texture(m_renderEngine->getTextureManager()->createTexture(
        m_tag, VRC::TT_2D, m_viewport.m_width, m_viewport.m_height, 0, VRC::PF_RGBA8, nullptr, false));
    if (!texture) return nullptr;
    m_privateTextures["notUseFrameBuffer"] = texture;
    return texture.get();
}

void HookFilter::setViewport(const VRC::Viewport& viewport) {
    VQEFilter::setViewport(viewport);
    if (m_useRenderTarget) checkRenderEnv(m_viewport, VRC::SharePtr<VRC::Texture>());
    if (m_innerProtocol) m_innerProtocol->setViewport(viewport);
}

void HookFilter::processNewFrame(VRC::CBundle& bundle, int32_t) {
    if (!m_commands.empty()) takeCpuCopy(bundle);
    processCPUAlgorithm(bundle);
    if (isSwitchedOn()) {
        if (m_useRenderTarget) {
            if (!checkRenderEnv(m_viewport, VRC::SharePtr<VRC::Texture>())) return;
            applyRenderPipeline();
            blendTexture();
            if (!draw(bundle)) renderNow();
        } else {
            VRC::Texture* output = getOutputTexture();
            VRC::Texture* input = m_inputTexture.get();
            if (output && input && m_renderEngine) {
                if (output->getTextureId() != input->getTextureId() && m_savedTextureId == 0)
                    m_savedTextureId = output->getTextureId();
                m_renderEngine->getTextureManager()->copyTexture(output, input);
            }
        }
    }
    notifyAllTarget(bundle);
}

void HookFilter::notifyAllTarget(VRC::CBundle& bundle) {
    if (!m_chained) return;
    if (m_innerProtocol) {
        m_innerProtocol->afterDraw(bundle);
        notifyAllTargetPure(bundle, m_innerProtocol->getStageOutputTexture());
        return;
    }
    if (m_useRenderTarget) {
        VQEFilter::notifyAllTarget(bundle);
    } else {
        afterDraw(bundle);
        notifyAllTargetPure(bundle, isSwitchedOn() ? getOutputTexture() : m_inputTexture.get());
    }
}

bool HookFilter::takeCpuCopy(VRC::CBundle&) {
    if (!m_renderEngine || !m_inputTexture) return false;
    const int w = static_cast<int>(static_cast<float>(m_inputTexture->getWidth()) * 0.1f);
    const int h = static_cast<int>(static_cast<float>(m_inputTexture->getHeight()) * 0.1f);
    if (w <= 0 || h <= 0) return false;
    const VRC::Viewport viewport(0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h));
    if (!m_scaleFilter) {
        m_scaleFilter.reset(new VQEFilter());
        m_scaleFilter->setTag("hook_scale_filter");
    }
    m_scaleFilter->setViewport(viewport);
    m_scaleFilter->attachRenderEngine(m_renderEngine);
    m_scaleFilter->setInputTexture(m_inputTexture.get(), 0);
    VRC::CBundle scratch;
    m_scaleFilter->processNewFrame(scratch, 0);
    VRC::Texture* scaled = m_scaleFilter->getOutputTexture();
    if (!scaled) return false;
    // A copy of another size is remade: a stale larger image would be read
    // with the old layout.
    if (w != m_cpuWidth || h != m_cpuHeight) {
        m_cpuImage.assign(static_cast<size_t>(w) * h * 4, 0);
        m_cpuWidth = w;
        m_cpuHeight = h;
    }
    m_renderEngine->getRenderDevice()->readPixels(viewport, VRC::PF_RGBA8, m_cpuImage.data(), scaled);
    m_results.SetHandle(kCpuImageKey, m_cpuImage.data());
    return true;
}

void HookFilter::processCPUAlgorithm(VRC::CBundle& bundle) {
    while (m_commands.size() > MAX_COMMANDS) m_commands.pop_front();
    while (!m_commands.empty()) {
        VRC::SharePtr<GFCommandBase> command = m_commands.front();
        m_commands.pop_front();
        if (command->kind != GF_COMMAND_HOOK) continue;
        if (!m_results.GetHandle(kCpuImageKey) || m_cpuImage.empty()) continue;
        auto* hook = static_cast<GFCommandHook*>(command.get());
        cv::Mat rgba(m_cpuHeight, m_cpuWidth, CV_8UC4, m_cpuImage.data());
        cv::Mat bgr;
        cv::cvtColor(rgba, bgr, cv::COLOR_RGBA2BGR);
        switch (hook->hookKind) {
            case HOOK_FRAME_BRIGHTNESS: {
                cv::Mat viz;
                cv::resize(bgr, viz, cv::Size(std::max(1, bgr.cols / 2), std::max(1, bgr.rows / 2)));
                cv::cvtColor(viz, viz, cv::COLOR_BGR2Lab);
                double sum = 0.0;
                for (int y = 0; y < viz.rows; ++y)
                    for (int x = 0; x < viz.cols; ++x)
                        sum += std::log(viz.at<cv::Vec3b>(y, x)[0] / 255.0 + 1e-6);
                const float v = static_cast<float>(std::exp(sum / static_cast<double>(viz.total())));
                VQE_LOGD("hook calculate CPU data: cmd->what : %d value : %f", hook->hookKind, v);
                m_results.SetFloat(hook->name, v);
                break;
            }
            case HOOK_BACKGROUND_BRIGHTNESS: {
                if (!isMattingKey(hook->name)) break;
                cv::Mat mask = maskOf(static_cast<algorithm_result_matting_st*>(bundle.GetHandle(hook->name)));
                if (mask.empty()) break;
                cv::Mat small;
                cv::resize(mask, small, cv::Size(std::max(1, bgr.cols / 5), std::max(1, bgr.rows / 5)));
                cv::Mat inverted;
                small.convertTo(inverted, CV_32F, -1.0 / 255.0, 1.0);
                const double s = cv::sum(inverted)[0];
                float f = 0.1f;
                if (s > 0.0) {
                    cv::Mat bgr32;
                    bgr.convertTo(bgr32, CV_32FC3);
                    cv::Mat fitted;
                    cv::resize(bgr32, fitted, inverted.size());
                    double acc = 0.0;
                    for (int y = 0; y < fitted.rows; ++y)
                        for (int x = 0; x < fitted.cols; ++x) {
                            const cv::Vec3f& p = fitted.at<cv::Vec3f>(y, x);
                            acc += std::max(p[0], std::max(p[1], p[2])) * inverted.at<float>(y, x);
                        }
                    const double v = acc / s;
                    f = static_cast<float>(std::min(0.5, std::max(0.0, 0.4 + (55.0 - v) * 0.0034615384615384616)));
                }
                const float value = f * 0.875f;
                VQE_LOGD("hook calculate CPU data: cmd->what : %d value : %f", hook->hookKind, value);
                m_results.SetFloat(hook->name, value);
                break;
            }
            case HOOK_MASK_RECT: {
                if (!isMattingKey(hook->name)) break;
                cv::Mat mask = maskOf(static_cast<algorithm_result_matting_st*>(bundle.GetHandle(hook->name)));
                if (mask.empty()) break;
                vqe_rectf_t r;
                GrabFrameFilter::attachSegmentMaskRect(mask.data, mask.cols, mask.rows, r);
                // Texture coordinates with y pointing up.
                const std::vector<float> rect = {r.x, 1.f - r.y, r.width, 1.f - r.height};
                VQE_LOGD("hook calculate CPU data (CPU_matting_rect UV coord : left top right bottom): cmd->what : %d "
                         "value : %f %f %f %f ",
                         hook->hookKind, rect[0], rect[1], rect[2], rect[3]);
                m_results.SetFloatArray(hook->name, rect);
                break;
            }
            case HOOK_REMOVE:
                m_results.Remove(hook->name);
                break;
            default:
                break;
        }
    }
}

void HookFilter::pushCommand(GFCommandBase* command) {
    if (command) m_commands.emplace_back(command);
}

void HookFilter::pushHookCommand(const std::string& name, int32_t hookKind) {
    pushHookCommand(name, hookKind, 0.f, 0.f, {}, name);
}

void HookFilter::pushHookCommand(const std::string& name, int32_t hookKind, float value1, float value2,
                                 const std::vector<float>& values, const std::string& text) {
    auto* hook = new GFCommandHook();
    hook->name = name;
    hook->hookKind = hookKind;
    hook->value1 = value1;
    hook->value2 = value2;
    hook->values = values;
    hook->text = text;
    pushCommand(hook);
}

float HookFilter::getFloatData(const std::string& name) {
    if (!m_results.ContainsKey(name)) return 0.f;
    const float v = m_results.GetFloat(name);
    m_results.Remove(name);
    return v;
}

std::vector<float> HookFilter::getFloatArray(const std::string& name) {
    std::vector<float> out;
    if (const std::vector<float>* values = m_results.GetFloatArray(name)) out = *values;
    m_results.Remove(name);
    return out;
}

void HookFilter::setSegMaskInfo(const std::string& name, SegMaskInfo* info) {
    if (info) {
        m_segMaskInfos[name] = info;
    } else {
        m_segMaskInfos.erase(name);
    }
}

SegMaskInfo* HookFilter::getSegMaskInfo(const std::string& name) {
    auto it = m_segMaskInfos.find(name);
    SegMaskInfo* info = it == m_segMaskInfos.end() ? nullptr : it->second.get();
    if (info && info->isValid() && info->getTexturePtr()) return info;
    // The frame-grab filter keeps its records in the render cache; the
    // effect's lookup logs the miss itself.
    if (auto* effect = dynamic_cast<EffectOperations*>(m_effectInterface))
        return effect->getRenderCacheSegMaskInfo(name);
    VQE_LOGD("HookFilter cannot getSegMaskInfo %s  !!!!!!", name.c_str());
    return nullptr;
}

}  // namespace VQE
