#include "effect/Features/MusicVideo/parser/VQEMVParser.h"

#include <cjson/cJSON.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <functional>
#include <memory>

#include "effect/api/ApiFrame.h"
#include "foundation/Files/PackagePath.h"
#include "foundation/log/VQELog.h"
#include "render_core/util/json/JsonUtil.h"

namespace VQE {

namespace {

using VRC::JsonUtil;
using JsonDoc = std::unique_ptr<cJSON, decltype(&cJSON_Delete)>;

// The whole template file `name`, confined to the folder; false when it is
// absent, refused, larger than the bound or empty (all count as absent).
bool readTemplateFile(const std::string& dir, const char* name, std::string& out) {
    std::string text;
    if (!VQEBasic::PackagePath::readInside(dir, dir + "/" + name, text, VQEMVParser::kMaxTemplateFileBytes))
        return false;
    if (text.empty()) return false;
    out.swap(text);
    return true;
}

std::string printJson(const cJSON* item) {
    char* printed = cJSON_Print(item);
    std::string text = printed ? printed : "";
    cJSON_free(printed);
    return text;
}

// Walks at most kMaxArrayElements elements in order, stopping at the first
// that fails; one beyond the bound fails like a failing element.  A null
// array passes.
bool forEachBounded(const cJSON* array, const std::function<bool(cJSON*)>& fn) {
    if (!array) return true;
    int index = 0;
    for (cJSON* item = array->child; item; item = item->next, ++index) {
        if (index >= VQEMVParser::kMaxArrayElements) {
            VQE_LOGE("VQEMVParser::[Error] array holds more than %d elements", VQEMVParser::kMaxArrayElements);
            return false;
        }
        if (!fn(item)) return false;
    }
    return true;
}

// Parses each element of the array into a new record appended to `out`,
// stopping at the first that fails (bounded as forEachBounded).
template <class Record, class Parse>
bool appendEach(const cJSON* array, std::vector<Record>& out, Parse parseOne) {
    return forEachBounded(array, [&](cJSON* item) {
        Record record;
        if (!parseOne(item, record)) return false;
        out.push_back(std::move(record));
        return true;
    });
}

// A name the engine opens later, relative to the template folder: kept as
// given when it stays inside, refused (counts as absent) otherwise.
bool readContainedPath(const cJSON* item, const char* key, std::string& out) {
    std::string value;
    if (!JsonUtil::getStringObject(item, key, value)) return false;
    if (!VQEBasic::PackagePath::isContained(value)) {
        VQE_LOGE("VQEMVParser::[Error] %s \"%s\" leaves the template folder", key, value.c_str());
        return false;
    }
    out = value;
    return true;
}

// The same joined to the template folder and normalised.
bool readJoinedPath(const cJSON* item, const char* key, const std::string& templatePath, std::string& out) {
    std::string value;
    if (!JsonUtil::getStringObject(item, key, value)) return false;
    std::string joined;
    if (!VQEBasic::PackagePath::resolve(templatePath, value, joined)) return false;
    out = joined;
    return true;
}

int leadingInt(const std::string& text) {
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || errno == ERANGE || v > INT_MAX || v < INT_MIN) return 0;
    return static_cast<int>(v);
}

bool readFrameSide(const cJSON* item, const char* key, int& out) {
    int side = 0;
    if (!JsonUtil::getIntObject(item, key, side)) return false;
    if (side < 0 || side > api::kMaxFrameSide) return false;
    out = side;
    return true;
}

}  // namespace

// ---- folder ------------------------------------------------------------------

