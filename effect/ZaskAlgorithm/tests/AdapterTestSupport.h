#pragma once
// Test support for the adapter fixtures: a consumer that records one
// notification type, the drain of the queued notifications, and the blit
// image and source frame a conversion reads.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "algorithm_graph/Base/ZaskBuffer.h"
#include "scene_engine/Runtime/Algorithm/Engine/LEAlgorithmManager.h"
#include "scene_engine/testing/OwnedAlgorithms.h"
#include "effect/ZaskAlgorithm/AlgorithmManager.h"
#include "effect/ZaskAlgorithm/ZaskAlgorithmContext.h"
#include "effect/ZaskAlgorithm/tests/ManagerFixture.h"
#include "effect/base/EffectManager.h"
#include "effect/base/RequirementKeys.h"
#include "effect/effect_framework/event/IEventProducer.h"
#include "effect/effect_framework/event/VqeEvent.h"
#include "foundation/Thread/SharePtr.h"
#include "render_core/core/CBundle.h"
#include "render_core/util/message/MessageCenter.h"

namespace calv_test {

// Records every `Record` notification it is handed.
template <typename Record>
struct RecordEvents : VQS::IEventProducer {
    std::vector<Record> seen;
    bool handle(const VQS::NtfEvent<Record>* event) {
        seen.push_back(event->m_data);
        return true;
    }
};

// Records every `Record` notification, each expected on queue layer 3.
template <typename Record>
struct LayerThreeEvents : VQS::IEventProducer {
    std::vector<Record> seen;
    bool handle(const VQS::NtfEvent<Record>* event) {
        EXPECT_EQ(event->m_layer, VQS::EVENT_QUEUE_LAYER_3);
        seen.push_back(event->m_data);
        return true;
    }
};

// Delivers the queued notifications and answers what `events` saw of them.
template <typename Events>
std::vector<typename decltype(Events::seen)::value_type> drainEvents(VQE::EffectManager& effectManager,
                                                                     Events& events) {
    events.seen.clear();
    effectManager.getEventSystem()->processNtf(10000);
    return events.seen;
}

// Captures the host messages posted while it lives, as "id first second
// text"; the default sender is back afterwards.
class ScopedMessagePosts {
public:
    ScopedMessagePosts() { VRC::MessageCenter::setSender(new Sender(&m_posts)); }
    ~ScopedMessagePosts() { VRC::MessageCenter::setSender(new VRC::MessageSender()); }
    ScopedMessagePosts(const ScopedMessagePosts&) = delete;
    ScopedMessagePosts& operator=(const ScopedMessagePosts&) = delete;
    std::vector<std::string>& posts() { return m_posts; }

private:
    struct Sender : VRC::MessageSender {
        std::vector<std::string>* out;
        explicit Sender(std::vector<std::string>* posts) : out(posts) {}
        bool postMsg(int id, long first, long second, const char* text) override {
            out->push_back(std::to_string(id) + " " + std::to_string(first) + " " + std::to_string(second) + " " +
                           (text ? text : "(null)"));
            return true;
        }
    };
    std::vector<std::string> m_posts;
};

// An RGBA8 blit image of the given size.
inline LustrinEngine::SharePtr<Zask::ZaskBlitImage> makeBlit(uint32_t width, uint32_t height) {
    LustrinEngine::SharePtr<Zask::ZaskBlitImage> blit(new Zask::ZaskBlitImage());
    blit->setWidth(width);
    blit->setHeight(height);
    blit->setPixelFormat(Zask::LE_PIXEL_FORMAT_RGBA8);
    return blit;
}

// A 720 x 1280 source texture and the bundle, as the frame of a conversion.
inline void useFrame(VQE::ZaskRuntimeInfo& runtime, VQE::vqe_src_texture_st& texture, VRC::CBundle& bundle) {
    texture.width = 720;
    texture.height = 1280;
    runtime.srcTexture = &texture;
    runtime.bundle = &bundle;
}

// A manager serving the model fixtures, bridged to an engine manager, and a
// 72 x 128 frame whose records land in `bundle`.
struct KeyFrame {
    FaceModels models;
    std::unique_ptr<VQE::AlgorithmManager> manager;
    calv_testing::OwnedAlgorithmManager bridgeOwner;
    LustrinEngine::LEAlgorithmManager& bridge = *bridgeOwner;
    VRC::CBundle bundle;
    BufferFrame frame{72, 128, &bundle};

    // `effectManager` (when given) receives the manager's notifications.
    explicit KeyFrame(VQE::EffectManager* effectManager = nullptr)
        : manager(makeManager(false, false, effectManager, &models.finder)) {
        manager->attachAlgorithmManager(&bridge);
    }

    // Prepares and processes the frame asking for the requirement of `key`
    // (run it under ASSERT_NO_FATAL_FAILURE).
    void process(const char* key) {
        VqeRequirement requirement;
        ASSERT_TRUE(VQE::requirementOfKey(key, requirement));
        VQE::ZaskProcessInfo info = manager->getProcessInfo(requirement, VqeAlgorithmArrayExtParam());
        ASSERT_EQ(manager->prepare(info, frame.runtime), 0);
        ASSERT_EQ(manager->processAlgorithmTexture(info, frame.runtime), 0);
    }
};

}  // namespace calv_test
