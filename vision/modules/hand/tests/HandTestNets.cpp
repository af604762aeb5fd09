#include "vision/modules/hand/tests/HandTestNets.h"

#include <map>

#include "vision/core/ModelPackage.h"
#include "vision/core/PackageKeys.h"

namespace vorpa {
namespace hand {
namespace testing {

using vorpa::testing::NetForm;
using vorpa::testing::TestNet;
using vorpa::testing::Tap;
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

TestNet DetectorNet() {
    const int anchors[3] = {2, 6, 20}, strides[3] = {8, 16, 32};
    TestNetBuilder b(NetForm::kInt8, 64, 64, 3);
    std::vector<std::string> outs;
    for (int l = 0; l < 3; ++l) {
        std::vector<Tap> cls, reg;
        for (int a = 0; a < anchors[l]; ++a) {
            const bool on = l == 2 && a == 0;
            cls.push_back({on ? 0 : 1, 0, 0, -1.0f});
            cls.push_back({on ? 0 : 1, 0, 0, 1.0f});
            for (int k = 0; k < 4; ++k) reg.push_back({0, 0, 0, 0.0f});
        }
        const std::string L = std::to_string(l);
        b.Shift("cls" + L, "data", cls, 0).Pool("classification_headers." + L + ".3", "cls" + L, strides[l]);
        b.Shift("reg" + L, "data", reg, 0).Pool("regression_headers." + L + ".3", "reg" + L, strides[l]);
        outs.push_back("classification_headers." + L + ".3");
        outs.push_back("regression_headers." + L + ".3");
    }
    return b.Build(outs);
}


std::string PackModels(const std::vector<std::pair<std::string, TestNet>>& models, const std::string& key) {
    std::vector<vpack::ModelSpec> specs;
    for (const auto& m : models) specs.push_back(vorpa::testing::ModelOf(m.first, m.second));
    return vorpa::testing::PackNets(specs, key);
}

}  // namespace testing
}  // namespace hand
}  // namespace vorpa