bool VQEMVParser::parseTemplateWithPath(const std::string& dir, MVTemplateSt* mvTemplate) {
    if (!mvTemplate) return false;
    mvTemplate->clear();
    if (mvTemplate->templatePath.empty()) mvTemplate->templatePath = dir;

    std::string text;
    const std::string configPath = dir + "/config.json";
    if (!readTemplateFile(dir, "config.json", text)) {
        VQE_LOGE("VQEMVParser: configFile File %s read error!!!", configPath.c_str());
        return false;
    }
    if (!readTemplateFile(dir, "template.json", text)) {
        VQE_LOGE("VQEMVParser: Template File %s read error!!!", dir.c_str());
        return false;
    }
    {
        JsonDoc root(cJSON_Parse(text.c_str()), &cJSON_Delete);
        if (!root || !parse(root.get(), mvTemplate)) {
            VQE_LOGE("VQEMVParser: cJson %s parse fail", dir.c_str());
            return false;
        }
    }

    const std::string extraPath = dir + "/extra.json";
    if (readTemplateFile(dir, "extra.json", text)) {
        JsonDoc extra(cJSON_Parse(text.c_str()), &cJSON_Delete);
        if (!extra) {
            VQE_LOGA("VQEMVParser::parseTemplateWithPath: extraJson %s parse fail", extraPath.c_str());
        } else if (isMixedTemplate(extra.get())) {
            for (MVResourceSt& r : mvTemplate->resources)
                if (r.type == "bgimg") r.type = "video";
        }
    }

    bool result = true;
    const std::string preprocessPath = dir + "/preprocess.json";
    if (readTemplateFile(dir, "preprocess.json", text)) {
        JsonDoc pre(cJSON_Parse(text.c_str()), &cJSON_Delete);
        if (!pre) {
            VQE_LOGE("VQEMVParser: cJson %s parse fail", preprocessPath.c_str());
            result = false;
        } else {
            result = parsePreprocess(pre.get(), mvTemplate);
        }
    }
    mvTemplate->graphs.clear();
    return result;
}

bool VQEMVParser::isMixedTemplate(cJSON* extra) {
    bool mixed = false;
    JsonUtil::getBoolObject(extra, "MVUploadVideo", mixed);
    return mixed;
}

// ---- template.json -------------------------------------------------------------

bool VQEMVParser::parse(cJSON* root, MVTemplateSt* t) {
    if (!root || !t) return false;
    const auto invalid = [](const char* key) { VQE_LOGE("VQEMVParser::[Error] invalid %s", key); };

    if (const cJSON* tag = JsonUtil::getJsonObject(root, "lustrin_tag")) {
        if (const cJSON* config = JsonUtil::getJsonObject(tag, "calvorine_config")) {
            JsonDoc wrapper(cJSON_CreateObject(), &cJSON_Delete);
            JsonUtil::setStringObject(wrapper.get(), "calvorine_config", printJson(config));
            t->engineConfig = printJson(wrapper.get());
        }
    }
    if (!JsonUtil::getStringObject(root, "placeholder", t->placeholder)) invalid("placeholder");
    if (!JsonUtil::getIntObject(root, "fps", t->fps)) invalid("fps");
    if (cJSON* audio = JsonUtil::getJsonObject(root, "audioEffectInfo")) {
        if (!parseAudioInfo(audio, t->audioInfo)) VQE_LOGE("VQEMVParser::[Info] invalid audioEffectInfo");
    }
    if (!parseResolution(JsonUtil::getJsonObject(root, "resolution"), t->resolution)) invalid("resolution");
    if (!JsonUtil::getStringObject(root, "version", t->version)) {
        invalid("version");
        return false;
    }
    if (!parseResources(JsonUtil::getJsonArray(root, "resources"), t->resources)) {
        invalid("resources");
        return false;
    }
    // Generated rids of server results start above the sum of the template's rids.
    // Summed in 64 bits: at most 1,000 rids of 32 bits cannot overflow it.
    int64_t generatedRid = 0;
    for (const MVResourceSt& r : t->resources) generatedRid += r.rid;
    if (!parseEffects(JsonUtil::getJsonArray(root, "effects"), t, t->templatePath, generatedRid)) {
        invalid("effects");
        return false;
    }
    if (!parseProcessors(JsonUtil::getJsonArray(root, "postprocessors"), t->postprocessors,
                         MV_FILTER_POSTPROCESSOR)) {
        invalid("postprocessors");
        return false;
    }
    if (!parseProcessors(JsonUtil::getJsonArray(root, "preprocessors"), t->preprocessors, MV_FILTER_PREPROCESSOR)) {
        invalid("preprocessors");
        return false;
    }
    if (!parseAnimations(JsonUtil::getJsonArray(root, "animations"), t->animations)) {
        invalid("animations");
        return false;
    }
    JsonUtil::getBoolObject(root, "resolution_scale", t->resolution_scale);
    return true;
}

