#include "effect/asyn_api/ProtoBufCodec.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "effect/asyn_api/AsynApi.pb.h"
#include "effect/asyn_api/MsgHandler.h"
#include "render_core/testing/LogCapture.h"

using VQE::ProtoBufCodec;

namespace {

class ProtoBufCodecTest : public ::testing::Test {
protected:
    void SetUp() override { VQE::MsgHandler::Init(); }
};

std::string hex(const std::string& s) {
    static const char* d = "0123456789abcdef";
    std::string out;
    for (unsigned char c : s) {
        out += d[c >> 4];
        out += d[c & 15];
    }
    return out;
}

IAsynProto::vqe_effect_set_intensity intensity(int type, float value) {
    IAsynProto::vqe_effect_set_intensity m;
    m.set_intensitytype(type);
    m.set_fintensity(value);
    return m;
}

std::unique_ptr<google::protobuf::MessageLite> decode(const std::string& frame) {
    IAsynProto::MsgHead head;
    return std::unique_ptr<google::protobuf::MessageLite>(
        ProtoBufCodec::Decode(frame.data(), static_cast<int>(frame.size()), head));
}

// Rewrites the checksum after a deliberate change, so a later check is reached.
void reseal(std::string& frame) {
    const uint64_t sum = ProtoBufCodec::CheckSum(frame.data(), 0, static_cast<int>(frame.size()) - 8);
    for (int i = 0; i < 8; ++i) frame[frame.size() - 1 - i] = static_cast<char>((sum >> (8 * i)) & 0xFF);
}

}  // namespace

TEST_F(ProtoBufCodecTest, FrameLayoutOfAnIntensityRequest) {
    std::string frame;
    const uint64_t sum = ProtoBufCodec::Encode(intensity(1, 0.5f), frame);
    ASSERT_EQ(58u, frame.size());
    EXPECT_EQ("0000003a", hex(frame.substr(0, 4))) << "total length";
    EXPECT_EQ("0027", hex(frame.substr(4, 2))) << "header length 39";
    EXPECT_EQ("0a23", hex(frame.substr(6, 2))) << "field 1, 35 characters";
    EXPECT_EQ("IAsynProto.vqe_effect_set_intensity", frame.substr(8, 35));
    EXPECT_EQ(std::string("\x08\x01\x15\x00\x00\x00\x3f", 7), frame.substr(43, 7)) << "body";
    EXPECT_EQ(sum, ProtoBufCodec::asUInt64(frame.data() + 50, 8)) << "checksum stored big-endian";
    EXPECT_EQ(sum, ProtoBufCodec::CheckSum(frame.data(), 0, 50));
}

TEST_F(ProtoBufCodecTest, ChecksumAndWordReading) {
    EXPECT_EQ(0x6162630000000000ull, ProtoBufCodec::CheckSum("abc", 0, 3));
    EXPECT_EQ(0xCA62636465666768ull, ProtoBufCodec::CheckSum("abcdefghi", 0, 9));
    EXPECT_EQ(0u, ProtoBufCodec::CheckSum("\0\0\0\0\0\0\0\0\0\0", 0, 10));
    EXPECT_EQ(0x6200000000000000ull, ProtoBufCodec::CheckSum("abc", 1, 1));
    EXPECT_EQ(0u, ProtoBufCodec::asUInt64("abcdefghij", 0));
    EXPECT_EQ(0u, ProtoBufCodec::asUInt64("abcdefghij", 9));
    EXPECT_EQ(0x6100000000000000ull, ProtoBufCodec::asUInt64("abcdefghij", 1));
    EXPECT_EQ(0x6162636465666768ull, ProtoBufCodec::asUInt64("abcdefghij", 8));
}

TEST_F(ProtoBufCodecTest, RoundTripKeepsEveryField) {
    IAsynProto::vqe_effect_switch_color_filter_intensity_v3 m;
    m.set_leftfilterpath("/left/");
    m.set_rightfilterpath(std::string(1500, 'r') + "/");
    m.set_position(0.25f);
    m.set_leftintensity(0.5f);
    m.set_rightintensity(0.75f);
    std::string frame;
    ProtoBufCodec::Encode(m, frame);
    IAsynProto::MsgHead head;
    std::unique_ptr<google::protobuf::MessageLite> out(
        ProtoBufCodec::Decode(frame.data(), static_cast<int>(frame.size()), head));
    ASSERT_TRUE(out);
    EXPECT_EQ("IAsynProto.vqe_effect_switch_color_filter_intensity_v3", head.msgtypename());
    auto* back = dynamic_cast<IAsynProto::vqe_effect_switch_color_filter_intensity_v3*>(out.get());
    ASSERT_TRUE(back);
    EXPECT_EQ(m.SerializeAsString(), back->SerializeAsString());
}

struct BadFrame {
    const char* name;
    std::string (*make)(const std::string& good);
    const char* line;
};

