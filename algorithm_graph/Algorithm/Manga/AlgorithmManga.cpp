#include "algorithm_graph/Algorithm/Manga/AlgorithmManga.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "algorithm_graph/Algorithm/Common/AlgorithmNodeStatus.h"
#include "algorithm_graph/Algorithm/Common/AlgorithmNodeUtil.h"
#include "algorithm_graph/Algorithm/Common/FaceResultTypes.h"
#include "algorithm_graph/Algorithm/Face/FaceBuffer.h"
#include "algorithm_graph/Algorithm/FaceAttr/FaceAttributeBuffer.h"
#include "algorithm_graph/Algorithm/FacePetDetect/FacePetDetectBuffer.h"
#include "algorithm_graph/Base/BufferContainer.h"
#include "algorithm_graph/Base/ZaskAlgorithmContext.h"
#include "algorithm_graph/Base/ZaskAlgorithmModel.h"
#include "algorithm_graph/Base/ZaskApplication.h"
#include "algorithm_graph/Base/internal/AssertLine.h"
#include "foundation/log/LELogSystem.h"

namespace Zask {

namespace {

using vision::kVisionNoModule;
using vision::MangaApi;

const std::string kModelType = "manga_modeltype";
const std::string kBackendType = "manga_backend_type";
const std::string kMaxFaces = "manga_maxfces";
const std::string kMaxPetFaces = "manga_maxpetfces";
const std::string kMaxPersonFaces = "manga_maxpersonfces";
const std::string kEdgeScale = "manga_edgescale";
const std::string kYMinScale = "manga_yminscale";
const std::string kParamVersion = "manga_paramver";
const std::string kResultType = "manga_rtype";
const std::string kValueAlpha = "manga_valpha";
const std::string kValueBeta = "manga_vbeta";
const std::string kBoyThreshold = "manga_boythreshold";
const std::string kAlignFace = "manga_alignface";
const std::string kSelectionType = "manga_seltype";
const std::string kThreads = "manga_numthread";
const std::string kAlignType = "manga_aligntype";
const std::string kChinScale = "manga_chinscale";
const std::string kEyeScale = "manga_eyescale";
const std::string kXCenterScale = "manga_xcenterscale";
const std::string kModelIndices = "manga_parammodelidx";
const std::string kMixedMaxFaces = "manga_mixedmaxfces";
const std::string kPetSupport = "manga_petsupport";
const std::string kAttrOption = "manga_attropt";
const std::string kNeedBackground = "manga_needbackground";
const std::string kModelKey = "manga_model_key";
const char* const kDefaultModel = "mangamodel/dv_manga_v1.0.model";
constexpr uint32_t INPUT_3 = 3;

bool structurallyDifferent(const MangaParam& a, const MangaParam& b) {
    return a.modelType != b.modelType || a.backend_type != b.backend_type || a.inputWidth != b.inputWidth ||
           a.inputHeight != b.inputHeight || a.rtype != b.rtype || a.numThread != b.numThread;
}

void fillInfo(MangaInfo& info, const MangaRet& ret, int k, int32_t frameWidth, int32_t frameHeight) {
    const bool sized = ret.images[k] && ret.widths[k] > 0 && ret.heights[k] > 0 && ret.channels[k] > 0;
    const size_t bytes = sized ? size_t(ret.widths[k]) * size_t(ret.heights[k]) * size_t(ret.channels[k]) : 0;
    info.image.assign(ret.images[k], ret.images[k] + bytes);
    info.width = ret.widths[k];
    info.height = ret.heights[k];
    info.channels = ret.channels[k];
    const float* a = ret.matrices[k];
    info.affine.assign(a, a + 6);
    // The library's matrix maps with y pointing down; the placing matrix has
    // the signs of its y terms turned over.
    const float signed6[6] = {a[0], -a[1], a[2], -a[3], a[4], -a[5]};
    info.affineMatrix = affineToMatrix(signed6);
    info.kind = ret.kinds[k];
    info.srcWidth = frameWidth;
    info.srcHeight = frameHeight;
}

}  // namespace

std::vector<float> AlgorithmManga::splitFloats(const std::string& text) {
    std::vector<float> values;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        if (end > start) values.push_back(std::strtof(text.substr(start, end - start).c_str(), nullptr));
        start = end + 1;
    }
    return values;
}

