// The first-generation sticker filter on a real render engine: parts placed
// on a face record and on the screen land where the placement says (against
// a CPU composite), the patch colour tells which frame is shown, and the
// visibility rules play out over traces of draw calls.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "effect/Features/2DSticker/Sticker2DFeature.h"
#include "effect/Features/2DSticker/filter/Sticker2DFilter.h"
#include "effect/Features/2DSticker/tests/StickerGlSupport.h"
#include "effect/Features/Base/2DBase/StickerUtil/Parse/Sticker2DParser.h"
#include "effect/Features/Base/2DBase/StickerUtil/Parse/Sticker2DRecords.h"
#include "effect/Features/Base/2DBase/StickerUtil/Process/Sticker2DLoadImage.h"
#include "effect/Features/Base/2DBase/StickerUtil/Process/Sticker2DProcessor.h"
#include "effect/Features/Base/3DBase/base/scene/TimeLineMessageCenter.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"
#include "effect/effect_framework/algorithm/AlgorithmResultHand.h"
#include "effect/effect_framework/protocol/VQEFilterFactory.h"
#include "render_core/core/CBundle.h"

using namespace VQE;
using namespace sticker_test;

namespace {

class CountingStickerFilter : public Sticker2DFilter {
public:
    std::vector<std::string> ended;

protected:
    void sendAnimEndEvent(const std::string& name) override {
        ended.push_back(name);
        Sticker2DFilter::sendAnimEndEvent(name);
    }
};

vqe_detect_point_st pt(int index, float x, float y) {
    vqe_detect_point_st p;
    p.index = index;
    p.x = x;
    p.y = y;
    return p;
}

class GlSticker2DTest : public chain_test::GlEngineTest {
protected:
    void SetUp() override {
        GlEngineTest::SetUp();
        if (IsSkipped()) return;
        m_faces = std::make_unique<algorithm_result_face_st>();
        useFrame(chain_test::pattern(64, 64), 64, 64);
    }
    void TearDown() override {
        m_filter.reset();
        m_frame = VRC::SharePtr<VRC::Texture>();
        GlEngineTest::TearDown();
    }

    void useFrame(const std::vector<unsigned char>& bytes, int w, int h) {
        m_frameBytes = bytes;
        m_w = w;
        m_h = h;
        m_frame = upload(bytes, static_cast<unsigned>(w), static_cast<unsigned>(h));
        m_bundle.SetInt("display_width", w);
        m_bundle.SetInt("display_height", h);
        m_bundle.SetHandle("facedetect", m_faces.get());
        m_bundle.SetHandle("timeline_message_center", &m_centre);
    }

    // Face i with landmarks 43 and 46 (the scale pair) and its action bits.
    void setFace(int i, VRC::Vec2 l43, VRC::Vec2 l46, uint32_t action = 0) {
        AIFaceInfoBase& f = m_faces->face_info.base_infos[i];
        for (auto& p : f.points_array) p = AIPoint{l43.x, l43.y};
        f.points_array[43] = AIPoint{l43.x, l43.y};
        f.points_array[46] = AIPoint{l46.x, l46.y};
        f.roll = f.yaw = 0.f;
        f.action = action;
        m_faces->face_info.face_count = std::max(m_faces->face_info.face_count, i + 1);
    }

    // A face part of 64 x 64 patches: its top-centre on landmark 43, the
    // scale pair (32, 0)-(32, 32) over landmarks 43 and 46.
    vqe_2dsticker_object_st facePart(const std::string& name, int frames, int z = 0) {
        writeFrames(m_dir.path(), name, frames, 64, 64);
        vqe_2dsticker_object_st p = makePart(m_dir.path(), name, frames, frames);
        p.width = p.height = 64;
        p.zPosition = z;
        p.positionRelationType = 1;
        p.positionX = {pt(43, 32, 0)};
        p.xPointA = {pt(43, 32, 0)};
        p.xPointB = {pt(46, 32, 32)};
        return p;
    }

