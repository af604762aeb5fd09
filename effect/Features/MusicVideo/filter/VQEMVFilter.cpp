#include "effect/Features/MusicVideo/filter/VQEMVFilter.h"

#include <algorithm>
#include <iterator>
#include <cinttypes>
#include <cstdio>
#include <set>
#include <string>

#include "effect/Features/2DStickerV3/Sticker2DV3Feature.h"
#include "effect/Mosa/Cap/RenderCacheCap.h"
#include "effect/base/EffectManager.h"
#include "effect/base/LustrinEffectManager.h"
#include "effect/base/RenderManager.h"
#include "effect/base/VQEBaseFeature.h"
#include "effect/base/VQEContext.h"
#include "effect/base/VQEEffect.h"
#include "effect/effect_framework/algorithm/AudioResults.h"
#include "effect/effect_framework/config/EffectConfig.h"
#include "effect/effect_framework/event/VqeEvent.h"
#include "effect/effect_framework/event/VqeEventSystem.h"
#include "effect/effect_framework/protocol/VQEProtocol.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/CBundle.h"
#include "render_core/core/RenderDevice.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/Texture.h"
#include "render_core/core/TextureManager.h"
#include "render_core/util/TimeUtil.h"

namespace VQE {

namespace {

constexpr const char* kTerminalTextureName = "mvTerminalTex";

uint64_t addressOf(const void* p) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p)); }

}  // namespace

// ---- life --------------------------------------------------------------------

VQEMVFilter::VQEMVFilter(EffectManager* effectManager) : m_effectManager(effectManager) {
    initRenderingManager(m_chainManager, true);
    initRenderingManager(m_preprocessManager, false);
    bool reuse = false;
    if (m_effectManager && m_effectManager->getABValue("enable_mv_rt_reuse", reuse)) m_enableRtReuse = reuse;
    VQE_LOGA("VQEMVFilter  enable_mv_rt_reuse:  %s", m_enableRtReuse ? "true" : "false");
}

VQEMVFilter::VQEMVFilter() = default;

VQEMVFilter::~VQEMVFilter() { clearUnusedTexturesForResouces(nullptr, 0); }

VRC::TextureManager* VQEMVFilter::textureManager() const {
    if (!m_effectManager || !m_effectManager->renderManager()) return nullptr;
    VRC::RenderEngine* engine = m_effectManager->renderManager()->getRenderEngine();
    return engine ? engine->getTextureManager() : nullptr;
}

std::string VQEMVFilter::generateInputTextureName(int rid) { return "mvUserInput_" + std::to_string(rid); }

std::string VQEMVFilter::generateInputTexturePreprocessedName(int rid) {
    char name[32];
    std::snprintf(name, sizeof(name), "mvUserInput_%d_%s", rid, "pre");
    return name;
}

int VQEMVFilter::findResourcesIndexWithID(const vqe_mv_input_resource_st* inputs, int count, int rid) {
    if (!inputs || count < 1) return -1;
    for (int i = 0; i < count; ++i)
        if (inputs[i].rid == rid) return i;
    return -1;
}

MVResourceSt VQEMVFilter::findMVResourceWithID(const std::vector<MVResourceSt>& resources, int rid) {
    for (auto it = resources.rbegin(); it != resources.rend(); ++it)
        if (it->rid == rid) return *it;
    return MVResourceSt();
}

// ---- the two managers' callbacks -------------------------------------------------

