// Instantiating a template for the app's material: user slots, durations and
// ends, the timeline boundaries, result keys and the information record.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "effect/Features/MusicVideo/parser/VQEMVParser.h"
#include "effect/Features/MusicVideo/tests/MVTestSupport.h"
#include "effect/base/VqeRequirement.h"
#include "render_core/testing/LogCapture.h"

namespace {

using VQE::MVDescriptor;
using VQE::MVResourceSt;
using VQE::MVTemplateSt;
using VQE::VQEMVParser;

constexpr double kEps = 1.1920928955078125e-7;

MVResourceSt resource(int rid, const char* type, int from, const char* content, double in, double out) {
    MVResourceSt r;
    r.rid = rid;
    r.type = type;
    r.from = from;
    r.content = content;
    r.dest_in = in;
    r.dest_out = out;
    return r;
}

vqe_mv_resource_base_info_st app(const char* path, const char* type) {
    return vqe_mv_resource_base_info_st{const_cast<char*>(path), const_cast<char*>(type), 0};
}

MVTemplateSt slots(const std::vector<const char*>& types) {
    MVTemplateSt t;
    t.templatePath = "/tpl";
    int rid = 1;
    for (const char* type : types) t.resources.push_back(resource(rid++, type, VQE::MV_RESOURCE_FROM_USER, "slot.png", 0, 1));
    return t;
}

std::vector<std::string> contents(const MVDescriptor& d) {
    std::vector<std::string> out;
    for (const MVResourceSt& r : d.resources) out.push_back(r.type + ":" + r.content);
    return out;
}

TEST(MVDescriptor, UserSlotsAreFilledRoundRobin) {
    const struct {
        std::vector<const char*> slotTypes;
        std::vector<vqe_mv_resource_base_info_st> material;
        std::vector<std::string> expected;
    } cases[] = {
        // A picture and a clip over img, video, img slots: the picture again in the second pass.
        {{"img", "video", "img"}, {app("A", "img"), app("B", "video")}, {"img:A", "video:B", "img:A"}},
        // A background fills a video slot and makes it a background.
        {{"video"}, {app("A", "bgimg")}, {"bgimg:A"}},
        // A clip fits no picture slot: the matching ends there.
        {{"img", "img"}, {app("A", "img"), app("B", "video")}, {"img:A"}},
        // Three pieces for one slot: only the first is used.
        {{"img"}, {app("A", "img"), app("B", "img"), app("C", "img")}, {"img:A"}},
        // An empty or missing path keeps the slot's own (relative) content.
        {{"img", "img"}, {app("", "img"), app(nullptr, "img")}, {"img:slot.png", "img:slot.png"}},
    };
    for (const auto& c : cases) {
        MVDescriptor d;
        VQEMVParser::generateMVDescriptorWithResource(slots(c.slotTypes), c.material.data(),
                                                      static_cast<int>(c.material.size()), d);
        EXPECT_EQ(contents(d), c.expected);
    }
}

TEST(MVDescriptor, WithoutMaterialSlotsPointIntoTheFolderAndOtherOriginsFollow) {
    MVTemplateSt t = slots({"img"});
    t.resources.push_back(resource(5, "text", VQE::MV_RESOURCE_FROM_NONE, "hello", 0, 2));
    t.resources.push_back(resource(4, "img", VQE::MV_RESOURCE_FROM_MODEL, "m.png", 1, 3));
    MVDescriptor d;
    VQEMVParser::generateMVDescriptorWithResource(t, nullptr, 0, d);
    EXPECT_EQ(contents(d), (std::vector<std::string>{"img:/tpl/slot.png", "img:m.png", "text:hello"}));
    MVDescriptor none;
    VQEMVParser::generateMVDescriptorWithResource(t, nullptr, -1, none);
    EXPECT_EQ(contents(none), (std::vector<std::string>{"img:m.png", "text:hello"}));
}

TEST(MVDescriptor, DurationEndsAndTimelineBoundaries) {
    MVTemplateSt t;
    t.resources.push_back(resource(1, "img", VQE::MV_RESOURCE_FROM_MODEL, "a.png", 0, 8));
    VQE::MVProcessorSt clip;
    clip.in_ts = 3;
    clip.out_ts = 10;
    t.processors.push_back(clip);
    VQE::MVFilter post;
    post.clips.push_back({2, 10});
    t.postprocessors.push_back(post);
    VQE::MVFilter pre;
    pre.clips.push_back({1, 12});
    t.preprocessors.push_back(pre);
    MVDescriptor d;
    VQEMVParser::generateMVDescriptorWithResource(t, nullptr, 0, d);
    EXPECT_EQ(d.duration, 10);
    EXPECT_EQ(d.processors[0].out_ts, 10 + kEps);
    EXPECT_EQ(d.postprocessors[0].clips[0].end, 10 + kEps);
    EXPECT_EQ(d.preprocessors[0].clips[0].end, 12);  // preprocessor ranges stay

    std::vector<double> ranges;
    VQEMVParser::getTimeRanges(ranges, d);
    EXPECT_EQ(ranges, (std::vector<double>{0, 1, 2, 3, 8, 10 + kEps, 12, 10}));
    EXPECT_EQ(VQE::findTimeRangeIndex(ranges, 10, false), 5);
    EXPECT_EQ(VQE::findTimeRangeIndex(ranges, 2.5, false), 3);
    EXPECT_EQ(VQE::findTimeRangeIndex(ranges, 3, true), -1);
    EXPECT_EQ(VQE::findTimeRangeIndex({}, 1, false), -1);
    EXPECT_EQ(VQE::findTimeRangeIndex({0, 5}, 9, false), 1);

    // Present times, 0 among them, change nothing.
    const std::vector<double> before = ranges;
    EXPECT_FALSE(VQE::addTimeInTimeRanges(ranges, 0));
    EXPECT_FALSE(VQE::addTimeInTimeRanges(ranges, 8));
    EXPECT_EQ(ranges, before);
    EXPECT_TRUE(VQE::addTimeInTimeRanges(ranges, 20));
    EXPECT_EQ(ranges.back(), 10);  // a larger time goes before the duration
}

TEST(MVDescriptor, ResultKeysAndResourcePaths) {
    MVTemplateSt t = slots({"img"});
    t.resources.push_back(resource(4, "img", VQE::MV_RESOURCE_FROM_USER, "b.png", 0, 1));
    VQE::MVProcessorSt clip;
    VQE::MVAlgorithmPreprocessorConfigST face;
    face.rid = 3;
    face.algorithmName = "faceDetect";
    face.needServerExcute = false;
    clip.algorithms.push_back(face);
    t.processors.push_back(clip);
    VQE::MVAlgorithmPreprocessorConfigST matting;
    matting.rid = 4;
    matting.algorithmName = "matting";
    t.algorithms.push_back(matting);
    const auto material = std::vector<vqe_mv_resource_base_info_st>{app("/app/one.png", "img"), app("/app/two.png", "img")};
    MVDescriptor d;
    VQEMVParser::generateMVDescriptorWithResource(t, material.data(), 2, d);
    VQEMVParser::appendAlgorithmInfos(d);
    EXPECT_EQ(d.processors[0].algorithms[0].resultKey, "3-faceDetect-0");
    EXPECT_EQ(d.processors[0].algorithms[0].resourcePath, "");  // no resource 3
    EXPECT_EQ(d.algorithms[0].resultKey, "4-matting-1");
    EXPECT_EQ(d.algorithms[0].resourcePath, "/app/two.png");  // the app's path: results match by path
}

TEST(MVDescriptor, InformationRecord) {
    MVTemplateSt t;
    t.templatePath = "/tpl";
    t.placeholder = "a.png";
    t.fps = 30;
    t.resolution = {64, 48};
    t.resources.push_back(resource(1, "img", VQE::MV_RESOURCE_FROM_USER, "u.png", 1, 4));
    t.resources.back().fill_mode = VQE::MV_FILL_MODE_ASPECT_FILL;
    t.resources.back().reservedInt = 9;
    t.resources.back().reservedString = "r";
    t.resources.push_back(resource(2, "text", VQE::MV_RESOURCE_FROM_MODEL, "words", 0, 6));
    t.resources.push_back(resource(3, "video", VQE::MV_RESOURCE_FROM_MODEL, "v.mp4", 2, 5));
    t.resources.back().src_in = 0.5;
    t.resources.back().src_out = 3.5;
    t.resources.push_back(resource(4, "img", VQE::MV_RESOURCE_FROM_NONE, "", 0, 1));  // no content: no entry
    MVDescriptor d;
    VQEMVParser::generateMVDescriptorWithResource(t, nullptr, 0, d);
    vqe_mv_info_st info{};
    VQEMVParser::generateMVInfo("/tpl", d, &info);
    ASSERT_EQ(info.entryCount, 4);
    EXPECT_EQ(info.fps, 30);
    EXPECT_EQ(info.width, 64);
    const vqe_mv_info_entry_st& user = info.entries[1];
    EXPECT_STREQ(user.content, "/tpl/u.png");
    EXPECT_EQ(user.isModel, 0);
    EXPECT_EQ(user.sourceStart, 0);
    EXPECT_EQ(user.sourceEnd, 3);  // a picture's source range is its time on the timeline
    EXPECT_EQ(user.fillMode, 1);
    EXPECT_EQ(user.reservedInt, 9);
    EXPECT_STREQ(user.reservedString, "r");
    EXPECT_STREQ(info.entries[2].content, "words");  // model text stays text
    EXPECT_EQ(info.entries[2].isModel, 1);
    EXPECT_EQ(info.entries[2].timelineEnd, 6);  // the duration, not 6 + 2^-23
    EXPECT_STREQ(info.entries[3].content, "/tpl/v.mp4");
    EXPECT_EQ(info.entries[3].sourceStart, 0.5);
    EXPECT_EQ(info.entries[3].fillMode, 0);
    const vqe_mv_info_entry_st& placeholder = info.entries[0];
    EXPECT_STREQ(placeholder.type, "img");
    EXPECT_STREQ(placeholder.content, "/tpl/a.png");
    EXPECT_EQ(placeholder.rid, -1);
    EXPECT_EQ(placeholder.isModel, 1);
    EXPECT_EQ(placeholder.timelineStart, 0);
    EXPECT_EQ(placeholder.timelineEnd, 6);
    EXPECT_EQ(placeholder.sourceEnd, 6);
    EXPECT_EQ(placeholder.width, -1);
    VQEMVParser::releaseMVInfoEntries(&info);

    d.placeholder = "a";
    VQEMVParser::generateMVInfo("/tpl", d, &info);
    EXPECT_STREQ(info.entries[0].type, "unknown");
    EXPECT_EQ(info.entries[0].sourceStart, 0);
    EXPECT_EQ(info.entries[0].sourceEnd, 6);  // the timeline range itself
    VQEMVParser::releaseMVInfoEntries(&info);
    EXPECT_EQ(info.entries, nullptr);
}

TEST(MVDescriptor, HelpersOverTheRecords) {
    EXPECT_TRUE(VQE::timeRangeContainsTime({1, 2}, 1));
    EXPECT_FALSE(VQE::timeRangeContainsTime({1, 2}, 2));
    EXPECT_TRUE(VQE::isImage("img"));
    EXPECT_FALSE(VQE::isImage("bgimg"));
    EXPECT_FALSE(VQE::isImage(nullptr));
    VqeRequirement face;
    VQE::convertAlgorithmNameToRequirement(face, "faceDetect");
    EXPECT_FALSE(face.empty());
    VqeRequirement unknown;
    VQE::convertAlgorithmNameToRequirement(unknown, "noSuchAlgorithm");
    EXPECT_TRUE(unknown.empty());

    calv_test::LogCapture log;
    MVDescriptor d;
    d.version = "3";
    d.resources.push_back(resource(7, "img", 1, "x", 0, 1));
    VQE::MVProcessorSt p;
    p.featureId = 2;
    p.inputs = {7, 9};
    d.processors.push_back(p);
    VQE::printDescriptor("tag", &d);
    EXPECT_TRUE(log.contains("tag descriptor=version=3, placeholder=, res(0, 0), duration=0")) << log.text();
    EXPECT_TRUE(log.contains("rid=7, src_in=0, src_out=0, seq_in=0, seq_out=1")) << log.text();
    EXPECT_TRUE(log.contains("proces-featureID=2, ts=0, te=0 inputs={ 0 id=7, 1 id=9,}")) << log.text();
    VQE::printDescriptor("tag", nullptr);
    EXPECT_TRUE(log.contains("printDescriptor descriptor=")) << log.text();
}

TEST(MVDescriptor, ExampleTemplateForTwoPictures) {
    MVTemplateSt t;
    t.templatePath = mv_test::exampleTemplate();
    ASSERT_TRUE(VQEMVParser::parseTemplateWithPath(t.templatePath, &t));
    const auto material = std::vector<vqe_mv_resource_base_info_st>{app("/p/1.png", "img"), app("/p/2.png", "img")};
    MVDescriptor d;
    VQEMVParser::generateMVDescriptorWithResource(t, material.data(), 2, d);
    EXPECT_EQ(d.duration, 4);
    std::vector<double> ranges;
    VQEMVParser::getTimeRanges(ranges, d);
    EXPECT_EQ(ranges, (std::vector<double>{0, 2, 4 + kEps, 4}));
}

}  // namespace