    void start(const std::vector<vqe_2dsticker_object_st>& parts, const std::vector<int32_t>& faceIndex = {0}) {
        auto* record = new vqe_filter_2dsticker_st();
        record->tag = "sticker";
        record->sticker.stickerObjects = parts;
        m_filter = std::make_unique<CountingStickerFilter>();
        m_filter->setParam(record);
        prepare(*m_filter, "sticker", static_cast<unsigned>(m_w), static_cast<unsigned>(m_h));
        m_filter->setFaceIndex(faceIndex);
        ASSERT_TRUE(m_filter->initialize(m_bundle, record));
        for (const auto& p : m_filter->getProcessors())
            if (p->isInitialized()) ASSERT_TRUE(waitLoaded(*p->getLoader(), p->getFramePaths()));
    }

    // Two face parts talking through the message centre: the sender pushes
    // "go" on its first frame and "stop" on its last; the receiver shows on
    // "go" (action 1), hides on "stop" (action 2) and then restarts from its
    // first frame.
    void startSenderAndReceiver() {
        setFace(0, VRC::Vec2(16.f, 4.f), VRC::Vec2(16.f, 12.f));
        vqe_2dsticker_object_st sender = facePart("sender", 3, 0);
        sender.messageProtocol->cells = {{"go", 1, 1, 0}, {"stop", 1, 2, 0}};
        sender.messagesRegistered = false;
        vqe_2dsticker_object_st receiver = facePart("receiver", 4, 1);
        receiver.positionX = {pt(43, 32, -64)};
        receiver.messageProtocol->cells = {{"go", 2, 0, 1}, {"stop", 2, 0, 2}};
        receiver.messagesRegistered = false;
        receiver.detectAction.triggerRestart = true;
        start({sender, receiver});
    }

    std::vector<unsigned char> step() {
        m_filter->setInputTexture(m_frame.get(), 0);
        m_filter->processNewFrame(m_bundle, 0);
        VRC::Texture* out = m_filter->getStageOutputTexture();
        EXPECT_NE(out, nullptr);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        return out ? read(out) : std::vector<unsigned char>();
    }

    Sticker2DProcessor& processor(int i) { return *m_filter->getProcessors()[static_cast<size_t>(i)]; }

    calv_test::TempFolder m_dir{"gl_sticker"};
    TimeLineMessageCenter m_centre;
    std::unique_ptr<algorithm_result_face_st> m_faces;
    std::unique_ptr<CountingStickerFilter> m_filter;
    std::vector<unsigned char> m_frameBytes;
    int m_w = 0, m_h = 0;
    VRC::SharePtr<VRC::Texture> m_frame;
    VRC::CBundle m_bundle;
};

}  // namespace

TEST_F(GlSticker2DTest, FacePartOnTheAstronautLandsOnItsLandmarks) {
    int w = 0, h = 0;
    std::vector<unsigned char> photo = loadRgba(astronautPath(), w, h);
    if (photo.empty()) GTEST_SKIP() << "no demo photo at " << astronautPath();
    useFrame(photo, w, h);
    // The fixture: the nose bridge of the astronaut (512 x 512) from 43 to 46.
    setFace(0, VRC::Vec2(222.f, 96.f), VRC::Vec2(222.f, 136.f));
    vqe_2dsticker_object_st part = facePart("face", 3);
    part.alphaFactor = 0.6f;
    start({part});
    // s = 40 / 32: an 80 x 80 quad whose top-centre is landmark 43.
    const StickerQuad quad = {VRC::Vec2(182.f / w * 2 - 1, 96.f / h * 2 - 1), VRC::Vec2(262.f / w * 2 - 1, 96.f / h * 2 - 1),
                              VRC::Vec2(182.f / w * 2 - 1, 176.f / h * 2 - 1),
                              VRC::Vec2(262.f / w * 2 - 1, 176.f / h * 2 - 1)};
    for (int draw = 0; draw < 4; ++draw) {
        const int shown = draw / 2;  // every image for two draw calls
        expectImage(step(), compositeReference(photo, w, h, quad, shown, 0.6f), static_cast<unsigned>(w),
                    static_cast<unsigned>(h), 2, "sticker_face_astronaut_" + std::to_string(draw));
        EXPECT_EQ(processor(0).getCurFrameIndex(), shown);
    }
}