void VQEMVFilter::initRenderingManager(GraphManager& manager, bool chain) {
    GraphManager* self = &manager;
    manager.setFormatFunc([self](const NodePtr& node) {
        MVTextureFormat format;
        if (!node || self->graph().successorsOf(node).empty()) return format;
        const VRC::Viewport viewport = node->getViewport();
        format.width = static_cast<int>(viewport.m_width);
        format.height = static_cast<int>(viewport.m_height);
        return format;
    });
    manager.setAllocResourceFunc([this](const MVTextureFormat& format) {
        TexturePtr texture;
        VRC::TextureManager* tm = textureManager();
        if (!tm || format.width <= 0 || format.height <= 0) return texture;
        // Named after the time, with a counter: two textures made within one
        // clock tick must not share a name.  The pool's reference owns the
        // texture, so a texture the pool drops is released.
        static unsigned serial = 0;
        char name[64];
        std::snprintf(name, sizeof(name), "%lld_%u", static_cast<long long>(VRC::TimeUtil::getCurTime()), ++serial);
        texture = tm->createTexture(name, VRC::TT_2D, static_cast<unsigned>(format.width),
                                    static_cast<unsigned>(format.height), 0, VRC::PF_RGBA8, nullptr, false);
        return texture;
    });
    manager.setIsResourceReuseableFunc([](const MVTextureFormat& format, const TexturePtr& texture) {
        return texture && static_cast<int>(texture->getWidth()) == format.width &&
               static_cast<int>(texture->getHeight()) == format.height;
    });
    manager.setResourceFunc([this](const NodePtr& node) {
        TexturePtr none;
        auto* rendering = dynamic_cast<MVRenderingNode*>(node.get());
        if (!rendering) return none;
        VRC::Texture* out = rendering->getNodeOutputTexture();
        if (!out || out == m_terminalTexture) return none;
        return TexturePtr(out);
    });
    manager.setBindFunc([this, self, chain](const NodePtr& node, const TexturePtr& texture,
                                            const std::vector<NodePtr>& successors) {
        if (!node) return;
        if (!successors.empty()) {
            node->setOutputTexture(texture.get());
            node->checkRenderingEnv(node->getViewport());
            for (const NodePtr& successor : successors) {
                const std::vector<NodePtr>& preds = self->graph().predecessorsOf(successor);
                for (size_t i = 0; i < preds.size(); ++i)
                    if (preds[i] == node) successor->setInputTexture(node->getOutputTexture(), static_cast<int>(i));
            }
        } else {
            if (chain) node->setOutputTexture(m_terminalTexture);
            node->checkRenderingEnv(node->getViewport());
        }
        if (m_effectManager) node->draw(m_effectManager->frameBundle());
    });
}

// ---- textures and nodes -------------------------------------------------------------

VQEMVFilter::NodePtr VQEMVFilter::getNode(VRC::Texture* texture, int rid) {
    const uint64_t key = addressOf(texture);
    auto it = m_imageNodes.find(key);
    if (it != m_imageNodes.end() && it->second->getRid() == rid) return it->second;
    auto node = std::make_shared<MVImageResourceNode>(texture, rid);
    m_imageNodes[key] = node;
    return node;
}

VQEMVFilter::NodePtr VQEMVFilter::getNode(VQEProtocol* protocol) {
    const uint64_t key = addressOf(protocol);
    std::shared_ptr<MVRenderingNode>& node = m_renderingNodes[key];
    if (!node) {
        auto id = m_protocolIds.find(key);
        node = std::make_shared<MVRenderingNode>(protocol, id == m_protocolIds.end() ? 0 : id->second);
    }
    node->setOutputTexture(nullptr);
    return node;
}

VRC::Texture* VQEMVFilter::getInputTexture(int rid) {
    return getTextureWithRid(rid, m_inputs.data(), static_cast<int>(m_inputs.size()));
}

VRC::Texture* VQEMVFilter::getTextureWithRid(int rid, const vqe_mv_input_resource_st* inputs, int count) {
    const int index = findResourcesIndexWithID(inputs, count, rid);
    if (index < 0) {
        VQE_LOGE("VQEMVFilter[Error]: %s cannot find input element %d", "getTextureWithRid", rid);
        return nullptr;
    }
    const vqe_mv_input_resource_st& in = inputs[index];
    if (in.width <= 0 || in.height <= 0) {
        VQE_LOGE("VQEMVFilter[Error]: %s input element %d is invalid (w=%d,h=%d) for feature", "getTextureWithRid", rid,
                 in.width, in.height);
        return nullptr;
    }
    VRC::TextureManager* tm = textureManager();
    VRC::Texture* texture = tm ? tm->getOrCreate(generateInputTextureName(rid), in.texture, VRC::TT_2D,
                                                 static_cast<unsigned>(in.width), static_cast<unsigned>(in.height),
                                                 VRC::PF_RGBA8)
                               : nullptr;
    if (!texture) {
        VQE_LOGE("VQEMVFilter[Error]: %s input element %d (w=%d,h=%d) texture create failed", "getTextureWithRid", rid,
                 in.width, in.height);
        return nullptr;
    }
    return texture;
}

