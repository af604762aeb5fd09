// The frame step, streaming, the played-through message and the preloader's
// life cycle.  No GL here: without a render engine frames decode but upload
// nothing, and the frame shown is read from the processor's index.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "effect/Features/Base/2DBase/tests/StickerTestSupport.h"
#include "effect/Features/Base/ImageLoadPool.h"
#include "effect/ZaskAlgorithm/tests/TempFolder.h"
#include "render_core/core/Texture.h"
#include "render_core/testing/LogCapture.h"

using namespace VQE;
using namespace sticker_test;


TEST(Sticker2DProcessorTest, EveryImageShowsForTwoDrawCalls) {
    calv_test::TempFolder dir("seq_three");
    writeFrames(dir.path(), "p", 3);
    Sticker2DProcessor p;
    p.init(makePart(dir.path(), "p", 3, 3));
    ASSERT_TRUE(p.isInitialized());
    ASSERT_TRUE(waitLoaded(*p.getLoader(), p.getFramePaths()));
    EXPECT_EQ(p.getCurFrameIndex(), -1);
    std::vector<int> shown;
    for (int i = 0; i < 8; ++i) {
        p.refresh();
        p.getFrame(nullptr);
        shown.push_back(p.getCurFrameIndex());
    }
    EXPECT_EQ(shown, (std::vector<int>{0, 0, 1, 1, 2, 2, 0, 0}));
    // A whole sequence is requested at start and never dropped.
    EXPECT_EQ(p.requestedCount(), 3);
}

TEST(Sticker2DProcessorTest, PlayedThroughIsPostedOncePerPassAfterARestart) {
    ScopedRecordingSender sender;
    calv_test::TempFolder dir("seq_notify");
    writeFrames(dir.path(), "p", 3);
    Sticker2DProcessor p;
    p.init(makePart(dir.path(), "p", 3, 3));
    p.shouldSendNotification();
    ASSERT_TRUE(waitLoaded(*p.getLoader(), p.getFramePaths()));
    std::vector<int> countAfterDraw;
    for (int i = 0; i < 20; ++i) {
        p.getFrame(nullptr);
        countAfterDraw.push_back(RecordingSender::count(Sticker2DProcessor::MSG_PLAYED_THROUGH));
    }
    // The advance that wraps back to frame 0 the first time (draw 7) posts; no later pass does.
    EXPECT_EQ(countAfterDraw[5], 0);
    EXPECT_EQ(countAfterDraw[6], 1);
    EXPECT_EQ(countAfterDraw[19], 1);
    {
        std::lock_guard<std::mutex> lock(RecordingSender::mutex());
        ASSERT_FALSE(RecordingSender::posted().empty());
        const PostedMessage& m = RecordingSender::posted().back();
        EXPECT_EQ(m.first, 5);
        EXPECT_EQ(m.second, 0);
        EXPECT_EQ(m.text, dir.path() + "/");
    }
    p.restart();
    for (int i = 0; i < 8; ++i) p.getFrame(nullptr);
    EXPECT_EQ(RecordingSender::count(Sticker2DProcessor::MSG_PLAYED_THROUGH), 2);

    // Without being told, a processor posts nothing.
    Sticker2DProcessor quiet;
    quiet.init(makePart(dir.path(), "p", 3, 3));
    ASSERT_TRUE(waitLoaded(*quiet.getLoader(), quiet.getFramePaths()));
    for (int i = 0; i < 20; ++i) quiet.getFrame(nullptr);
    EXPECT_EQ(RecordingSender::count(Sticker2DProcessor::MSG_PLAYED_THROUGH), 2);
}

