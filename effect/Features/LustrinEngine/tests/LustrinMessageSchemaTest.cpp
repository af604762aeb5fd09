// The wire form of the engine API messages: what the definition fixes even
// though nothing in the process serialises them.
#include <gtest/gtest.h>

#include <string>

#include "effect/Features/LustrinEngine/Base/Message/LustrinMessageDefine.pb.h"

namespace LustrinEngine {
namespace {

std::string bytes(std::initializer_list<int> list) {
    std::string s;
    for (int b : list) s.push_back(static_cast<char>(b));
    return s;
}

TEST(LustrinMessageSchema, RotationIsPackedAndUnpackedFormDecodesEqual) {
    msg_set_device_rotation packed;
    const float q[4] = {0.5f, -1.0f, 2.0f, 0.25f};
    for (float v : q) packed.add_quaternion(v);
    const std::string wire = packed.SerializeAsString();
    ASSERT_EQ(wire.size(), 18u);
    EXPECT_EQ(static_cast<unsigned char>(wire[0]), 0x0A);
    EXPECT_EQ(static_cast<unsigned char>(wire[1]), 0x10);

    std::string unpacked;
    for (int i = 0; i < 4; ++i) {
        unpacked.push_back(0x0D);
        unpacked.append(wire.substr(2 + 4 * i, 4));
    }
    msg_set_device_rotation decoded;
    ASSERT_TRUE(decoded.ParseFromString(unpacked));
    ASSERT_EQ(decoded.quaternion_size(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(decoded.quaternion(i), q[i]);
    EXPECT_EQ(decoded.SerializeAsString(), wire);
}

TEST(LustrinMessageSchema, SafeAreaPresenceAndInitialisation) {
    msg_set_safe_area none;
    none.set_viewtype(3);
    EXPECT_EQ(none.SerializeAsString(), bytes({0x08, 0x03}));
    EXPECT_TRUE(none.IsInitialized());

    msg_set_safe_area withoutFrame;
    withoutFrame.set_viewtype(1);
    withoutFrame.add_arealist()->set_style(2);
    EXPECT_FALSE(withoutFrame.IsInitialized());
    // Read without a frame, the rectangle is zeros.
    EXPECT_EQ(withoutFrame.arealist(0).frame().left(), 0.0f);
    EXPECT_EQ(withoutFrame.arealist(0).frame().bottom(), 0.0f);

    withoutFrame.mutable_arealist(0)->mutable_frame()->set_left(1.0f);
    EXPECT_FALSE(withoutFrame.IsInitialized()) << "a frame needs all four sides";
    auto* frame = withoutFrame.mutable_arealist(0)->mutable_frame();
    frame->set_top(2.0f);
    frame->set_right(3.0f);
    frame->set_bottom(4.0f);
    EXPECT_TRUE(withoutFrame.IsInitialized());
}

TEST(LustrinMessageSchema, ScalarEncodings) {
    msg_set_rt_share_enable enable;
    ASSERT_TRUE(enable.ParseFromString(bytes({0x08, 0x07})));
    EXPECT_TRUE(enable.enable());

    msg_on_resume resume;
    resume.set_type(-1);
    const std::string wire = resume.SerializeAsString();
    EXPECT_EQ(wire.size(), 11u) << "tag and a ten-byte varint";

    msg_effect_init init;
    init.set_sharedir("a");
    init.set_devicename("");
    init.set_config(0xF00000000000000Aull);
    msg_effect_init back;
    ASSERT_TRUE(back.ParseFromString(init.SerializeAsString()));
    EXPECT_EQ(back.config(), 0xF00000000000000Aull);
    EXPECT_EQ(back.sharedir(), "a");
    EXPECT_TRUE(back.has_devicename());
}

TEST(LustrinMessageSchema, TouchFieldsKeepTheirNumbers) {
    msg_on_touch_event touch;
    touch.set_pointerid(9);
    touch.set_x(1.0f);
    touch.set_y(2.0f);
    touch.set_force(3.0f);
    touch.set_majorraduis(4.0f);
    touch.set_type(5);
    touch.set_pointercount(6);
    const std::string wire = touch.SerializeAsString();
    ASSERT_EQ(wire.size(), 2u + 4 * 5u + 2u + 2u);
    EXPECT_EQ(static_cast<unsigned char>(wire[0]), 0x08);
    EXPECT_EQ(static_cast<unsigned char>(wire[2]), 0x15);
    EXPECT_EQ(static_cast<unsigned char>(wire[17]), 0x2D);
    EXPECT_EQ(static_cast<unsigned char>(wire[22]), 0x30);
    EXPECT_EQ(static_cast<unsigned char>(wire[24]), 0x38);
    EXPECT_EQ(msg_on_touch_event::kMajorraduisFieldNumber, 5);
}

TEST(LustrinMessageSchema, TypeNamesArePackageQualified) {
    const std::pair<std::string, std::string> names[] = {
        {msg_effect_init().GetTypeName(), "msg_effect_init"},
        {msg_attach_algorithm().GetTypeName(), "msg_attach_algorithm"},
        {msg_attach_photo_algorithm().GetTypeName(), "msg_attach_photo_algorithm"},
        {msg_attach_resource_finder().GetTypeName(), "msg_attach_resource_finder"},
        {msg_on_pause().GetTypeName(), "msg_on_pause"},
        {msg_on_resume().GetTypeName(), "msg_on_resume"},
        {msg_wait_for_processed().GetTypeName(), "msg_wait_for_processed"},
        {msg_set_device_rotation().GetTypeName(), "msg_set_device_rotation"},
        {msg_set_camera_position().GetTypeName(), "msg_set_camera_position"},
        {msg_set_device_orientation().GetTypeName(), "msg_set_device_orientation"},
        {msg_set_memory_manager_enable().GetTypeName(), "msg_set_memory_manager_enable"},
        {msg_set_render_chain_reconstruction_enable().GetTypeName(), "msg_set_render_chain_reconstruction_enable"},
        {msg_set_rt_share_enable().GetTypeName(), "msg_set_rt_share_enable"},
        {msg_set_multi_renderer_device_enable().GetTypeName(), "msg_set_multi_renderer_device_enable"},
        {msg_set_renderobjectlist_separation_enable().GetTypeName(), "msg_set_renderobjectlist_separation_enable"},
        {msg_on_touch_event().GetTypeName(), "msg_on_touch_event"},
        {msg_set_width_height().GetTypeName(), "msg_set_width_height"},
        {msg_effect_destroy().GetTypeName(), "msg_effect_destroy"},
        {msg_post_event().GetTypeName(), "msg_post_event"},
        {msg_script_manager_deinit().GetTypeName(), "msg_script_manager_deinit"},
        {msg_add_event_listener().GetTypeName(), "msg_add_event_listener"},
        {msg_remove_event_listener().GetTypeName(), "msg_remove_event_listener"},
        {msg_rect().GetTypeName(), "msg_rect"},
        {msg_safe_area().GetTypeName(), "msg_safe_area"},
        {msg_set_safe_area().GetTypeName(), "msg_set_safe_area"},
    };
    for (const auto& n : names) EXPECT_EQ(n.first, "LustrinEngine." + n.second);
}

}  // namespace
}  // namespace LustrinEngine