bool VQEMVParser::parseAudioInfo(cJSON* item, MVAudioInfoST& out) {
    out.audioType = 0;
    return JsonUtil::getIntObject(item, "audioType", out.audioType) &&
           JsonUtil::getFloatObject(item, "audioRangeStrat", out.audioRangeStrat) &&
           JsonUtil::getFloatObject(item, "audioRangeEnd", out.audioRangeEnd) &&
           JsonUtil::getStringObject(item, "audioContent", out.audioContent);
}

bool VQEMVParser::parseResolution(cJSON* item, MVResolutionSt& out) {
    return item && readFrameSide(item, "w", out.w) && readFrameSide(item, "h", out.h);
}

bool VQEMVParser::parseResources(cJSON* array, std::vector<MVResourceSt>& out) {
    return appendEach(array, out, [](cJSON* item, MVResourceSt& r) { return parseResource(item, r); });
}

bool VQEMVParser::parseResource(cJSON* item, MVResourceSt& r) {
    if (!JsonUtil::getStringObject(item, "type", r.type)) VQE_LOGE("VQEMVParser::[Error] invalid %s", "type");
    JsonUtil::getStringObject(item, "default_content", r.default_content);
    if (cJSON* resolution = JsonUtil::getJsonObject(item, "resolution")) {
        if (!parseResolution(resolution, r.resolution)) VQE_LOGE("VQEMVParser::[Error] invalid %s", "resolution");
    }
    if (!JsonUtil::getIntObject(item, "rid", r.rid)) return false;
    JsonUtil::getStringObject(item, "content", r.content);
    std::string from;
    if (!JsonUtil::getStringObject(item, "from", from)) VQE_LOGE("VQEMVParser::[Error] invalid %s", "from");
    r.from = from == "user" ? MV_RESOURCE_FROM_USER : from == "model" ? MV_RESOURCE_FROM_MODEL : MV_RESOURCE_FROM_NONE;
    const cJSON* ts = JsonUtil::getJsonObject(item, "ts");
    if (!ts) return false;
    JsonUtil::getDoubleObject(ts, "src_in", r.src_in);
    JsonUtil::getDoubleObject(ts, "src_out", r.src_out);
    if (!JsonUtil::getDoubleObject(ts, "dest_in", r.dest_in) || !JsonUtil::getDoubleObject(ts, "dest_out", r.dest_out))
        return false;
    std::string fill;
    if (JsonUtil::getStringObject(item, "fill_mode", fill)) {
        if (fill == "AspectFill") r.fill_mode = MV_FILL_MODE_ASPECT_FILL;
        else if (fill == "AspectFit") r.fill_mode = MV_FILL_MODE_ASPECT_FIT;
    }
    return true;
}

// ---- effects and clips ------------------------------------------------------------

bool VQEMVParser::parseEffects(cJSON* array, MVTemplateSt* t, const std::string& templatePath, int64_t& generatedRid) {
    return forEachBounded(array, [&](cJSON* item) { return parseEffect(item, t, templatePath, generatedRid); });
}

bool VQEMVParser::parseEffect(cJSON* item, MVTemplateSt* t, const std::string& templatePath, int64_t& generatedRid) {
    MVFeatureSt feature;
    if (!JsonUtil::getIntObject(item, "eid", feature.eid) || !JsonUtil::getStringObject(item, "type", feature.type) ||
        !readContainedPath(item, "path", feature.path))
        return false;
    t->features.push_back(feature);
    const cJSON* clips = JsonUtil::getJsonArray(item, "clips");
    const bool all = forEachBounded(clips, [&](cJSON* clip) {
        return parseEffectClips(clip, feature.eid, t->processors, templatePath, generatedRid);
    });
    // A failing clip ends this effect's clips; the effect still counts.
    if (!all) VQE_LOGE("VQEMVParser::[Error] parse clip error");
    return true;
}