TEST(Sticker2DProcessorTest, StreamingKeepsPreloadPlusOneFramesMarked) {
    calv_test::TempFolder dir("seq_stream");
    writeFrames(dir.path(), "p", 10);
    Sticker2DProcessor p;
    p.init(makePart(dir.path(), "p", 10, 3));
    EXPECT_EQ(p.requestedCount(), 3);
    int lastShown = -1;
    int advances = 0;
    std::vector<int> order;
    for (int draw = 0; draw < 4000 && advances < 25; ++draw) {
        p.refresh();
        p.getFrame(nullptr);
        if (p.getCurFrameIndex() != lastShown && p.isAdvanced()) {
            lastShown = p.getCurFrameIndex();
            order.push_back(lastShown);
            ++advances;
            EXPECT_EQ(p.requestedCount(), 4) << "after showing " << lastShown;
            // The frame on screen and the three ahead of it.
            for (int k = 0; k < 4; ++k) EXPECT_TRUE(p.isRequested((lastShown + k) % 10)) << lastShown << "+" << k;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ASSERT_EQ(advances, 25);
    for (size_t i = 0; i < order.size(); ++i) EXPECT_EQ(order[i], static_cast<int>(i % 10));
}

TEST(Sticker2DProcessorTest, StreamingFourFramesKeepsCycling) {
    calv_test::TempFolder dir("seq_four");
    writeFrames(dir.path(), "p", 4);
    Sticker2DProcessor p;
    p.init(makePart(dir.path(), "p", 4, 3));
    std::vector<int> order;
    for (int draw = 0; draw < 4000 && order.size() < 12; ++draw) {
        p.refresh();
        p.getFrame(nullptr);
        if (p.isAdvanced() && p.getCurFrameIndex() >= 0 && (order.empty() || order.back() != p.getCurFrameIndex()))
            order.push_back(p.getCurFrameIndex());
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3}));
}

TEST(Sticker2DProcessorTest, NoAdvanceChangesNothing) {
    calv_test::TempFolder dir("seq_noadvance");
    writeFrames(dir.path(), "p", 3);
    Sticker2DProcessor p;
    p.init(makePart(dir.path(), "p", 3, 3));
    ASSERT_TRUE(waitLoaded(*p.getLoader(), p.getFramePaths()));
    p.getFrame(nullptr);
    ASSERT_EQ(p.getCurFrameIndex(), 0);
    ASSERT_TRUE(p.isAdvanced());
    for (int i = 0; i < 5; ++i) p.getFrame(nullptr, false);
    EXPECT_EQ(p.getCurFrameIndex(), 0);
    EXPECT_TRUE(p.isAdvanced());
    EXPECT_EQ(p.getNextFrame(), 1);
    p.getFrame(nullptr);  // the second showing
    p.getFrame(nullptr, false);
    EXPECT_FALSE(p.isAdvanced());
    EXPECT_EQ(p.getCurFrameIndex(), 0);
}

TEST(Sticker2DProcessorTest, InvalidPartsAreNeverShown) {
    calv_test::TempFolder dir("seq_invalid");
    for (auto part : {makePart(dir.path(), "p", 0, 3), makePart(dir.path(), "../p", 3, 3),
                      makePart(dir.path(), "", 3, 3), makePart(dir.path(), "p", 1 << 30, 3)}) {
        Sticker2DProcessor p;
        p.init(part);
        EXPECT_FALSE(p.isInitialized()) << part.name << " " << part.frameCount;
        p.refresh();
        EXPECT_EQ(p.getFrame(nullptr), nullptr);
        EXPECT_EQ(p.getCurFrameIndex(), -1);
    }
}

TEST(Sticker2DProcessorTest, MissingFileCountsAsLoadedWithoutTexture) {
    calv_test::TempFolder dir("seq_missing");
    Sticker2DLoadImage loader;
    ASSERT_TRUE(loader.hasWorker());
    const std::string path = dir.path() + "/none.png";
    loader.add(path);
    ASSERT_TRUE(waitLoaded(loader, {path}));
    EXPECT_EQ(loader.getFrameWithPath(path, nullptr), nullptr);
    // A sequence of missing files still advances, showing nothing.
    Sticker2DProcessor p;
    p.init(makePart(dir.path(), "gone", 2, 2));
    ASSERT_TRUE(waitLoaded(*p.getLoader(), p.getFramePaths()));
    p.getFrame(nullptr);
    EXPECT_EQ(p.getCurFrameIndex(), 0);
}

