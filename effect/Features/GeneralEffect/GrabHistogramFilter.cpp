#include "effect/Features/GeneralEffect/GrabHistogramFilter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "effect/base/RCResultTexture.h"
#include "effect/base/RenderCache.h"
#include "effect/effect_framework/event/VqeEvents.h"
#include "effect/effect_framework/protocol/EffectInterface.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/CBundle.h"
#include "render_core/core/Command.h"
#include "render_core/core/Program.h"
#include "render_core/core/ProgramManager.h"
#include "render_core/core/RenderDevice.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/RenderObject.h"
#include "render_core/core/RenderPipeline.h"
#include "render_core/core/RenderState.h"
#include "render_core/core/RenderTarget.h"
#include "render_core/core/Texture.h"
#include "render_core/core/TextureManager.h"
#include "render_core/core/TextureState.h"

namespace VQE {

namespace {

constexpr char kPassName[] = "rgb2ycbcb";

constexpr char kVertex[] = R"(attribute vec3 attPosition;
attribute vec2 attUV;
varying vec2 textureCoordinate;
void main() {
    gl_Position = vec4(attPosition, 1.0);
    textureCoordinate = attUV;
}
)";

// Studio-range BT.601: Y = 16/255 + (65.738 R + 129.057 G + 25.064 B) / 256,
// the chroma channels centred on 128/255.
constexpr char kYCbCrFragment[] = R"(precision highp float;
varying vec2 textureCoordinate;
uniform sampler2D inputImageTexture;
const mat3 toYCbCr = mat3(0.25679, -0.14822, 0.43922,
                          0.50413, -0.29099, -0.36779,
                          0.09791, 0.43922, -0.07143);
const vec3 offsetYCbCr = vec3(0.0627, 0.5020, 0.5020);
void main() {
    vec3 c = texture2D(inputImageTexture, textureCoordinate).rgb;
    gl_FragColor = vec4(toYCbCr * c + offsetYCbCr, 1.0);
}
)";

const float kQuadPositions[12] = {-1.f, -1.f, 0.f, 1.f, -1.f, 0.f, -1.f, 1.f, 0.f, 1.f, 1.f, 0.f};
const float kQuadUVs[8] = {0.f, 0.f, 1.f, 0.f, 0.f, 1.f, 1.f, 1.f};
const unsigned short kQuadIndices[6] = {0, 1, 2, 1, 3, 2};

// Running sum added in double, each sum stored as float and continued from it.
void cumulate(std::array<float, GrabHistogramFilter::kBins>& values) {
    float sum = 0.f;
    for (float& v : values) {
        sum = static_cast<float>(static_cast<double>(sum) + static_cast<double>(v));
        v = sum;
    }
}

}  // namespace

GrabHistogramFilter::GrabHistogramFilter() {
    m_className = "GrabHistogramFilter";
    m_refHistogram.fill(0.00390625f);
    m_refCDF = m_refHistogram;
    cumulate(m_refCDF);
    m_histogram.fill(-1.f);
    for (auto& slot : m_history) slot.fill(-1.f);
}

GrabHistogramFilter::~GrabHistogramFilter() {
    RenderCache* cache = m_effectInterface ? m_effectInterface->getRenderCache() : nullptr;
    if (cache) {
        for (const auto& entry : m_ownedResults) cache->removeRenderResult(entry.first);
    }
    m_ownedResults.clear();
    m_pixelImage.clear();
}

void GrabHistogramFilter::pushCommand(GFCommandBase* command) {
    if (command) m_commandQueue.emplace_back(command);
}

void GrabHistogramFilter::setRefHistogram(float value, int index) {
    if (index < 0 || index >= kBins) {
        VQE_LOGE("GrabHistogramFilter: reference bin %d is outside 0..255", index);
        return;
    }
    m_refHistogram[static_cast<size_t>(index)] = value;
    if (index == kBins - 1) updateRefCDF();
}

void GrabHistogramFilter::updateRefCDF() {
    m_refCDF = m_refHistogram;
    cumulate(m_refCDF);
    m_refMonotone = true;
    for (int i = 1; i < kBins; ++i)
        if (!(m_refCDF[static_cast<size_t>(i)] >= m_refCDF[static_cast<size_t>(i - 1)])) m_refMonotone = false;
}

void GrabHistogramFilter::processNewFrame(VRC::CBundle& bundle, int32_t) {
    if (!m_filterInitialized) {
        initialize();
        m_filterInitialized = true;
        m_initialized = true;
    }
    RenderCache* cache = m_effectInterface ? m_effectInterface->getRenderCache() : nullptr;
    if (isSwitchedOn() && cache) processCommand(bundle, cache);
    notifyAllTarget(bundle);
}