VRC::Texture* VQEMVFilter::preprocessedTexture(int rid, int width, int height) {
    VRC::TextureManager* tm = textureManager();
    if (!tm || width <= 0 || height <= 0) return nullptr;
    return tm->getOrCreate(generateInputTexturePreprocessedName(rid), VRC::TT_2D, static_cast<unsigned>(width),
                           static_cast<unsigned>(height), 0, VRC::PF_RGBA8, false);
}

void VQEMVFilter::updateTextureNode(const vqe_mv_input_resource_st* inputs, int count) {
    VRC::TextureManager* tm = textureManager();
    if (!tm || !inputs) return;
    for (int i = 0; i < count; ++i) {
        const vqe_mv_input_resource_st& in = inputs[i];
        VRC::Texture* texture =
            tm->getOrCreate(generateInputTextureName(in.rid), in.texture, VRC::TT_2D,
                            static_cast<unsigned>(std::max(in.width, 0)), static_cast<unsigned>(std::max(in.height, 0)),
                            VRC::PF_RGBA8);
        if (texture) getNode(texture, in.rid);
    }
}

void VQEMVFilter::clearUnusedTexturesForResouces(const vqe_mv_input_resource_st* inputs, int count) {
    VRC::TextureManager* tm = textureManager();
    if (!tm) return;
    for (const auto& entry : m_imageNodes) {
        const int rid = entry.second->getRid();
        if (findResourcesIndexWithID(inputs, count, rid) >= 0) continue;
        tm->removeTexture(generateInputTextureName(rid));
        tm->removeTexture(generateInputTexturePreprocessedName(rid));
    }
    m_imageNodes.clear();
}

bool VQEMVFilter::setTerminalTexture(unsigned int outputTexture, int width, int height) {
    VRC::TextureManager* tm = textureManager();
    if (!tm || width <= 0 || height <= 0) {
        m_terminalTexture = nullptr;
        return false;
    }
    m_terminalTexture = tm->getOrCreate(kTerminalTextureName, outputTexture, VRC::TT_2D, static_cast<unsigned>(width),
                                        static_cast<unsigned>(height), VRC::PF_RGBA8);
    return m_terminalTexture != nullptr;
}

VQEBaseFeature* VQEMVFilter::activeFeatureAt(const std::string& path) const {
    if (!m_effectManager || !m_effectManager->renderManager()) return nullptr;
    VQEEffect* effect = m_effectManager->renderManager()->getActiveEffect();
    return effect ? effect->getFeature(path) : nullptr;
}

// ---- features of a time range --------------------------------------------------------

int VQEMVFilter::refreshFeatures(FeatureMap& features, const MVDescriptor* descriptor) {
    return refreshFeaturesWidthDescriptor(features, descriptor);
}

