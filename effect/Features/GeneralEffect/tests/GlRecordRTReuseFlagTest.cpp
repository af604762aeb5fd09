// The render-target reuse flag of the face-distortion Pomel and V6 records
// and of the general-effect record: with reuse switched on, a node lends its
// output only when its record sets "rtReuseFlag"; with reuse off nothing
// changes.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "effect/Features/FaceDistortionPomel/FaceDistortionPomelFilter.h"
#include "effect/Features/FaceDistortionPomel/parser/FaceDistortionPomelParser.h"
#include "effect/Features/FaceDistortionV6/FaceDistortionV6Filter.h"
#include "effect/Features/FaceDistortionV6/parser/FaceDistortionV6Parser.h"
#include "effect/Features/GeneralEffect/GeneralEffectFilter.h"
#include "effect/Features/GeneralEffect/GeneralEffectParams.h"
#include "effect/base/RenderManager.h"
#include "effect/base/tests/GlFrameTestSupport.h"
#include "effect/base/tests/RenderManagerTestSupport.h"
#include "effect/effect_framework/config/EffectContext.h"

namespace {

constexpr unsigned W = 16;
constexpr unsigned H = 8;

// A node of one of the three kinds over a record with or without the flag.
struct Kind {
    const char* name;
    std::function<VQE::VQEProtocol*(bool flag)> make;
};

template <class Filter, class Record>
VQE::VQEProtocol* withRecord(bool flag) {
    auto* filter = new Filter();
    auto* record = new Record();
    record->enable = true;
    record->rtReuseFlag = flag;
    filter->setParam(record);
    return filter;
}

const Kind kKinds[] = {
    {"Pomel", withRecord<VQE::FaceDistortionPomelFilter, VQE::vqe_filter_face_distortion_pomel_st>},
    {"V6", withRecord<VQE::FaceDistortionV6Filter, VQE::vqe_filter_face_distortion_V6_st>},
    {"GeneralEffect", withRecord<VQE::GeneralEffectFilter, VQE::vqe_general_effect_st>},
};

TEST(RecordRTReuseFlag, NodesWithoutTheFlagKeepTheirOwnOutput) {
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        std::unique_ptr<VQE::VQEProtocol> off(kind.make(false)), on(kind.make(true));
        EXPECT_EQ(off->getReuseForbidLevel() & 1, 1);
        EXPECT_EQ(on->getReuseForbidLevel() & 1, 0);
        // A record replaced by one without the flag takes the permission back.
        auto* plain = new VQE::vqe_protocol_param_st();
        plain->enable = true;
        on->setParam(plain);
        EXPECT_EQ(on->getReuseForbidLevel() & 1, 1);
    }
}

class GlRecordRTReuseFlag : public rm_test::GlFrameTest<W, H> {
protected:
    void SetUp() override {
        GlFrameTest::SetUp();
        rm_test::registerRenderTestTypes();
        rm = std::make_unique<VQE::RenderManager>();
        rm->attachContext(&context);
        rm->setEffectListener(&host);
        ASSERT_EQ(rm->init(&host, VRC::ER_GLES30), 0);
        rm->initRenderEngine();
    }
    void TearDown() override {
        rm.reset();
        GlFrameTest::TearDown();
    }
    void frame() {
        VRC::CBundle bundle;
        rm->processTexture(src.texture, nullptr, W, H, dst.texture, nullptr, bundle);
    }

    rm_test::RecordingHost host;
    VQE::EffectContext context;
    std::unique_ptr<VQE::RenderManager> rm;
};

TEST_F(GlRecordRTReuseFlag, OnlyFlaggedRecordsLendTheirOutputAndOnlyWithReuseOn) {
    for (bool reuse : {true, false}) {
        host.rtReuse = reuse;
        for (const Kind& kind : kKinds) {
            SCOPED_TRACE(std::string(kind.name) + (reuse ? " reuse on" : " reuse off"));
            std::vector<std::unique_ptr<rm_test::TypedFeature>> features;
            for (int i = 0; i < 2; ++i) {
                auto f = std::make_unique<rm_test::TypedFeature>(std::string(kind.name) + std::to_string(i));
                f->attachProtocol(kind.make(i == 1));
                f->setOrderKey(i + 1);
                f->attachContext(&context);
                rm->attachFeature(f.get());
                features.push_back(std::move(f));
            }
            frame();
            EXPECT_FALSE(features[0]->getRenderProtocol()->getRTTextureFlag()) << "record without the flag";
            EXPECT_EQ(features[1]->getRenderProtocol()->getRTTextureFlag(), reuse) << "record with the flag";
            for (auto& f : features) rm->detachFeature(f.get());
            frame();
        }
    }
}

}  // namespace