AlgorithmManga::AlgorithmManga(ZaskApplication* application) : ZaskAlgorithm(application) {
    m_type = MANGA;
    m_inputTypes[INPUT_0] = RESULT_BLIT_IMAGE;
    m_inputTypes[INPUT_1] = RESULT_FACE;
    m_inputTypes[INPUT_2] = RESULT_FACE_ATTRIBUTE;
    m_inputTypes[INPUT_3] = RESULT_FACE_PET_DETECT;
    m_outputTypes[0] = RESULT_MANGA;
    m_outputTypes[1] = RESULT_GAN_IMAGE_ARRAY;
    // Written without change marks.
    writeIntParam(kModelType, 0);
    writeIntParam(kBackendType, -1);
    writeIntParam(kMaxFaces, 1);
    writeIntParam(kMaxPetFaces, 0);
    writeIntParam(kMaxPersonFaces, 1);
    m_stringParams[kEdgeScale] = "1.0,1.0,1.0,1.0,1.0";
    m_stringParams[kYMinScale] = "0.8,0.8,0.8,0.8,0.8";
    writeIntParam(kParamVersion, 0);
    writeIntParam(kResultType, 5);
    m_floatParams[kValueAlpha] = 0.007843138f;
    m_floatParams[kValueBeta] = -1.0f;
    m_floatParams[kBoyThreshold] = 0.5f;
    writeIntParam(kAlignFace, 1);
    writeIntParam(kSelectionType, 0);
    writeIntParam(kThreads, 1);
    writeIntParam(kAlignType, 0);
    m_floatParams[kChinScale] = 0.85f;
    m_floatParams[kEyeScale] = 0.484f;
    m_floatParams[kXCenterScale] = 0.5f;
    m_stringParams[kModelIndices] = "-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1";
}

int64_t AlgorithmManga::readInt(const std::string& key, int64_t fallback) const {
    auto asInt = m_intParams.find(key);
    if (asInt != m_intParams.end()) return asInt->second;
    auto asFloat = m_floatParams.find(key);
    return asFloat != m_floatParams.end() ? int64_t(asFloat->second) : fallback;
}

float AlgorithmManga::readFloat(const std::string& key, float fallback) const {
    auto asFloat = m_floatParams.find(key);
    if (asFloat != m_floatParams.end()) return asFloat->second;
    auto asInt = m_intParams.find(key);
    return asInt != m_intParams.end() ? float(asInt->second) : fallback;
}

AlgorithmMangaConfig AlgorithmManga::buildConfig() const {
    if (const auto* structured = dynamic_cast<const AlgorithmMangaParam*>(m_structParam.get())) {
        return structured->config;
    }
    AlgorithmMangaConfig config;
    MangaParam& p = config.param;
    p.modelType = int(readInt(kModelType, p.modelType));
    p.backend_type = int(readInt(kBackendType, p.backend_type));
    p.maxFces = int(readInt(kMaxFaces, p.maxFces));
    p.petMaxFces = int(readInt(kMaxPetFaces, p.petMaxFces));
    p.reserved = int(readInt(kMaxPersonFaces, p.reserved));
    auto scales = [this](const std::string& key, float* out[5]) {
        auto found = m_stringParams.find(key);
        if (found == m_stringParams.end()) return;
        const std::vector<float> values = splitFloats(found->second);
        if (values.size() != 5) return;
        for (int i = 0; i < 5; ++i) *out[i] = values[size_t(i)];
    };
    float* edge[5] = {&p.edgeScale, &p.edgeScale1, &p.edgeScale2, &p.edgeScale3, &p.edgeScale4};
    float* ymin[5] = {&p.yminScale, &p.yminScale1, &p.yminScale2, &p.yminScale3, &p.yminScale4};
    scales(kEdgeScale, edge);
    scales(kYMinScale, ymin);
    p.paramVer = int(readInt(kParamVersion, p.paramVer));
    p.rtype = int(readInt(kResultType, p.rtype));
    p.vAlpha = readFloat(kValueAlpha, p.vAlpha);
    p.vBeta = readFloat(kValueBeta, p.vBeta);
    p.boyThreshold = readFloat(kBoyThreshold, p.boyThreshold);
    p.alignFace = readInt(kAlignFace, p.alignFace ? 1 : 0) != 0;
    p.selType = int(readInt(kSelectionType, p.selType));
    p.numThread = int(readInt(kThreads, p.numThread));
    p.alignType = int(readInt(kAlignType, p.alignType));
    p.chinScale = readFloat(kChinScale, p.chinScale);
    p.eyeScale = readFloat(kEyeScale, p.eyeScale);
    p.xCenterScale = readFloat(kXCenterScale, p.xCenterScale);
    config.maxFces = p.maxFces;
    config.petMaxFces = p.petMaxFces;
    config.mixedMaxFces = int(readInt(kMixedMaxFaces, 0));
    config.petSupport = int(readInt(kPetSupport, 0));
    config.attrOpt = int(readInt(kAttrOption, 0));
    config.needBackground = p.modelType != 0 ? int(readInt(kNeedBackground, 0)) : 0;
    return config;
}