int VQEMVFilter::refreshFeaturesWidthDescriptor(FeatureMap& features, const MVDescriptor* d) {
    features.clear();
    if (!m_effectManager || !d) return -1;
    RenderManager* rm = m_effectManager->renderManager();
    if (!rm) return -1;
    rm->initRenderEngine();
    rm->prepareEffectResV2(d->resolution.w, d->resolution.h);
    VQEEffect* effect = rm->getActiveEffect();
    if (!effect) return -1;
    std::vector<VQEBaseFeature*> stale = effect->getFeatures();
    const auto keep = [&stale](VQEBaseFeature* f) {
        auto it = std::find(stale.begin(), stale.end(), f);
        if (it != stale.end()) stale.erase(it);
    };

    std::shared_ptr<vqe_effect_st> config = rm->getEffectConfigManager().getCurrentEffectConfig();
    const std::map<std::string, bool> noSwitches;
    const std::map<std::string, bool>& switches = config ? config->stickerEngineSwitches : noSwitches;
    for (const MVFeatureSt& record : d->features) {
        VQEBaseFeature* f = effect->addFeature(record.path, true, switches);
        if (!f) return -2;
        keep(f);
        features[record.eid] = f;
    }
    const auto addProcessors = [&](const std::vector<MVFilter>& list, int failure) {
        for (const MVFilter& processor : list) {
            VQEBaseFeature* f = effect->addFeature(processor.path, true, noSwitches);
            if (!f) return failure;
            keep(f);
            f->setStartTime(processor.currentStart);
            f->setActiveTimeLength(processor.currentEnd - processor.currentStart);
        }
        return 0;
    };
    if (const int r = addProcessors(d->preprocessors, -3)) return r;
    if (const int r = addProcessors(d->postprocessors, -4)) return r;
    for (VQEBaseFeature* f : stale)
        if (f) effect->removeFeature(f->getRelativePath());
    for (const MVProcessorSt& p : d->processors) {
        auto it = features.find(p.featureId);
        if (it == features.end() || !it->second) continue;
        it->second->setStartTime(p.in_ts);
        it->second->setActiveTimeLength(p.out_ts - p.in_ts);
        it->second->setExtraInfo(p.extrals);
    }
    return 0;
}

// ---- the chain of a time range -----------------------------------------------------------

