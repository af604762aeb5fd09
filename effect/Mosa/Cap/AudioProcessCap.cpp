#include "effect/Mosa/Cap/AudioProcessCap.h"

#include <climits>

#include "effect/Mosa/Cap/ResourceCap.h"
#include "effect/base/CapabilityNames.h"
#include "effect/base/EffectConfigParseUtil.h"
#include "effect/base/EffectManager.h"
#include "effect/base/RenderManager.h"
#include "effect/base/VQEContext.h"
#include "effect/base/VQEEffect.h"
#include "effect/effect_framework/algorithm/AudioResults.h"
#include "effect/effect_framework/config/EffectConfig.h"
#include "effect/effect_framework/event/VqeEventSystem.h"
#include "foundation/log/VQELog.h"

namespace VQE {
namespace {

class ContextSource : public AudioProcessCap::Source {
public:
    std::vector<std::shared_ptr<vqe_effect_st>> configurations(const std::string& audioConfigPath) override {
        std::vector<std::shared_ptr<vqe_effect_st>> out;
        RenderManager* render = renderManager();
        if (!render) return out;
        if (auto current = render->getCurEffect()) out.push_back(current);
        if (render->getComposerEnable())
            for (const auto& effect : render->getCurrentComposerEffects())
                if (effect && effect->getConfig()) out.push_back(effect->getConfig());
        if (!audioConfigPath.empty())
            if (auto config = render->getEffectConfigManager().getEffectConfig(audioConfigPath, false, true, nullptr))
                out.push_back(config);
        return out;
    }
    bool canCreateProcessors() override {
        VQEContext* ctx = VQEContext::instance();
        ResourceCap* resources = ctx ? ctx->getCapAs<ResourceCap>(kResourceCap) : nullptr;
        return resources && resources->getResourceFinder();
    }
    bool platformUsesNewAudioSdkApi() override {
        VQEContext* ctx = VQEContext::instance();
        EffectManager* manager = ctx ? ctx->getManagerAs<EffectManager>(kEffectManagerCap) : nullptr;
        const vqe_effect_platform_config_st* config = manager ? manager->getEffectPlatformConfig() : nullptr;
        return config && config->newAudioSdkApi;
    }
    VQS::VqeEventSystem* eventSystem() override {
        VQEContext* ctx = VQEContext::instance();
        return ctx ? ctx->getSystemAs<VQS::VqeEventSystem>(kVqeEventSystem) : nullptr;
    }
    bool hasCurrentEffectConfig() override {
        RenderManager* render = renderManager();
        return render && render->getCurEffect();
    }
    bool hasCurrentContext() override { return VQEContext::instance() != nullptr; }

private:
    static RenderManager* renderManager() {
        VQEContext* ctx = VQEContext::instance();
        return ctx ? ctx->getManagerAs<RenderManager>(kRenderManagerCap) : nullptr;
    }
};

template <class Payload>
void post(VQS::VqeEventSystem* bus, const Payload& result) {
    if (bus) bus->outsideNtfEvent(VQS::NtfEvent<Payload>(result, VQS::EVENT_QUEUE_LAYER_5));
}

}  // namespace

std::unique_ptr<AudioProcessCap::Source> AudioProcessCap::contextSource() { return std::make_unique<ContextSource>(); }

AudioProcessCap::AudioProcessCap(std::unique_ptr<AudioProcess> chain, std::unique_ptr<Source> source)
    : m_chain(std::move(chain)), m_source(std::move(source)) {
    for (auto& flag : m_flags) flag = false;
}

AudioProcessCap::~AudioProcessCap() {
    if (m_chain) m_chain->stop();
}

bool AudioProcessCap::getAudioFlag() const {
    for (const auto& flag : m_flags)
        if (flag) return true;
    return false;
}

int AudioProcessCap::perf(int64_t type, const std::shared_ptr<vqe_aprocess_param>& param) {
    return m_chain ? m_chain->perfProcessorOperationByType(type, param) : -1;
}

bool AudioProcessCap::useNewInterface() {
    return m_newAudioSdkApi || (m_source && m_source->platformUsesNewAudioSdkApi());
}

int AudioProcessCap::enableAudioEffect(bool enable) {
    return enableAudioProcessByType(kAudioEffectProcessor | kAudioEffectProcessorNew, enable);
}

int AudioProcessCap::enableAudioProcessByType(int64_t type, bool enable) {
    return m_chain ? m_chain->setProcessorActiveByType(type, enable) : -1;
}

// The first audio-effect entry of a package is always the one used.
int AudioProcessCap::setAudioEffectIndex(int) { return 1; }

void AudioProcessCap::setAudioConfigPath(const std::string& path) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_audioConfigPath = path;
}

