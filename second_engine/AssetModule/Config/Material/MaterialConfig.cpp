#include "second_engine/AssetModule/Config/Material/MaterialConfig.h"

#include "foundation/log/VQELog.h"
#include "render_core/util/json/WDJJson.h"
#include "second_engine/AssetModule/Config/Material/PassParser.h"

namespace QuorEngine {

namespace {

VRC::WDJJson* stringMember(VRC::WDJJson* node, const char* name) {
    VRC::WDJJson* member = node ? node->get(name) : nullptr;
    return member && member->isString() ? member : nullptr;
}

VRC::WDJJson* arrayMember(VRC::WDJJson* node, const char* name) {
    VRC::WDJJson* member = node ? node->get(name) : nullptr;
    return member && member->isArray() ? member : nullptr;
}

}  // namespace

MaterialStoreConfig* MaterialParser::parse(const char* text) {
    std::unique_ptr<VRC::WDJJson> root = text ? VRC::WDJJson::parse(text) : nullptr;
    if (!root) {
        VQE_LOG(3, "MaterialParser: Json parse fail !!!!!");
        return nullptr;
    }
    VRC::WDJJson* name = stringMember(root.get(), "name");
    VRC::WDJJson* version = stringMember(root.get(), "version");
    if (!version) return nullptr;
    auto store = std::make_unique<MaterialStoreConfig>(name ? name->toString() : "", version->toString());
    VRC::WDJJson* materials = arrayMember(root.get(), "materials");
    if (!materials) return nullptr;
    const int count = materials->getChildNum();
    for (int i = 0; i < count; ++i) {
        MaterialConfig* material = parseMaterial((*materials)[i]);
        if (!material) {
            VQE_LOG(3, "MaterialParser: parse materials fail !!!!!!!!!");
            return nullptr;
        }
        store->addMaterial(material);
    }
    return store.release();
}

MaterialConfig* MaterialParser::parseMaterial(VRC::WDJJson* node) {
    VRC::WDJJson* name = stringMember(node, "name");
    if (!name) return nullptr;
    VRC::WDJJson* techniques = arrayMember(node, "techniques");
    if (!techniques) return nullptr;
    auto material = std::make_unique<MaterialConfig>(name->toString());
    const int count = techniques->getChildNum();
    for (int i = 0; i < count; ++i) {
        TechniqueConfig* technique = parseTechnique((*techniques)[i]);
        if (!technique) {
            VQE_LOG(3, "MaterialParser: Material: %s, parse techniques fail !!!!!!!!!", name->toString());
            return nullptr;
        }
        material->addTechnique(technique);
    }
    return material.release();
}

TechniqueConfig* MaterialParser::parseTechnique(VRC::WDJJson* node) {
    VRC::WDJJson* name = stringMember(node, "name");
    if (!name) return nullptr;
    VRC::WDJJson* passes = arrayMember(node, "passes");
    if (!passes) return nullptr;
    auto technique = std::make_unique<TechniqueConfig>(name->toString());
    const int count = passes->getChildNum();
    for (int i = 0; i < count; ++i) {
        std::unique_ptr<PassConfig> pass(PassParser::parsePass((*passes)[i]));
        if (!pass) return nullptr;
        technique->addRenderState(std::move(pass));
    }
    return technique.release();
}

}  // namespace QuorEngine