bool VQEMVParser::parseEffectClips(cJSON* item, int featureId, std::vector<MVProcessorSt>& out,
                                   const std::string& templatePath, int64_t& generatedRid) {
    MVProcessorSt p;
    p.featureId = featureId;
    JsonUtil::getIntObject(item, "cid", p.cid);
    JsonUtil::getStringObject(item, "ts_type", p.ts_type);
    if (!JsonUtil::getDoubleObject(item, "in_ts", p.in_ts) || !JsonUtil::getDoubleObject(item, "out_ts", p.out_ts))
        return false;
    const cJSON* inputs = JsonUtil::getJsonArray(item, "inputs");
    if (!inputs || cJSON_GetArraySize(inputs) > kMaxArrayElements) return false;
    JsonUtil::getIntArray(item, "inputs", p.inputs);
    if (const cJSON* extrals = JsonUtil::getJsonObject(item, "extrals")) p.extrals = printJson(extrals);

    bool algorithmsOk = true;
    int index = 0;
    if (const cJSON* algorithms = JsonUtil::getJsonArray(item, "algorithms")) {
        // Every element is read; any failure fails the clip afterwards.
        for (cJSON* element = algorithms->child; element; element = element->next, ++index) {
            if (index >= kMaxArrayElements) {
                algorithmsOk = false;
                break;
            }
            MVAlgorithmPreprocessorConfigST config;
            if (!JsonUtil::getIntObject(element, "rid", config.rid)) {
                VQE_LOGE("VQEMVParser::parseEffectClips   --- algorithm rid is lost");
                algorithmsOk = false;
                continue;
            }
            if (!parseAlgorithm(element, config, templatePath)) {
                algorithmsOk = false;
                continue;
            }
            // A server result reaches the clip as one more input under a fresh rid.
            if (config.needServerExcute) {
                // A rid beyond the int range cannot name a result: the clip fails.
                if (generatedRid >= INT_MAX || generatedRid < INT_MIN) {
                    VQE_LOGE("VQEMVParser::parseEffectClips   --- no rid left for algorithm %s",
                             config.algorithmName.c_str());
                    algorithmsOk = false;
                    continue;
                }
                config.outRid = static_cast<int>(++generatedRid);
                p.inputs.push_back(config.outRid);
            }
            p.algorithms.push_back(std::move(config));
        }
    }
    if (!algorithmsOk) return false;
    out.push_back(std::move(p));
    return true;
}

bool VQEMVParser::parseAlgorithm(cJSON* item, MVAlgorithmPreprocessorConfigST& c, const std::string& templatePath) {
    if (!JsonUtil::getStringObject(item, "algorithmName", c.algorithmName)) return false;
    // Absent or refused: the folder itself.
    if (!readJoinedPath(item, "defaultMask", templatePath, c.defaultMask)) c.defaultMask = templatePath + "/";
    JsonUtil::getBoolObject(item, "needCalculateBox", c.needCalculateBox);
    JsonUtil::getStringObject(item, "paramJSON", c.paramJSON);
    JsonUtil::getBoolObject(item, "needServerExcute", c.needServerExcute);
    JsonUtil::getIntObject(item, "resultType", c.resultType);
    std::string mode;
    if (JsonUtil::getStringObject(item, "maskMergeMode", mode)) {
        if (mode == "origin") c.maskMergeMode = MV_MASK_MERGE_ORIGIN;
        else if (mode == "replace") c.maskMergeMode = MV_MASK_MERGE_REPLACE;
        else if (mode == "multiply") c.maskMergeMode = MV_MASK_MERGE_MULTIPLY;
    }
    if (JsonUtil::getStringObject(item, "targetAlignMode", mode)) {
        if (mode == "origin") c.targetAlignMode = MV_TARGET_ALIGN_ORIGIN;
        else if (mode == "centerFill") c.targetAlignMode = MV_TARGET_ALIGN_CENTER_FILL;
    }
    return true;
}

// ---- pre- and postprocessors, animations ------------------------------------------

bool VQEMVParser::parseProcessors(cJSON* array, std::vector<MVFilter>& out, MVFilterType kind) {
    return appendEach(array, out, [kind](cJSON* item, MVFilter& f) { return parseProcessor(item, f, kind); });
}

