#include "vision/modules/hand/tests/HandTestNets.h"

#include <map>

#include "vision/core/ModelPackage.h"
#include "vision/core/PackageKeys.h"

namespace vorpa {
namespace hand {
namespace testing {

using vorpa::testing::NetForm;
using vorpa::testing::TestNet;
using vorpa::testing::TestNetBuilder;

std::unique_ptr<brevalto::Thrustor> LoadPacked(const TestNet& net) {
    const std::string bytes = vorpa::testing::PackNets({vorpa::testing::ModelOf("net", net)}, "hand.detect");
    if (bytes.empty()) return nullptr;
    package::ModelPackage pkg(package::packageKey("hand.detect"));
    if (pkg.InitFromBuf(bytes.data(), static_cast<int>(bytes.size())) != 0) return nullptr;
    std::map<std::string, std::string> entry;
    if (pkg.Extract("net", entry) != 0) return nullptr;
    auto t = std::make_unique<brevalto::Thrustor>();
    const std::string& w = entry["weight"];
    if (t->CreateNet(entry["config"].c_str(), reinterpret_cast<const signed char*>(w.data()),
                     static_cast<int64_t>(w.size()), net.outputs) != 0)
        return nullptr;
    return t;
}

TestNet BoxNet(int side, float c0, float c1, float reg) {
    return TestNetBuilder(NetForm::kInt16, side, side, 3)
        .Shift("out", "data", {{0}, {1}, {2}}, 0)
        .GlobalPool("g", "data")
        .Constant("fc_classify", "g", {c0, c1})
        .Constant("fc_reg", "g", {reg, reg, reg, reg})
        .Build({"out", "fc_classify", "fc_reg"});
}

TestNet ConstantNet(NetForm form, int side, const std::string& name, const std::vector<float>& values) {
    return TestNetBuilder(form, side, side, 3).GlobalPool("g", "data").Constant(name, "g", values).Build({name});
}

TestNet KeyPointNet(const std::vector<int>& channels) {
    std::vector<vorpa::testing::Tap> taps(22);
    for (size_t k = 0; k < taps.size(); ++k) taps[k].channel = k < channels.size() ? channels[k] : 0;
    return TestNetBuilder(NetForm::kInt16, 64, 64, 3).Shift("encode", "data", taps, 0).Build({"encode"});
}

}  // namespace testing
}  // namespace hand
}  // namespace vorpa
