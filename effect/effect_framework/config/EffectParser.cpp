#include "effect/effect_framework/config/EffectParser.h"

#include <cjson/cJSON.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>

#include "effect/base/BaseParser.h"
#include "effect/base/EngineVersion.h"
#include "effect/base/RequirementKeys.h"
#include "effect/effect_framework/config/EffectConfigHost.h"
#include "foundation/Files/PackagePath.h"
#include "foundation/Files/PackageText.h"
#include "foundation/log/VQELog.h"
#include "render_core/util/file/FileUtil.h"
#include "render_core/util/json/JsonUtil.h"

vqe_effect_st::vqe_effect_st() = default;
vqe_effect_st::~vqe_effect_st() = default;

namespace VQE {

using VRC::JsonUtil;

namespace {

using JsonPtr = std::unique_ptr<cJSON, void (*)(cJSON*)>;

// A package file under a fixed name, confined to the package `root` (a link
// leaving it is refused).
JsonPtr readJsonFile(const std::string& root, const std::string& path) {
    std::string text;
    if (!VQEBasic::readPackageText(root, path, text) || text.empty()) return JsonPtr(nullptr, cJSON_Delete);
    return JsonPtr(cJSON_ParseWithLength(text.data(), text.size()), cJSON_Delete);
}

// A package-relative name that stays inside the package; logs a refusal.
bool insidePackage(const std::string& relative, const char* what) {
    if (VQEBasic::PackagePath::isContained(relative)) return true;
    VQE_LOGE("Parser: EffectParser refused %s \"%s\": it leaves the package folder", what, relative.c_str());
    return false;
}

// Joins a package-relative name to the folder; false (and logged) when it leaves it.
bool joinToPackage(const std::string& folder, const std::string& relative, std::string& out) {
    return VQEBasic::PackagePath::resolve(folder, relative, out);
}

template <typename Fn>
void forEach(const cJSON* array, Fn fn) {
    if (!array) return;
    const cJSON* item = nullptr;
    cJSON_ArrayForEach(item, array) { fn(item); }
}

bool readExclusiveItem(const cJSON* item, vqe_exclusive_item_st& out) {
    if (!cJSON_IsObject(item) || !JsonUtil::getStringObject(item, "sceneKey", out.sceneKey)) return false;
    JsonUtil::getIntObject(item, "priority", out.priority);
    JsonUtil::getStringArray(item, "tagName", out.tagName);
    JsonUtil::getStringArray(item, "composerKey", out.composerKey);
    JsonUtil::getBoolObject(item, "coexistForSamePriority", out.coexistForSamePriority);
    return true;
}

void readExclusiveItems(const cJSON* array, std::vector<vqe_exclusive_item_st>& out) {
    forEach(array, [&](const cJSON* item) {
        vqe_exclusive_item_st e;
        if (readExclusiveItem(item, e)) out.push_back(std::move(e));
    });
}

bool isNonNegativeInteger(const cJSON* n) {
    return cJSON_IsNumber(n) && n->valuedouble >= 0 && n->valuedouble <= UINT32_MAX &&
           std::floor(n->valuedouble) == n->valuedouble;
}

bool defaultsToSixFaces(const std::string& type) {
    return type == "2DSticker" || type == "2DStickerV2" || type == "FaceReshape" || type == "FaceDistortion" ||
           type == "FaceDistortionV2";
}

// Sub-links can multiply a package's links; a package needs far fewer than this.
constexpr int kMaxLinks = 1024;

// Appends the links of each sub-package to the main "Link" array, with their
// paths made relative to the main package.  A sub-link that names the package
// itself is refused, each sub-package is read once, and the additions stop at
// kMaxLinks links in all.
void expandSubLinks(cJSON* effect, cJSON* links, const std::string& folder) {
    cJSON* subLinks = JsonUtil::getJsonArray(effect, "SubLink");
    if (!subLinks || !links) return;
    std::string realRoot;
    if (!VQEBasic::PackagePath::realPath(folder, realRoot)) return;
    std::set<std::string> seen;
    int total = cJSON_GetArraySize(links);
    bool capped = false;
    forEach(subLinks, [&](const cJSON* sub) {
        if (capped) return;
        std::string subPath;
        if (!JsonUtil::getStringObject(sub, "path", subPath)) return;
        std::string subFolder, realSub;
        if (!insidePackage(subPath, "sub-link") || !joinToPackage(folder, subPath, subFolder) ||
            !VQEBasic::PackagePath::realPath(subFolder, realSub)) {
            return;
        }
        if (realSub == realRoot) {
            VQE_LOGE("Parser: EffectParser refused sub-link \"%s\": it is the package itself", subPath.c_str());
            return;
        }
        if (!seen.insert(realSub).second) return;  // already expanded
        JsonPtr subRoot = readJsonFile(folder, subFolder + "/config.json");
        if (!subRoot) {
            VQE_LOGI("Parser: EffectParser sub-link %s has no readable config.json", subPath.c_str());
            return;
        }
        cJSON* subEffect = JsonUtil::getJsonObject(subRoot.get(), "effect");
        cJSON* subArray = subEffect ? JsonUtil::getJsonArray(subEffect, "Link") : nullptr;
        if (!subArray) return;
        std::string base = subPath;
        if (!base.empty() && base.back() == '/') base.pop_back();
        forEach(subArray, [&](const cJSON* element) {
            if (capped) return;
            if (total >= kMaxLinks) {
                VQE_LOGE("Parser: EffectParser stops sub-links at %d links in %s", kMaxLinks, folder.c_str());
                capped = true;
                return;
            }
            cJSON* copy = cJSON_Duplicate(element, 1);
            if (!copy) return;
            std::string elementPath;
            if (JsonUtil::getStringObject(copy, "path", elementPath)) {
                cJSON_ReplaceItemInObject(copy, "path", cJSON_CreateString((base + "/" + elementPath).c_str()));
            }
            cJSON_AddItemToArray(links, copy);
            ++total;
        });
    });
}

void readLinks(cJSON* links, vqe_effect_st& out, bool& markBeauty, bool& markFilter, bool& markReshape,
               int32_t& filterChangeType, bool& filterSeen) {
    forEach(links, [&](const cJSON* item) {
        vqe_link_item_st link;
        if (!JsonUtil::getStringObject(item, "type", link.type)) return;
        if (link.type == "highRotationFreq") out.requirement.setAlgorithm(80);
        if (!JsonUtil::getStringObject(item, "path", link.path) || !JsonUtil::getIntObject(item, "zorder", link.zorder)) {
            return;
        }
        if (!insidePackage(link.path, "link")) return;
        JsonUtil::getBoolObject(item, "rtShare", link.rtShare);
        readExclusiveItems(JsonUtil::getJsonArray(item, "exclusiveScene"), link.exclusiveScene);
        JsonUtil::getIntObject(item, "change_type", link.change_type);
        JsonUtil::getBoolObject(item, "defaultLoad", link.defaultLoad);
        JsonUtil::getBoolObject(item, "defaultEnable", link.defaultEnable);
        if (link.type == "Beauty") markBeauty = true;
        if (link.type == "Reshape") markReshape = true;
        if (link.type == "Filter") {
            markFilter = true;
            if (!filterSeen) {
                filterSeen = true;
                filterChangeType = link.change_type;
            }
        }
        if (const cJSON* faces = JsonUtil::getJsonArray(item, "faceIndex")) {
            forEach(faces, [&](const cJSON* f) {
                if (cJSON_IsNumber(f)) link.faceIndex.push_back(f->valueint);
            });
        } else if (defaultsToSixFaces(link.type)) {
            link.faceIndex = {0, 1, 2, 3, 4, 5};
        } else {
            link.faceIndex = {0};
        }
        out.links.push_back(std::move(link));
    });
}

void readBgm(const cJSON* item, vqe_bgm_st& bgm, bool withVersion) {
    JsonUtil::getStringObject(item, "music_path", bgm.music_path);
    if (withVersion) JsonUtil::getStringObject(item, "version", bgm.version);
    JsonUtil::getStringObject(item, "pitch_path", bgm.pitch_path);
    JsonUtil::getIntObject(item, "actiontype", bgm.actiontype);
    if (withVersion) JsonUtil::getBoolObject(item, "defaultEnable", bgm.defaultEnable);
    if (cJSON* action = JsonUtil::getJsonObject(item, "action")) {
        ParseDetectActionUtil::parseDetectAction(action, &bgm.action);
    }
}

bool bgmPathsInside(const vqe_bgm_st& bgm) {
    return insidePackage(bgm.music_path, "music") && insidePackage(bgm.pitch_path, "pitch file");
}

void readAudio(cJSON* effect, vqe_effect_st& out, const std::string& folder) {
    forEach(JsonUtil::getJsonArray(effect, "audio"), [&](const cJSON* item) {
        vqe_audio_info_st a;
        JsonUtil::getIntObject(item, "index", a.index);
        JsonUtil::getStringObject(item, "midi_path", a.midi_path);
        JsonUtil::getStringObject(item, "accompany_path", a.accompany_path);
        JsonUtil::getStringObject(item, "rudo_res_dir", a.rudo_res_dir);
        JsonUtil::getStringObject(item, "rudo_desc_file", a.rudo_desc_file);
        JsonUtil::getStringObject(item, "note_dir", a.note_dir);
        bool inside = insidePackage(a.midi_path, "audio file") && insidePackage(a.accompany_path, "audio file") &&
                      insidePackage(a.rudo_res_dir, "audio folder") && insidePackage(a.rudo_desc_file, "audio file") &&
                      insidePackage(a.note_dir, "audio folder");
        forEach(JsonUtil::getJsonArray(item, "note_files"), [&](const cJSON* n) {
            vqe_note_file_st note;
            JsonUtil::getIntObject(n, "pitch", note.pitch);
            JsonUtil::getStringObject(n, "file", note.file);
            inside = inside && insidePackage(a.note_dir + "/" + note.file, "note file");
            a.note_files.push_back(std::move(note));
        });
        if (inside) out.audios.push_back(std::move(a));
    });

    forEach(JsonUtil::getJsonArray(effect, "AudioEffect"), [&](const cJSON* item) {
        vqe_audio_effect_st e;
        JsonUtil::getIntObject(item, "audioEffectId", e.audioEffectId);
        bool ok = JsonUtil::getBoolObject(item, "formatShiftOn", e.formatShiftOn) &&
                  JsonUtil::getBoolObject(item, "smoothOn", e.smoothOn) &&
                  JsonUtil::getIntObject(item, "processChMode", e.processChMode) &&
                  JsonUtil::getIntObject(item, "transientDetectMode", e.transientDetectMode) &&
                  JsonUtil::getIntObject(item, "phaseResetMode", e.phaseResetMode) &&
                  JsonUtil::getIntObject(item, "phaseAdjustMethod", e.phaseAdjustMethod) &&
                  JsonUtil::getIntObject(item, "windowMode", e.windowMode) &&
                  JsonUtil::getIntObject(item, "pitchTunerMode", e.pitchTunerMode) &&
                  JsonUtil::getIntObject(item, "blockSize", e.blockSize) &&
                  JsonUtil::getFloatObject(item, "centtone", e.centtone) &&
                  JsonUtil::getFloatObject(item, "semitone", e.semitone) &&
                  JsonUtil::getFloatObject(item, "octave", e.octave) &&
                  JsonUtil::getFloatObject(item, "speedRatio", e.speedRatio);
        if (!ok) return;
        JsonUtil::getBoolObject(item, "enable", e.enable);
        out.audioEffects.push_back(e);
    });

    forEach(JsonUtil::getJsonArray(effect, "AudioRecognize"), [&](const cJSON* item) {
        vqe_audio_recognize_st r;
        JsonUtil::getIntObject(item, "bit_sample", r.bit_sample);
        JsonUtil::getIntObject(item, "audio_type", r.audio_type);
        JsonUtil::getIntObject(item, "sample_rate", r.sample_rate);
        JsonUtil::getIntObject(item, "channels", r.channels);
        std::string path;
        if (JsonUtil::getStringObject(item, "path", path)) {
            if (!joinToPackage(folder, path, r.path)) return;
            if (r.path.empty() || r.path.back() != '/') r.path += '/';
        }
        out.audioRecognizes.push_back(std::move(r));
    });

    forEach(JsonUtil::getJsonArray(effect, "AudioCascade"), [&](const cJSON* item) {
        vqe_audio_cascade_st c;
        JsonUtil::getBoolObject(item, "enable", c.enable);
        std::string config;
        if (JsonUtil::getStringObject(item, "config", config) && !joinToPackage(folder, config, c.config)) return;
        out.audioCascades.push_back(std::move(c));
    });

    forEach(JsonUtil::getJsonArray(effect, "AudioElectro"), [&](const cJSON*) { out.audioElectros.push_back(1); });
    forEach(JsonUtil::getJsonArray(effect, "AudioRudoAed"), [&](const cJSON* item) {
        vqe_audio_rudo_aed r;
        JsonUtil::getFloatObject(item, "threshold", r.threshold);
        out.audioRudoAeds.push_back(r);
    });
    forEach(JsonUtil::getJsonArray(effect, "AudioOneset"), [&](const cJSON* item) {
        vqe_audio_oneset_st r;
        JsonUtil::getFloatObject(item, "threshold", r.threshold);
        out.audioOnesets.push_back(r);
    });
    forEach(JsonUtil::getJsonArray(effect, "AudioVolume"), [&](const cJSON*) { out.audioVolumes.emplace_back(); });
    forEach(JsonUtil::getJsonArray(effect, "AudioSpectrum"), [&](const cJSON*) { out.audioSpectrums.emplace_back(); });
    forEach(JsonUtil::getJsonArray(effect, "AudioBeats"), [&](const cJSON*) { out.audioBeats.emplace_back(); });
    forEach(JsonUtil::getJsonArray(effect, "AudioTone"), [&](const cJSON* item) {
        vqe_audio_tone_st t;
        JsonUtil::getFloatObject(item, "f0_min", t.f0_min);
        JsonUtil::getFloatObject(item, "f0_max", t.f0_max);
        out.audioTones.push_back(t);
    });
}

void readAlgorithmSettings(cJSON* effect, vqe_effect_st& out, const std::string& folder) {
    forEach(JsonUtil::getJsonArray(effect, "algo_tex_preprocess_config"), [&](const cJSON* item) {
        vqe_tex_preprocess_st t;
        JsonUtil::getIntObject(item, "priority", t.priority);
        JsonUtil::getIntObject(item, "mode", t.mode);
        JsonUtil::getIntObject(item, "tex_idx", t.tex_idx);
        JsonUtil::getIntObject(item, "tex_ref_idx", t.tex_ref_idx);
        JsonUtil::getIntObject(item, "order", t.order);
        JsonUtil::getBoolObject(item, "enable", t.enable);
        out.texPreprocess.push_back(t);
    });

    if (cJSON* dst = JsonUtil::getJsonObject(effect, "dst_tex_resolution")) {
        JsonUtil::getIntObject(dst, "priority", out.dstTexResolution.priority);
        JsonUtil::getFloatObject(dst, "scale_x", out.dstTexResolution.scale_x);
        JsonUtil::getFloatObject(dst, "scale_y", out.dstTexResolution.scale_y);
        JsonUtil::getBoolObject(dst, "enable", out.dstTexResolution.enable);
    }

    if (cJSON* configs = JsonUtil::getJsonArray(effect, "algorithmConfigs")) {
        JsonUtil::getIntObject(effect, "AlgorithmConfigsPriority", out.algorithmConfigsPriority);
        forEach(configs, [&](const cJSON* item) {
            vqe_algorithm_config_st c;
            std::string path;
            if (!JsonUtil::getStringObject(item, "path", path) || !JsonUtil::getStringObject(item, "name", c.name)) {
                return;
            }
            if (!joinToPackage(folder, path, c.path)) return;
            const cJSON* pre = JsonUtil::getJsonArray(item, "preProcessConfig");
            if (pre && cJSON_GetArraySize(pre) == 2 && isNonNegativeInteger(cJSON_GetArrayItem(pre, 0)) &&
                isNonNegativeInteger(cJSON_GetArrayItem(pre, 1))) {
                c.preProcess = AlgorithmPreProcessConfig(static_cast<uint32_t>(cJSON_GetArrayItem(pre, 0)->valuedouble),
                                                         static_cast<uint32_t>(cJSON_GetArrayItem(pre, 1)->valuedouble));
            }
            out.algorithmConfigs.push_back(std::move(c));
        });
    } else {
        out.algorithmConfigsPriority = -999;
    }

    if (cJSON* models = JsonUtil::getJsonObject(effect, "model_names")) {
        cJSON* priorities = JsonUtil::getJsonObject(effect, "model_priorities");
        forEach(models, [&](const cJSON* member) {
            if (!member->string) return;
            vqe_assigned_model_item_st item;
            const std::string key = member->string;
            item.name = key == "bodyDetect" ? "skeletonDetect" : key;
            requirementOfKey(item.name.c_str(), item.requirement);
            std::vector<std::string> names;
            forEach(member, [&](const cJSON* n) {
                if (cJSON_IsString(n)) names.push_back(n->valuestring);
            });
            for (auto& n : names) {
                // Model names are looked up in the model folder; they may not climb out of it.
                if (n.empty() || n[0] == '/' || !VQEBasic::PackagePath::isContained(n)) {
                    VQE_LOGE("Parser: EffectParser refused model name \"%s\": it leaves the model folder", n.c_str());
                    continue;
                }
                item.modelNames.push_back(std::move(n));
            }
            JsonUtil::getIntObject(priorities, key.c_str(), item.priority);
            std::string text = item.name + ": [ ";
            for (const auto& n : item.modelNames) text += n + ",";
            text += " ], priority : " + std::to_string(item.priority);
            VQE_LOGA("---EffectParser::parse: %s", text.c_str());
            out.assignedModels.push_back(std::move(item));
        });
    }
}

}  // namespace

void EffectParser::parseVersion(const std::string& text, int parts[kMaxVersionParts], int& count) {
    count = 0;
    size_t start = 0;
    while (start <= text.size() && count < kMaxVersionParts) {
        size_t dot = text.find('.', start);
        if (dot == std::string::npos) dot = text.size();
        long long value = 0;
        for (size_t i = start; i < dot; ++i) {
            value = value * 10 + (static_cast<unsigned char>(text[i]) - '0');
            if (value > INT_MAX) value = INT_MAX;
            if (value < INT_MIN) value = INT_MIN;
        }
        parts[count++] = static_cast<int>(value);
        start = dot + 1;
    }
}

bool EffectParser::isVersionSupported(const std::string& version, const std::string& engineVersion) {
    int pkg[kMaxVersionParts], eng[kMaxVersionParts];
    int pkgCount = 0, engCount = 0;
    parseVersion(version, pkg, pkgCount);
    parseVersion(engineVersion, eng, engCount);
    const int common = pkgCount < engCount ? pkgCount : engCount;
    for (int i = 0; i < common; ++i) {
        if (eng[i] > pkg[i]) return true;
        if (pkg[i] > eng[i]) return false;
    }
    return true;
}

std::unique_ptr<vqe_effect_st> EffectParser::parse(const std::string& folder, VQEError* error) const {
    std::string text;
    std::unique_ptr<VRC::File> file;
    if (VQEBasic::readPackageText(folder, folder + "/config.json", text)) {
        auto* data = new unsigned char[text.size() + 1];
        std::copy(text.begin(), text.end(), data);
        data[text.size()] = 0;
        file = std::make_unique<VRC::File>("config.json", folder.c_str(), data, static_cast<int64_t>(text.size()));
    }
    return parse(file.get(), error, folder);
}

std::unique_ptr<vqe_effect_st> EffectParser::parse(VRC::File* file, VQEError* error, const std::string& folder) const {
    if (!file || file->isEmpty()) {
        VQE_LOGE("Parser: EffectParser fx file %s is not valid.....", folder.c_str());
        return nullptr;
    }
    JsonPtr root(cJSON_ParseWithLength(reinterpret_cast<const char*>(file->getData()),
                                       static_cast<size_t>(file->getSize())),
                 cJSON_Delete);
    if (!root) {
        VQE_LOGE("Parser: cJson parse fail.....");
        return nullptr;
    }
    auto out = std::make_unique<vqe_effect_st>();
    if (!JsonUtil::getStringObject(root.get(), "version", out->version)) {
        VQE_LOGI("Parser: Error: effect has no version !!!!!!!!!!");
        return nullptr;
    }
    if (!isVersionSupported(out->version, kEngineVersion)) {
        VQE_LOGF("Parser: Error: the version of this resoucres is too high to be supported by Calvorine");
        if (error) {
            snprintf(error->message, sizeof(error->message), "%s", "the version of this resoucres is too high");
            error->type = 0;
            error->code = -2;
        }
        return nullptr;
    }
    JsonUtil::getIntObject(root.get(), "facePickNum", out->facePickNum);
    if (!JsonUtil::getStringObject(root.get(), "name", out->name)) {
        VQE_LOGI("Parser: Error: effect has no name !!!!!!!!!!");
        return nullptr;
    }
    JsonUtil::getBoolObject(root.get(), "slam_coexist", out->slamCoexist);
    JsonUtil::getBoolObject(root.get(), "bALG_ZASK_CONFIG", out->zaskConfig);
    if (out->zaskConfig) out->requirement.setAlgorithm(87);

    cJSON* effect = JsonUtil::getJsonObject(root.get(), "effect");
    if (!effect || !parseEffect(effect, *out, folder)) return nullptr;

    JsonPtr extra = readJsonFile(folder, folder + "/extra.json");
    if (extra) JsonUtil::getBoolObject(extra.get(), "general_audio", out->generalAudio);
    return out;
}

bool EffectParser::parseEffect(cJSON* effect, vqe_effect_st& out, const std::string& folder) const {
    if (cJSON* requirement = JsonUtil::getJsonObject(effect, "requirement")) {
        BaseParser::parseRequirement(requirement, out.requirement);
    }
    readAlgorithmSettings(effect, out, folder);

    cJSON* links = JsonUtil::getJsonArray(effect, "Link");
    JsonUtil::getBoolObject(effect, "waitAllLoaded", out.waitAllLoaded);
    expandSubLinks(effect, links, folder);

    if (cJSON* scene = JsonUtil::getJsonObject(effect, "LustrinScene")) {
        std::string path;
        if (JsonUtil::getStringObject(scene, "path", path) && insidePackage(path, "scene")) {
            out.lustrinScene.path = path;
        }
        JsonUtil::getBoolObject(scene, "asynLoad", out.lustrinScene.asynLoad);
    }

    bool markBeauty = false, markFilter = false, markReshape = false, filterSeen = false;
    int32_t filterChangeType = 0;
    readLinks(links, out, markBeauty, markFilter, markReshape, filterChangeType, filterSeen);

    readExclusiveItems(JsonUtil::getJsonArray(effect, "exclusiveScene"), out.exclusiveScene);

    if (cJSON* bgm = JsonUtil::getJsonObject(effect, "bgm")) {
        vqe_bgm_st b;
        readBgm(bgm, b, false);
        if (bgmPathsInside(b)) out.bgms.push_back(std::move(b));
    }
    JsonUtil::getStringObject(effect, "bgmPlayerType", out.bgmPlayerType);
    if (!JsonUtil::getJsonObject(effect, "bgm")) {
        forEach(JsonUtil::getJsonArray(effect, "bgms"), [&](const cJSON* item) {
            vqe_bgm_st b;
            readBgm(item, b, true);
            if (bgmPathsInside(b)) out.bgms.push_back(std::move(b));
        });
    }

    readAudio(effect, out, folder);

    auto addBuildIn = [&](const char* type, bool enable, int32_t changeType, int32_t zorder) {
        auto item = std::make_unique<vqe_build_in_item_st>();
        item->type = type;
        item->needblend = false;
        item->enable = enable;
        item->changeType = changeType;
        item->zorder = zorder;
        out.buildIns.push_back(std::move(item));
    };
    if (markBeauty) addBuildIn("FaceBeauty", false, 1, 1000);
    if (markFilter) {
        int32_t changeType = filterChangeType == 0 ? 4 : filterChangeType;
        VqeRequirement external = m_host ? m_host->getExternalRequirement() : VqeRequirement();
        if (external.hasAlgorithm(58) && changeType != 1) changeType = 2;
        addBuildIn("Filter", true, changeType, 2000);
    }
    if (markReshape) addBuildIn("FaceReshape", false, 1, 3000);

    forEach(JsonUtil::getJsonArray(effect, "BuildIn"), [&](const cJSON* item) {
        auto b = std::make_unique<vqe_build_in_item_st>();
        if (JsonUtil::getStringObject(item, "type", b->type) && JsonUtil::getIntObject(item, "zorder", b->zorder) &&
            JsonUtil::getBoolObject(item, "enable", b->enable) &&
            JsonUtil::getBoolObject(item, "needblend", b->needblend)) {
            // Optional, under the same key as a link's; a built-in without one competes as type 0.
            JsonUtil::getIntObject(item, "change_type", b->changeType);
            out.buildIns.push_back(std::move(b));
        }
    });
    return true;
}

}  // namespace VQE