TEST_F(GlSticker2DTest, ScreenPartOnAPortraitFrame) {
    useFrame(chain_test::pattern(720, 1280), 720, 1280);
    writeFrames(m_dir.path(), "banner", 2, 64, 64);
    vqe_2dsticker_object_st part = makePart(m_dir.path(), "banner", 2, 2);
    part.width = part.height = 64;
    // The screen's top-left and top-right corners are the part pixels
    // (-328, -608) and (392, -608): the 64 x 64 part sits at (328, 608).
    part.positionX = {pt(106, -328.f, -608.f), pt(107, 392.f, -608.f)};
    start({part});
    const StickerQuad quad = {VRC::Vec2(328.f / 360 - 1, 608.f / 640 - 1), VRC::Vec2(392.f / 360 - 1, 608.f / 640 - 1),
                              VRC::Vec2(328.f / 360 - 1, 672.f / 640 - 1), VRC::Vec2(392.f / 360 - 1, 672.f / 640 - 1)};
    for (int draw = 0; draw < 5; ++draw) {
        const int shown = (draw / 2) % 2;
        const auto out = step();
        expectImage(out, compositeReference(m_frameBytes, 720, 1280, quad, shown, 1.f), 720, 1280, 2,
                    "sticker_screen_" + std::to_string(draw));
        EXPECT_EQ(colourAt(out, 720, 1280, quad), patchRgb(shown)) << draw;
    }
    // No face anywhere: the screen part does not need one.
    EXPECT_EQ(m_faces->face_info.face_count, 0);
}

TEST_F(GlSticker2DTest, TwoFacesAdvanceOncePerPairAndShowTheSameImage) {
    setFace(0, VRC::Vec2(16.f, 4.f), VRC::Vec2(16.f, 12.f));
    setFace(1, VRC::Vec2(48.f, 30.f), VRC::Vec2(48.f, 38.f));
    start({facePart("face", 3)}, {0, 1});
    // s = 8 / 32: 16 x 16 quads.
    auto quadAt = [](float x, float y) {
        return StickerQuad{VRC::Vec2((x - 8) / 32 - 1, y / 32 - 1), VRC::Vec2((x + 8) / 32 - 1, y / 32 - 1),
                           VRC::Vec2((x - 8) / 32 - 1, (y + 16) / 32 - 1), VRC::Vec2((x + 8) / 32 - 1, (y + 16) / 32 - 1)};
    };
    std::vector<int> frames;
    for (int draw = 0; draw < 8; ++draw) {
        const auto out = step();
        frames.push_back(processor(0).getCurFrameIndex());
        const int shown = frames.back();
        EXPECT_EQ(colourAt(out, 64, 64, quadAt(16, 4)), patchRgb(shown)) << draw;
        EXPECT_EQ(colourAt(out, 64, 64, quadAt(48, 30)), patchRgb(shown)) << draw;
        EXPECT_TRUE(m_filter->wasShown(0, 0) && m_filter->wasShown(0, 1));
    }
    EXPECT_EQ(frames, (std::vector<int>{0, 0, 1, 1, 2, 2, 0, 0}));
    // Loops are counted once per frame pair, by the first face only.
    EXPECT_EQ(processor(0).getStickerObject().loopCount, 1);
}

