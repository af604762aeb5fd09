// Setters called on an app thread while the GL thread processes frames: every
// frame still answers 0 and, once the calls stop, the output is what an engine
// shows that received only the last request.  Run under the sanitizers to
// prove that the chain and the colour filter's request state are shared safely.
#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "effect/Features/GlobalFilter/tests/TestFrames.h"
#include "effect/api/tests/GlApiTestSupport.h"
#include "effect/api/vqe_effect_api.h"
#include "effect/api/vqe_effect_builtin_api.h"
#include "effect/api/vqe_effect_lifecycle_api.h"
#include "platform/gl/testing/GlTestFixture.h"
#include "platform/gl/testing/ImageCompare.h"

namespace {

constexpr int kW = 160;
constexpr int kH = 90;
constexpr int kCalls = 500;

std::string filterFolder(const std::string& name) { return calv_test::colourFilterResources() + name; }

// Far beyond what a normal run needs: the waits below end on what they wait
// for, and only a broken engine reaches this.
constexpr auto kDeadline = std::chrono::seconds(120);

// The switch answers (message 17) of one instance, counted on whichever
// thread answers.
class SwitchAnswers {
public:
    explicit SwitchAnswers(vqe_effect_handle_t handle) : m_handle(handle) {
        EXPECT_EQ(add_effect_msg_receive_func(handle, &SwitchAnswers::receive, this), 0);
    }
    ~SwitchAnswers() { remove_effect_msg_receive_func(m_handle); }
    SwitchAnswers(const SwitchAnswers&) = delete;
    SwitchAnswers& operator=(const SwitchAnswers&) = delete;

    // Draws frames until `count` answers arrived; false past the deadline.
    bool waitFor(int count, const std::function<void()>& frame) {
        const auto deadline = std::chrono::steady_clock::now() + kDeadline;
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                if (m_answered.wait_for(lock, std::chrono::milliseconds(1), [&] { return m_count >= count; }))
                    return true;
            }
            if (std::chrono::steady_clock::now() > deadline) return false;
            frame();
        }
    }

private:
    static void receive(void* self, int type, int, int, const char*) {
        auto* answers = static_cast<SwitchAnswers*>(self);
        if (type != 17) return;
        std::lock_guard<std::mutex> lock(answers->m_mutex);
        ++answers->m_count;
        answers->m_answered.notify_all();
    }

    vqe_effect_handle_t m_handle;
    std::mutex m_mutex;
    std::condition_variable m_answered;
    int m_count = 0;
};

struct AppThreadRow {
    const char* name;
    bool async;
    // Runs once before the calls, on the test thread (frames not yet running).
    std::function<int(vqe_effect_handle_t)> setup;
    // The i-th call; the last one (kCalls - 1) is the request that must show.
    std::function<int(vqe_effect_handle_t, int)> call;
    // Whether the last request changes the input frame (a clearing request does not).
    bool changesFrame;
    // Whether the request switches a package, answered once it is loaded.
    bool switchesPackage = false;
};

class GlApiAppThreadCalls : public api_test::GlApiEngineTest<kW, kH> {
protected:
    int frame(vqe_effect_handle_t handle, std::vector<unsigned char>& out) {
        m_time += 0.033;
        out.assign(m_input.size(), 0);
        return vqe_effect_ai_process_buffer(handle, m_input.data(), VQE_AI_PIXEL_FORMAT_RGBA, kW, kH, kW * 4,
                                            out.data(), VQE_AI_PIXEL_FORMAT_RGBA, m_time);
    }

    // The output of an engine that saw only the setup and the last request.
    std::vector<unsigned char> oracle(const AppThreadRow& row) {
        vqe_effect_handle_t fresh = nullptr;
        EXPECT_EQ(vqe_effect_create(&fresh), 0);
        EXPECT_EQ(vqe_effect_init(fresh, kW, kH, CALV_SOURCE_DIR, "test"), 0);
        vqe_effect_set_using_asyn_api(row.async);
        std::vector<unsigned char> out;
        {
            SwitchAnswers answers(fresh);
            if (row.setup) {
                EXPECT_EQ(row.setup(fresh), 0);
            }
            EXPECT_EQ(row.call(fresh, kCalls - 1), 0);
            // A package loads over as many frames as the machine needs: the
            // oracle is the frame after its load answered.
            if (row.switchesPackage) {
                EXPECT_TRUE(answers.waitFor(1, [&] { EXPECT_EQ(frame(fresh, out), 0); })) << row.name;
            }
            for (int i = 0; i < 10; ++i) EXPECT_EQ(frame(fresh, out), 0);
        }
        vqe_effect_set_using_asyn_api(false);
        vqe_effect_destroy(fresh);
        return out;
    }

