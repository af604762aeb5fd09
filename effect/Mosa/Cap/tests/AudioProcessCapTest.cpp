// The audio processing capability against a recording chain: which
// processors a set of effects asks for, when the chain restarts, the PCM
// packets it is handed, result events, parameters and the recognition query.

#include "effect/Mosa/Cap/AudioProcessCap.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "effect/AudioProcess/tests/AudioChainTestSupport.h"
#include "effect/Mosa/Cap/tests/RecordingAudioChain.h"
#include "effect/effect_framework/algorithm/AudioResults.h"
#include "effect/effect_framework/config/EffectConfig.h"
#include "effect/effect_framework/event/IEventConsumer.h"
#include "effect/effect_framework/event/VqeEventSystem.h"

using cap_test::AudioChainLog;
using cap_test::RecordingAudioChain;
using VQE::AudioProcessCap;

namespace {

using Configs = std::vector<std::shared_ptr<vqe_effect_st>>;

struct FakeSource : AudioProcessCap::Source {
    Configs configs;
    bool canCreate = true;
    bool newApi = false;
    bool context = true;
    VQS::VqeEventSystem* bus = nullptr;
    Configs configurations(const std::string&) override { return configs; }
    bool canCreateProcessors() override { return canCreate; }
    bool platformUsesNewAudioSdkApi() override { return newApi; }
    VQS::VqeEventSystem* eventSystem() override { return bus; }
    bool hasCurrentEffectConfig() override { return !configs.empty(); }
    bool hasCurrentContext() override { return context; }
};

class AudioProcessCapTest : public ::testing::Test {
protected:
    AudioProcessCapTest() {
        auto source = std::make_unique<FakeSource>();
        src = source.get();
        cap = std::make_unique<AudioProcessCap>(std::make_unique<RecordingAudioChain>(log), std::move(source));
    }
    static std::shared_ptr<vqe_effect_st> withOnset() {
        auto c = std::make_shared<vqe_effect_st>();
        c->audioOnesets.resize(1);
        return c;
    }
    std::shared_ptr<AudioChainLog> log = std::make_shared<AudioChainLog>();
    FakeSource* src = nullptr;
    std::unique_ptr<AudioProcessCap> cap;
};

TEST_F(AudioProcessCapTest, TheChainRestartsOnlyWhenTheListOfEffectsChanges) {
    auto a = withOnset();
    auto b = withOnset();
    src->configs = {a, b};
    cap->checkAudioAlgWithComposer(false);
    EXPECT_EQ(log->count("start"), 1);
    cap->checkAudioAlgWithComposer(false);
    EXPECT_EQ(log->count("start"), 1) << "same effects, no force";
    cap->checkAudioAlgWithComposer(true);
    EXPECT_EQ(log->count("start"), 2) << "force restarts";
    src->configs = {b, a};
    cap->checkAudioAlgWithComposer(false);
    EXPECT_EQ(log->count("start"), 3) << "a new order is a new list";

    // One configuration twice has the exclusive-or signature of no configuration.
    src->configs = {};
    cap->checkAudioAlgWithComposer(false);
    EXPECT_EQ(log->count("start"), 4);
    src->configs = {a, a};
    cap->checkAudioAlgWithComposer(false);
    EXPECT_EQ(log->count("start"), 5);

    // A configuration replaced by a new one is a change even where the
    // allocator hands out the same address again.
    src->configs = {a};
    cap->checkAudioAlgWithComposer(false);
    const int before = log->count("start");
    src->configs.clear();
    vqe_effect_st* old = a.get();
    a.reset();
    auto replacement = withOnset();
    src->configs = {replacement};
    cap->checkAudioAlgWithComposer(false);
    EXPECT_EQ(log->count("start"), before + 1) << (replacement.get() == old ? "same address" : "other address");
}

TEST_F(AudioProcessCapTest, ARestartStopsFirstThenBuildsEachConfiguration) {
    auto c = std::make_shared<vqe_effect_st>();
    c->audioEffects.resize(2);
    c->audioEffects[0].audioEffectId = 7;
    c->audioCascades = {{false, "/a"}, {true, "/b"}, {true, "/c"}};
    c->audioVolumes.resize(1);
    c->audioTones.resize(1);
    c->audioSpectrums.resize(1);
    c->audioElectros = {1};
    src->configs = {c};
    cap->checkAudioAlgWithComposer(false);
    ASSERT_GE(log->ops.size(), 2u);
    EXPECT_EQ(log->ops[0], "stop");
    EXPECT_EQ(log->ops[1], "start");
    ASSERT_EQ(log->created.size(), 5u);
    auto effect = std::dynamic_pointer_cast<VQE::vqe_aprocess_create_info_effect>(log->created[0]);
    ASSERT_TRUE(effect);
    EXPECT_EQ(effect->kind, 1);
    EXPECT_EQ(effect->pos, -1);
    EXPECT_EQ(effect->effect.audioEffectId, 7) << "the first entry is always used";
    EXPECT_EQ(effect->sampleRate, 44100);
    EXPECT_EQ(effect->channels, 2);
    auto cascade = std::dynamic_pointer_cast<VQE::vqe_aprocess_create_info_cascade>(log->created[1]);
    ASSERT_TRUE(cascade);
    EXPECT_EQ(cascade->kind, 2048);
    EXPECT_EQ(cascade->paths, (std::vector<std::string>{"/a", "/b", "/c"}));
    EXPECT_EQ(cascade->startIndex, 1);
    EXPECT_EQ(log->created[2]->kind, 16);
    EXPECT_EQ(log->created[3]->kind, 8);
    auto tone = std::dynamic_pointer_cast<VQE::vqe_aprocess_create_info_tone>(log->created[3]);
    ASSERT_TRUE(tone);
    EXPECT_EQ(tone->tone, &c->audioTones[0]);
    EXPECT_EQ(log->created[4]->kind, 4);
    auto spectrum = log->last<VQE::vqe_aprocess_spectrum_param>(4);
    ASSERT_TRUE(spectrum);
    EXPECT_FLOAT_EQ(spectrum->length, 120.0f);
    EXPECT_TRUE(spectrum->update);
    EXPECT_TRUE(log->last<VQE::vqe_aprocess_volume_subscribe>(16));
    EXPECT_TRUE(log->last<VQE::vqe_aprocess_tone_subscribe>(8));
    EXPECT_TRUE(log->last<VQE::vqe_aprocess_spectrum_subscribe>(4));
    EXPECT_TRUE(cap->getAudioEffectFlag());
    EXPECT_TRUE(cap->getAudioElectricFlag());
    EXPECT_TRUE(cap->getAudioSpectrumFlag());
    EXPECT_FALSE(cap->getAudioOnsetFlag());
    EXPECT_FALSE(cap->getAudioRecognizeFlag());
    EXPECT_TRUE(cap->getAudioFlag());
}

TEST_F(AudioProcessCapTest, TheNewerInterfaceChangesTheProcessorTypes) {
    struct Case {
        bool platform, capability;
        int64_t onset, effect;
    };
    for (const Case& k : {Case{false, false, 2, 1}, Case{true, false, 128, 64}, Case{false, true, 128, 64}}) {
        auto l = std::make_shared<AudioChainLog>();
        auto source = std::make_unique<FakeSource>();
        source->newApi = k.platform;
        auto c = withOnset();
        c->audioEffects.resize(1);
        source->configs = {c};
        AudioProcessCap audio(std::make_unique<RecordingAudioChain>(l), std::move(source));
        audio.useNewAudioSdkApi(k.capability);
        EXPECT_EQ(audio.getUseNewAudioSdkApi(), k.capability);
        audio.checkAudioAlgWithComposer(false);
        ASSERT_EQ(l->created.size(), 2u);
        EXPECT_EQ(l->created[0]->kind, k.effect);
        EXPECT_EQ(l->created[1]->kind, k.onset);
        EXPECT_EQ(l->created[1]->pos, 0);
        EXPECT_TRUE(l->last<VQE::vqe_aprocess_onset_subscribe>(k.onset));
    }
}

TEST_F(AudioProcessCapTest, WithoutAResourceFinderOrContextOnlyTheFlagsAreSet) {
    src->configs = {withOnset()};
    src->canCreate = false;
    cap->checkAudioAlgWithComposer(false);
    EXPECT_TRUE(log->created.empty());
    EXPECT_TRUE(cap->getAudioOnsetFlag()) << "the flags follow the configurations";
    src->canCreate = true;
    src->context = false;
    cap->checkAudioAlgWithComposer(true);
    EXPECT_TRUE(log->created.empty());
    cap->checkAudioConfig(nullptr);
    EXPECT_TRUE(log->created.empty());
}

TEST_F(AudioProcessCapTest, FlagsFollowEveryListOfTheConfigurations) {
    auto c = std::make_shared<vqe_effect_st>();
    c->audioRecognizes.resize(1);
    c->audioRudoAeds.resize(1);
    c->reservedListA = {"x"};
    c->reservedListB = {"y"};
    c->reservedFlag = true;
    c->audioBeats.resize(1);
    EXPECT_TRUE(cap->checkAudioProcessFlag({c}));
    EXPECT_TRUE(cap->getAudioRecognizeFlag());
    EXPECT_TRUE(cap->getAudioRudoAedFlag());
    EXPECT_TRUE(cap->getAudioSpeechAsrFlag());
    EXPECT_TRUE(cap->getAudioSpeechCaptFlag());
    EXPECT_TRUE(cap->getAudioSentenceScoreFlag());
    EXPECT_TRUE(cap->getAudioBeatsFlag());
    EXPECT_FALSE(cap->checkAudioProcessFlag({c})) << "nothing changed";
    EXPECT_TRUE(cap->checkAudioProcessFlag({}));
    EXPECT_FALSE(cap->getAudioFlag());
}

TEST_F(AudioProcessCapTest, PcmPacketsCarryThePlanesOfTheStoredFormat) {
    std::vector<float> left(1024), right(1024), outL(1024), outR(1024);
    float* in[2] = {left.data(), right.data()};
    float* out[2] = {outL.data(), outR.data()};
    int outFrames = -1;
    EXPECT_EQ(cap->processAudioEffectFloat(in, out, 1024, &outFrames), -1) << "no audio flag";
    EXPECT_TRUE(log->ops.empty());

    src->configs = {withOnset()};
    cap->checkAudioAlgWithComposer(false);
    log->ops.clear();
    log->outFrames = 1000;
    ASSERT_EQ(cap->processAudioEffectFloat(in, out, 1024, &outFrames), 0);
    EXPECT_EQ(outFrames, 1000);
    ASSERT_EQ(log->inputs.size(), 1u);
    const auto& p = log->inputs[0];
    EXPECT_EQ(p.format, 7);
    EXPECT_EQ(p.rate, 44100);
    EXPECT_EQ(p.channels, 2);
    EXPECT_EQ(p.frames, 1024);
    EXPECT_EQ(p.plane0, 4096);
    EXPECT_EQ(p.plane1, 4096);
    EXPECT_EQ(p.size, 8192);
    EXPECT_EQ(log->ops, (std::vector<std::string>{"in", "out"}));

    // Bad input reaches nothing.
    float* noPlane[2] = {nullptr, right.data()};
    for (int frames : {0, -5}) EXPECT_EQ(cap->processAudioEffectFloat(in, out, frames, nullptr), -1);
    EXPECT_EQ(cap->processAudioEffectFloat(nullptr, out, 1024, nullptr), -1);
    EXPECT_EQ(cap->processAudioEffectFloat(noPlane, out, 1024, nullptr), -1);
    EXPECT_EQ(cap->processAudioEffectFloatV2(nullptr, out, 1024, nullptr, 1, 48000), -1);
    EXPECT_EQ(log->inputs.size(), 1u);
    EXPECT_EQ(log->count("start"), 0) << "a refused call does not restart for its format";

    // Two channels without a second plane: plane 0 only.
    float* onlyLeft[2] = {left.data(), nullptr};
    ASSERT_EQ(cap->processAudioEffectFloat(onlyLeft, out, 1024, nullptr), 0);
    EXPECT_FALSE(log->inputs.back().hasPlane1);
    EXPECT_EQ(log->inputs.back().size, 4096);
}

TEST_F(AudioProcessCapTest, AV2CallInAnotherFormatRestartsBeforeProcessing) {
    src->configs = {withOnset()};
    cap->checkAudioAlgWithComposer(false);
    std::vector<float> left(512), right(512);
    float* in[2] = {left.data(), right.data()};
    log->ops.clear();
    ASSERT_EQ(cap->processAudioEffectFloatV2(in, in, 512, nullptr, 2, 44100), 0);
    EXPECT_EQ(log->ops, (std::vector<std::string>{"in", "out"})) << "same format, no restart";
    log->ops.clear();
    ASSERT_EQ(cap->processAudioEffectFloatV2(in, in, 512, nullptr, 1, 48000), 0);
    ASSERT_GE(log->ops.size(), 4u);
    EXPECT_EQ(log->ops[0], "stop");
    EXPECT_EQ(log->ops[1], "start");
    EXPECT_EQ(log->ops[log->ops.size() - 2], "in");
    EXPECT_EQ(cap->sampleRate(), 48000);
    EXPECT_EQ(cap->channels(), 1);
    EXPECT_EQ(log->created.back()->sampleRate, 48000) << "processors are rebuilt for the new format";
    const auto& p = log->inputs.back();
    EXPECT_EQ(p.rate, 48000);
    EXPECT_EQ(p.channels, 1);
    EXPECT_FALSE(p.hasPlane1);
    EXPECT_EQ(p.size, 2048);
    EXPECT_EQ(cap->processAudioEffectFloatV2(in, in, 512, nullptr, 0, 48000), -1);
}

TEST_F(AudioProcessCapTest, SixteenBitPacketsAndAMissingOutput) {
    src->configs = {withOnset()};
    cap->checkAudioAlgWithComposer(false);
    std::vector<int16_t> l(256), r(256);
    int16_t* in[2] = {l.data(), r.data()};
    log->outFrames = 77;
    int outFrames = 0;
    ASSERT_EQ(cap->processAudioEffectInt16(in, nullptr, 256, &outFrames), 0);
    EXPECT_EQ(log->inputs.back().format, 5);
    EXPECT_EQ(log->inputs.back().plane0, 512);
    EXPECT_EQ(log->inputs.back().size, 1024);
    EXPECT_EQ(outFrames, 77);
    ASSERT_EQ(cap->processAudioEffectInt16V2(in, in, 256, nullptr, 2, 44100), 0);
}

// Collects the audio results that reach the effects.
class AudioResults : public VQS::IEventConsumer {
public:
    explicit AudioResults(VQS::VqeEventSystem* bus) : m_bus(bus) {
        InitEventSystem(bus);
        addConsumerFunc(&AudioResults::onVolume);
        addConsumerFunc(&AudioResults::onTone);
        addConsumerFunc(&AudioResults::onOnset);
        addConsumerFunc(&AudioResults::onSpectrum);
    }
    ~AudioResults() override { InitEventSystem(nullptr); }
    std::vector<std::string> take() {
        m_bus->processNtf(1000);
        return std::exchange(m_seen, {});
    }
    std::vector<float> values;

private:
    bool onVolume(const VQS::NtfEvent<algorithm_result_audio_volume_st>* e) {
        m_seen.push_back(e->data().getClassName());
        values.push_back(e->data().volume);
        EXPECT_EQ(e->m_layer, 5);
        return true;
    }
    bool onTone(const VQS::NtfEvent<algorithm_result_audio_tone_st>* e) {
        m_seen.push_back(e->data().getClassName());
        values.push_back(e->data().pitch);
        return true;
    }
    bool onOnset(const VQS::NtfEvent<algorithm_result_audio_onset_st>* e) {
        m_seen.push_back(e->data().getClassName());
        return true;
    }
    bool onSpectrum(const VQS::NtfEvent<algorithm_result_audio_spectrum_st>* e) {
        m_seen.push_back(e->data().getClassName());
        values.push_back(static_cast<float>(e->data().count));
        return true;
    }
    VQS::VqeEventSystem* m_bus;
    std::vector<std::string> m_seen;
};

TEST_F(AudioProcessCapTest, ResultBatchesPostTheirLatestResultAndEmptyOnesNothing) {
    VQS::VqeEventSystem bus;
    AudioResults results(&bus);
    src->bus = &bus;
    auto c = withOnset();
    c->audioVolumes.resize(1);
    c->audioTones.resize(1);
    c->audioSpectrums.resize(1);
    src->configs = {c};
    cap->checkAudioAlgWithComposer(false);
    auto volume = log->last<VQE::vqe_aprocess_volume_subscribe>(16);
    auto tone = log->last<VQE::vqe_aprocess_tone_subscribe>(8);
    auto onset = log->last<VQE::vqe_aprocess_onset_subscribe>(2);
    auto spectrum = log->last<VQE::vqe_aprocess_spectrum_subscribe>(4);
    ASSERT_TRUE(volume && tone && onset && spectrum);

    volume->callback({});
    tone->callback({});
    onset->callback({});
    EXPECT_TRUE(results.take().empty());

    algorithm_result_audio_volume_st v1, v2;
    v1.volume = 0.25f;
    v2.volume = 0.75f;
    volume->callback({v1, v2});
    algorithm_result_audio_tone_st t;
    t.pitch = 440.0f;
    tone->callback({t});
    onset->callback({algorithm_result_audio_onset_st()});
    algorithm_result_audio_spectrum_st s;
    s.count = 12;
    spectrum->callback(s);
    EXPECT_EQ(results.take(),
              (std::vector<std::string>{"algorithm_result_audio_volume_st", "algorithm_result_audio_tone_st",
                                        "algorithm_result_audio_onset_st", "algorithm_result_audio_spectrum_st"}));
    EXPECT_EQ(results.values, (std::vector<float>{0.75f, 440.0f, 12.0f}));
}

TEST(AudioResultRecords, NamesHashesCloneAndClear) {
    algorithm_result_audio_onset_st onset;
    algorithm_result_audio_volume_st volume;
    algorithm_result_audio_tone_st tone;
    algorithm_result_audio_spectrum_st spectrum;
    EXPECT_EQ(onset.GetClassNameHash(), 0x6cb21c7ddbeb22dcULL);
    EXPECT_EQ(volume.GetClassNameHash(), 0x2b881f6e01e9f41eULL);
    EXPECT_EQ(tone.GetClassNameHash(), 0x7002bd9e3b8f3a3dULL);
    EXPECT_EQ(spectrum.GetClassNameHash(), 0x8a1f79d9faae892cULL);
    spectrum.count = 3;
    spectrum.bins[2] = 1.5f;
    std::unique_ptr<algorithm_internal_result_st> copy(spectrum.clone());
    auto* s = dynamic_cast<algorithm_result_audio_spectrum_st*>(copy.get());
    ASSERT_TRUE(s);
    EXPECT_EQ(s->count, 3);
    EXPECT_FLOAT_EQ(s->bins[2], 1.5f);
    s->clear();
    EXPECT_EQ(s->count, 0);
    EXPECT_FLOAT_EQ(s->bins[2], 0.0f);
    EXPECT_STREQ(copy->getClassName(), "algorithm_result_audio_spectrum_st");
}

TEST_F(AudioProcessCapTest, ParametersReachTheirProcessorType) {
    EXPECT_EQ(cap->setAudioProcessParamString(8, nullptr, "v"), -1);
    EXPECT_EQ(cap->setAudioProcessParamString(8, "k", nullptr), -1);
    EXPECT_EQ(cap->setAudioProcessParamInt(8, nullptr, 1), -1);
    EXPECT_EQ(cap->setAudioProcessParamFloat(8, nullptr, 1.0f), -1);
    EXPECT_EQ(cap->setAudioProcessParamBool(8, nullptr, true), -1);
    EXPECT_TRUE(log->performed.empty());

    EXPECT_EQ(cap->setAudioProcessParamString(8, "mode", "fast"), 0);
    auto p = log->last<VQE::vqe_aprocess_set_param>(8);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->cmd, 8);
    EXPECT_EQ(p->key, "mode");
    EXPECT_EQ(p->stringValue, "fast");
    EXPECT_EQ(cap->setAudioProcessParamInt(16, "n", 3), 0);
    EXPECT_EQ(log->last<VQE::vqe_aprocess_set_param>(16)->intValue, 3);
    EXPECT_EQ(cap->setAudioProcessParamFloat(2, "t", 0.5f), 0);
    EXPECT_FLOAT_EQ(log->last<VQE::vqe_aprocess_set_param>(2)->floatValue, 0.5f);
    EXPECT_EQ(cap->setAudioProcessParamBool(4, "b", true), 0);
    EXPECT_TRUE(log->last<VQE::vqe_aprocess_set_param>(4)->boolValue);

