#include "effect/Features/GeneralEffect/GrabCPUAlgorithm.h"

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstring>

#include "effect/Mosa/Cap/ImageAlgorithmCap.h"
#include "effect/base/EffectManager.h"
#include "effect/base/RCResultTexture.h"
#include "effect/base/RenderCache.h"
#include "effect/effect_framework/algorithm/AlgorithmSystem.h"
#include "effect/effect_framework/protocol/EffectInterface.h"
#include "foundation/Files/PackagePath.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/CBundle.h"
#include "render_core/core/Command.h"
#include "render_core/core/Mat4.h"
#include "render_core/core/Program.h"
#include "render_core/core/ProgramManager.h"
#include "render_core/core/Quat.h"
#include "render_core/core/RenderDevice.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/RenderObject.h"
#include "render_core/core/RenderPipeline.h"
#include "render_core/core/RenderState.h"
#include "render_core/core/RenderTarget.h"
#include "render_core/core/ShaderUniform.h"
#include "render_core/core/Texture.h"
#include "render_core/core/TextureManager.h"
#include "render_core/core/TextureState.h"
#include "render_core/util/image/Image.h"
#include "render_core/util/string/StringUtil.h"

namespace VQE {

namespace {

constexpr char kVertex[] = R"(attribute vec3 attPosition;
attribute vec2 attUV;
uniform mat4 uMVPMatrix;
varying vec2 textureCoordinate;
void main() {
    gl_Position = uMVPMatrix * vec4(attPosition, 1.0);
    textureCoordinate = attUV;
}
)";

constexpr char kFragment[] = R"(precision highp float;
varying vec2 textureCoordinate;
uniform sampler2D inputImageTexture;
void main() {
    gl_FragColor = texture2D(inputImageTexture, textureCoordinate);
}
)";

const float kQuadPositions[12] = {-1.f, -1.f, 0.f, 1.f, -1.f, 0.f, -1.f, 1.f, 0.f, 1.f, 1.f, 0.f};
const float kQuadUVs[8] = {0.f, 0.f, 1.f, 0.f, 0.f, 1.f, 1.f, 1.f};
const unsigned short kQuadIndices[6] = {0, 1, 2, 1, 3, 2};

bool paramInt(const std::map<std::string, std::string>& params, const char* key, int& out) {
    auto it = params.find(key);
    if (it == params.end() || !VRC::StringUtil::isNumber(it->second)) return false;
    out = static_cast<int>(VRC::StringUtil::str2num<double>(it->second));
    return true;
}

}  // namespace

GrabCPUAlgorithm::GrabCPUAlgorithm() { m_className = "GrabCPUAlgorithm"; }

GrabCPUAlgorithm::~GrabCPUAlgorithm() {
    if (RenderCache* cache = renderCache()) {
        for (const std::string& name : m_publishedNames) cache->removeRenderResult(name);
    }
    m_publishedNames.clear();
    m_cpuImage = GrabCpuImage();
    m_paddedImage = GrabCpuImage();
    if (m_algorithmSystem) m_algorithmSystem->destoryAlgorithm();
    m_algorithmSystem.reset();
}

RenderCache* GrabCPUAlgorithm::renderCache() const {
    return m_effectInterface ? m_effectInterface->getRenderCache() : nullptr;
}

void GrabCPUAlgorithm::pushCommand(GFCommandBase* command) {
    if (!command) return;
    if (command->kind == GF_COMMAND_CPU_ALGORITHM) {
        const auto& params = static_cast<GFCommandCPUAlgorithm*>(command)->params;
        int priority = 0;
        if (paramInt(params, "priority", priority) && priority <= 0) {
            m_priorityQueue.emplace_back(command);
            return;
        }
    }
    m_commandQueue.emplace_back(command);
}

void GrabCPUAlgorithm::scriptUpdate(VRC::CBundle* bundle, double t) {
    LuaEventBase::scriptUpdate(bundle, t);
    RenderCache* cache = renderCache();
    if (!cache || !bundle) return;
    while (!m_priorityQueue.empty()) {
        VRC::SharePtr<GFCommandBase> command = m_priorityQueue.front();
        m_priorityQueue.pop_front();
        if (command->kind == GF_COMMAND_CPU_ALGORITHM)
            processAlgorithmCommand(*bundle, cache, static_cast<GFCommandCPUAlgorithm*>(command.get()));
    }
}