TEST_F(ProtoBufCodecTest, BrokenFramesAreRejectedWithTheirOwnLine) {
    const BadFrame cases[] = {
        {"nine bytes", [](const std::string& g) { return g.substr(0, 9); }, "decode buf len=9"},
        {"total length one more",
         [](const std::string& g) {
             std::string f = g;
             f[3] = static_cast<char>(f[3] + 1);
             return f;
         },
         "inbuf totalLen=59 != buflen=58"},
        {"header length 1",
         [](const std::string& g) {
             std::string f = g;
             f[4] = 0, f[5] = 1;
             return f;
         },
         "inbuf headLen=1 totallen=58"},
        {"header length 0",
         [](const std::string& g) {
             std::string f = g;
             f[4] = 0, f[5] = 0;
             return f;
         },
         "inbuf headLen=0 totallen=58"},
        {"header length -1",
         [](const std::string& g) {
             std::string f = g;
             f[4] = static_cast<char>(0xFF), f[5] = static_cast<char>(0xFF);
             return f;
         },
         "inbuf headLen=-1 totallen=58"},
        {"header length L-11",
         [](const std::string& g) {
             std::string f = g;
             f[4] = 0, f[5] = 47;
             return f;
         },
         "inbuf headLen=47 totallen=58"},
        {"flipped body bit",
         [](const std::string& g) {
             std::string f = g;
             f[45] = static_cast<char>(f[45] ^ 0x01);
             return f;
         },
         "check sum error"},
        {"header that is not a message",
         [](const std::string& g) {
             std::string f = g;
             f[6] = static_cast<char>(0xFF);
             reseal(f);
             return f;
         },
         "msgHead Parse error"},
        {"unregistered type",
         [](const std::string& g) {
             std::string f = g;
             f[8 + 11] = 'X';  // "IAsynProto.Xqe_effect_set_intensity"
             reseal(f);
             return f;
         },
         "createMessage NULL typeName=IAsynProto.Xqe_effect_set_intensity"},
    };
    std::string good;
    ProtoBufCodec::Encode(intensity(1, 0.5f), good);
    ASSERT_TRUE(decode(good));
    for (const BadFrame& c : cases) {
        calv_test::LogCapture log;
        EXPECT_FALSE(decode(c.make(good))) << c.name;
        EXPECT_TRUE(log.contains(c.line)) << c.name;
        EXPECT_EQ(VQEBasic::VQELog::callbackLevel(6), log.levelOf(c.line)) << c.name;
    }
}

TEST_F(ProtoBufCodecTest, ABodyMissingARequiredFieldIsRejected) {
    IAsynProto::vqe_effect_set_intensity partial;
    partial.set_intensitytype(1);
    EXPECT_EQ(std::string("\x08\x01", 2), partial.SerializePartialAsString());
    std::string frame;
    ProtoBufCodec::Encode(partial, frame);  // encoding does not check
    calv_test::LogCapture log;
    EXPECT_FALSE(decode(frame));
    EXPECT_TRUE(log.contains("ParseFromArray typeName=IAsynProto.vqe_effect_set_intensity error"));
}

TEST_F(ProtoBufCodecTest, AnEmptyStringIsAPresentField) {
    IAsynProto::vqe_effect_set_adjustment_resource m;
    m.set_intensitytype(1001);
    m.set_resource("");
    std::string frame;
    ProtoBufCodec::Encode(m, frame);
    EXPECT_TRUE(decode(frame));
}

TEST_F(ProtoBufCodecTest, OnlyTheHeaderTellsSameBodiesApart) {
    IAsynProto::vqe_effect_set_color_filter_v2 a;
    IAsynProto::vqe_effect_set_skin_tone_filter b;
    a.set_filter_path("/same/");
    b.set_filter_path("/same/");
    EXPECT_EQ(a.SerializeAsString(), b.SerializeAsString());
    std::string fa, fb;
    EXPECT_NE(ProtoBufCodec::Encode(a, fa), ProtoBufCodec::Encode(b, fb));
    auto da = decode(fa);
    auto db = decode(fb);
    ASSERT_TRUE(da && db);
    EXPECT_EQ("IAsynProto.vqe_effect_set_color_filter_v2", da->GetTypeName());
    EXPECT_EQ("IAsynProto.vqe_effect_set_skin_tone_filter", db->GetTypeName());
}

TEST_F(ProtoBufCodecTest, RegistryKnowsEveryRequestAndNothingElse) {
    const char* names[] = {"vqe_effect_set_intensity",
                           "vqe_effect_set_adjustment_resource",
                           "vqe_effect_set_adjustment_intensity",
                           "vqe_effect_set_beauty",
                           "vqe_effect_update_beauty",
                           "vqe_effect_set_buildin_makeup",
                           "vqe_effect_set_buildin_hdr",
                           "vqe_effect_set_reshape_face",
                           "vqe_effect_update_reshape_face",
                           "vqe_effect_update_reshape_face_intensity",
                           "vqe_effect_set_music_effect",
                           "vqe_effect_update_music_effect_volume",
                           "vqe_effect_switch_color_filter_v2",
                           "vqe_effect_set_color_filter_v2",
                           "vqe_effect_switch_color_filter_intensity_v3",
                           "vqe_effect_set_color_filter_intensity_v3",
                           "vqe_effect_set_skin_tone_filter",
                           "vqe_effect_set_audio_recognize_dict"};
    for (const char* n : names) {
        const std::string full = std::string("IAsynProto.") + n;
        EXPECT_NE(nullptr, ProtoBufCodec::Find(full)) << n;
        std::unique_ptr<google::protobuf::MessageLite> m(ProtoBufCodec::createMessage(full));
        ASSERT_TRUE(m) << n;
        EXPECT_EQ(full, m->GetTypeName());
    }
    EXPECT_EQ(nullptr, ProtoBufCodec::Find("IAsynProto.MsgHead"));
    EXPECT_EQ(nullptr, ProtoBufCodec::createMessage("vqe_effect_set_intensity")) << "the prefix is part of the name";
}