void AudioProcessCap::checkAudioAlgWithComposer(bool force) {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::shared_ptr<vqe_effect_st>> configs;
    if (m_source) configs = m_source->configurations(m_audioConfigPath);
    if (!m_audioConfigPath.empty())
        VQE_LOG(8, "AudioProcessCap >> check audio alg with composer, push_back audio config");

    // The set of effects changed when the ordered lists differ; a freed
    // configuration no longer locks, so it never matches its successor.
    bool same = configs.size() == m_checked.size();
    for (size_t i = 0; same && i < configs.size(); ++i) same = m_checked[i].lock() == configs[i];
    if (!same || force) {
        checkAudioProcessFlag(configs);
        if (m_chain) {
            m_chain->stop();
            m_chain->start(false);
        }
        for (const auto& config : configs) checkAudioConfig(config.get());
    }
    m_checked.assign(configs.begin(), configs.end());
}

bool AudioProcessCap::checkAudioProcessFlag(const std::vector<std::shared_ptr<vqe_effect_st>>& configurations) {
    std::array<bool, kFlagCount> flags{};
    for (const auto& c : configurations) {
        if (!c) continue;
        flags[kRecognize] = flags[kRecognize] || !c->audioRecognizes.empty();
        flags[kElectric] = flags[kElectric] || !c->audioElectros.empty();
        flags[kRudoAed] = flags[kRudoAed] || !c->audioRudoAeds.empty();
        flags[kSpeechAsr] = flags[kSpeechAsr] || !c->reservedListA.empty();
        flags[kSpeechCapt] = flags[kSpeechCapt] || !c->reservedListB.empty();
        flags[kSentenceScore] = flags[kSentenceScore] || c->reservedFlag;
        flags[kOnset] = flags[kOnset] || !c->audioOnesets.empty();
        flags[kVolume] = flags[kVolume] || !c->audioVolumes.empty();
        flags[kTone] = flags[kTone] || !c->audioTones.empty();
        flags[kSpectrum] = flags[kSpectrum] || !c->audioSpectrums.empty();
        flags[kBeats] = flags[kBeats] || !c->audioBeats.empty();
        flags[kAudioEffect] = flags[kAudioEffect] || !c->audioEffects.empty() || !c->audioCascades.empty();
    }
    bool changed = false;
    for (int i = 0; i < kFlagCount; ++i) {
        changed = changed || m_flags[i] != flags[i];
        m_flags[i] = flags[i];
    }
    return changed;
}

template <class Record, class Payload>
void AudioProcessCap::subscribe(int64_t type) {
    auto record = std::make_shared<Record>();
    VQS::VqeEventSystem* bus = m_source ? m_source->eventSystem() : nullptr;
    using Argument = typename Record::Argument;
    record->callback = [bus](const Argument& results) {
        if constexpr (std::is_same<Argument, Payload>::value) {
            post(bus, results);
        } else {
            // A batch posts its latest result; an empty one posts nothing.
            if (!results.empty()) post(bus, results.back());
        }
    };
    perf(type, record);
}