    // The calls on this thread while a second thread owns the context and
    // draws frames; answers the number of frames drawn meanwhile.
    int raceCalls(const AppThreadRow& row, int* frameErrors) {
        platform::GLContext* gl = m_context.get();
        EXPECT_TRUE(platform::GLContext::setCurrent(nullptr));
        std::atomic<bool> calling{true};
        std::atomic<int> frames{0};
        std::atomic<int> errors{0};
        std::thread drawer([&] {
            platform::GLContext::setCurrent(gl);
            std::vector<unsigned char> out;
            // At least one frame overlaps the calls, however fast they are.
            do {
                if (frame(m_handle, out) != 0) ++errors;
                ++frames;
            } while (calling.load());
            platform::GLContext::setCurrent(nullptr);
        });
        for (int i = 0; i < kCalls; ++i) EXPECT_EQ(row.call(m_handle, i), 0) << row.name << " call " << i;
        calling = false;
        drawer.join();
        EXPECT_TRUE(platform::GLContext::setCurrent(gl));
        *frameErrors = errors.load();
        return frames.load();
    }

    const std::vector<unsigned char> m_input = calv_test::makeTestFrame(kW, kH, 5);
    double m_time = 0.0;
};

TEST_F(GlApiAppThreadCalls, EveryFrameAnswersAndTheLastRequestShows) {
    const std::string warm = filterFolder("warm");
    const std::string mono = filterFolder("mono");
    const std::string package = api_test::makeFilterPackage("warm_package");
    auto setMono = [mono](vqe_effect_handle_t h) { return vqe_effect_set_color_filter_v2(h, mono.c_str()); };
    const std::vector<AppThreadRow> rows = {
        {"set_color_filter_v2", true, nullptr,
         [&](vqe_effect_handle_t h, int i) { return vqe_effect_set_color_filter_v2(h, (i % 2 ? warm : mono).c_str()); },
         true},
        {"switch_color_filter_v2", true, nullptr,
         [&](vqe_effect_handle_t h, int i) {
             return i % 2 ? vqe_effect_switch_color_filter_v2(h, warm.c_str(), mono.c_str(), 0.4f)
                          : vqe_effect_switch_color_filter_v2(h, mono.c_str(), warm.c_str(), 0.7f);
         },
         true},
        {"set_intensity 12", true, setMono,
         [](vqe_effect_handle_t h, int i) { return vqe_effect_set_intensity(h, 12, i % 2 ? 0.5f : 0.2f); }, true},
        {"set_effect, queued off", false, nullptr,
         [&](vqe_effect_handle_t h, int i) { return vqe_effect_set_effect(h, i % 2 ? package.c_str() : ""); }, true,
         true},
        {"set_effect, queued on", true, nullptr,
         [&](vqe_effect_handle_t h, int i) { return vqe_effect_set_effect(h, i % 2 ? package.c_str() : ""); }, true,
         true},
        {"set_effect ending empty", true, nullptr,
         [&](vqe_effect_handle_t h, int i) { return vqe_effect_set_effect(h, i % 2 ? "" : package.c_str()); },
         false, true},
    };
    for (const AppThreadRow& row : rows) {
        SCOPED_TRACE(row.name);
        const std::vector<unsigned char> want = oracle(row);
        if (row.changesFrame) {
            ASSERT_GT(api_test::maxDiff(want, m_input), 10) << "the last request must visibly change the frame";
        }
        // Each row starts from a clean engine: no filter, no effect.
        ASSERT_EQ(vqe_effect_set_color_filter_v2(m_handle, ""), 0);
        ASSERT_EQ(vqe_effect_set_effect(m_handle, ""), 0);
        vqe_effect_set_using_asyn_api(row.async);
        if (row.setup) {
            ASSERT_EQ(row.setup(m_handle), 0);
        }
        int frameErrors = 0;
        const int frames = raceCalls(row, &frameErrors);
        EXPECT_GT(frames, 0);
        EXPECT_EQ(frameErrors, 0);
        // A switch loads over as many frames as the machine needs: frames are
        // drawn until the last request shows, up to a deadline no normal run
        // comes near.
        std::vector<unsigned char> out;
        const auto deadline = std::chrono::steady_clock::now() + kDeadline;
        bool shown = false;
        while (!shown && std::chrono::steady_clock::now() < deadline) {
            ASSERT_EQ(frame(m_handle, out), 0);
            shown = api_test::maxDiff(out, want) <= 2;
        }
        vqe_effect_set_using_asyn_api(false);
        std::string image = std::string("app_thread_") + row.name;
        for (char& c : image)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        const auto r = platform::testing::compareRgba(out, want, kW, kH, 2, image);
        EXPECT_TRUE(r.match) << "max diff " << r.maxDiff << "; " << r.actualPath;
    }
    CALV_EXPECT_NO_GL_ERROR();
}

}  // namespace
