#include <gtest/gtest.h>

#include <cstring>

#include "extension/ExtensionErrors.h"
#include "extension/ExtensionVideoFilter.h"
#include "extension/GHExtensionDelegate.h"
#include "extension/GHExtensionProvider.h"
#include "extension/tests/FakeEngine.h"
#include "platform/host_sdk/TestHost.h"

using namespace tavro;
using namespace tavro::rtc;
using namespace tavro::rtc::extension;
using tavro::testhost::TestHost;

namespace {

bool contains(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

TEST(ExtensionRegistration, WithAControlTheProviderIsRegisteredAndTheHostKeepsAReference) {
    const int64_t aliveBefore = refCountedObjectsAlive().load();
    {
        TestHost host(true);
        announceVexolarinProvider();
        announceVexolarinProvider();  // once per process
        const auto announced = testhost::announcedProviders();
        EXPECT_EQ(std::count(announced.begin(), announced.end(), std::string("Vexolarin")), 1);
        host.loadProviders();

        ProviderVersion v;
        ASSERT_TRUE(host.declaredVersion("Vexolarin", v));
        EXPECT_EQ(v.major, 1);
        EXPECT_EQ(v.minor, 0);
        EXPECT_EQ(v.micro, 0);
        EXPECT_TRUE(contains(host.calls(), "registerProvider Vexolarin"));
        auto provider = host.provider("Vexolarin");
        ASSERT_TRUE(provider);
        auto* counted = dynamic_cast<RefCountedObject<GHExtensionProvider>*>(provider.get());
        ASSERT_NE(counted, nullptr);
        EXPECT_EQ(counted->refCount(), 2) << "the host's reference and this test's";
    }
    EXPECT_EQ(refCountedObjectsAlive().load(), aliveBefore) << "the provider went with the host's reference";
}

TEST(ExtensionRegistration, WithoutAControlOnlyTheVersionIsDeclared) {
    TestHost host(false);
    announceVexolarinProvider();
    host.loadProviders();
    ProviderVersion v;
    EXPECT_TRUE(host.declaredVersion("Vexolarin", v));
    EXPECT_FALSE(host.provider("Vexolarin"));
    EXPECT_FALSE(contains(host.calls(), "registerProvider Vexolarin"));
}

class ExtensionProviderTest : public ::testing::Test {
protected:
    tavro_refptr<GHExtensionProvider> provider{new RefCountedObject<GHExtensionProvider>()};
};

TEST_F(ExtensionProviderTest, EnumerationListsTheEffectFilterOnceAndUpdatesItsContextInPlace) {
    IExtensionProvider::ExtensionMetaInfo list[IExtensionProvider::kMaxExtensions];
    int count = -1;
    provider->enumerateExtensions(list, count);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(list[0].type, IExtensionProvider::VIDEO_PRE_PROCESSING_FILTER);
    EXPECT_EQ(static_cast<int>(list[0].type), 1);
    EXPECT_STREQ(list[0].extension_name, "Effect");
    auto first = provider->contextFor("Effect");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->providerName, "Vexolarin");
    EXPECT_EQ(first->type, 1);

    provider->enumerateExtensions(list, count);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(provider->contextCount(), 1u);
    EXPECT_EQ(provider->contextFor("Effect"), first);
}

TEST_F(ExtensionProviderTest, AControlSetAfterCreationCarriesTheFiltersLogLines) {
    extension_test::ScopedFakeEngine fake;
    TestHost host(true);
    IExtensionProvider::ExtensionMetaInfo list[IExtensionProvider::kMaxExtensions];
    int count = 0;
    provider->enumerateExtensions(list, count);
    auto filter = provider->createVideoFilter("Effect");
    ASSERT_TRUE(filter);
    const char* value = R"({"orientation": 90})";
    EXPECT_EQ(filter->setProperty("vqe_effect_ai_set_orientation", value, std::strlen(value) + 1), 0);
    EXPECT_TRUE(host.logLines().empty()) << "no control yet: dropped";

    provider->setExtensionControl(&host);
    EXPECT_EQ(filter->setProperty("vqe_effect_ai_set_orientation", value, std::strlen(value) + 1), 0);
    const auto lines = host.logLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, LOG_LEVEL_INFO);
    EXPECT_EQ(lines[0].text, "vqe_effect_ai_set_orientation ret: 0");

    fake.engine.setResult("vqe_effect_ai_set_orientation", -6);
    EXPECT_EQ(filter->setProperty("vqe_effect_ai_set_orientation", value, std::strlen(value) + 1),
              kExtEngineCallFailed);
    EXPECT_EQ(host.logLines().back().text, "vqe_effect_ai_set_orientation ret: -6");
}

TEST_F(ExtensionProviderTest, AFilterForAnUnlistedNameGetsAnUnknownContextWithoutControl) {
    TestHost host(true);
    provider->setExtensionControl(&host);
    auto filter = provider->createVideoFilter("Other");
    ASSERT_TRUE(filter);
    auto context = provider->contextFor("Other");
    ASSERT_TRUE(context);
    EXPECT_EQ(context->type, IExtensionProvider::UNKNOWN);
    EXPECT_TRUE(context->providerName.empty());
    EXPECT_EQ(context->control.load(), nullptr);
}