void GrabHistogramFilter::notifyAllTarget(VRC::CBundle& bundle) {
    notifyAllTargetPure(bundle, m_inputTexture.get());
}

void GrabHistogramFilter::initialize() {
    const int width = m_textureWidth > 0 ? m_textureWidth : static_cast<int>(m_viewport.m_width);
    const int height = m_textureHeight > 0 ? m_textureHeight : static_cast<int>(m_viewport.m_height);
    m_downloadWidth = width / 4;
    m_downloadHeight = height / 4;
    m_downloadViewport = VRC::Viewport(0, 0, static_cast<unsigned>(m_downloadWidth > 0 ? m_downloadWidth : 0),
                                       static_cast<unsigned>(m_downloadHeight > 0 ? m_downloadHeight : 0));
    if (!m_quad)
        m_quad = VRC::RenderObject::create(kQuadPositions, 4, 3, kQuadIndices, 6, kQuadUVs, 4, nullptr, 0, nullptr,
                                           0);
    initDownloadCmd(std::string());
    m_historySize = 3;
    for (auto& slot : m_history) slot.fill(-1.f);
    m_histogram.fill(-1.f);
    m_refHistogram.fill(0.00390625f);
    updateRefCDF();
    m_historyIndex = 0;
    m_pixelImage.clear();
}

void GrabHistogramFilter::initDownloadCmd(const std::string& fragmentShader) {
    m_fragmentShader = fragmentShader.empty() ? std::string(kYCbCrFragment) : fragmentShader;
    m_downloadCommand = nullptr;
    // A filter smaller than 4 pixels has nothing to measure.
    if (!m_renderEngine || m_downloadWidth <= 0 || m_downloadHeight <= 0 || !m_quad) return;
    const std::string name(kPassName);
    if (!m_downloadTexture) {
        std::vector<uint8_t> zeros(static_cast<size_t>(m_downloadWidth) * m_downloadHeight * 4, 0);
        m_downloadTexture = m_renderEngine->getTextureManager()->createTexture(
            name + "_texture", VRC::TT_2D, static_cast<unsigned>(m_downloadWidth),
            static_cast<unsigned>(m_downloadHeight), 0, VRC::PF_RGBA8, zeros.data(), false);
    }
    if (!m_downloadTexture) return;
    VRC::SharePtr<VRC::RenderTarget> target(m_renderEngine->createTextureTarget(
        name + "_dst", m_downloadTexture.get(), true, VRC::Color(0.f, 0.f, 0.f, 0.f)));
    VRC::ProgramManager* programs = m_renderEngine->getProgramManager();
    if (!target || !programs) return;
    // The stage text may have changed: the cached program goes first.
    programs->removeProgram(name + "_program");
    VRC::SharePtr<VRC::Program> program = programs->getOrCreateProgram(name + "_program", kVertex, m_fragmentShader);
    if (!program) {
        VQE_LOGE("GrabHistogramFilter: the conversion stage does not build");
        return;
    }
    VRC::SharePtr<VRC::RenderPipelineSingleAtt> pipeline(new VRC::RenderPipelineSingleAtt(""));
    pipeline->m_colorTarget = target;
    pipeline->m_viewport = m_downloadViewport;
    VRC::SharePtr<VRC::RenderState> state(new VRC::RenderState(""));
    state->m_program = program;
    state->addUniform(VRC::TextureState::create(m_inputTexture.get(), "inputImageTexture"));
    m_downloadCommand = new VRC::RenderCommand(state.get(), m_quad.get(), pipeline.get());
}

void GrabHistogramFilter::processCommand(VRC::CBundle&, RenderCache* cache) {
    while (!m_commandQueue.empty()) {
        VRC::SharePtr<GFCommandBase> command = m_commandQueue.front();
        m_commandQueue.pop_front();
        switch (command->kind) {
            case GF_COMMAND_MOVE: {
                auto* move = static_cast<GFCommandMove*>(command.get());
                VRC::SharePtr<RCResultBase> result = cache->getRenderResult(move->sourceName);
                if (result) cache->setRenderResult(move->targetName, result);
                m_ownedResults[move->targetName] = m_ownedResults[move->sourceName];
                break;
            }
            case GF_COMMAND_REMOVE: {
                const std::string& name = static_cast<GFCommandRemove*>(command.get())->name;
                cache->removeRenderResult(name);
                m_ownedResults[name] = nullptr;
                break;
            }
            case GF_COMMAND_HISTOGRAM:
                grabHistogram(cache, static_cast<GFCommandHistogram*>(command.get())->name);
                break;
            case GF_COMMAND_HISTOGRAM_CALCULATION: {
                auto* calculation = static_cast<GFCommandHistogramCalculation*>(command.get());
                calculateHistogram(calculation->name, calculation->fragShader, calculation->rect);
                break;
            }
            default:
                break;
        }
    }
}