    EXPECT_EQ(cap->setAudioSpectrumLength(64), 0);
    EXPECT_FLOAT_EQ(log->last<VQE::vqe_aprocess_spectrum_param>(4)->length, 64.0f);
    EXPECT_EQ(cap->enableAudioEffect(true), 0);
    EXPECT_EQ(log->ops.back(), "active:65:1");
    EXPECT_EQ(cap->enableAudioProcessByType(2048, false), 0);
    EXPECT_EQ(log->ops.back(), "active:2048:0");
    EXPECT_EQ(cap->setAudioEffectIndex(3), 1);

    for (int r : {cap->setAudioSampleParameter(), cap->setAudioConfig(), cap->clearAudioConfig(),
                  cap->processAudioRecognize()})
        EXPECT_EQ(r, -3);
    EXPECT_EQ(cap->fetchAudioEffectParameter(nullptr), -1) << "no current effect";
    src->configs = {withOnset()};
    EXPECT_EQ(cap->fetchAudioEffectParameter(nullptr), -3);
    EXPECT_EQ(cap->processAudioMVFloat(), -3);
    src->context = false;
    EXPECT_EQ(cap->processAudioMVFloat(), -1);
}

TEST_F(AudioProcessCapTest, TheRecognitionDictionaryGoesOutAndAQueryReturnsOnlyFinishedAnswers) {
    const VQE::AudioWordList words = {{"hello", "1"}, {"bye", "2"}};
    EXPECT_EQ(cap->setAudioRecognizeDict(words), 0);
    auto param = log->last<VQE::vqe_aprocess_recognize_param>(32);
    ASSERT_TRUE(param);
    EXPECT_EQ(param->words, words);
    EXPECT_TRUE(param->wait);

    // Never answered: empty after the wait.
    EXPECT_TRUE(cap->getAudioRecognizeDict().empty());
    auto query = log->last<VQE::vqe_aprocess_recognize_query>(32);
    ASSERT_TRUE(query);
    EXPECT_EQ(query->cmd, 4);

    log->answerQueries = true;
    log->answer = words;
    EXPECT_EQ(cap->getAudioRecognizeDict(), words);
}