bool VQEMVFilter::buildProcessorChainIfNeeded(FeatureMap& features, const MVDescriptor* d,
                                              const vqe_mv_input_resource_st* inputs, int count,
                                              unsigned int outputTexture) {
    static const char* kWhere = "buildProcessorChainIfNeeded";
    if (!d) {
        VQE_LOGE("VQEMVFilter[Error]: %s descriptor is null!", kWhere);
        return false;
    }
    if (!inputs || count < 1) {
        VQE_LOGE("VQEMVFilter[Error]: %s resources = %p resources_count = %d", kWhere, static_cast<const void*>(inputs),
                 count);
        return false;
    }
    if (!m_effectManager || !m_effectManager->renderManager()) {
        VQE_LOGE("VQEMVFilter[Error]: %s m_effectManager = %p", kWhere, static_cast<void*>(m_effectManager));
        return false;
    }
    m_inputs.assign(inputs, inputs + count);
    clearUnusedTexturesForResouces(inputs, count);
    m_chainManager.graph().clear();
    m_preprocessManager.graph().clear();
    m_chainManager.setPruneAfterDrive(true);
    m_preprocessManager.setPruneAfterDrive(true);

    RenderManager* rm = m_effectManager->renderManager();
    const int outW = m_effectManager->getOutputWidth();
    const int outH = m_effectManager->getOutputHeight();
    rm->initRenderEngine();
    rm->buildChainV2(outW, outH);
    std::set<uint64_t> liveProtocols;
    if (VQEBaseFeature* terminal = rm->getTerminalFeature())
        liveProtocols.insert(addressOf(terminal->getRenderProtocol()));
    if (VQEEffect* effect = rm->getActiveEffect()) {
        for (VQEBaseFeature* f : effect->getFeatures()) {
            if (!f) continue;
            liveProtocols.insert(addressOf(f->getRenderProtocol()));
            f->removeAllTargets();
            if (VQEProtocol* protocol = f->getRenderProtocol()) {
                protocol->removeAllTargets();
                protocol->clearAllInputs();
            } else {
                VQE_LOGE("VQEMVFilter[Error]: empty protocol for feature %s", f->getAbsolutePath().c_str());
            }
        }
    }

    // Nodes of protocols that went with their features would otherwise be
    // found again by a new protocol at the same address.
    for (auto it = m_renderingNodes.begin(); it != m_renderingNodes.end();)
        it = liveProtocols.count(it->first) ? std::next(it) : m_renderingNodes.erase(it);
    for (auto it = m_protocolIds.begin(); it != m_protocolIds.end();)
        it = liveProtocols.count(it->first) ? std::next(it) : m_protocolIds.erase(it);

    std::set<VQEBaseFeature*> unconsumed;
    for (const auto& entry : features)
        if (entry.second) unconsumed.insert(entry.second);

    Graph<NodePtr>& graph = m_chainManager.graph();
    for (const MVProcessorSt& p : d->processors) {
        auto found = features.find(p.featureId);
        if (found == features.end() || !found->second || !found->second->getRenderProtocol()) {
            VQE_LOGE("VQEMVFilter[Error]: %s cannot find feature %d", kWhere, p.featureId);
            continue;
        }
        VQEProtocol* target = found->second->getRenderProtocol();
        m_protocolIds[addressOf(target)] = p.featureId;
        std::set<int32_t> required;
        for (size_t i = 0; i < p.inputs.size(); ++i) {
            const int id = p.inputs[i];
            required.insert(static_cast<int32_t>(i));
            NodePtr source;
            auto feature = features.find(id);
            if (feature != features.end() && feature->second && feature->second->getRenderProtocol()) {
                unconsumed.erase(feature->second);
                VQEProtocol* protocol = feature->second->getRenderProtocol();
                m_protocolIds[addressOf(protocol)] = id;
                source = getNode(protocol);
            } else {
                VRC::Texture* texture = getTextureWithRid(id, inputs, count);
                if (!texture) return false;
                if (!d->preprocessors.empty()) {
                    const int index = findResourcesIndexWithID(inputs, count, id);
                    texture = preprocessedTexture(id, inputs[index].width, inputs[index].height);
                    if (!texture) return false;
                }
                source = getNode(texture, id);
            }
            graph.addEdge(source, getNode(target));
        }
        target->setRequiresInputsIndex(required);
    }

    if (!d->postprocessors.empty()) {
        std::vector<VQEBaseFeature*> posts;
        for (const MVFilter& post : d->postprocessors) {
            VQEBaseFeature* f = activeFeatureAt(post.path);
            if (f && f->getRenderProtocol()) posts.push_back(f);
        }
        if (!posts.empty()) {
            NodePtr first = getNode(posts.front()->getRenderProtocol());
            for (VQEBaseFeature* f : unconsumed)
                if (f->getRenderProtocol()) graph.addEdge(getNode(f->getRenderProtocol()), first);
            for (size_t i = 0; i + 1 < posts.size(); ++i)
                graph.addEdge(getNode(posts[i]->getRenderProtocol()), getNode(posts[i + 1]->getRenderProtocol()));
            unconsumed = {posts.back()};
        }
    }

    if (!d->processors.empty()) {
        for (VQEBaseFeature* f : unconsumed) {
            if (!f->getRenderProtocol()) continue;
            if (!setTerminalTexture(outputTexture, outW, outH)) return false;
            getNode(f->getRenderProtocol())->setOutputTexture(m_terminalTexture);
        }
    } else {
        // Without processors the MV is a plain copy of its first resource.
        if (d->resources.empty()) return false;
        const int rid = d->resources.front().rid;
        if (findResourcesIndexWithID(inputs, count, rid) < 0) {
            VQE_LOGE("VQEMVFilter[Error]: %s cannot find input element %d", kWhere, rid);
            return false;
        }
        VQEBaseFeature* terminal = rm->getTerminalFeature();
        if (!terminal || !terminal->getRenderProtocol() || !setTerminalTexture(outputTexture, outW, outH)) return false;
        VRC::Texture* texture = getTextureWithRid(rid, inputs, count);
        if (!texture) return false;
        NodePtr sink = getNode(terminal->getRenderProtocol());
        terminal->getRenderProtocol()->removeAllTargets();
        graph.addEdge(getNode(texture, rid), sink);
        sink->setOutputTexture(m_terminalTexture);
    }
    // A cycle would sort to nothing and the seek would draw nothing while
    // reporting success.
    if (!graph.empty() && graph.topologicalSort().empty()) {
        VQE_LOGE("VQEMVFilter[Error]: %s the chain has a cycle", kWhere);
        graph.clear();
        return false;
    }
    return true;
}