// The filter keeps its quad meshes from frame to frame and refills them: a
// face that moves every frame takes its part along, and nothing stays behind
// where it was drawn the frame before.
TEST_F(GlSticker2DTest, APartFollowsAFaceThatMovesEveryFrame) {
    const VRC::Vec2 places[2][2] = {{VRC::Vec2(16.f, 4.f), VRC::Vec2(16.f, 12.f)},
                                    {VRC::Vec2(48.f, 30.f), VRC::Vec2(48.f, 38.f)}};
    setFace(0, places[0][0], places[0][1]);
    start({facePart("face", 3)});
    auto quadAt = [](VRC::Vec2 p) {
        return StickerQuad{VRC::Vec2((p.x - 8) / 32 - 1, p.y / 32 - 1), VRC::Vec2((p.x + 8) / 32 - 1, p.y / 32 - 1),
                           VRC::Vec2((p.x - 8) / 32 - 1, (p.y + 16) / 32 - 1),
                           VRC::Vec2((p.x + 8) / 32 - 1, (p.y + 16) / 32 - 1)};
    };
    for (int draw = 0; draw < 6; ++draw) {
        const int here = draw % 2;
        setFace(0, places[here][0], places[here][1]);
        const auto out = step();
        const StickerQuad now = quadAt(places[here][0]);
        const StickerQuad before = quadAt(places[1 - here][0]);
        EXPECT_EQ(colourAt(out, 64, 64, now), patchRgb(processor(0).getCurFrameIndex())) << draw;
        EXPECT_EQ(colourAt(out, 64, 64, before), colourAt(m_frameBytes, 64, 64, before)) << draw;
    }
}

TEST_F(GlSticker2DTest, VisibilityTraces) {
    struct Trace {
        const char* what;
        int32_t trigger, loop, delay;
        bool restart;
        std::vector<uint32_t> actions;  // face 0's action bits per draw
        std::string drawn;              // '1' drawn, '.' hidden, per draw
    } traces[] = {
        // Armed by action bit 2 with one loop of 3 frames (6 draws): hidden
        // while the action is absent, rewound (still hidden) on the draw it
        // begins, then played once.
        {"armed trigger", 2, 1, 0, false, {0, 0, 0, 2, 2, 2, 2, 2, 2, 2, 2, 2}, "....111111.."},
        {"delay 3", 0, 0, 3, false, {0, 0, 0, 0, 0, 0}, "...111"},
        {"no trigger, two loops", 0, 2, 0, false, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "111111111111.."},
        // Shown while the action lasts; the action ending at a loop start hides it.
        {"while the action lasts", 2, 0, 0, false, {2, 2, 2, 2, 2, 2, 2, 0, 0, 0}, ".111111..."},
    };
    for (const Trace& t : traces) {
        SCOPED_TRACE(t.what);
        m_faces->clear();
        setFace(0, VRC::Vec2(16.f, 4.f), VRC::Vec2(16.f, 12.f));
        vqe_2dsticker_object_st part = facePart("face", 3);
        part.detectAction.triggerType = t.trigger;
        part.detectAction.triggerLoop = t.loop;
        part.detectAction.triggerDelay = t.delay;
        part.detectAction.triggerRestart = t.restart;
        if (t.trigger != 0) {  // as the parser leaves a triggered part: played out
            part.loopCount = t.loop;
            part.showCount = t.loop * part.frameCount;
        }
        start({part});
        std::string drawn;
        for (uint32_t action : t.actions) {
            m_faces->face_info.base_infos[0].action = action;
            step();
            drawn += m_filter->wasShown(0, 0) ? '1' : '.';
        }
        EXPECT_EQ(drawn, t.drawn);
    }
}

TEST_F(GlSticker2DTest, AnimationEndIsSentOnceWhenAFaceGoes) {
    setFace(0, VRC::Vec2(16.f, 4.f), VRC::Vec2(16.f, 12.f));
    setFace(1, VRC::Vec2(48.f, 30.f), VRC::Vec2(48.f, 38.f));
    start({facePart("hat", 2)}, {0, 1});
    step();
    step();
    EXPECT_TRUE(m_filter->wasShown(0, 1));
    EXPECT_TRUE(m_filter->ended.empty());
    m_faces->face_info.face_count = 1;  // face 1 leaves
    for (int i = 0; i < 4; ++i) step();
    EXPECT_EQ(m_filter->ended, (std::vector<std::string>{"hat"}));
    EXPECT_FALSE(m_filter->wasShown(0, 1));
    EXPECT_TRUE(m_filter->wasShown(0, 0));
}