bool VQEMVParser::parseProcessor(cJSON* item, MVFilter& f, MVFilterType kind) {
    f.kind = kind;
    if (!readContainedPath(item, "path", f.path) || !JsonUtil::getStringObject(item, "type", f.type)) return false;
    return forEachBounded(JsonUtil::getJsonArray(item, "clips"), [&](cJSON* clip) {
        MVTimeRangeSt range;
        if (!JsonUtil::getDoubleObject(clip, "in_ts", range.start) || !JsonUtil::getDoubleObject(clip, "out_ts", range.end))
            return false;
        f.clips.push_back(range);
        return true;
    });
}

bool VQEMVParser::parseAnimations(cJSON* array, std::vector<MVAnimation>& out) {
    return appendEach(array, out, [](cJSON* item, MVAnimation& a) { return parseAnimation(item, a); });
}

bool VQEMVParser::parseAnimation(cJSON* item, MVAnimation& a) {
    if (!JsonUtil::getStringObject(item, "type", a.type) || a.type != "2DStickerV3") return false;
    if (!readContainedPath(item, "path", a.path)) return false;
    const cJSON* clips = JsonUtil::getJsonArray(item, "clips");
    return clips && parseAnimationClips(const_cast<cJSON*>(clips), a.clips);
}

bool VQEMVParser::parseAnimationClips(cJSON* array, std::vector<MVClip>& out) {
    return appendEach(array, out, [](cJSON* item, MVClip& c) { return parseAnimationClip(item, c); });
}

bool VQEMVParser::parseAnimationClip(cJSON* item, MVClip& c) {
    if (!JsonUtil::getStringObject(item, "entityName", c.entityName) ||
        !JsonUtil::getStringObject(item, "clipName", c.clipName))
        return false;
    JsonUtil::getIntObject(item, "speed", c.speed);
    return JsonUtil::getIntObject(item, "loopCount", c.loopCount) && JsonUtil::getDoubleObject(item, "startTime", c.startTime);
}

// ---- preprocess.json ------------------------------------------------------------------

bool VQEMVParser::parsePreprocess(cJSON* root, MVTemplateSt* t) {
    if (!root || !t) return false;
    const auto invalid = [](const char* key) { VQE_LOGE("VQEMVParser::[Error] invalid %s", key); };
    if (!parseProcessors(JsonUtil::getJsonArray(root, "postFilters"), t->postprocessors, MV_FILTER_POSTPROCESSOR)) {
        invalid("postFilters");
        return false;
    }
    if (!parseProcessors(JsonUtil::getJsonArray(root, "preFilters"), t->preprocessors, MV_FILTER_PREPROCESSOR)) {
        invalid("preFilters");
        return false;
    }
    std::unordered_set<int> videoRids;
    for (const MVResourceSt& r : t->resources)
        if (r.type == "video") videoRids.insert(r.rid);
    if (!parsePreAlgorithm(JsonUtil::getJsonArray(root, "algorithms"), t, videoRids)) {
        invalid("algorithms");
        return false;
    }
    if (!parsePreSticker(JsonUtil::getJsonArray(root, "stickers"), t, videoRids)) {
        invalid("stickers");
        return false;
    }
    parseGraphs(JsonUtil::getJsonObject(root, "Graphs"), t->graphs);
    return true;
}

bool VQEMVParser::parseGraphs(cJSON*, std::vector<Graph<int>>&) { return true; }

int VQEMVParser::parseBasePreprocessor(cJSON* item, MVBasePreprocessorConfigST& c, int& clipIndex,
                                       const MVTemplateSt* t, const std::unordered_set<int>& videoRids,
                                       const char* kind) {
    clipIndex = -1;
    if (cJSON* clip = cJSON_GetObjectItemCaseSensitive(item, "clip")) {
        if (!cJSON_IsString(clip)) {
            VQE_LOGE("VQEMVParser::parseBasePreprocessor   --- attached clip parse fail");
            return 0;
        }
        clipIndex = findClipIndexByIndicateStr(clip->valuestring, t->processors);
        if (clipIndex < 0) {
            VQE_LOGE("VQEMVParser::%s   --- base preprocessor config parsed failed", kind);
            return -1;
        }
    } else {
        float start = 0.f, end = 0.f;
        if (!JsonUtil::getFloatObject(item, "startTime", start)) {
            VQE_LOGE("VQEMVParser::parseBasePreprocessor   --- satrt time parse fail");
            return 0;
        }
        if (!JsonUtil::getFloatObject(item, "endTime", end)) {
            VQE_LOGE("VQEMVParser::parseBasePreprocessor   --- end time parse fail");
            return 0;
        }
        c.startTime = start;
        c.endTime = end;
        c.hasTimeRange = true;
    }
    if (!JsonUtil::getIntObject(item, "rid", c.rid)) {
        VQE_LOGE("VQEMVParser::parseBasePreprocessor   --- preprocessor rid is lost");
        return 0;
    }
    c.isVideoInput = videoRids.count(c.rid) != 0;
    if (!JsonUtil::getIntObject(item, "outRid", c.outRid))
        VQE_LOGE("VQEMVParser::parseBasePreprocessor   --- outRid is lost");
    return 1;
}