void AudioProcessCap::checkAudioConfig(const vqe_effect_st* config) {
    if (!config || !m_source || !m_source->hasCurrentContext() || !m_source->canCreateProcessors()) return;
    const bool N = useNewInterface();
    auto fill = [this](vqe_aprocess_create_info& info, int64_t type, int32_t pos) {
        info.kind = type;
        info.pos = pos;
        info.sampleRate = m_format[0];
        info.channels = m_format[1];
    };
    auto add = [this](const std::shared_ptr<vqe_aprocess_create_info>& info) {
        if (m_chain) m_chain->addProcessor(info);
    };
    if (!config->audioEffects.empty()) {
        auto info = std::make_shared<vqe_aprocess_create_info_effect>();
        fill(*info, N ? kAudioEffectProcessorNew : kAudioEffectProcessor, -1);
        info->effect = config->audioEffects.front();
        add(info);
        m_flags[kAudioEffect] = true;
    }
    if (!config->audioCascades.empty()) {
        auto info = std::make_shared<vqe_aprocess_create_info_cascade>();
        fill(*info, kAudioCascadeProcessor, -1);
        for (size_t i = 0; i < config->audioCascades.size(); ++i) {
            info->paths.push_back(config->audioCascades[i].config);
            if (info->startIndex < 0 && config->audioCascades[i].enable) info->startIndex = static_cast<int32_t>(i);
        }
        add(info);
        m_flags[kAudioEffect] = true;
    }
    if (!config->audioElectros.empty()) m_flags[kElectric] = true;
    if (!config->audioOnesets.empty()) {
        const int64_t type = N ? kAudioOnsetProcessorNew : kAudioOnsetProcessor;
        auto info = std::make_shared<vqe_aprocess_create_info_onset>();
        fill(*info, type, 0);
        info->onsetParam = config->audioOnesets.front().reserved[0];
        add(info);
        subscribe<vqe_aprocess_onset_subscribe, algorithm_result_audio_onset_st>(type);
        m_flags[kOnset] = true;
    }
    if (!config->audioVolumes.empty()) {
        const int64_t type = N ? kAudioVolumeProcessorNew : kAudioVolumeProcessor;
        auto info = std::make_shared<vqe_aprocess_create_info>();
        fill(*info, type, 0);
        add(info);
        subscribe<vqe_aprocess_volume_subscribe, algorithm_result_audio_volume_st>(type);
        m_flags[kVolume] = true;
    }
    if (!config->audioTones.empty()) {
        const int64_t type = N ? kAudioToneProcessorNew : kAudioToneProcessor;
        auto info = std::make_shared<vqe_aprocess_create_info_tone>();
        fill(*info, type, 0);
        info->tone = &config->audioTones.front();
        add(info);
        subscribe<vqe_aprocess_tone_subscribe, algorithm_result_audio_tone_st>(type);
        m_flags[kTone] = true;
    }
    if (!config->audioSpectrums.empty()) {
        auto info = std::make_shared<vqe_aprocess_create_info>();
        fill(*info, kAudioSpectrumProcessor, 0);
        add(info);
        auto param = std::make_shared<vqe_aprocess_spectrum_param>();
        param->length = 120.0f;
        param->update = true;
        perf(kAudioSpectrumProcessor, param);
        subscribe<vqe_aprocess_spectrum_subscribe, algorithm_result_audio_spectrum_st>(kAudioSpectrumProcessor);
        m_flags[kSpectrum] = true;
    }
}

template <class Sample>
int AudioProcessCap::process(Sample** in, Sample** out, int frames, int* outFrames, int format, bool v2,
                             int channels, int sampleRate) {
    if (!getAudioFlag()) return -1;
    if (format == vqe_pcm_packet::kFormatFloatPlanar && !v2) VQE_LOGE("WithAudioProcess Float");
    // Without samples to read there is nothing to hand the chain.
    const int bytes = static_cast<int>(sizeof(Sample));
    if (!in || !in[0] || frames <= 0 || frames > INT_MAX / (2 * bytes)) {
        VQE_LOGE("AudioProcessCap: PCM input without samples (frames %d)", frames);
        return -1;
    }
    if (v2) {
        if (channels <= 0 || sampleRate <= 0) {
            VQE_LOGE("AudioProcessCap: PCM format %d Hz, %d channels refused", sampleRate, channels);
            return -1;
        }
        bool restart = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_format[0] != sampleRate || m_format[1] != channels) {
                m_format[0] = sampleRate;
                m_format[1] = channels;
                restart = true;
            }
        }
        if (restart) checkAudioAlgWithComposer(true);
    }
    if (!m_chain) return -1;
    auto fillPacket = [&](vqe_pcm_packet& pkt, Sample** planes) {
        pkt.format = format;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            pkt.sampleRate = m_format[0];
            pkt.channels = m_format[1];
        }
        if (!planes || !planes[0]) return;
        pkt.samples = frames;
        pkt.data0 = reinterpret_cast<uint8_t*>(planes[0]);
        pkt.size0 = frames * bytes;
        if (pkt.channels >= 2 && planes[1]) {
            pkt.data1 = reinterpret_cast<uint8_t*>(planes[1]);
            pkt.size1 = frames * bytes;
        }
        // The app's buffers hold `frames` samples per plane: the chain writes
        // no more than that into them.
        pkt.capacity = pkt.size0 + pkt.size1;
    };
    vqe_pcm_packet input;
    vqe_pcm_packet output;
    fillPacket(input, in);
    fillPacket(output, out);
    if (m_chain->onDataIn(input) < 0) return -1;
    const bool delivered = m_chain->getDataOut(output);
    // Without output buffers the chain processed the input in place.
    if (outFrames)
        *outFrames = delivered && output.samples == 0 && !output.data0 ? input.samples : output.samples;
    return 0;
}