void GrabHistogramFilter::grabHistogram(RenderCache* cache, const std::string& name) {
    if (!downloadInputTexData(std::string(), VRC::Vec4(0.f, 0.f, 1.f, 1.f))) return;
    calCDF();
    histogramMatching();
    generateMappingTexture(name);
    storeTextureToCache(cache, name);
}

void GrabHistogramFilter::calculateHistogram(const std::string& key, const std::string& fragmentShader,
                                             const VRC::Vec4& rect) {
    if (!downloadInputTexData(fragmentShader, rect)) return;
    calCDF();
    VQS::HistogramEvent payload{};
    std::memcpy(payload.hueHistogram, m_histogram.data(), sizeof(payload.hueHistogram));
    const size_t length = std::min(key.size(), sizeof(payload.key) - 1);
    std::memcpy(payload.key, key.data(), length);
    payload.key[length] = '\0';
    ntfEvent(VQS::NtfEvent<VQS::HistogramEvent>(payload));
}

bool GrabHistogramFilter::downloadInputTexData(const std::string& fragmentShader, const VRC::Vec4& rect) {
    if (m_downloadWidth <= 0 || m_downloadHeight <= 0) {
        VQE_LOGW("GrabHistogramFilter: the filter is smaller than 4 pixels; nothing is measured");
        return false;
    }
    if (!m_renderEngine || !m_quad) return false;
    if (!fragmentShader.empty() && fragmentShader != m_fragmentShader) {
        initDownloadCmd(fragmentShader);
    } else if (m_downloadCommand) {
        auto* sampler =
            dynamic_cast<VRC::TextureState*>(m_downloadCommand->m_renderState->getUniform("inputImageTexture"));
        if (sampler) sampler->setTexture(m_inputTexture.get());
    }
    if (!m_downloadCommand) return false;
    const std::vector<VRC::Vec2> uvs = {VRC::Vec2(rect.x, rect.y), VRC::Vec2(rect.z, rect.y),
                                        VRC::Vec2(rect.x, rect.w), VRC::Vec2(rect.z, rect.w)};
    m_quad->setAttributeArray("attUV", uvs);
    m_renderEngine->pushCommand(m_downloadCommand.get(), VRC::RenderCommandQueue::RT_OPAQUE);
    m_renderEngine->render();
    m_quad->setAttributeArray("attUV", kQuadUVs, 4, 2);
    m_pixelImage.resize(static_cast<size_t>(m_downloadWidth) * m_downloadHeight * 4);
    m_renderEngine->getRenderDevice()->readPixels(m_downloadViewport, VRC::PF_RGBA8, m_pixelImage.data(),
                                                  m_downloadTexture.get());
    return true;
}

void GrabHistogramFilter::setDownloadImage(const uint8_t* rgba, int width, int height) {
    if (!rgba || width <= 0 || height <= 0) {
        VQE_LOGE("GrabHistogramFilter: empty read-back refused");
        return;
    }
    m_downloadWidth = width;
    m_downloadHeight = height;
    m_pixelImage.assign(rgba, rgba + static_cast<size_t>(width) * height * 4);
}

void GrabHistogramFilter::calCDF() {
    const size_t count = static_cast<size_t>(m_downloadWidth) * static_cast<size_t>(m_downloadHeight);
    if (count == 0 || m_pixelImage.size() < count * 4) return;
    // Four partial tables, so neighbouring pixels of one level do not wait on
    // each other's increment.
    uint32_t counts[4][kBins] = {};
    const uint8_t* p = m_pixelImage.data();
    size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        ++counts[0][p[i * 4]];
        ++counts[1][p[i * 4 + 4]];
        ++counts[2][p[i * 4 + 8]];
        ++counts[3][p[i * 4 + 12]];
    }
    for (; i < count; ++i) ++counts[0][p[i * 4]];
    const double total = static_cast<double>(count);
    for (int b = 0; b < kBins; ++b)
        m_histogram[static_cast<size_t>(b)] =
            static_cast<float>((counts[0][b] + counts[1][b] + counts[2][b] + counts[3][b]) / total);
    m_history[static_cast<size_t>(m_historyIndex)] = m_histogram;
    m_historyIndex = (m_historyIndex + 1) % m_historySize;
    if (m_averageEnabled) m_histogram = calAverageHist();
    cumulate(m_histogram);
    ++m_measurements;
}