int32_t AlgorithmManga::_doLoadModel(ZaskAlgorithmModel& model) {
    std::string cacheDir;
    if (m_application && m_application->getResourceFinder()) cacheDir = m_application->getResourceFinder()->getCacheDir();
    if (cacheDir.empty()) cacheDir = "./";
    return vision::callModule(&MangaApi::MangaLoadModelFromBuff, kVisionNoModule, m_handle, cacheDir.c_str(),
                              model.data, model.size);
}

uint32_t AlgorithmManga::_doInit() {
    if (m_handle) return NODE_STATUS_SUCCESS;
    const int32_t created = vision::callModule(&MangaApi::MangaCreate, kVisionNoModule, &m_handle);
    if (created != 0 || !m_handle) {
        _doDestroy();
        return NODE_STATUS_NO_MODULE;
    }
    const std::string name = stringParamOr(m_stringParams, kModelKey, kDefaultModel);
    ZaskAlgorithmModel model = makeModelRecord(name);
    const int32_t code = loadAlgorithmModel(model);
    if (code != 0) {
        LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG, "AlgorithmManga load model %s fail:%d",
                name.c_str(), code);
        _doDestroy();
        return NODE_STATUS_MODULE_FAILED;
    }
    m_dirty[kModelKey] = false;
    return NODE_STATUS_SUCCESS;
}

uint32_t AlgorithmManga::_doDestroy() {
    if (m_handle) vision::callModule(&MangaApi::MangaRelease, kVisionNoModule, m_handle);
    m_handle = nullptr;
    return NODE_STATUS_SUCCESS;
}

uint32_t AlgorithmManga::_doApply(ZaskAlgorithmNodeContext&) {
    const AlgorithmMangaConfig config = buildConfig();
    if (isParamDirty(kModelKey) || structurallyDifferent(config.param, m_applied.param)) {
        _doDestroy();
        _doInit();
    }
    m_applied = config;
    if (m_handle) vision::callModule(&MangaApi::MangaSetParam, kVisionNoModule, m_handle, &m_applied);
    // A structured parameter stands for all the keys, the model list included.
    if (const auto* structured = dynamic_cast<const AlgorithmMangaParam*>(m_structParam.get())) {
        const size_t n = std::min(structured->list.size(), size_t(kModelTableSize));
        for (size_t i = 0; i < n; ++i) m_modelTable[i] = structured->list[i];
    } else if (isParamDirty(kModelIndices)) {
        const std::vector<float> values = splitFloats(stringParamOr(m_stringParams, kModelIndices, std::string()));
        const size_t n = std::min(values.size(), size_t(kModelTableSize));
        for (size_t i = 0; i < n; ++i) m_modelTable[i] = int32_t(values[i]);
        m_dirty[kModelIndices] = false;
    }
    return NODE_STATUS_SUCCESS;
}

void AlgorithmManga::clearOutputs(MangaBuffer& buffer, ZaskGanImageArray* gan) {
    buffer.faces.clear();
    if (gan) gan->clear();
    if (buffer.background) {
        MangaInfo& background = *buffer.background;
        background.image.clear();
        background.affine.clear();
        background.width = 0;
        background.height = 0;
        background.channels = 0;
        background.kind = 0;
        background.srcWidth = 0;
        background.srcHeight = 0;
        background.affineMatrix.SetIdentity();
    }
}

