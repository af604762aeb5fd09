// Texture values that need no GL: frames, occupy counts and the memory
// accounting arithmetic and messages.
#include <gtest/gtest.h>

#include <vector>

#include "render_core/core/Texture.h"
#include "render_core/util/debug/MemoryInfo.h"
#include "render_core/util/message/MessageCenter.h"

namespace {

using namespace VRC;

class FakeTexture : public Texture {
public:
    FakeTexture() : Texture("fake") {}
    unsigned getWidth() const override { return 200; }
    unsigned getHeight() const override { return 100; }
};

TEST(TextureFrames, UVFrameFlipsVAndSizesFollowRotation) {
    FakeTexture t;
    t.addUVFrame(0, Vec4(0, 0, 1, 1));
    const Texture::Frame f = t.getFrame(0);
    EXPECT_EQ(f.toVec4().x, 0.0f);
    EXPECT_EQ(f.toVec4().y, 1.0f);
    EXPECT_EQ(f.toVec4().z, 1.0f);
    EXPECT_EQ(f.toVec4().w, 0.0f);

    t.addFrame(1, Texture::Frame(0.0f, 0.0f, 0.5f, 0.25f, false));
    Vec2 s = t.getFrameSize(1);
    EXPECT_FLOAT_EQ(s.x, 100.0f);
    EXPECT_FLOAT_EQ(s.y, 25.0f);
    EXPECT_FLOAT_EQ(t.getFrameSizeUnit().x, 0.5f);
    t.addFrame(2, Texture::Frame(0.0f, 0.0f, 0.5f, 0.25f, true));
    s = t.getFrameSize(2);
    EXPECT_FLOAT_EQ(s.x, 25.0f);
    EXPECT_FLOAT_EQ(s.y, 100.0f);
    Texture::Frame sized(0, 0, 1, 1, false);
    sized.size = Vec2(3, 4);
    t.addFrame(3, sized);
    EXPECT_FLOAT_EQ(t.getFrameSize(3).x, 3.0f);
    EXPECT_FLOAT_EQ(t.getFrameSize(9).x, 0.0f);  // absent: the all-zero frame
}

TEST(TextureOccupy, GuardsCountAndNeverGoBelowZero) {
    auto* t = new FakeTexture();
    SharePtr<Texture> hold(t);
    t->reduceOccupy();
    EXPECT_EQ(t->occupyCount(), 0);
    {
        TextureReuseGuard a(t);
        TextureReuseGuard b(a);
        EXPECT_EQ(t->occupyCount(), 2);
        EXPECT_EQ(t->getRefCount(), 3);
    }
    EXPECT_EQ(t->occupyCount(), 0);
    EXPECT_EQ(t->getRefCount(), 1);
    EXPECT_TRUE(Texture::isFormatCompressed(PF_ETC2_RGB8));
    EXPECT_FALSE(Texture::isFormatCompressed(PF_RGBA8));
}

struct SizeCase {
    PixelFormat format;
    int w, h, count;
    bool mipmap;
    int64_t bytes;
};

TEST(MemoryAccounting, ByteSizesPerFormat) {
    const SizeCase cases[] = {
        {PF_RGBA8, 256, 256, 1, false, 262144}, {PF_RGBA8, 256, 256, 1, true, 393216},
        {PF_RGB8, 10, 10, 1, false, 300},        {PF_A8, 3, 1, 1, false, 3},
        {PF_UNKNOWN, 64, 64, 1, false, 0},       {PF_RGBA8, 16, 16, 16, false, 16384},
        {PF_ETC2_RGB8, 4, 4, 1, false, 8},
        // Products beyond 32 bits stay exact.
        {PF_RGBA8, 16384, 16384, 64, false, 68719476736LL},
    };
    for (const SizeCase& c : cases) {
        EXPECT_EQ(MemoryInfo::textureByteSize(c.format, c.w, c.h, c.mipmap, c.count), c.bytes)
            << c.format << " " << c.w << "x" << c.h << "x" << c.count;
    }
}

class CapturingSender : public MessageSender {
public:
    static inline std::vector<std::pair<int, long>> posts;
    bool postMsg(int id, long, long second, const char*) override {
        posts.emplace_back(id, second);
        return true;
    }
};

TEST(MemoryAccounting, TotalsPeakRecordsAndMessage35) {
    MemoryInfo* info = MemoryInfo::getInstance();
    CapturingSender::posts.clear();
    MessageCenter::setSender(new CapturingSender());
    FakeTexture a, b;

    info->setRecordMode(64);
    const int64_t base = info->getGpuTextureSize();
    info->addGpuTextureSize(&a, PF_RGBA8, 1024, 512, "a", false, 1);
    EXPECT_EQ(info->getGpuTextureSize(), base);
    EXPECT_TRUE(CapturingSender::posts.empty());

    info->setRecordMode(2);
    info->resetGpuTextureSizePeak();
    info->dumpRecord();
    info->addGpuTextureSize(&a, PF_RGBA8, 1024, 512, "a", false, 1);  // 2 MiB
    ASSERT_EQ(CapturingSender::posts.size(), 1u);
    EXPECT_EQ(CapturingSender::posts[0].first, 35);
    EXPECT_EQ(CapturingSender::posts[0].second, (base + 2 * 1024 * 1024) / 1024);
    info->addGpuTextureSize(&b, PF_RGBA8, 16, 16, "b", false, 1);
    info->addGpuTextureSize(&b, PF_UNKNOWN, 16, 16, "b", false, 1);  // counts nothing
    EXPECT_EQ(CapturingSender::posts.size(), 2u);
    const int64_t peak = info->getGpuTextureSizePeak();
    info->minusGpuTextureSize(&a, PF_RGBA8, 1024, 512, "a", false, 1);
    EXPECT_EQ(info->getGpuTextureSize(), base + 1024);
    EXPECT_EQ(info->getGpuTextureSizePeak(), peak);
    EXPECT_EQ(info->recordCount(), 1u);
    const std::string report = info->dumpRecord();
    EXPECT_NE(report.find("(wid, hei) = (16, 16)"), std::string::npos);
    EXPECT_NE(report.find("ToTal size = 1024"), std::string::npos);
    EXPECT_EQ(info->dumpRecord(), "");  // the peak has not grown since
    info->minusGpuTextureSize(&b, PF_RGBA8, 16, 16, "b", false, 1);

    info->setRecordMode(1);
    info->addGpuTextureSize(&a, PF_RGBA8, 4, 4, "a", false, 1);
    EXPECT_EQ(info->recordCount(), 0u);
    EXPECT_EQ(info->dumpRecord(), "");
    info->minusGpuTextureSize(&a, PF_RGBA8, 4, 4, "a", false, 1);
    EXPECT_EQ(info->getGpuTextureSize(), base);

    // Draws of earlier tests in this process are still in the running count:
    // close that frame first.
    info->endDrawCallNumCollect();
    info->addADrawCallNum();
    info->addADrawCallNum();
    info->endDrawCallNumCollect();
    EXPECT_EQ(info->getDrawCallNum(), 2);
    EXPECT_EQ(SequenceMemoryCacheManager::getInstance()->getMaxMemCache(), 120);
    MessageCenter::releaseSender();
}

}  // namespace
