#pragma once
// An engine with one composer node of a brush package, painted the way an
// app paints it: manipulation gestures through the C interface and frames
// read back.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effect/api/tests/GlApiTestSupport.h"
#include "effect/api/vqe_effect_api.h"
#include "effect/api/vqe_effect_composer_api.h"
#include "effect/api/vqe_effect_touch.h"

namespace brush2d_test {

template <int W, int H>
class GlBrushApiTest : public api_test::GlApiEngineTest<W, H> {
protected:
    explicit GlBrushApiTest(std::string node) : m_node(std::move(node)) {}

    void SetUp() override {
        api_test::GlApiEngineTest<W, H>::SetUp();
        ASSERT_EQ(vqe_effect_composer_set_mode(this->m_handle, 1, 0), 0);
        load();
    }
    // Sets the node (again) and checks that the empty brush changes nothing.
    void load() {
        const char* nodes[] = {m_node.c_str()};
        ASSERT_EQ(vqe_effect_composer_set_nodes(this->m_handle, nodes, 1), 0);
        frames();
        ASSERT_EQ(frames(), m_input) << "an empty brush changes nothing";
    }
    std::vector<unsigned char> frames(int n = 2) {
        return api_test::processFrames(this->m_handle, m_input, W, H, n, m_time);
    }
    void gesture(int32_t type, float x, float y, int32_t value = 0) {
        vqe_manipulate_data_st m{};
        m.type = type;
        m.x = x;
        m.y = y;
        m.value = value;
        vqe_effect_update_manipulation(this->m_handle, m);
    }
    // A horizontal stroke across the middle, drawn over a few frames.
    void drawStroke(float y = 0.5f) {
        gesture(VQE_MANIPULATE_TOUCH_DOWN, 0.2f, y);
        for (float x = 0.3f; x < 0.85f; x += 0.1f) {
            gesture(VQE_MANIPULATE_PAN, x, y);
            frames(1);
        }
        gesture(VQE_MANIPULATE_TOUCH_UP, 0.8f, y);
        frames(1);
    }
    // Pixels that differ from the input.
    int changed(const std::vector<unsigned char>& out) const {
        int n = 0;
        for (size_t i = 0; i < out.size(); i += 4)
            n += out[i] != m_input[i] || out[i + 1] != m_input[i + 1] || out[i + 2] != m_input[i + 2];
        return n;
    }
    const unsigned char* middle(const std::vector<unsigned char>& frame) const {
        return &frame[((H / 2) * W + W / 2) * 4];
    }
    const char* node() const { return m_node.c_str(); }

    const std::string m_node;
    const std::vector<unsigned char> m_input = api_test::opaqueFrame(W, H, 3);
    double m_time = 0.0;
};

}  // namespace brush2d_test
