#pragma once
// Test support of the face-family nodes: a resource finder over the model
// fixtures in tests/data/models, a frame image, and a node context that holds
// the buffers the nodes read.

#include <cstdint>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "algorithm_graph/Base/BufferContainer.h"
#include "algorithm_graph/Base/ZaskAlgorithm.h"
#include "algorithm_graph/Base/ZaskAlgorithmContext.h"
#include "algorithm_graph/Base/ZaskAlgorithmModel.h"
#include "algorithm_graph/Base/ZaskApplication.h"
#include "algorithm_graph/Base/ZaskBuffer.h"
#include "foundation/Thread/SharePtr.h"

namespace facetest {

// Reads model files below one folder.  A name that is absolute or climbs out
// of the folder is refused like a missing file.
class FolderResourceFinder : public Zask::ZaskResourceFinder {
public:
    explicit FolderResourceFinder(std::string root = std::string(CALV_SOURCE_DIR) + "/algorithm_graph/tests/data/models")
        : m_root(std::move(root)) {}

    std::set<std::string> hidden;
    std::vector<std::string> lookups;
    std::vector<Zask::ZaskAlgorithmModelEvent> events;

    bool findResource(Zask::ZaskAlgorithmModel& model) override {
        lookups.push_back(model.name);
        if (hidden.count(model.name) || model.name.empty() || model.name[0] == '/' ||
            model.name.find("..") != std::string::npos) {
            return false;
        }
        const std::string path = m_root + "/" + model.name;
        std::ifstream file(path, std::ios::binary);
        if (!file) return false;
        std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        if (bytes.empty()) return false;
        model.data = new char[bytes.size()];
        std::copy(bytes.begin(), bytes.end(), model.data);
        model.size = static_cast<int64_t>(bytes.size());
        model.path = path;
        return true;
    }
    std::string getCacheDir() const override { return std::string(); }
    void reportEvent(const Zask::ZaskAlgorithmModelEvent& event) override { events.push_back(event); }
    int count(const std::string& name) const {
        int n = 0;
        for (const auto& entry : lookups) n += entry == name ? 1 : 0;
        return n;
    }

private:
    std::string m_root;
};

// An application with the finder, a container and one node context whose
// input 0 is a frame image of the given size.
struct NodeWorld {
    Zask::ZaskAlgorithmPlatform platform;
    FolderResourceFinder finder;
    LustrinEngine::SharePtr<Zask::ZaskApplication> app;
    LustrinEngine::SharePtr<Zask::BufferContainer> container;
    LustrinEngine::SharePtr<Zask::ZaskBlitImage> image;
    std::vector<uint8_t> pixels;
    Zask::ZaskAlgorithmNodeContext context;

    explicit NodeWorld(uint32_t width = 720, uint32_t height = 1280) {
        app = platform.getOrCreateApplication("face-family");
        app->setResourceFinder(&finder);
        container = app->createBufferContainer();
        image = LustrinEngine::SharePtr<Zask::ZaskBlitImage>(new Zask::ZaskBlitImage());
        image->setWidth(width);
        image->setHeight(height);
        image->setPixelFormat(Zask::LE_PIXEL_FORMAT_RGBA8);
        pixels.assign(size_t(width) * height * 4, 0);
        image->setData(pixels.data());
        context.container = container.get();
        context.nodeId = Zask::ZaskID::of(&context);
        context.inputBuffers[0] = image.get();
    }
};

template <class Node>
LustrinEngine::SharePtr<Node> makeNode(Zask::ZaskApplication* app) {
    return LustrinEngine::SharePtr<Node>(new Node(app));
}

// The status of _doExecute itself: the profiler's execute status ends a frame
// as the draw stage's.
struct ExecuteWatch {
    uint32_t status = 0;
    int calls = 0;
};

inline void watchExecute(Zask::ZaskAlgorithm& node, ExecuteWatch& watch) {
    node.getProfiler()->addStageCallBack(Zask::ZASK_ALGORITHM_EXECUTE, [&watch](uint32_t status) {
        if (watch.calls++ == 0) watch.status = status;
    });
}

// One frame as the graph runs it: a node whose initialisation fails does not
// execute.  The execute status, 0 when the node did not run its module.
inline uint32_t runFrame(Zask::ZaskAlgorithm& node, Zask::ZaskAlgorithmNodeContext& context, ExecuteWatch& watch) {
    node.init();
    if (!node.isInit()) return 0;
    watch.calls = 0;
    watch.status = 0;
    node.execute(context);
    return watch.status;
}

// Allocations made by the test program so far (every operator new counts).
uint64_t allocationCount();
// The largest single operator new since the last reset, in bytes.
size_t largestAllocation();
void resetLargestAllocation();

inline int32_t profilerDetail(const Zask::ZaskAlgorithm& node, int32_t key) {
    int32_t value = 0;
    return node.getProfiler()->getIntParam(key, value) ? value : INT32_MIN;
}

}  // namespace facetest
