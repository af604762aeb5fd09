#pragma once
// Test support for the sticker sequences: numbered colour-patch frames on
// disk, a part record over them, and a message sender that records posts.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "effect/Features/Base/2DBase/StickerUtil/Parse/Sticker2DRecords.h"
#include "effect/Features/Base/2DBase/StickerUtil/Process/Sticker2DLoadImage.h"
#include "effect/Features/Base/2DBase/StickerUtil/Process/Sticker2DProcessor.h"
#include "platform/gl/testing/ImageCompare.h"
#include "render_core/util/message/MessageCenter.h"

namespace sticker_test {

// The colour of frame i: distinct, opaque, easy to tell apart on readback.
inline void patchColour(int i, unsigned char rgba[4]) {
    static const unsigned char table[][3] = {{230, 30, 30},  {30, 200, 40},  {40, 60, 220}, {240, 220, 30},
                                             {200, 40, 210}, {30, 210, 210}, {250, 140, 20}, {120, 120, 120},
                                             {255, 255, 255}, {90, 40, 10}};
    const auto& c = table[i % 10];
    rgba[0] = c[0];
    rgba[1] = c[1];
    rgba[2] = c[2];
    rgba[3] = 255;
}

// Writes frames <dir>/<name>/<name>_NNN.png of size w x h, each one colour.
inline void writeFrames(const std::string& dir, const std::string& name, int count, int w = 8, int h = 8) {
    const std::string folder = dir + "/" + name;
    std::string command = "mkdir -p '" + folder + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    for (int i = 0; i < count; ++i) {
        std::vector<unsigned char> rgba(static_cast<size_t>(w) * h * 4);
        unsigned char c[4];
        patchColour(i, c);
        for (size_t p = 0; p < rgba.size(); p += 4) std::copy(c, c + 4, rgba.begin() + static_cast<long>(p));
        char file[64];
        std::snprintf(file, sizeof(file), "/%s_%03d.png", name.c_str(), i);
        ASSERT_TRUE(platform::testing::writePng(folder + file, rgba.data(), w, h));
    }
}

inline VQE::vqe_2dsticker_object_st makePart(const std::string& dir, const std::string& name, int frames,
                                             int preload) {
    VQE::vqe_2dsticker_object_st part;
    part.resourceDir = dir + "/";
    part.name = name;
    part.frameCount = frames;
    part.preloadFrameCount = preload;
    part.width = part.height = 8;
    return part;
}

// Waits until the preloader has decoded every listed path (or 5 s passed).
inline bool waitLoaded(VQE::Sticker2DLoadImage& loader, const std::vector<std::string>& paths) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
        bool all = true;
        for (const auto& p : paths) all = all && loader.isLoaded(p);
        if (all) return true;
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

struct PostedMessage {
    int id;
    long first, second;
    std::string text;
};

class RecordingSender : public VRC::MessageSender {
public:
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    static std::vector<PostedMessage>& posted() {
        static std::vector<PostedMessage> p;
        return p;
    }
    static int count(int id) {
        std::lock_guard<std::mutex> lock(mutex());
        int n = 0;
        for (const auto& m : posted()) n += m.id == id;
        return n;
    }
    static void clear() {
        std::lock_guard<std::mutex> lock(mutex());
        posted().clear();
    }
    bool postMsg(int id, long first, long second, const char* text) override {
        std::lock_guard<std::mutex> lock(mutex());
        posted().push_back({id, first, second, text ? text : ""});
        return true;
    }
};

// Installs a recording sender for the scope, then the plain one again.
struct ScopedRecordingSender {
    ScopedRecordingSender() {
        RecordingSender::clear();
        VRC::MessageCenter::setSender(new RecordingSender());
    }
    ~ScopedRecordingSender() { VRC::MessageCenter::setSender(new VRC::MessageSender()); }
};

}  // namespace sticker_test