void GrabCPUAlgorithm::processNewFrame(VRC::CBundle& bundle, int32_t) {
    if (!m_filterInitialized) {
        initialize();
        m_filterInitialized = true;
    }
    RenderCache* cache = renderCache();
    if (isSwitchedOn() && cache) {
        while (!m_commandQueue.empty()) {
            VRC::SharePtr<GFCommandBase> command = m_commandQueue.front();
            m_commandQueue.pop_front();
            switch (command->kind) {
                case GF_COMMAND_CPU_ALGORITHM:
                    processAlgorithmCommand(bundle, cache, static_cast<GFCommandCPUAlgorithm*>(command.get()));
                    break;
                case GF_COMMAND_REMOVE: {
                    const std::string& name = static_cast<GFCommandRemove*>(command.get())->name;
                    cache->removeRenderResult(name);
                    m_publishedNames.erase(name);
                    break;
                }
                case GF_COMMAND_MOVE: {
                    auto* move = static_cast<GFCommandMove*>(command.get());
                    VRC::SharePtr<RCResultBase> result = cache->getRenderResult(move->sourceName);
                    // A missing source leaves no empty entry for readers to trip on.
                    if (result) {
                        cache->setRenderResult(move->targetName, result);
                        m_publishedNames.insert(move->targetName);
                    }
                    break;
                }
                default:
                    break;
            }
        }
    }
    notifyAllTarget(bundle);
}

void GrabCPUAlgorithm::notifyAllTarget(VRC::CBundle& bundle) { notifyAllTargetPure(bundle, m_inputTexture.get()); }

void GrabCPUAlgorithm::initialize() {
    m_cpuImage = GrabCpuImage();
    m_algorithmSystem = std::make_unique<AlgorithmSystem>();
    m_algorithmSystem->setDisplayMetric(m_textureWidth, m_textureHeight);
    EffectManager* manager = m_effectInterface && m_effectInterface->isEffectManager()
                                 ? static_cast<EffectManager*>(m_effectInterface)
                                 : nullptr;
    m_algorithmSystem->attachEffectManager(manager);
    // The same name the instance's own algorithm system was started with.
    std::string deviceName;
    if (auto* own = manager ? dynamic_cast<AlgorithmSystem*>(manager->algorithmSystem()) : nullptr)
        deviceName = own->deviceName();
    const int ret = m_algorithmSystem->init(manager ? manager->resourceFinder().get() : nullptr,
                                            deviceName, getEventSystem());
    if (ret != 0) VQE_LOGE("GrabCPUAlgorithm: the algorithm system did not start (%d)", ret);
}

void GrabCPUAlgorithm::grabAlgorithm(VRC::CBundle&, RenderCache*, GFCommandCPUAlgorithm*) {}

