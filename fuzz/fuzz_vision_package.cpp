// Vision model packages as a module opens them (with a fixed key row), and
// the same bytes as a typed multi-block resource.  The library writes its
// refusals to standard error.
#include <cstdint>
#include <map>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "vision/core/ModelPackage.h"
#include "vision/core/NetRes.h"
#include "vision/core/PackageKeys.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    static const std::string key = vorpa::package::packageKey("hand.detect");
    vorpa::package::ModelPackage pkg(key);
    if (pkg.InitFromBuf(reinterpret_cast<const char*>(data), static_cast<int>(size)) == 0) {
        volatile char sink = 0;
        for (const char* name : {"det", "kp"}) {
            std::map<std::string, std::string> entry;
            if (pkg.Extract(name, entry) != 0) continue;
            for (const auto& part : entry) {
                for (char c : part.second) sink = sink ^ c;
            }
        }
        std::map<std::string, float> floats;
        std::map<std::string, int> ints;
        pkg.Extract(floats);
        pkg.Extract(ints);
    }
    vorpa::MultiNetRes res;
    if (res.set_param_array(3) == 0 &&
        res.do_parse_from_bytes(data, static_cast<unsigned>(size), "v1") == 0) {
        volatile unsigned char sink = 0;
        for (int i = 0; i < res.block_count(); ++i) {
            for (unsigned j = 0; j < res.block_length(i); ++j) sink = sink ^ res.block(i)[j];
        }
    }
    return 0;
}