uint32_t AlgorithmManga::_doExecute(ZaskAlgorithmNodeContext& context) {
    const uint32_t first = checkModuleAndContainer(m_handle != nullptr, context);
    if (first != NODE_STATUS_SUCCESS) return first;
    AlgorithmArgs args;
    const ZaskImage* image = nullptr;
    const uint32_t status = fetchImageInput(
        context, INPUT_0, {"inputIt != nodeContext.inputBuffers.end()", "input", "input->getData()"}, args, &image);
    if (status != NODE_STATUS_SUCCESS) return status;

    auto* buffer = dynamic_cast<MangaBuffer*>(context.container->getOrCreateBuffer(context.nodeId, getResultType(0), 0));
    auto* gan =
        dynamic_cast<ZaskGanImageArray*>(context.container->getOrCreateBuffer(context.nodeId, getResultType(1), 1));
    if (!buffer) return NODE_STATUS_INPUT_MISSING;

    const AIFaceInfo* faces = nullptr;
    auto faceEntry = context.inputMidBuffers.find(INPUT_1);
    if (faceEntry == context.inputMidBuffers.end()) {
        LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG, "Manage Task Error: No FaceDetect Input");
    } else if (const auto* mid = dynamic_cast<const FaceMidBuffer*>(faceEntry->second.get())) {
        faces = &mid->faceInfo;
    } else {
        ZASK_ASSERT_LINE("faceBuffer");
    }
    const int32_t faceCount = faces ? std::min(std::max(faces->face_count, 0), vision::AI_MAX_FACE_NUM) : 0;
    const vision::AIFaceAttrResult* attrs = nullptr;
    auto attrEntry = context.inputMidBuffers.find(INPUT_2);
    if (attrEntry != context.inputMidBuffers.end()) {
        const auto* mid = dynamic_cast<const FaceAttrMidBuffer*>(attrEntry->second.get());
        if (mid) attrs = &mid->result;
        else ZASK_ASSERT_LINE("faceAttrBuffer");
    }
    const FacePetDetectBuffer* pets = nullptr;
    auto petEntry = context.inputBuffers.find(INPUT_3);
    if (petEntry != context.inputBuffers.end()) {
        pets = dynamic_cast<const FacePetDetectBuffer*>(petEntry->second.get());
        if (!pets) ZASK_ASSERT_LINE("petBuffer");
    }
    const int32_t petCount = pets ? int32_t(pets->pets.size()) : 0;
    const AlgorithmMangaConfig& config = m_applied;
    if (faceCount == 0 && config.petSupport == 0 && config.needBackground == 0) {
        clearOutputs(*buffer, gan);
        return NODE_STATUS_NO_RESULT;
    }

    int32_t allowedPersons = config.maxFces;
    int32_t allowedPets = config.petMaxFces;
    if (config.petSupport == 0) {
        allowedPersons = config.maxFces;
        allowedPets = 0;
    } else if (faceCount >= 1 && petCount >= 1) {
        const int32_t mixed = config.mixedMaxFces;
        if (config.petSupport == 2) {
            allowedPersons = std::max(mixed - petCount, 0);
            allowedPets = mixed;
        } else if (config.petSupport == 1) {
            allowedPets = std::max(mixed - faceCount, 0);
            allowedPersons = mixed;
        }
    } else if (faceCount == 0) {
        allowedPersons = 0;
        allowedPets = config.petMaxFces;
    } else {
        allowedPersons = config.maxFces;
        allowedPets = 0;
    }
    // Positions past the table have no entry of their own: they count as
    // model 0 and are never written.
    auto modelAt = [this](int32_t position) { return position < kModelTableSize ? m_modelTable[position] : 0; };
    if (config.param.paramVer <= 1) {
        for (int32_t i = 0; i < faceCount && i < kModelTableSize; ++i) m_modelTable[i] = i < allowedPersons ? 0 : -1;
        if (config.petSupport >= 1) {
            for (int32_t k = 0; k < petCount && faceCount + k < kModelTableSize; ++k) {
                m_modelTable[faceCount + k] = k < allowedPets ? 0 : -1;
            }
        }
    }

    vision::MangaTarget targets[vision::kMangaMaxTargets] = {};
    const int32_t limit = std::min(faceCount + petCount, vision::kMangaMaxTargets);
    int32_t used = 0;
    for (int32_t i = 0; i < faceCount && used < limit; ++i) {
        if (modelAt(i) < 0) continue;
        const AIFaceInfoBase& face = faces->base_infos[i];
        vision::MangaTarget& t = targets[used++];
        t.model_index = modelAt(i);
        t.angle = face.roll;
        t.left = face.rect.left;
        t.top = face.rect.top;
        t.right = face.rect.right;
        t.bottom = face.rect.bottom;
        t.landmarks = face.points_array;
        if (attrs && config.attrOpt == 1 && i < attrs->face_count) t.gender_score = attrs->attr_info[i].boy_prob;
        t.kind = t.gender_score >= config.param.boyThreshold ? 1 : 0;
    }
    if (config.petSupport >= 1 && pets) {
        const float W = float(args.image_width), H = float(args.image_height);
        float turn = 0.0f;
        if (args.orient == 1) turn = 270.0f;
        if (args.orient == 2) turn = 180.0f;
        if (args.orient == 3) turn = 90.0f;
        for (int32_t k = 0; k < petCount && used < vision::kMangaMaxTargets; ++k) {
            const int32_t p = faceCount + k;
            if (modelAt(p) < 0 || p >= limit || !pets->pets[size_t(k)]) continue;
            const FacePetInfo& pet = *pets->pets[size_t(k)];
            vision::MangaTarget& t = targets[used++];
            t.model_index = modelAt(p);
            t.kind = pet.face_pet_type == 1 ? 2 : 3;
            t.left = int32_t(pet.rect[0] * W);
            t.bottom = int32_t(H - pet.rect[1] * H);
            t.right = int32_t(pet.rect[2] * W + float(t.left));
            t.top = int32_t(float(t.bottom) - pet.rect[3] * H);
            t.angle = -(pet.roll * 180.0f / float(M_PI) - turn);
        }
    }
    if (used == 0 && config.needBackground == 0) {
        clearOutputs(*buffer, gan);
        return NODE_STATUS_NO_RESULT;
    }

    const vision::MangaInput input{static_cast<const uint8_t*>(args.image),
                                   args.pixel_fmt,
                                   args.image_width,
                                   args.image_height,
                                   0,
                                   0,
                                   args.orient,
                                   used,
                                   targets};
    MangaRet ret;
    const int32_t code = vision::callModule(&MangaApi::MangaDO, kVisionNoModule, m_handle, &input, &ret);
    if (code != 0) {
        LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG, "MangaDO fail:%d", code);
        clearOutputs(*buffer, gan);
        return NODE_STATUS_SUCCESS;
    }
    const int32_t results = std::min(std::max(ret.count, 0), int32_t(MangaRet::kSlots));
    resizeRecords(buffer->faces, size_t(results));
    if (gan) gan->images.resize(size_t(results));
    for (int32_t k = 0; k < results; ++k) {
        fillInfo(*buffer->faces[size_t(k)], ret, k, args.image_width, args.image_height);
        if (!gan) continue;
        auto& slot = gan->images[size_t(k)];
        if (!slot) slot = LustrinEngine::SharePtr<ZaskGanImage>(new ZaskGanImage());
        slot->setData(const_cast<uint8_t*>(ret.images[k]));
        slot->setWidth(uint32_t(std::max(ret.widths[k], 0)));
        slot->setHeight(uint32_t(std::max(ret.heights[k], 0)));
        slot->setChannels(ret.channels[k]);
        const int32_t format = ret.channels[k] == 3 ? 3 : ret.channels[k] == 4 ? 0 : 4;
        slot->setPixelFormat(static_cast<LEPixelFormat>(format));
        slot->setMatrix(ret.matrices[k]);
        slot->setSrcImage(image);
    }
    if (gan) {
        gan->setImageWidth(args.image_width);
        gan->setImageHeight(args.image_height);
    }
    if (ret.images[MangaRet::kBackgroundSlot]) {
        if (!buffer->background) buffer->background = LustrinEngine::SharePtr<MangaInfo>(new MangaInfo());
        fillInfo(*buffer->background, ret, MangaRet::kBackgroundSlot, args.image_width, args.image_height);
    }
    return NODE_STATUS_SUCCESS;
}

}  // namespace Zask
