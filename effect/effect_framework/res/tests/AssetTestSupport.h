#pragma once
// Helpers of the asset and image-cache tests: a controllable asset kind,
// latches and image fixtures written on demand.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "effect/effect_framework/res/AssetBase.h"
#include "effect/effect_framework/res/AssetDesc.h"
#include "effect/effect_framework/res/VQEAssetLoaderInterface.h"
#include "foundation/testing/Latch.h"

namespace assettest {

using calv_test::Latch;

// What a TestAsset does and what happened to it; shared with the test so it
// outlives the asset.
struct Probe {
    bool succeed = true;
    Latch* entered = nullptr;  // opened when loadContent starts
    Latch* release = nullptr;  // loadContent waits for it
    std::atomic<int> loads{0};
    std::atomic<int> destroyed{0};
};

class TestAsset : public VQE::AssetBase {
public:
    TestAsset(const std::string& name, std::shared_ptr<Probe> probe) : AssetBase(name), m_probe(std::move(probe)) {
        m_type = 100;
    }
    ~TestAsset() override { ++m_probe->destroyed; }
    bool isValid() override { return isLoaded(); }
    bool loadContent() override {
        ++m_probe->loads;
        if (m_probe->entered) m_probe->entered->open();
        if (m_probe->release) m_probe->release->wait();
        return m_probe->succeed;
    }
    void unloadContent() override {}

private:
    std::shared_ptr<Probe> m_probe;
};

class TestAssetDesc : public VQE::AssetDescBase {
public:
    TestAssetDesc(const std::string& name, std::shared_ptr<Probe> probe) : AssetDescBase(name), m_probe(std::move(probe)) {}
    std::unique_ptr<VQE::AssetBase> generateAsset() override {
        return std::make_unique<TestAsset>(m_name, m_probe);
    }

private:
    std::shared_ptr<Probe> m_probe;
};

// Returns once the loader's worker has finished everything queued before
// the call: a marker asset queued last has started loading.
inline void drain(VQE::VQEAssetLoaderInterface& loader) {
    Latch reached;
    auto probe = std::make_shared<Probe>();
    probe->entered = &reached;
    static std::atomic<int> counter{0};
    std::unique_ptr<VQE::AssetBase> marker =
        std::make_unique<TestAsset>("drain-marker-" + std::to_string(counter++), probe);
    auto shared = loader.loadAsset(marker, false);
    reached.wait();
    // The marker's own load ends right after it opened the latch; forget it.
    loader.removeAsset(shared->getName());
}

// A fresh folder under the test output directory, private to the running test.
std::string scratchDir(const std::string& name);
// Writes an opaque w×h RGBA PNG whose pixel (x, y) is a pattern of x, y and
// seed; returns the pixels written (top row first).
std::vector<unsigned char> writePatternPng(const std::string& path, int w, int h, int seed);
void writeText(const std::string& path, const std::string& text);

}  // namespace assettest