void GrabCPUAlgorithm::processAlgorithmCommand(VRC::CBundle& bundle, RenderCache* cache,
                                               GFCommandCPUAlgorithm* command) {
    if (!cache || !command) return;
    auto input = command->params.find("inputTexture");
    if (input == command->params.end()) return;
    VRC::SharePtr<RCResultBase> inputResult = cache->getRenderResult(input->second);
    auto* inputRecord = dynamic_cast<RCResultTexture*>(inputResult.get());
    if (!inputRecord) return;
    VRC::SharePtr<VRC::Texture> texture = inputRecord->getTexturePtr();
    if (!texture) return;

    m_orientation = cache->hasGeneralData(input->second + "_orientation") ? bundle.GetInt("frameOrient") : 0;
    const int w = static_cast<int>(texture->getWidth());
    const int h = static_cast<int>(texture->getHeight());
    int dirty = 1;
    const bool keep = !m_cpuImage.empty() && m_cpuImage.width == w && m_cpuImage.height == h &&
                      paramInt(command->params, "dirty", dirty) && dirty == 0;
    if (!keep) downloadInputTexData(texture.get(), w, h, -1);

    auto padding = command->params.find("inputPaddingTexture");
    if (padding != command->params.end() && !m_paddedImage.empty() && m_renderEngine) {
        const std::string& name = padding->second;
        VRC::SharePtr<RCResultBase> old = cache->getRenderResult(name);
        VRC::SharePtr<RCResultTexture> record(dynamic_cast<RCResultTexture*>(old.get()));
        VRC::SharePtr<VRC::Texture> oldTexture = record ? record->getTexturePtr() : VRC::SharePtr<VRC::Texture>();
        const bool fits = oldTexture && static_cast<int>(oldTexture->getWidth()) >= m_paddedImage.width &&
                          static_cast<int>(oldTexture->getHeight()) >= m_paddedImage.height;
        if (!fits) {
            record = new RCResultTexture(name, inputRecord->getRegion(), static_cast<float>(m_paddedImage.width),
                                         static_cast<float>(m_paddedImage.height));
        }
        VRC::SharePtr<VRC::Texture> published = uploadImage(m_paddedImage, name);
        record->setTexture(published.get(), VRC::PF_RGBA8);
        cache->setRenderResult(name, VRC::SharePtr<RCResultBase>(record.get()));
        m_publishedNames.insert(name);
    }

    if (!m_cpuImage.empty()) {
        if (m_runner) {
            m_runner(m_cpuImage.width, m_cpuImage.height, m_cpuImage.pixels.data(), m_orientation,
                     command->extParam, bundle);
        } else if (m_effectInterface && m_effectInterface->isEffectManager()) {
            if (ImageAlgorithmCap* cap = static_cast<EffectManager*>(m_effectInterface)->imageAlgorithmCap())
                cap->processImageAlgoSys(m_cpuImage.width, m_cpuImage.height, m_cpuImage.pixels.data(),
                                         m_orientation, command->extParam, bundle);
        }
    }
    grabAlgorithm(bundle, cache, command);
}

VRC::Viewport GrabCPUAlgorithm::letterboxViewport(int w, int h, const VRC::Viewport& viewport) {
    VRC::Viewport out = viewport;
    const int W = static_cast<int>(viewport.m_width);
    const int H = static_cast<int>(viewport.m_height);
    const float imageAspect = w != 0 ? static_cast<float>(h) / static_cast<float>(w) : 0.f;
    const float viewAspect = W != 0 ? static_cast<float>(H) / static_cast<float>(W) : 0.f;
    if (imageAspect < viewAspect) {
        const int height = w != 0 ? static_cast<int>(static_cast<int64_t>(h) * W / w) : 0;
        out.m_height = static_cast<unsigned>(height);
        out.m_bottom = static_cast<int>((static_cast<unsigned>(H) - static_cast<unsigned>(height)) >> 1);
    } else {
        const int width = h != 0 ? static_cast<int>(static_cast<int64_t>(w) * H / h) : 0;
        out.m_width = static_cast<unsigned>(width);
        out.m_left = static_cast<int>((static_cast<unsigned>(W) - static_cast<unsigned>(width)) >> 1);
    }
    return out;
}

VRC::Texture* GrabCPUAlgorithm::createEmptyTexture(int width, int height, const std::string& name) {
    if (!m_renderEngine || width <= 0 || height <= 0) return nullptr;
    return m_renderEngine->getTextureManager()->createTexture(name, VRC::TT_2D, static_cast<unsigned>(width),
                                                              static_cast<unsigned>(height), 0, VRC::PF_RGBA8,
                                                              nullptr, false);
}

VRC::SharePtr<VRC::RenderCommand> GrabCPUAlgorithm::createRenderCmd(const VRC::Viewport& viewport,
                                                                     const std::string& name, VRC::Texture* target,
                                                                     VRC::RenderObject* quad,
                                                                     const std::string& vertexShader,
                                                                     const std::string& fragmentShader) {
    if (!m_renderEngine) return nullptr;
    VRC::SharePtr<VRC::Texture> targetTexture(target);
    if (!targetTexture)
        targetTexture = createEmptyTexture(static_cast<int>(viewport.m_width), static_cast<int>(viewport.m_height),
                                           name + "_texture");
    if (!targetTexture) return nullptr;
    VRC::SharePtr<VRC::RenderTarget> renderTarget(m_renderEngine->createTextureTarget(
        name + "_dst", targetTexture.get(), true, VRC::Color(0.5f, 0.5f, 0.5f, 0.f)));
    if (!renderTarget) return nullptr;
    VRC::SharePtr<VRC::RenderPipelineSingleAtt> pipeline(new VRC::RenderPipelineSingleAtt(""));
    pipeline->m_colorTarget = renderTarget;
    pipeline->m_viewport = viewport;
    VRC::ProgramManager* programs = m_renderEngine->getProgramManager();
    VRC::SharePtr<VRC::Program> program =
        programs ? programs->getOrCreateProgram(name + "_program", vertexShader, fragmentShader) : nullptr;
    if (!program) return nullptr;
    VRC::SharePtr<VRC::RenderState> state(new VRC::RenderState(""));
    state->m_program = program;
    return VRC::SharePtr<VRC::RenderCommand>(new VRC::RenderCommand(state.get(), quad, pipeline.get()));
}