TEST_F(GlSticker2DTest, MessageDrivenPartFollowsActionOne) {
    startSenderAndReceiver();
    std::string drawn;
    std::vector<int> receiverFrames;
    for (int draw = 0; draw < 14; ++draw) {
        step();
        drawn += m_filter->wasShown(1, 0) ? '1' : '.';
        receiverFrames.push_back(processor(1).getCurFrameIndex());
    }
    EXPECT_TRUE(processor(1).getStickerObject().messageDriven);
    EXPECT_FALSE(processor(0).getStickerObject().messageDriven);
    // Draw 2 shows the sender's first frame again and pushes "go"; draw 6
    // completes its loop and pushes "stop"; draw 8 starts the next loop.
    EXPECT_EQ(drawn, ".1111.." "1111.." "1");
    EXPECT_EQ(receiverFrames[1], 0);
    EXPECT_EQ(receiverFrames[7], 0);  // restarted while hidden
    EXPECT_EQ(m_filter->getMessages().size(), 2u);
    EXPECT_EQ(m_centre.keyCount(), 2u);
    m_filter.reset();
    EXPECT_EQ(m_centre.keyCount(), 0u);
}

TEST_F(GlSticker2DTest, TextureOutlivesItsRemovedLoaderEntry) {
    writeFrames(m_dir.path(), "one", 2, 8, 8);
    const std::string path = m_dir.path() + "/one/one_001.png";
    Sticker2DLoadImage loader;
    loader.add(path);
    ASSERT_TRUE(waitLoaded(loader, {path}));
    VRC::SharePtr<VRC::Texture> texture = loader.getFrameWithPath(path, m_engine.get());
    ASSERT_TRUE(texture);
    loader.remove(path);
    EXPECT_FALSE(loader.isLoaded(path));
    unsigned char c[4];
    patchColour(1, c);
    const std::vector<unsigned char> pixels = read(texture.get());
    for (size_t p = 0; p < pixels.size(); p += 4)
        ASSERT_EQ(std::vector<unsigned char>(pixels.begin() + long(p), pixels.begin() + long(p) + 4),
                  std::vector<unsigned char>(c, c + 4));

    // A streaming sequence of one frame removes the entry it shows, every time.
    vqe_2dsticker_object_st part = makePart(m_dir.path(), "one", 1, 0);
    Sticker2DProcessor processor;
    processor.init(part);
    processor.refresh();
    ASSERT_TRUE(waitLoaded(*processor.getLoader(), processor.getFramePaths()));
    patchColour(0, c);
    for (int draw = 0; draw < 2; ++draw) {  // shown twice, its entry gone after the first
        VRC::Texture* shown = processor.getFrame(m_engine.get());
        ASSERT_NE(shown, nullptr);
        EXPECT_FALSE(processor.getLoader()->isLoaded(processor.getFramePaths()[0]));
        const std::vector<unsigned char> got = read(shown);
        ASSERT_EQ(std::vector<unsigned char>(got.begin(), got.begin() + 4), std::vector<unsigned char>(c, c + 4));
    }
}

TEST_F(GlSticker2DTest, MessagesKeepFlowingAfterTheCentreIsEmptiedAndGoWithTheFilter) {
    startSenderAndReceiver();
    step();
    ASSERT_EQ(m_centre.keyCount(), 2u);
    // What a second render-manager init does to its centre: same object, no registrations.
    m_centre.clear();
    EXPECT_EQ(m_centre.keyCount(), 0u);
    std::string drawn;
    for (int draw = 1; draw < 14; ++draw) {
        step();
        drawn += m_filter->wasShown(1, 0) ? '1' : '.';
    }
    // The same trace as without the clear: the receiver still hears "go" and "stop".
    EXPECT_EQ(drawn, "1111.." "1111.." "1");
    EXPECT_EQ(m_centre.keyCount(), 2u);
    m_filter.reset();
    EXPECT_EQ(m_centre.keyCount(), 0u);
}

