// Gestures through the C interface reach the algorithm side of an
// initialised instance as messages, after the duet check, with vectors
// mapped by the duet transform and points left as the app gave them.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "effect/Mosa/Cap/DuetCap.h"
#include "effect/ZaskAlgorithm/AlgorithmManager.h"
#include "effect/api/ApiFrame.h"
#include "effect/api/vqe_effect_api.h"
#include "effect/base/CapabilityNames.h"
#include "effect/base/InputEventRecords.h"
#include "effect/base/tests/EffectManagerTestSupport.h"
#include "platform/gl/testing/GlTestFixture.h"

namespace {

struct Message {
    int32_t type;
    std::string key;
    std::vector<float> floats;  // the leading float fields of the record
};

class MessageLog : public em_test::RecordingSide {
public:
    MessageLog(em_test::SideLog* log, std::vector<Message>* messages) : RecordingSide(log), m_messages(messages) {}
    void dispatchMessage(VQE::AlgorithmMessage& message) override {
        std::vector<std::string> keys;
        message.bundle.GetKeys(keys);
        ASSERT_EQ(keys.size(), 1u);
        Message m{message.type, keys[0], {}};
        const void* p = message.bundle.GetHandle(keys[0]);
        if (m.key == "slam_pan") {
            VQE::SlamPanRecord r;
            std::memcpy(&r, p, sizeof(r));
            m.floats = {r.x, r.y, r.factor};
        } else if (m.key == "slam_touch") {
            VQE::SlamTouchRecord r;
            std::memcpy(&r, p, sizeof(r));
            m.floats = {r.x, r.y};
        }
        m_messages->push_back(m);
    }

private:
    std::vector<Message>* m_messages;
};

class GlTouchApi : public platform::testing::GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        ASSERT_EQ(vqe_effect_create(&handle), 0);
        auto guard = VQE::effectManagers->getPointerHandleGuard(VQE::api::slotOf(handle));
        manager = guard.get();
        manager->setAlgorithmSystemFactory(
            [this] { return std::unique_ptr<VQE::AlgorithmSystemInterface>(new MessageLog(&side, &messages)); });
        ASSERT_EQ(vqe_effect_init(handle, 16, 16, CALV_SOURCE_DIR, "test"), 0);
        duet = dynamic_cast<VQE::DuetCap*>(manager->getContext()->getCapAs<VQE::DuetCapInterface>(VQE::kDuetCap));
        ASSERT_NE(duet, nullptr);
    }
    void TearDown() override {
        vqe_effect_destroy(handle);
        GlTest::TearDown();
    }
    std::vector<int32_t> types() {
        std::vector<int32_t> out;
        for (const Message& m : messages) out.push_back(m.type);
        messages.clear();
        return out;
    }

    vqe_effect_handle_t handle = nullptr;
    VQE::EffectManager* manager = nullptr;
    VQE::DuetCap* duet = nullptr;
    em_test::SideLog side;
    std::vector<Message> messages;
};

TEST_F(GlTouchApi, GesturesBecomeAlgorithmMessages) {
    vqe_effect_process_touchEvent(handle, 0.25f, 0.5f);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].key, "slam_touch");
    EXPECT_EQ(messages[0].floats, (std::vector<float>{0.25f, 0.5f}));
    messages.clear();
    vqe_effect_process_pan_event(handle, 0.5f, 0.5f, 0.1f, 0.2f, 3.f);
    vqe_effect_process_scaleEvent(handle, 2.f, 1.f);
    vqe_effect_process_rotationEvent(handle, 0.5f, 1.f);
    vqe_effect_process_touchDownEvent(handle, 0.5f, 0.5f);
    vqe_effect_process_touchUpEvent(handle, 0.5f, 0.5f);
    vqe_effect_process_long_press_event(handle, 0.5f, 0.5f);  // events only
    EXPECT_EQ(types(), (std::vector<int32_t>{2, 3, 4, 5, 6}));
}

TEST_F(GlTouchApi, InDuetModeForbiddenPositionsSendNothingAndPanVectorsAreMapped) {
    duet->setDuetMode(1);
    duet->setDuetStickerForbid({VRC::Vec4(0.f, 0.f, 0.5f, 0.5f)});
    duet->setDuetTouchTransform(VRC::Mat3(2, 0, 9, 0, 3, 9, 0, 0, 1));
    vqe_effect_process_touchDownEvent(handle, 0.25f, 0.25f);
    vqe_effect_process_pan_event(handle, 0.25f, 0.25f, 1.f, 1.f, 1.f);
    vqe_effect_process_touchEvent(handle, 0.25f, 0.25f);
    EXPECT_TRUE(types().empty());
    vqe_effect_process_pan_event(handle, 0.75f, 0.75f, 1.f, 1.f, 0.5f);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].floats, (std::vector<float>{2.f, 3.f, 0.5f})) << "dx, dy as a vector, no translation";
    messages.clear();
    vqe_effect_process_touchEvent(handle, 0.75f, 0.75f);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].floats, (std::vector<float>{0.75f, 0.75f})) << "the algorithms get the app's point";
}

}  // namespace