void GrabCPUAlgorithm::addSampler(VRC::RenderCommand* command, const std::string& uniform, VRC::Texture* texture) {
    if (!command || !command->m_renderState) return;
    if (auto* existing = dynamic_cast<VRC::TextureState*>(command->m_renderState->getUniform(uniform))) {
        existing->setTexture(texture);
        return;
    }
    command->m_renderState->addUniform(VRC::TextureState::create(texture, uniform));
}

bool GrabCPUAlgorithm::renderPass(const std::string& name, VRC::Texture* source, VRC::Texture* target,
                                  const VRC::Viewport& viewport, const VRC::Mat4& mvp) {
    if (!m_renderEngine || !source || !target) return false;
    if (!m_quad) {
        m_quad = VRC::RenderObject::create(kQuadPositions, 4, 3, kQuadIndices, 6, kQuadUVs, 4, nullptr, 0, nullptr,
                                           0);
        if (!m_quad) return false;
    }
    VRC::SharePtr<VRC::RenderCommand> command =
        createRenderCmd(viewport, m_tag + name, target, m_quad.get(), kVertex, kFragment);
    if (!command) return false;
    command->m_renderState->addUniform(VRC::ShaderUniform::create("uMVPMatrix", mvp));
    addSampler(command.get(), "inputImageTexture", source);
    m_renderEngine->pushCommand(command.get(), VRC::RenderCommandQueue::RT_OPAQUE);
    m_renderEngine->render();
    return true;
}

void GrabCPUAlgorithm::readBack(VRC::Texture* texture, const VRC::Viewport& viewport, GrabCpuImage& image) {
    const int w = static_cast<int>(viewport.m_width);
    const int h = static_cast<int>(viewport.m_height);
    if (image.width != w || image.height != h || image.pixels.size() != static_cast<size_t>(w) * h * 4) {
        image.width = w;
        image.height = h;
        image.pixels.assign(static_cast<size_t>(w) * h * 4, 0);
    }
    if (w > 0 && h > 0)
        m_renderEngine->getRenderDevice()->readPixels(viewport, VRC::PF_RGBA8, image.pixels.data(), texture);
}

VRC::SharePtr<VRC::Texture> GrabCPUAlgorithm::uploadImage(const GrabCpuImage& image, const std::string& name) {
    if (!m_renderEngine || image.empty()) return nullptr;
    return VRC::SharePtr<VRC::Texture>(m_renderEngine->getTextureManager()->createTexture(
        name, VRC::TT_2D, static_cast<unsigned>(image.width), static_cast<unsigned>(image.height), 0, VRC::PF_RGBA8,
        image.pixels.data(), false));
}

