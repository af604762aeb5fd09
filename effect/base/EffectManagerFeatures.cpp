// The effect manager's feature handles: built-in and ghost features, lookups
// by type and by path, chain attachment, and the setters that configure
// built-in features and the colour filter (now, or queued for the next frame).

#include <string>

#include "effect/Features/GeneralEffect/GeneralEffectFeature.h"
#include "effect/Features/GlobalFilter/VQEGlobalFeatureV2.h"
#include "effect/asyn_api/AsynApi.pb.h"
#include "effect/asyn_api/AsynMsgChannel.h"
#include "effect/base/BuiltinResourceFeature.h"
#include "effect/base/EffectAudioFanOut.h"
#include "effect/base/EffectManager.h"
#include "effect/Mosa/Cap/AudioProcessCap.h"
#include "effect/base/CapabilityNames.h"
#include "effect/base/EffectRemark.h"
#include "effect/base/RenderManager.h"
#include "effect/base/VQEBaseFeature.h"
#include "effect/base/VQEEffect.h"
#include "effect/base/VQEFeatureFactory.h"
#include "foundation/log/VQELog.h"
#include "render_core/util/string/StringUtil.h"

namespace VQE {

namespace {

// Runs fn on the feature behind a handle while the table's guard keeps it
// alive; `none` when the handle names no live feature.
template <class R, class Fn>
R withFeature(HandlesManager<VQEBaseFeature>& table, uint64_t handle, R none, Fn fn) {
    auto guard = table.getPointerHandleGuard(getFeatureSlot(handle));
    if (!guard) return none;
    return fn(*guard.get());
}

std::string normalised(std::string path) {
    checkEffectPath(path);
    return path;
}

int builtinIndex(const std::string& name) {
    for (int i = 0; i < AsynMsgTarget::kBuiltinFeatureCount; ++i) {
        if (name == AsynMsgTarget::builtinFeatureType(static_cast<AsynMsgTarget::BuiltinFeature>(i))) return i;
    }
    return -1;
}

VQEGlobalFeatureV2* asColorFilter(VQEBaseFeature& feature, const char* operation) {
    auto* filter = dynamic_cast<VQEGlobalFeatureV2*>(&feature);
    if (!filter) VQE_LOGE("EffectManager::%s: feature %s is not a colour filter", operation, feature.getType().c_str());
    return filter;
}

}  // namespace

// ---------------------------------------------------------------- handles

uint64_t EffectManager::builtinFeatureHandle(BuiltinFeature which) {
    return (which >= 0 && which < kBuiltinFeatureCount) ? m_builtinHandles[which] : 0;
}

void EffectManager::setBuiltinFeatureHandle(BuiltinFeature which, uint64_t handle) {
    if (which >= 0 && which < kBuiltinFeatureCount) m_builtinHandles[which] = handle;
}

bool EffectManager::hasFeature(uint64_t handle) {
    return static_cast<bool>(m_featureTable.getPointerHandleGuard(getFeatureSlot(handle)));
}

int32_t EffectManager::builtinOrderKey(BuiltinFeature which) {
    switch (which) {
        case kHdrnet: return 500;
        case kFaceBeauty: return 1000;
        case kSkinTone: return 1500;
        case kFilter: return 2000;
        case kFaceMakeupV2: return 2500;
        case kFaceReshape: return 3000;
        default: return 0;
    }
}

int EffectManager::addFeature(const char* name, uint64_t* handle) {
    VQE_LOG(8, "EffectManager::addFeature begin");
    if (!handle) return -5;
    const int index = name ? builtinIndex(name) : -1;
    if (index < 0) return -1;
    const auto which = static_cast<BuiltinFeature>(index);
    if (m_builtinHandles[which] != 0 && hasFeature(m_builtinHandles[which])) {
        *handle = m_builtinHandles[which];
        return 0;
    }
    VQEBaseFeature* feature = VQEFeatureFactory::buildFeature(this, name, "", "", nullptr);
    if (!feature) return -8;
    const uint32_t slot = featureSlot(feature);
    if (slot == 0) {
        delete feature;
        return -8;
    }
    feature->attachContext(&m_effectContext);
    feature->setOrderKey(builtinOrderKey(which));
    *handle = makeFeatureHandle(m_handle, slot);
    m_builtinHandles[which] = *handle;
    return 0;
}

int EffectManager::getFeature(const char* type, uint64_t* handle) {
    if (!handle) return -5;
    *handle = 0;
    if (!type) return -7;
    const uint32_t count = m_featureTable.count();
    for (uint32_t slot = 1; slot <= count; ++slot) {
        const bool match = withFeature(m_featureTable, slot, false,
                                       [type](VQEBaseFeature& f) { return f.getType() == type; });
        if (match) {
            *handle = makeFeatureHandle(m_handle, slot);
            return 0;
        }
    }
    return -7;
}

int EffectManager::getFeature(const std::string& type, const std::string& path, uint64_t& handle) {
    const std::string folder = normalised(path);
    const uint32_t count = m_featureTable.count();
    for (uint32_t slot = 1; slot <= count; ++slot) {
        const bool match = withFeature(m_featureTable, slot, false, [&](VQEBaseFeature& f) {
            return f.getType() == type && VRC::StringUtil::RoughCompare(f.getAbsolutePath(), folder);
        });
        if (match) {
            handle = makeFeatureHandle(m_handle, slot);
            return 0;
        }
    }
    return -1;
}

int EffectManager::addFeature(const std::string& type, const std::string& path, uint64_t& handle) {
    handle = 0;
    const std::string folder = normalised(path);
    uint64_t found = 0;
    uint32_t slot = 0;
    if (getFeature(type, folder, found) == 0) {
        slot = static_cast<uint32_t>(getFeatureSlot(found));
        withFeature(m_featureTable, found, 0, [&folder](VQEBaseFeature& f) {
            if (!f.getRenderProtocol() && f.initWithFile(folder) != 0)
                VQE_LOGE("Fail to init ghost buildin feature with file %s!!!!", folder.c_str());
            return 0;
        });
    } else {
        if (folder.empty()) return -8;
        VQEBaseFeature* feature = VQEFeatureFactory::createFeature(VQEEffect::transFeatureType(this, type, false));
        if (!feature) return -8;
        feature->setEffect(nullptr);
        feature->setEffectManager(this);
        feature->setEffectInterface(this);
        addFeatureToHandlesManager(feature);
        slot = featureSlot(feature);
        if (slot == 0) {
            delete feature;
            return -8;
        }
        feature->setOrderKey(m_ghostOrderKey++);
    }
    const bool live = withFeature(m_featureTable, slot, false, [this, &folder](VQEBaseFeature& f) {
        f.setRootDir(folder);
        f.setRelativePath("");
        f.attachContext(&m_effectContext);
        return true;
    });
    if (!live) return -8;
    VQE_LOG(8, "EffectManager::addFeature 15");
    VQE_LOG(8, "EffectManager::addFeature 16");
    handle = makeFeatureHandle(m_handle, slot);
    return 0;
}

void EffectManager::attachFeature(uint64_t handle) {
    VQE_LOG(8, "EffectManager::attachFeature begin");
    withFeature(m_featureTable, handle, 0, [this](VQEBaseFeature& f) {
        VQE_LOG(8, "EffectManager::attachFeature 1");
        if (m_renderManager) m_renderManager->attachFeature(&f);
        return 0;
    });
    VQE_LOG(8, "EffectManager::attachFeature end");
}

int EffectManager::detachFeature(uint64_t handle) {
    withFeature(m_featureTable, handle, 0, [this](VQEBaseFeature& f) {
        if (m_renderManager) m_renderManager->detachFeature(&f);
        return 0;
    });
    return 0;
}

VQEBaseFeature* EffectManager::getFeaturePointerWithType(const std::string& type) {
    if (!m_renderManager) return nullptr;
    // The active effect first; with the composer on, a feature that only a
    // composer node holds counts as loaded as well.
    VQEBaseFeature* found = nullptr;
    askEffectsInTurn(m_renderManager->getActiveEffect(), m_renderManager->getComposerEnable(),
                     m_renderManager->getComposerEffects(), [&](VQEEffect& effect) {
                         for (VQEBaseFeature* feature : effect.getFeatures()) {
                             if (feature && feature->getType() == type) {
                                 found = feature;
                                 return true;
                             }
                         }
                         return false;
                     });
    return found;
}

// ---------------------------------------------------------------- per-feature operations

bool EffectManager::featureHasRenderProtocol(uint64_t handle) {
    return withFeature(m_featureTable, handle, false, [](VQEBaseFeature& f) { return f.getRenderProtocol() != nullptr; });
}

void EffectManager::setFeatureRootDir(uint64_t handle, const std::string& path) {
    withFeature(m_featureTable, handle, 0, [&path](VQEBaseFeature& f) {
        f.setRootDir(path);
        return 0;
    });
}

void EffectManager::setFeatureEnable(uint64_t handle, int enable) {
    withFeature(m_featureTable, handle, 0, [enable](VQEBaseFeature& f) {
        f.setFeatureEnable(enable);
        return 0;
    });
}

void EffectManager::resetFeatureProtocol(uint64_t handle) {
    withFeature(m_featureTable, handle, 0, [](VQEBaseFeature& f) {
        f.resetProtocol();
        return 0;
    });
}

bool EffectManager::isGeneralEffectFeature(uint64_t handle) {
    return withFeature(m_featureTable, handle, false,
                       [](VQEBaseFeature& f) { return dynamic_cast<GeneralEffectFeature*>(&f) != nullptr; });
}

bool EffectManager::setGeneralEffectUniformFloat(uint64_t handle, const std::string& pass, int stage,
                                                 const std::string& uniform, float value) {
    return withFeature(m_featureTable, handle, false, [&](VQEBaseFeature& f) {
        auto* general = dynamic_cast<GeneralEffectFeature*>(&f);
        return general && general->setUniformFloat(pass, stage, uniform, value);
    });
}

int EffectManager::setAudioRecognizeDict(const AudioRecognizeDict& pairs) {
    VQEContext* ctx = VQEContext::instance();
    AudioProcessCap* cap = ctx ? ctx->getCapAs<AudioProcessCap>(kAudioProcessCap) : nullptr;
    if (!cap) return notInitialised("AudioProcessCap");
    cap->setAudioRecognizeDict(pairs);
    return 0;
}

// ---------------------------------------------------------------- built-in resource and intensity setters

namespace {
// Attach, normalise, hand the folder to the built-in feature class.
int setBuiltinResource(HandlesManager<VQEBaseFeature>& table, RenderManager* renderManager, uint64_t handle,
                       const std::string& path, const char* operation) {
    return withFeature(table, handle, -7, [&](VQEBaseFeature& f) {
        auto* builtin = dynamic_cast<BuiltinResourceFeature*>(&f);
        if (!builtin) {
            VQE_LOGE("EffectManager::%s: feature %s takes no resource package", operation, f.getType().c_str());
            return -1;
        }
        if (renderManager) renderManager->attachFeature(&f);
        return builtin->setBuiltinResource(normalised(path));
    });
}
}  // namespace

int EffectManager::setBeautyFace(uint64_t h, const std::string& p) {
    return setBuiltinResource(m_featureTable, m_renderManager.get(), h, p, "setBeautyFace");
}
int EffectManager::setBuildInMakeup(uint64_t h, const std::string& p) {
    return setBuiltinResource(m_featureTable, m_renderManager.get(), h, p, "setBuildInMakeup");
}
int EffectManager::setBuildInHdr(uint64_t h, const std::string& p) {
    return setBuiltinResource(m_featureTable, m_renderManager.get(), h, p, "setBuildInHdr");
}
int EffectManager::setReshapeFace(uint64_t h, const std::string& p) {
    return setBuiltinResource(m_featureTable, m_renderManager.get(), h, p, "setReshapeFace");
}
int EffectManager::setSkinToneFilter(uint64_t h, const std::string& p) {
    return setBuiltinResource(m_featureTable, m_renderManager.get(), h, p, "setSkinToneFilter");
}

int EffectManager::setFeatureIntensity(uint64_t handle, float intensity) {
    return withFeature(m_featureTable, handle, -7, [intensity](VQEBaseFeature& f) { return f.setIntensity(intensity); });
}

int EffectManager::setFeatureIntensity(uint64_t handle, const std::string& name, float intensity) {
    return withFeature(m_featureTable, handle, -7,
                       [&name, intensity](VQEBaseFeature& f) { return f.setIntensity(name, intensity); });
}

int EffectManager::setFeatureTypedIntensity(uint64_t handle, int type, float intensity) {
    return withFeature(m_featureTable, handle, -7, [type, intensity](VQEBaseFeature& f) {
        if (auto* builtin = dynamic_cast<BuiltinResourceFeature*>(&f)) return builtin->setTypedIntensity(type, intensity);
        VQE_LOGE("EffectManager::setFeatureTypedIntensity type %d not handled by %s", type, f.getType().c_str());
        return -1;
    });
}

int EffectManager::updateReshapeFace(uint64_t handle, float intensity) {
    return withFeature(m_featureTable, handle, -7, [intensity](VQEBaseFeature& f) {
        f.setIntensity(intensity);
        return 0;
    });
}

int EffectManager::updateReshapeFace(uint64_t handle, float first, float second) {
    return withFeature(m_featureTable, handle, -7, [first, second](VQEBaseFeature& f) {
        if (auto* builtin = dynamic_cast<BuiltinResourceFeature*>(&f)) return builtin->setIntensityPair(first, second);
        VQE_LOGE("EffectManager::updateReshapeFace: feature %s is not a reshape feature", f.getType().c_str());
        return -1;
    });
}

// ---------------------------------------------------------------- colour filter

int EffectManager::setOneColorFilter(uint64_t handle, const std::string& path) {
    return withFeature(m_featureTable, handle, -7, [&path](VQEBaseFeature& f) {
        VQEGlobalFeatureV2* filter = asColorFilter(f, "setOneColorFilter");
        return filter ? filter->setOneColorFilter(path) : -1;
    });
}

int EffectManager::setTwoColorFilter(uint64_t handle, const std::string& left, const std::string& right,
                                     float position) {
    return withFeature(m_featureTable, handle, -7, [&](VQEBaseFeature& f) {
        VQEGlobalFeatureV2* filter = asColorFilter(f, "setTwoColorFilter");
        return filter ? filter->setTwoColorFilter(left, right, position) : -1;
    });
}

int EffectManager::setOneColorFilterIntensityV3(uint64_t handle, const std::string& path, float intensity) {
    return withFeature(m_featureTable, handle, -7, [&](VQEBaseFeature& f) {
        VQEGlobalFeatureV2* filter = asColorFilter(f, "setOneColorFilterIntensityV3");
        return filter ? filter->setOneColorFilterIntensityV3(path, intensity) : -1;
    });
}

int EffectManager::setTwoColorFilter(uint64_t handle, const std::string& left, const std::string& right,
                                     float position, float leftIntensity, float rightIntensity) {
    return withFeature(m_featureTable, handle, -7, [&](VQEBaseFeature& f) {
        VQEGlobalFeatureV2* filter = asColorFilter(f, "setTwoColorFilter");
        return filter ? filter->setTwoColorFilter(left, right, position, leftIntensity, rightIntensity) : -1;
    });
}

int EffectManager::reattachColorFilter(uint64_t handle) {
    return withFeature(m_featureTable, handle, -7, [this](VQEBaseFeature& f) {
        if (!asColorFilter(f, "setColorFilter")) return -1;
        // Attaching replaces the entry of the same type and takes a new
        // sequence, in one step under the chain lock: a frame that builds its
        // chain meanwhile never finds the filter missing.
        if (m_renderManager) m_renderManager->attachFeature(&f);
        return 0;
    });
}

bool EffectManager::SendAsynMsg(const google::protobuf::MessageLite& msg) { return m_channel->send(msg); }

int EffectManager::setColorFilterV2(uint64_t handle, const std::string& path, bool async) {
    if (const int r = reattachColorFilter(handle)) return r;
    const std::string folder = normalised(path);
    if (async) {
        IAsynProto::vqe_effect_set_color_filter_v2 msg;
        msg.set_filter_path(folder);
        return SendAsynMsg(msg) ? 0 : -1;
    }
    return setOneColorFilter(handle, folder);
}

int EffectManager::setColorFilterV2(uint64_t handle, const std::string& left, const std::string& right,
                                    float position, bool async) {
    if (const int r = reattachColorFilter(handle)) return r;
    const std::string l = normalised(left);
    const std::string r = normalised(right);
    if (async) {
        IAsynProto::vqe_effect_switch_color_filter_v2 msg;
        msg.set_leftfilterpath(l);
        msg.set_rightfilterpath(r);
        msg.set_position(position);
        return SendAsynMsg(msg) ? 0 : -1;
    }
    return setTwoColorFilter(handle, l, r, position);
}

int EffectManager::setColorFilterWithIntensityV3(uint64_t handle, const std::string& path, float intensity,
                                                 bool async) {
    if (const int r = reattachColorFilter(handle)) return r;
    const std::string folder = normalised(path);
    if (async) {
        IAsynProto::vqe_effect_set_color_filter_intensity_v3 msg;
        msg.set_filter_path(folder);
        msg.set_intensity(intensity);
        return SendAsynMsg(msg) ? 0 : -1;
    }
    return setOneColorFilterIntensityV3(handle, folder, intensity);
}

int EffectManager::setColorFilterWithIntensityV3(uint64_t handle, const std::string& left,
                                                 const std::string& right, float position, float leftIntensity,
                                                 float rightIntensity, bool async) {
    if (const int r = reattachColorFilter(handle)) return r;
    const std::string l = normalised(left);
    const std::string r = normalised(right);
    if (async) {
        IAsynProto::vqe_effect_switch_color_filter_intensity_v3 msg;
        msg.set_leftfilterpath(l);
        msg.set_rightfilterpath(r);
        msg.set_position(position);
        msg.set_leftintensity(leftIntensity);
        msg.set_rightintensity(rightIntensity);
        return SendAsynMsg(msg) ? 0 : -1;
    }
    return setTwoColorFilter(handle, l, r, position, leftIntensity, rightIntensity);
}

int EffectManager::getColorFilterIntensityV3(uint64_t handle, const std::string& path, float* intensity) {
    return withFeature(m_featureTable, handle, -7, [&](VQEBaseFeature& f) {
        VQEGlobalFeatureV2* filter = asColorFilter(f, "getColorFilterIntensityV3");
        return filter ? filter->getFilterIntensity(normalised(path), intensity) : -1;
    });
}

}  // namespace VQE