TEST_F(GlSticker2DTest, FeatureBuildsTheFilterFromAPackage) {
    Sticker2DFeature::registerFeature();
    writeFrames(m_dir.path(), "p", 2, 64, 64);
    m_dir.write("sticker.json", R"({"parts": {"p": {"frameCount": 2, "width": 64, "height": 64, "positionType": 0,
        "positionRelationType": 0, "triggerLoop": 0, "triggerDelay": 0, "triggerType": 0, "triggerStop": false,
        "zPosition": 0, "position": {"positionX": [{"index": 106, "x": 0, "y": 0}, {"index": 107, "x": 64, "y": 0}],
        "positionY": []}, "rotateCenter": [], "scale": {"scaleX": {"pointA": [], "pointB": []},
        "scaleY": {"pointA": [], "pointB": []}}}}})");
    m_dir.write("content.json", R"({"tag": "sticker", "content": {"path": "sticker.json"}})");
    Sticker2DFeature feature;
    ASSERT_EQ(feature.initWithFile(m_dir.path()), 0);
    auto* filter = dynamic_cast<Sticker2DFilter*>(feature.getRenderProtocol());
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(filter->getOrderKey(), Sticker2DFilter::ORDER_KEY);
    EXPECT_EQ(feature.getOrderKey(), Sticker2DFilter::ORDER_KEY);
    EXPECT_EQ(filter->checkResExistOrLoaded(), VQEFilter::RES_STATUS_READY);
    prepare(*filter, "sticker", 64, 64);
    ASSERT_TRUE(filter->initialize(m_bundle, dynamic_cast<vqe_filter_2dsticker_st*>(filter->getParam())));
    auto& p = *filter->getProcessors()[0];
    ASSERT_TRUE(waitLoaded(*p.getLoader(), p.getFramePaths()));
    filter->setInputTexture(m_frame.get(), 0);
    filter->processNewFrame(m_bundle, 0);
    // The part spans the whole 64-pixel width (pw = 64) and its top row.
    const StickerQuad quad = {VRC::Vec2(-1, -1), VRC::Vec2(1, -1), VRC::Vec2(-1, 1), VRC::Vec2(1, 1)};
    expectImage(read(filter->getStageOutputTexture()), compositeReference(m_frameBytes, 64, 64, quad, 0, 1.f), 64, 64,
                2, "sticker_feature_package");
}