void GrabCPUAlgorithm::downloadInputTexData(VRC::Texture* texture, int width, int height, int orientation) {
    VQE_LOG(8, "%s [%s %d] pixloop: orientation = %d", "GrabCPUAlgorithm", __FUNCTION__, __LINE__, orientation);
    if (!m_renderEngine || !texture || width <= 0 || height <= 0) return;
    ++m_downloadCount;
    int w = width;
    int h = height;
    VRC::SharePtr<VRC::Texture> source(texture);
    if (orientation >= 1) {
        const bool swap = orientation == 1 || orientation == 3;
        const VRC::Viewport viewport(0, 0, static_cast<unsigned>(swap ? h : w), static_cast<unsigned>(swap ? w : h));
        const float half = static_cast<float>(orientation) * 0.7853982f;
        const VRC::Mat4 rotation = VRC::Mat4::rotation(VRC::Quat(std::cos(half), 0.f, 0.f, std::sin(half)));
        VRC::SharePtr<VRC::Texture> rotated(createEmptyTexture(static_cast<int>(viewport.m_width),
                                                               static_cast<int>(viewport.m_height), "rotate_texture"));
        if (!rotated || !renderPass("rotate", texture, rotated.get(), viewport, rotation)) return;
        source = rotated;
        if (swap) std::swap(w, h);
    }

    if (!m_downloadTexture || static_cast<int>(m_downloadTexture->getWidth()) != w ||
        static_cast<int>(m_downloadTexture->getHeight()) != h)
        m_downloadTexture = createEmptyTexture(w, h, "gpu2cpu_texture");
    if (!m_downloadTexture) return;
    const VRC::Viewport full(0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h));
    renderPass("gpu2cpu", source.get(), m_downloadTexture.get(), full, VRC::Mat4::IDENTITY);
    readBack(m_downloadTexture.get(), full, m_cpuImage);

    const int W = static_cast<int>(m_viewport.m_width);
    const int H = static_cast<int>(m_viewport.m_height);
    if (W <= 0 || H <= 0) return;
    const VRC::Viewport box = letterboxViewport(w, h, m_viewport);
    if (!m_paddingTexture || static_cast<int>(m_paddingTexture->getWidth()) != W ||
        static_cast<int>(m_paddingTexture->getHeight()) != H)
        m_paddingTexture = createEmptyTexture(W, H, "gpu2cpu_texture_padding");
    if (!m_paddingTexture) return;
    renderPass("gpu2cpu_padding", source.get(), m_paddingTexture.get(), box, VRC::Mat4::IDENTITY);
    readBack(m_paddingTexture.get(), m_viewport, m_paddedImage);
}

void GrabCPUAlgorithm::downloadInputTexData(const std::string& path) {
    // Package content is outside input: only files inside the package folder.
    std::string resolved = path;
    if (!m_rootDir.empty()) {
        const bool inside = (!path.empty() && path[0] == '/')
                                ? VQEBasic::PackagePath::isInside(m_rootDir, path)
                                : VQEBasic::PackagePath::resolve(m_rootDir, path, resolved);
        if (!inside) {
            VQE_LOG(6, "%s [%s %d] can not read image file from %s", "GrabCPUAlgorithm", __FUNCTION__, __LINE__,
                    path.c_str());
            return;
        }
    } else {
        VQE_LOG(6, "%s [%s %d] can not read image file from %s", "GrabCPUAlgorithm", __FUNCTION__, __LINE__,
                path.c_str());
        return;
    }
    std::unique_ptr<VRC::Image> image = VRC::Image::loadFile(resolved, 1);
    if (!image || !image->isValid() || image->getWidth() <= 0 || image->getHeight() <= 0) {
        VQE_LOG(6, "%s [%s %d] can not read image file from %s", "GrabCPUAlgorithm", __FUNCTION__, __LINE__,
                path.c_str());
        return;
    }
    const int w = image->getWidth();
    const int h = image->getHeight();
    const int channels = image->getBytePerPixel();
    const size_t pixels = static_cast<size_t>(w) * h;
    if (channels < 1 || static_cast<size_t>(image->getDataSize()) < pixels * static_cast<size_t>(channels)) {
        VQE_LOG(6, "%s [%s %d] unknow image format! %s", "GrabCPUAlgorithm", __FUNCTION__, __LINE__, path.c_str());
        return;
    }
    cv::Mat source(h, w, CV_8UC(channels), image->getData());
    cv::Mat rgba;
    switch (channels) {
        case 1:
            cv::cvtColor(source, rgba, cv::COLOR_GRAY2RGBA);
            break;
        case 3:
            cv::cvtColor(source, rgba, cv::COLOR_RGB2RGBA);
            break;
        case 4:
            rgba = source;
            break;
        default:
            VQE_LOG(6, "%s [%s %d] unknow image format! %s", "GrabCPUAlgorithm", __FUNCTION__, __LINE__,
                    path.c_str());
            return;
    }
    if (m_cpuImage.pixels.size() != pixels * 4) m_cpuImage.pixels.assign(pixels * 4, 0);
    m_cpuImage.width = w;
    m_cpuImage.height = h;
    std::memcpy(m_cpuImage.pixels.data(), rgba.data, pixels * 4);
}

}  // namespace VQE