TEST_F(ExtensionProviderTest, TheFilterAnswersTheHostsQuestionsFromItsDelegate) {
    const int64_t aliveBefore = refCountedObjectsAlive().load();
    {
        auto filter = provider->createVideoFilter("Effect");
        auto* counted = dynamic_cast<RefCountedObject<ExtensionVideoFilter>*>(filter.get());
        ASSERT_NE(counted, nullptr);
        EXPECT_TRUE(counted->HasOneRef());
        EXPECT_NE(dynamic_cast<GHExtensionDelegate*>(counted->GetDelegate()), nullptr);

        IExtensionVideoFilter::ProcessMode mode = IExtensionVideoFilter::kAsync;
        bool flag = false;
        filter->getProcessMode(mode, flag);
        EXPECT_EQ(mode, IExtensionVideoFilter::kSync);
        EXPECT_TRUE(flag);
        VideoFrameData::Type type = VideoFrameData::kTexture;
        RawPixelBuffer::Format format = RawPixelBuffer::kUnknown;
        filter->getVideoFormatWanted(type, format);
        EXPECT_EQ(type, VideoFrameData::kRawPixels);
        EXPECT_EQ(format, RawPixelBuffer::kI420);
        EXPECT_TRUE(filter->getRotationApplied());
        EXPECT_TRUE(filter->onDataStreamWillStart());
        EXPECT_TRUE(filter->isEnabled());
        EXPECT_TRUE(filter->isExtensionFilter());
        EXPECT_FALSE(filter->applyMirror());
        char buffer[4] = "abc";
        EXPECT_EQ(filter->getProperty("any", buffer, sizeof buffer), 0);
        EXPECT_STREQ(buffer, "abc");
        filter->setEnabled(false);
        EXPECT_FALSE(filter->isEnabled());
        EXPECT_EQ(filter->stop(), 0) << "stop without start destroys nothing";
    }
    EXPECT_EQ(refCountedObjectsAlive().load(), aliveBefore);
}

TEST_F(ExtensionProviderTest, FramesBeforeStartStayWithTheHost) {
    extension_test::ScopedFakeEngine fake;
    auto filter = provider->createVideoFilter("Effect");
    auto in = testhost::TestFrame::makeI420(8, 4);
    tavro_refptr<IVideoFrame> out;
    EXPECT_EQ(filter->adaptVideoFrame(in, out), kExtFrameNotProcessed);
    EXPECT_FALSE(out);
    EXPECT_TRUE(fake.engine.calls().empty());
}

TEST_F(ExtensionProviderTest, AudioFiltersAndSinksWithoutDelegatePassThroughHarmlessly) {
    auto audio = provider->createAudioFilter("Effect");
    ASSERT_TRUE(audio);
    auto in = std::make_unique<media::base::AudioPcmFrame>();
    auto out = std::make_unique<media::base::AudioPcmFrame>();
    in->samples_per_channel_ = 4000;  // claims more than the record holds
    in->num_channels_ = 2;
    in->data_[media::base::AudioPcmFrame::kMaxDataSizeSamples - 1] = 42;
    EXPECT_TRUE(audio->adaptAudioFrame(*in, *out));
    EXPECT_EQ(out->data_[media::base::AudioPcmFrame::kMaxDataSizeSamples - 1], 42);
    EXPECT_EQ(out->samples_per_channel_, 4000u);
    EXPECT_EQ(audio->getPreferredSampleRate(), 0);
    EXPECT_EQ(audio->setProperty("k", "{}", 3), kExtBadCall);
    EXPECT_STREQ(audio->getName(), "Effect");

    auto sink = provider->createVideoSink("Sink");
    ASSERT_TRUE(sink);
    media::base::VideoFrame frame;
    sink->onFrame(frame);
    EXPECT_TRUE(sink->onDataStreamWillStart());
    EXPECT_EQ(sink->setProperty("k", "{}", 3), kExtBadCall);
}

TEST(ExtensionNoEngine, StartIsRefusedWithACodeAndALogLine) {
    TestHost host(true);
    tavro_refptr<GHExtensionProvider> provider(new RefCountedObject<GHExtensionProvider>());
    provider->setExtensionControl(&host);
    int count = 0;
    IExtensionProvider::ExtensionMetaInfo list[IExtensionProvider::kMaxExtensions];
    provider->enumerateExtensions(list, count);
    ASSERT_EQ(installedEngineApi(), nullptr);
    auto filter = provider->createVideoFilter("Effect");
    tavro_refptr<testhost::TestFilterControl> control(new RefCountedObject<testhost::TestFilterControl>());
    EXPECT_EQ(filter->start(control), kExtNoEngine);
    ASSERT_FALSE(host.logLines().empty());
    EXPECT_NE(host.logLines().back().text.find("no effects engine"), std::string::npos);
    EXPECT_EQ(host.logLines().back().level, LOG_LEVEL_ERROR);

    auto in = testhost::TestFrame::makeI420(8, 4);
    const auto before = in->pixels();
    tavro_refptr<IVideoFrame> out;
    EXPECT_EQ(filter->adaptVideoFrame(in, out), kExtFrameNotProcessed);
    EXPECT_EQ(in->pixels(), before);
    EXPECT_EQ(filter->stop(), 0);
}

}  // namespace