TEST_F(GlSticker2DTest, HandPartsFollowGesturesAndKeyPoints) {
    setFace(0, VRC::Vec2(16.f, 4.f), VRC::Vec2(16.f, 12.f));
    auto hands = std::make_unique<algorithm_result_hand_st>();
    hands->hand_count = 1;
    HandInfo& info = hands->hands[0].info;
    info.rect = AIRect{10, 20, 40, 60};  // diagonal 50
    info.key_points[0] = ZVKeyPoint{20.f, 30.f, true};
    info.key_points[9] = ZVKeyPoint{28.f, 30.f, true};
    m_bundle.SetHandle("handdetect", hands.get());
    m_bundle.SetInt("frameOrient", 0);
    // The legacy hand of the face record, armed by face action 0x1000.
    AILegacyHandEntry& legacy = m_faces->legacy_hands[0];
    legacy.action = 0x1000;
    legacy.rect = AIRect{40, 40, 70, 80};  // diagonal 50
    legacy.key_points[0] = AIPoint{48.f, 48.f};
    legacy.key_point_count = 1;

    // Hand part on key points 0 and 9, armed by gesture 10: 16 x 16 around (24, 30).
    vqe_2dsticker_object_st hand = facePart("hand", 2, 0);
    hand.width = hand.height = 16;
    hand.positionType = 6;
    hand.positionX = {pt(0, 0, 0), pt(9, 0, 0)};
    hand.xPointA = {pt(0, 0, 0)};
    hand.xPointB = {pt(9, 50, 0)};
    hand.detectAction.triggerType = 1 << 10;
    // A screen part shown while hand 0 makes gesture 10: 16 x 16 at (40, 0).
    vqe_2dsticker_object_st screen = facePart("gesture", 2, 1);
    screen.width = screen.height = 16;
    screen.positionRelationType = 0;
    screen.positionX = {pt(106, -40, 0), pt(107, 24, 0)};
    screen.detectAction.triggerType = 1 << 10;
    // A part on the legacy hand: its top-left on the mean key point.
    vqe_2dsticker_object_st onLegacy = facePart("legacy", 2, 2);
    onLegacy.width = onLegacy.height = 8;
    onLegacy.positionX = {pt(43, 0, 0)};
    onLegacy.xPointA = {pt(0, 0, 0)};
    onLegacy.xPointB = {pt(0, 30, 40)};
    onLegacy.detectAction.triggerType = 0x1000;
    // The legacy hand and hand 0 of the hand result share action slot 10:
    // the legacy part runs in a sticker of its own.
    auto handMode = [&] {
        auto* record = dynamic_cast<vqe_filter_2dsticker_st*>(m_filter->getParam());
        record->requirement.algorithmReq.set(10);
        record->requirement.algorithmParam |= uint64_t{1} << 60;
    };
    const StickerQuad handQuad = {VRC::Vec2(16.f / 32 - 1, 22.f / 32 - 1), VRC::Vec2(32.f / 32 - 1, 22.f / 32 - 1),
                                  VRC::Vec2(16.f / 32 - 1, 38.f / 32 - 1), VRC::Vec2(32.f / 32 - 1, 38.f / 32 - 1)};
    const StickerQuad screenQuad = {VRC::Vec2(40.f / 32 - 1, -1), VRC::Vec2(56.f / 32 - 1, -1),
                                    VRC::Vec2(40.f / 32 - 1, 16.f / 32 - 1), VRC::Vec2(56.f / 32 - 1, 16.f / 32 - 1)};
    const StickerQuad legacyQuad = {VRC::Vec2(48.f / 32 - 1, 48.f / 32 - 1), VRC::Vec2(56.f / 32 - 1, 48.f / 32 - 1),
                                    VRC::Vec2(48.f / 32 - 1, 56.f / 32 - 1), VRC::Vec2(56.f / 32 - 1, 56.f / 32 - 1)};
    start({hand, screen});
    handMode();
    std::string handTrace, screenTrace, legacyTrace;
    for (int draw = 0; draw < 6; ++draw) {
        info.action = draw < 4 ? 10 : 3;
        const auto out = step();
        handTrace += m_filter->wasShown(0, Sticker2DFilter::SLOT_HAND) ? '1' : '.';
        screenTrace += m_filter->wasShown(1, Sticker2DFilter::SLOT_SCREEN_GESTURE) ? '1' : '.';
        if (m_filter->wasShown(0, Sticker2DFilter::SLOT_HAND))
            EXPECT_EQ(colourAt(out, 64, 64, handQuad), patchRgb(processor(0).getCurFrameIndex())) << draw;
        if (m_filter->wasShown(1, Sticker2DFilter::SLOT_SCREEN_GESTURE))
            EXPECT_EQ(colourAt(out, 64, 64, screenQuad), patchRgb(processor(1).getCurFrameIndex())) << draw;
    }
    start({onLegacy});
    handMode();
    for (int draw = 0; draw < 6; ++draw) {
        const auto out = step();
        legacyTrace += m_filter->wasShown(0, Sticker2DFilter::SLOT_LEGACY_HAND) ? '1' : '.';
        if (m_filter->wasShown(0, Sticker2DFilter::SLOT_LEGACY_HAND))
            EXPECT_EQ(colourAt(out, 64, 64, legacyQuad), patchRgb(processor(0).getCurFrameIndex())) << draw;
    }
    // Arming rewinds first (hidden once); the gesture part needs no arming and
    // goes with the gesture.
    EXPECT_EQ(handTrace.substr(0, 4), ".111");
    EXPECT_EQ(screenTrace, "1111..");
    EXPECT_EQ(legacyTrace, ".11111");
    EXPECT_EQ(m_filter->getPrevAction(Sticker2DFilter::HAND_SLOT_BASE), 0x1000u);
}