TEST(AudioProcessCapNoChain, ChainOperationsAnswerMinusOne) {
    auto source = std::make_unique<FakeSource>();
    source->configs = {std::make_shared<vqe_effect_st>()};
    source->configs[0]->audioVolumes.resize(1);
    AudioProcessCap cap(nullptr, std::move(source));
    cap.checkAudioAlgWithComposer(false);
    EXPECT_TRUE(cap.getAudioVolumeFlag());
    std::vector<float> l(16);
    float* in[2] = {l.data(), l.data()};
    EXPECT_EQ(cap.processAudioEffectFloat(in, in, 16, nullptr), -1);
    EXPECT_EQ(cap.enableAudioEffect(true), -1);
    EXPECT_EQ(cap.setAudioProcessParamInt(8, "k", 1), -1);
    EXPECT_TRUE(cap.getAudioRecognizeDict().empty());
}

}  // namespace

namespace {

// The capability over the real chain, which it starts with the synchronous core.
TEST(AudioProcessCapRealChain, PcmInGivesPcmOutThroughTheProcessorsItAdds) {
    auto source = std::make_unique<FakeSource>();
    auto config = std::make_shared<vqe_effect_st>();
    config->audioOnesets.resize(1);
    source->configs = {config};
    AudioProcessCap cap(std::make_unique<VQE::AudioProcess>(), std::move(source));
    const std::vector<float> left = audio_test::sine(1024, 1000, 44100), right = audio_test::sine(1024, 250, 44100);
    std::vector<float> l = left, r = right, ol(1024), orr(1024);
    float* in[2] = {l.data(), r.data()};
    float* out[2] = {ol.data(), orr.data()};

    // No processor kind is known: the chain copies input to output.
    cap.checkAudioAlgWithComposer(false);
    int outFrames = 0;
    ASSERT_EQ(cap.processAudioEffectFloat(in, out, 1024, &outFrames), 0);
    EXPECT_EQ(outFrames, 1024);
    EXPECT_EQ(ol, left);
    EXPECT_EQ(orr, right);

    // With an onset processor registered, the restart adds it and it runs.
    audio_test::RegisteredProcessor onset(VQE::kAudioOnsetProcessor, 0.5f);
    cap.checkAudioAlgWithComposer(true);
    ASSERT_TRUE(onset.last);
    ASSERT_EQ(cap.processAudioEffectFloat(in, out, 1024, &outFrames), 0);
    for (size_t i = 0; i < left.size(); ++i) {
        ASSERT_EQ(ol[i], left[i] * 0.5f);
        ASSERT_EQ(orr[i], right[i] * 0.5f);
    }
    EXPECT_EQ(l, left) << "the input planes are not written";
    // The subscription reached the processor; disabling by kind stops it.
    EXPECT_EQ(onset.log().all(), (std::vector<std::string>{"param:3"}));
    EXPECT_EQ(cap.enableAudioProcessByType(VQE::kAudioOnsetProcessor, false), 0);
    ASSERT_EQ(cap.processAudioEffectFloat(in, out, 1024, &outFrames), 0);
    EXPECT_EQ(ol, left);

    // In place when the app gives no output buffers.
    EXPECT_EQ(cap.enableAudioProcessByType(VQE::kAudioOnsetProcessor, true), 0);
    ASSERT_EQ(cap.processAudioEffectFloat(in, nullptr, 1024, &outFrames), 0);
    EXPECT_EQ(outFrames, 1024);
    EXPECT_EQ(l[5], left[5] * 0.5f);
    EXPECT_EQ(cap.enableAudioProcessByType(VQE::kAudioVolumeProcessor, true), -1) << "no such processor";
}

}  // namespace
