#include "vision/api/testing/ScriptedMangaModule.h"

#include <cstdio>
#include <string>

namespace vision {
namespace testing {

namespace {
ScriptedMangaModule* g_manga = nullptr;
}

struct MangaCalls {
    static int32_t create(void** handle) { return g_manga->createHandle("MangaCreate", handle); }
    static int32_t load(void* handle, const char* cacheDir, const char* data, int64_t size) {
        auto* self = g_manga;
        self->lastCacheDir = cacheDir ? cacheDir : "";
        self->log("MangaLoadModelFromBuff(handle=" + self->name(handle) + ", model=" +
                  ScriptedModule::modelText(data, size) + ")");
        return self->answer("MangaLoadModelFromBuff");
    }
    static int32_t param(void* handle, const MangaConfig* config) {
        auto* self = g_manga;
        if (config) self->lastConfig = *config;
        char text[96];
        snprintf(text, sizeof(text), "MangaSetParam(handle=%s, valpha=%g)", self->name(handle).c_str(),
                 config ? double(config->param.vAlpha) : 0.0);
        self->log(text);
        return self->answer("MangaSetParam");
    }
    static int32_t run(void* handle, const MangaInput* input, MangaRet* ret) {
        auto* self = g_manga;
        self->lastTargets.clear();
        if (input) {
            self->lastInput = *input;
            self->lastTargets.assign(input->targets, input->targets + input->count);
        }
        self->log("MangaDO(handle=" + self->name(handle) + ", targets=" + std::to_string(input ? input->count : -1) +
                  ")");
        const int32_t code = self->answer("MangaDO");
        if (code != 0 || !ret || !input) return code;
        const int32_t n = input->count;
        self->images.assign(MangaRet::kSlots, std::vector<uint8_t>());
        for (int32_t k = 0; k < n; ++k) {
            self->images[size_t(k)].assign(size_t(4 * self->channels), uint8_t(10 + k));
            ret->images[k] = self->images[size_t(k)].data();
            ret->widths[k] = 2;
            ret->heights[k] = 2;
            ret->channels[k] = self->channels;
            for (int i = 0; i < 6; ++i) ret->matrices[k][i] = float(k + 1 + i);
            ret->kinds[k] = k;
        }
        if (self->background) {
            const int b = MangaRet::kBackgroundSlot;
            self->images[size_t(b)].assign(3, 99);
            ret->images[b] = self->images[size_t(b)].data();
            ret->widths[b] = 1;
            ret->heights[b] = 1;
            ret->channels[b] = 3;
            ret->kinds[b] = 7;
        }
        ret->count = n;
        return 0;
    }
    static int32_t release(void* handle) { return g_manga->releaseHandle("MangaRelease", handle); }
};

ScriptedMangaModule::ScriptedMangaModule() {
    m_table.MangaCreate = &MangaCalls::create;
    m_table.MangaLoadModelFromBuff = &MangaCalls::load;
    m_table.MangaSetParam = &MangaCalls::param;
    m_table.MangaDO = &MangaCalls::run;
    m_table.MangaRelease = &MangaCalls::release;
    g_manga = this;
    ModuleRegistry<MangaApi>::set(&m_table);
}

ScriptedMangaModule::~ScriptedMangaModule() {
    ModuleRegistry<MangaApi>::set(nullptr);
    g_manga = nullptr;
}

ScriptedMangaModule* ScriptedMangaModule::current() { return g_manga; }

}  // namespace testing
}  // namespace vision
