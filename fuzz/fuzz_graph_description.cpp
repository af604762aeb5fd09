// A package's algorithm graph description (JSON): the front end, the
// description parser, the node metadata checks and the producers added for
// unfed blits, into the shared sub-graph and into a private one.
#include <cstdint>
#include <string>

#include "algorithm_graph/Base/ZaskAlgorithmMetaData.h"
#include "algorithm_graph/Base/ZaskAlgorithmRegistration.h"
#include "algorithm_graph/Base/ZaskGraphParser.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    // On the first call: the tables are globals of other files, not yet
    // constructed while this file's globals are.
    static const bool tables = (Zask::initAlgorithmMetaData(), Zask::initAlgorithmRegister(), true);
    (void)tables;
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (bool shared : {true, false}) {
        Zask::ZaskGraphParser parser(shared);
        LustrinEngine::SharePtr<Zask::Graph> graph = parser.parse("fuzzed", text, "pkg");
        if (!graph) continue;
        // Walk what was built.
        volatile size_t sink = 0;
        for (const auto& entry : graph->getNodes()) sink = sink + entry.second->getInputNodes().size();
    }
    return 0;
}