int AudioProcessCap::processAudioEffectFloat(float** in, float** out, int frames, int* outFrames) {
    return process(in, out, frames, outFrames, vqe_pcm_packet::kFormatFloatPlanar, false, 0, 0);
}
int AudioProcessCap::processAudioEffectFloatV2(float** in, float** out, int frames, int* outFrames, int channels,
                                               int sampleRate) {
    return process(in, out, frames, outFrames, vqe_pcm_packet::kFormatFloatPlanar, true, channels, sampleRate);
}
int AudioProcessCap::processAudioEffectInt16(int16_t** in, int16_t** out, int frames, int* outFrames) {
    return process(in, out, frames, outFrames, vqe_pcm_packet::kFormatS16, false, 0, 0);
}
int AudioProcessCap::processAudioEffectInt16V2(int16_t** in, int16_t** out, int frames, int* outFrames,
                                               int channels, int sampleRate) {
    return process(in, out, frames, outFrames, vqe_pcm_packet::kFormatS16, true, channels, sampleRate);
}

int AudioProcessCap::setAudioSpectrumLength(int length) {
    auto param = std::make_shared<vqe_aprocess_spectrum_param>();
    param->length = static_cast<float>(length);
    param->update = true;
    return perf(kAudioSpectrumProcessor, param);
}

namespace {
std::shared_ptr<vqe_aprocess_set_param> setParam(const char* key, vqe_aprocess_set_param::ValueType type) {
    auto param = std::make_shared<vqe_aprocess_set_param>();
    param->key = key;
    param->valueType = type;
    return param;
}
}  // namespace

// A null key names no parameter (and cannot become a string): refused.
int AudioProcessCap::setAudioProcessParamBool(int type, const char* key, bool value) {
    if (!key) return -1;
    auto param = setParam(key, vqe_aprocess_set_param::kBool);
    param->boolValue = value;
    return perf(type, param);
}
int AudioProcessCap::setAudioProcessParamInt(int type, const char* key, int value) {
    if (!key) return -1;
    auto param = setParam(key, vqe_aprocess_set_param::kInt);
    param->intValue = value;
    return perf(type, param);
}
int AudioProcessCap::setAudioProcessParamFloat(int type, const char* key, float value) {
    if (!key) return -1;
    auto param = setParam(key, vqe_aprocess_set_param::kFloat);
    param->floatValue = value;
    return perf(type, param);
}
int AudioProcessCap::setAudioProcessParamString(int type, const char* key, const char* value) {
    if (!key || !value) return -1;
    auto param = setParam(key, vqe_aprocess_set_param::kString);
    param->stringValue = value;
    return perf(type, param);
}

int AudioProcessCap::setAudioRecognizeDict(const AudioWordList& words) {
    auto param = std::make_shared<vqe_aprocess_recognize_param>();
    param->words = words;
    param->wait = true;
    return perf(kAudioRecognizeProcessor, param);
}

AudioWordList AudioProcessCap::getAudioRecognizeDict() {
    auto query = std::make_shared<vqe_aprocess_recognize_query>();
    perf(kAudioRecognizeProcessor, query);
    // Read under the query's mutex, and only once the processor finished
    // writing: a half-written answer is never handed out.
    if (!query->waitResult()) return AudioWordList();
    std::lock_guard<std::mutex> lock(query->mutex);
    return query->words;
}

int AudioProcessCap::fetchAudioEffectParameter(void*) {
    return m_source && m_source->hasCurrentEffectConfig() ? -3 : -1;
}

int AudioProcessCap::processAudioMVFloat() { return m_source && m_source->hasCurrentContext() ? -3 : -1; }

}  // namespace VQE