namespace {

// Walks a preprocess array: a base-key failure (0) ends it with success, a
// kind failure (-1) fails the preprocess part.  An element beyond the bound
// ends the array like a base-key failure.
bool forEachPreprocessElement(const cJSON* array, const std::function<int(cJSON*)>& fn) {
    if (!array) return true;
    int index = 0;
    for (cJSON* item = array->child; item; item = item->next, ++index) {
        if (index >= VQEMVParser::kMaxArrayElements) {
            VQE_LOGE("VQEMVParser::[Error] array holds more than %d elements", VQEMVParser::kMaxArrayElements);
            return true;
        }
        const int r = fn(item);
        if (r < 0) return false;
        if (r == 0) return true;
    }
    return true;
}

}  // namespace

bool VQEMVParser::parsePreAlgorithm(cJSON* array, MVTemplateSt* t, const std::unordered_set<int>& videoRids) {
    return forEachPreprocessElement(array, [&](cJSON* item) {
        MVAlgorithmPreprocessorConfigST c;
        int clip = -1;
        const int base = parseBasePreprocessor(item, c, clip, t, videoRids, "parsePreAlgorithm");
        if (base <= 0) return base;
        if (!parseAlgorithm(item, c, t->templatePath)) return -1;
        if (clip >= 0) t->processors[clip].algorithms.push_back(std::move(c));
        else t->algorithms.push_back(std::move(c));
        return 1;
    });
}

bool VQEMVParser::parsePreSticker(cJSON* array, MVTemplateSt* t, const std::unordered_set<int>& videoRids) {
    return forEachPreprocessElement(array, [&](cJSON* item) {
        MVStickerPreprocessorConfigST c;
        int clip = -1;
        const int base = parseBasePreprocessor(item, c, clip, t, videoRids, "parsePreAlgorithm");
        if (base <= 0) return base;
        if (!readJoinedPath(item, "path", t->templatePath, c.path)) {
            VQE_LOGE("VQEMVParser::parsePreSticker   --- sticker path is lost");
            return -1;
        }
        c.excuteContinuously = false;
        JsonUtil::getBoolObject(item, "excuteContinuously", c.excuteContinuously);
        c.excuteTimes = 1;
        JsonUtil::getIntObject(item, "excuteTimes", c.excuteTimes);
        // Each pass renders a frame on the frame thread.
        if (c.excuteTimes > kMaxExcuteTimes) {
            VQE_LOGE("VQEMVParser::parsePreSticker   --- excuteTimes %d taken as %d", c.excuteTimes, kMaxExcuteTimes);
            c.excuteTimes = kMaxExcuteTimes;
        }
        if (clip >= 0) t->processors[clip].stickers.push_back(std::move(c));
        else t->stickers.push_back(std::move(c));
        return 1;
    });
}

int VQEMVParser::findClipIndexByIndicateStr(const std::string& clip, const std::vector<MVProcessorSt>& processors) {
    const size_t hash = clip.find('#');
    if (hash == std::string::npos) return -1;
    const int featureId = leadingInt(clip.substr(0, hash));
    const int cid = leadingInt(clip.substr(hash + 1));
    for (size_t i = 0; i < processors.size(); ++i)
        if (processors[i].featureId == featureId && processors[i].cid == cid) return static_cast<int>(i);
    return -1;
}

}  // namespace VQE