std::array<float, GrabHistogramFilter::kBins> GrabHistogramFilter::calAverageHist() const {
    std::array<double, kBins> sum{};
    int slots = 0;
    for (int s = 0; s < m_historySize; ++s) {
        const auto& slot = m_history[static_cast<size_t>(s)];
        if (slot[0] == -1.f) break;
        for (int b = 0; b < kBins; ++b) sum[static_cast<size_t>(b)] += slot[static_cast<size_t>(b)];
        ++slots;
    }
    std::array<float, kBins> out{};
    if (slots == 0) return out;
    for (int b = 0; b < kBins; ++b) out[static_cast<size_t>(b)] = static_cast<float>(sum[static_cast<size_t>(b)] / slots);
    return out;
}

void GrabHistogramFilter::histogramMatchingReference() {
    // The nearest reference level; on equal differences the lowest level wins.
    for (int i = 0; i < kBins; ++i) {
        const float value = m_histogram[static_cast<size_t>(i)];
        int best = 0;
        float bestDiff = std::fabs(m_refCDF[0] - value);
        for (int k = 1; k < kBins; ++k) {
            const float diff = std::fabs(m_refCDF[static_cast<size_t>(k)] - value);
            if (diff < bestDiff) {
                bestDiff = diff;
                best = k;
            }
        }
        m_mapping[static_cast<size_t>(i)] = static_cast<uint8_t>(best);
    }
}

void GrabHistogramFilter::histogramMatching() {
    // A script may set any reference; only a non-decreasing one allows the
    // search below.
    if (!m_refMonotone) {
        histogramMatchingReference();
        return;
    }
    // On a non-decreasing reference the difference falls until the first
    // level at or above the value and rises after it, so the nearest level is
    // that one or the first level of the plateau just below it.
    const float* ref = m_refCDF.data();
    for (int i = 0; i < kBins; ++i) {
        const float value = m_histogram[static_cast<size_t>(i)];
        const int above = static_cast<int>(std::lower_bound(ref, ref + kBins, value) - ref);
        int best = above < kBins ? above : kBins - 1;
        if (above > 0) {
            const int below = static_cast<int>(std::lower_bound(ref, ref + kBins, ref[above - 1]) - ref);
            if (above == kBins || std::fabs(ref[below] - value) <= std::fabs(ref[above] - value)) best = below;
        }
        // Rounding can make the differences of distinct levels equal; the
        // lowest of them wins.
        const float bestDiff = std::fabs(ref[best] - value);
        while (best > 0 && std::fabs(ref[best - 1] - value) <= bestDiff) --best;
        m_mapping[static_cast<size_t>(i)] = static_cast<uint8_t>(best);
    }
}

void GrabHistogramFilter::generateMappingTexture(const std::string& name) {
    if (!m_renderEngine) return;
    if (!m_mappingTexture) {
        m_mappingTexture = m_renderEngine->getTextureManager()->createTexture(name, VRC::TT_2D, kBins, 1, 0,
                                                                              VRC::PF_A8, nullptr, false);
        if (!m_mappingTexture) return;
    }
    m_mappingTexture->initWithData(m_mapping.data(), VRC::PF_A8, kBins, 1, false, 0);
}

void GrabHistogramFilter::storeTextureToCache(RenderCache* cache, const std::string& name) {
    if (!cache || !m_mappingTexture) return;
    VRC::SharePtr<RCResultBase> old = cache->getRenderResult(name);
    VRC::SharePtr<RCResultTexture> record(dynamic_cast<RCResultTexture*>(old.get()));
    VRC::SharePtr<VRC::Texture> texture = record ? record->getTexturePtr() : VRC::SharePtr<VRC::Texture>();
    if (!texture || texture->getWidth() != kBins || texture->getHeight() != 1)
        record = new RCResultTexture(name, vqe_rectf_t{0.f, 0.f, 0.f, 0.f}, 1.f, 1.f);
    record->setTexture(m_mappingTexture.get(), VRC::PF_RGBA8);
    VRC::SharePtr<RCResultBase> held(record.get());
    cache->setRenderResult(name, held);
    m_ownedResults[name] = held;
}

}  // namespace VQE
