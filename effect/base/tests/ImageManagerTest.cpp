#include "effect/base/ImageManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>

#include "effect/effect_framework/res/tests/AssetTestSupport.h"

using namespace VQE;
using assettest::Latch;

namespace {

// A decoder that can hold the decode of chosen paths until released, and
// counts decodes per path.  Paths starting with "bad" fail.
class ControlledDecoder {
public:
    ImageDecoder function() {
        return [this](const std::string& path, bool premultiply) { return decode(path, premultiply); };
    }
    void hold(const std::string& path, Latch* entered, Latch* release) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_holds[path] = {entered, release};
    }
    int count(const std::string& path) {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_counts[path];
    }

private:
    VRC::SharePtr<VRC::Image> decode(const std::string& path, bool) {
        std::pair<Latch*, Latch*> hold{nullptr, nullptr};
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_counts[path];
            auto it = m_holds.find(path);
            if (it != m_holds.end()) {
                hold = it->second;
                m_holds.erase(it);  // only the first decode is held
            }
        }
        if (hold.first) hold.first->open();
        if (hold.second) hold.second->wait();
        if (path.rfind("bad", 0) == 0) return nullptr;
        auto* image = new VRC::CommonImage();
        unsigned char pixels[4] = {1, 2, 3, 255};
        image->initWithData(path, pixels, 4, 1, 1);
        return VRC::SharePtr<VRC::Image>(image);
    }

    std::mutex m_mutex;
    std::map<std::string, std::pair<Latch*, Latch*>> m_holds;
    std::map<std::string, int> m_counts;
};

std::vector<std::string> faces(const std::string& prefix, int count = 6) {
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) out.push_back(prefix + std::to_string(i));
    return out;
}

}  // namespace

TEST(ImageManager, MemoryLimitIsGivenInMebibytes) {
    ImageManager manager;
    EXPECT_TRUE(manager.hasLoadingThread());
    EXPECT_EQ(manager.getMemoryLimit(), 0);
    manager.setMemoryLimit(100);
    EXPECT_EQ(manager.getMemoryLimit(), 104857600);
    manager.setMemoryLimit(-3);
    EXPECT_EQ(manager.getMemoryLimit(), 0);
}

TEST(ImageManager, FullQueueCancelsTheOldestTasks) {
    ControlledDecoder decoder;
    Latch entered, release;
    decoder.hold("busy", &entered, &release);
    ImageManager manager(decoder.function());
    auto busy = manager.add2DTask("busy", true);
    entered.wait();  // the loading thread is busy and the queue is empty

    std::vector<std::shared_ptr<ImageLoadingTask>> tasks;
    for (int i = 0; i < 52; ++i) tasks.push_back(manager.add2DTask("p" + std::to_string(i), true));
    EXPECT_EQ(manager.getQueuedCount(), 51u);
    EXPECT_TRUE(tasks[0]->isCancelled());
    for (int i = 1; i < 52; ++i) EXPECT_FALSE(tasks[i]->isCancelled()) << i;

    release.open();
    manager.waitForIdle();
    EXPECT_EQ(decoder.count("p0"), 0);
    EXPECT_EQ(tasks[0]->getStatus(), ImageLoadingTask::STATUS_QUEUED);
    for (int i = 1; i < 52; ++i) EXPECT_EQ(tasks[i]->getStatus(), ImageLoadingTask::STATUS_DECODED) << i;
}

TEST(ImageManager, OneDecodeServesDuplicateRequests) {
    ControlledDecoder decoder;
    Latch entered, release, dupEntered, dupRelease;
    decoder.hold("busy", &entered, &release);
    decoder.hold("p", &dupEntered, &dupRelease);
    ImageManager manager(decoder.function());
    manager.add2DTask("busy", true);
    entered.wait();
    auto first = manager.add2DTask("p", true);
    auto second = manager.add2DTask("p", true);
    release.open();
    dupEntered.wait();  // the thread took the first "p" task
    EXPECT_TRUE(second->isCancelled());
    EXPECT_FALSE(first->isCancelled());
    dupRelease.open();
    manager.waitForIdle();
    EXPECT_EQ(first->getStatus(), ImageLoadingTask::STATUS_DECODED);
    EXPECT_EQ(second->getStatus(), ImageLoadingTask::STATUS_QUEUED);
    EXPECT_EQ(decoder.count("p"), 1);
    EXPECT_EQ(first->get().size(), 1u);
}

TEST(ImageManager, CubeTasksNeedSixPaths) {
    ControlledDecoder decoder;
    ImageManager manager(decoder.function());
    manager.addCubeTask(faces("f", 5), true);
    manager.addCubeTask(faces("f", 7), true);
    manager.waitForIdle();
    EXPECT_EQ(decoder.count("f0"), 0);
    EXPECT_EQ(manager.getTextureCube(faces("f", 5), true), nullptr);
}

TEST(ImageLoadingTask, DecodesAllOrNothing) {
    ControlledDecoder decoder;
    struct Case {
        std::vector<std::string> paths;
        int status;
        size_t images;
    } cases[] = {
        {{"a"}, ImageLoadingTask::STATUS_DECODED, 1},
        {{"bad"}, ImageLoadingTask::STATUS_FAILED, 0},
        {faces("c"), ImageLoadingTask::STATUS_DECODED, 6},
        {{"c0", "c1", "c2", "bad3", "c4", "c5"}, ImageLoadingTask::STATUS_FAILED, 0},
        {faces("d", 2), ImageLoadingTask::STATUS_DECODING, 0},
    };
    for (const auto& c : cases) {
        ImageLoadingTask task(c.paths, true, decoder.function());
        task.doTask();  // not decoding yet: nothing happens
        EXPECT_EQ(task.getStatus(), ImageLoadingTask::STATUS_QUEUED);
        task.setStatus(ImageLoadingTask::STATUS_DECODING);
        task.run();
        EXPECT_EQ(task.getStatus(), c.status) << c.paths.front() << " " << c.paths.size();
        EXPECT_EQ(task.get().size(), c.images);
    }
    EXPECT_EQ(decoder.count("c4"), 1);  // the failing cube stopped at its bad face
}

TEST(ImageLoadingTask, CubeImagesAppearOnlyWhenAllFacesDecoded) {
    ControlledDecoder decoder;
    Latch entered, release;
    decoder.hold("c3", &entered, &release);
    auto task = std::make_shared<ImageLoadingTask>(faces("c"), true, decoder.function());
    task->setStatus(ImageLoadingTask::STATUS_DECODING);
    std::thread worker([&] { task->run(); });
    entered.wait();  // three faces decoded, the fourth in progress
    EXPECT_EQ(task->getStatus(), ImageLoadingTask::STATUS_DECODING);
    EXPECT_TRUE(task->takeImages().empty());
    std::vector<VRC::SharePtr<VRC::Image>> seen;
    std::thread reader([&] { seen = task->get(); });  // waits for the whole cube
    release.open();
    reader.join();
    worker.join();
    EXPECT_EQ(seen.size(), 6u);
}

TEST(ImageManager, WithoutTextureManagerLookupsAnswerNull) {
    ControlledDecoder decoder;
    ImageManager manager(decoder.function());
    EXPECT_EQ(manager.getTexture2D("a", false, true), nullptr);
    EXPECT_EQ(manager.getTextureCube(faces("c"), true), nullptr);
    EXPECT_EQ(manager.getMemoryUsed(), 0);
    EXPECT_EQ(decoder.count("a"), 0);  // nothing decoded for nothing
}