// ---- drawing -----------------------------------------------------------------------------

void VQEMVFilter::driveGraph(Graph<NodePtr>& graph, VRC::CBundle& bundle) {
    for (const auto& entry : graph.predecessors()) {
        const NodePtr& node = entry.first;
        node->checkRenderingEnv(node->getViewport());
        for (size_t i = 0; i < entry.second.size(); ++i) {
            const NodePtr& p = entry.second[i];
            p->checkRenderingEnv(p->getViewport());
            node->setInputTexture(p->getOutputTexture(), static_cast<int>(i));
        }
    }
    std::vector<NodePtr> order;
    graph.topologicalSort(order);
    for (const NodePtr& node : order) node->draw(bundle);
}

int VQEMVFilter::seekMV(double t, const vqe_mv_input_resource_st* inputs, int count, unsigned int outputTexture,
                        const MVDescriptor* d, const MVSeekAudioInfoST& audio) {
    if (!m_effectManager || !m_effectManager->renderManager()) {
        VQE_LOGE("VQEMVFilter[Error]: %s m_effectManager = %p", "seekMV", static_cast<void*>(m_effectManager));
        return VQE_MV_ERROR_NO_EFFECT_MANAGER;
    }
    if (!d) {
        VQE_LOGE("VQEMVFilter[Error]: %s descriptor is null!", "seekMV");
        return VQE_MV_ERROR_TERMINAL_TEXTURE;
    }
    RenderManager* rm = m_effectManager->renderManager();
    VRC::CBundle& bundle = m_effectManager->frameBundle();
    setTerminalTexture(outputTexture, d->resolution.w, d->resolution.h);
    if (VRC::RenderEngine* engine = rm->getRenderEngine()) {
        if (VRC::RenderDevice* device = engine->getRenderDevice()) {
            device->prepare();
            device->setClearEnabled(true);
        }
    }
    updateTextureNode(inputs, count);
    if (inputs && count > 0) m_inputs.assign(inputs, inputs + count);
    else m_inputs.clear();

    if (!d->preprocessors.empty()) {
        VQEBaseFeature* first = activeFeatureAt(d->preprocessors.front().path);
        VQEBaseFeature* last = activeFeatureAt(d->preprocessors.back().path);
        for (const MVResourceSt& r : d->resources) {
            if (r.type != "img" && r.type != "video") continue;
            VRC::Texture* input = getTextureWithRid(r.rid, inputs, count);
            if (!input) return VQE_MV_ERROR_PREPROCESS_INPUT;
            if (!first || !last || !first->getRenderProtocol() || !last->getRenderProtocol()) {
                VQE_LOGE("VQEMVFilter[Error]: %s preprocessor feature %s is not loaded", "seekMV",
                         (first ? d->preprocessors.back() : d->preprocessors.front()).path.c_str());
                break;
            }
            const vqe_mv_input_resource_st& in = inputs[findResourcesIndexWithID(inputs, count, r.rid)];
            VRC::Texture* pre = preprocessedTexture(r.rid, in.width, in.height);
            if (!pre) return VQE_MV_ERROR_PREPROCESS_INPUT;
            first->getRenderProtocol()->setInputTexture(input, 0);
            bundle.SetInt("display_width", in.width);
            bundle.SetInt("display_height", in.height);
            bundle.SetDouble("effect_frame_time_stamp", 0);
            first->getRenderProtocol()->setViewport(
                VRC::Viewport(0, 0, static_cast<unsigned>(in.width), static_cast<unsigned>(in.height)));

            Graph<NodePtr>& graph = m_preprocessManager.graph();
            graph.clear();
            for (size_t i = 0; i + 1 < d->preprocessors.size(); ++i) {
                VQEBaseFeature* a = activeFeatureAt(d->preprocessors[i].path);
                VQEBaseFeature* b = activeFeatureAt(d->preprocessors[i + 1].path);
                if (a && b && a->getRenderProtocol() && b->getRenderProtocol())
                    graph.addEdge(getNode(a->getRenderProtocol()), getNode(b->getRenderProtocol()));
            }
            graph.addEdge(getNode(input, r.rid), getNode(first->getRenderProtocol()));
            NodePtr sink = getNode(last->getRenderProtocol());
            sink->setOutputTexture(pre);
            last->getRenderProtocol()->setOutputTexture(pre);
            if (m_enableRtReuse) m_preprocessManager.drive();
            else driveGraph(graph, bundle);
        }
    }

    for (const MVAnimation& animation : d->animations) {
        for (const MVClip& clip : animation.activeClips) {
            auto* sticker = dynamic_cast<Sticker2DV3Feature*>(activeFeatureAt(animation.path));
            if (animation.type != "2DStickerV3" || !sticker) {
                VQE_LOGE("VQEMVFilter: animation feature %s donot exist", animation.path.c_str());
                continue;
            }
            sticker->resetClip(clip.entityName.c_str(), clip.clipName.c_str());
            sticker->setClipStartPlayTimestamp(clip.entityName.c_str(), clip.clipName.c_str(), clip.startTime);
            sticker->playClip(clip.entityName.c_str(), clip.clipName.c_str(), clip.speed,
                              static_cast<float>(clip.loopCount));
        }
    }

    const int outW = m_effectManager->getOutputWidth();
    const int outH = m_effectManager->getOutputHeight();
    bundle.Clear();
    bundle.SetInt("frameOrient", 0);
    bundle.SetInt("display_width", outW);
    bundle.SetInt("display_height", outH);
    bundle.SetDouble("effect_frame_time_stamp", t);
    const double delta = t - m_lastTimestamp;
    m_lastTimestamp = t;
    m_effectManager->stepTime(t);
    bundle.SetDouble("delta_frame_time_stamp", delta);

    if (m_effectManager->getUseLustrin()) {
        if (LustrinEffectManager* lustrin = m_effectManager->getLustrinEffectManager()) {
            int32_t dw = 0, dh = 0;
            m_effectManager->getDisplayMetric(dw, dh);
            lustrin->processLustrinUpdate(inputs && count > 0 ? inputs[0].texture : 0, nullptr, outputTexture, nullptr,
                                          dw, dh, t, bundle);
        }
    }
    if (!setTerminalTexture(outputTexture, outW, outH)) return VQE_MV_ERROR_TERMINAL_TEXTURE;

    if (audio.audioType == 2) {
        algorithm_result_audio_volume_st volume;
        volume.time = static_cast<float>(t);
        volume.volume = audio.firstCurveValue;
        volume.peak = audio.secondCurveValue;
        VQS::NtfEvent<algorithm_result_audio_volume_st> event(volume, VQS::EVENT_QUEUE_LAYER_3);
        if (VQS::VqeEventSystem* events = m_effectManager->getEventSystem()) events->outsideNtfEvent(event);
    }

    rm->stepToTimeStamp(t);
    rm->scriptEarlyUpdate(delta);
    m_effectManager->processEvents();
    rm->scriptUpdate(bundle, delta);
    if (RenderCacheCap* cache = m_effectManager->renderCacheCap()) {
        VQEContextSetter context(m_effectManager->getContext());
        cache->processRenderCacheCommands();
    }
    if (VQEEffect* effect = rm->getActiveEffect()) effect->handleUpdate(&bundle);

    VQEProtocol::chainIndex = 0;
    if (m_enableRtReuse) m_chainManager.drive();
    else driveGraph(m_chainManager.graph(), bundle);
    rm->afterRender();
    return 0;
}

}  // namespace VQE