TEST(Sticker2DProcessorTest, DestructionWhileDecodingWaitsAndFreesEverything) {
    calv_test::TempFolder dir("seq_destroy");
    // Large frames so that the worker is busy when the loader goes.
    writeFrames(dir.path(), "big", 4, 1024, 1024);
    for (int round = 0; round < 3; ++round) {
        auto loader = std::make_unique<Sticker2DLoadImage>();
        for (int i = 0; i < 4; ++i) {
            char file[64];
            std::snprintf(file, sizeof(file), "/big/big_%03d.png", i);
            loader->add(dir.path() + file);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(round));
        loader.reset();  // must return only after the worker has stopped
    }
    // And a processor that goes while its frames decode.
    auto p = std::make_unique<Sticker2DProcessor>();
    p->init(makePart(dir.path(), "big", 4, 4));
    p.reset();
    SUCCEED();
}

namespace {

// Threads of this process now.
int processThreads() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
    }
    return -1;
}

}  // namespace

// A sticker of many parts loads on the shared pool: the thread count sampled
// while a thousand parts decode stays at the pool's size plus a constant, and
// every frame still loads.
TEST(Sticker2DProcessorTest, ManyPartsLoadOnTheSharedPoolWithoutAThreadEach) {
    calv_test::TempFolder dir("seq_many_parts");
    writeFrames(dir.path(), "p", 2);
    const int before = processThreads();
    ASSERT_GT(before, 0);
    constexpr int kParts = 1000;
    std::vector<std::unique_ptr<Sticker2DProcessor>> parts;
    int most = before;
    for (int i = 0; i < kParts; ++i) {
        parts.push_back(std::make_unique<Sticker2DProcessor>());
        parts.back()->init(makePart(dir.path(), "p", 2, 2));
        if (i % 50 == 0) most = std::max(most, processThreads());
    }
    for (auto& p : parts) {
        most = std::max(most, processThreads());
        ASSERT_TRUE(waitLoaded(*p->getLoader(), p->getFramePaths()));
    }
    EXPECT_LE(most, before + ImageLoadPool::kThreads + 2);
    EXPECT_LE(ImageLoadPool::threadCount(), ImageLoadPool::kThreads);
    parts.clear();
    // The pool's workers stay for the next package; nothing else is left.
    EXPECT_LE(processThreads(), before + ImageLoadPool::kThreads + 2);
}

// Frames are the package's own: a part folder or a single frame linked out
// of the package is refused when it is opened (decoded as unreadable: the
// part shows nothing for it), while the package's own frames decode.
TEST(Sticker2DProcessorTest, FramesLinkedOutOfThePackageAreRefused) {
    calv_test::TempFolder dir("seq_links");
    const std::string pkg = dir.path() + "/pkg";
    const std::string outside = dir.path() + "/outside";
    writeFrames(outside, "p", 2);
    writeFrames(pkg, "own", 2);
    writeFrames(pkg, "q", 1);
    std::filesystem::create_directory_symlink(outside + "/p", pkg + "/p");
    std::filesystem::create_symlink(outside + "/p/p_001.png", pkg + "/q/q_001.png");
    struct Row {
        const char* part;
        std::vector<bool> refused;  // per frame
    };
    const Row rows[] = {{"own", {false, false}}, {"p", {true, true}}, {"q", {false, true}}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.part);
        calv_test::LogCapture log;
        Sticker2DProcessor p;
        p.init(makePart(pkg, row.part, 2, 2));
        ASSERT_TRUE(waitLoaded(*p.getLoader(), p.getFramePaths()));
        for (size_t i = 0; i < row.refused.size(); ++i) {
            const std::string line = "PackagePath: refused \"" + p.getFramePaths()[i] + "\"";
            EXPECT_EQ(log.contains(line), row.refused[i]) << i << "\n" << log.text();
        }
    }
}
