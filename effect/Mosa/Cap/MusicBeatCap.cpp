#include "effect/Mosa/Cap/MusicBeatCap.h"

#include <cJSON.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "effect/base/NtfEffectEvent.h"
#include "effect/effect_framework/event/VqeEvents.h"
#include "foundation/log/VQELog.h"
#include "render_core/util/file/FileUtil.h"

namespace VQE {
namespace {

// Far outside any table; also what a non-finite or absurd position becomes,
// so that every bounds check below refuses it.
constexpr int64_t kOutside = INT64_MIN / 4;

// Nearest integer, halves away from zero.
int64_t roundIndex(double x) {
    if (!std::isfinite(x) || std::fabs(x) > 1e15) return kOutside;
    return static_cast<int64_t>(std::llround(x));
}

bool inTable(int64_t i, int64_t n) { return i >= 0 && i < n; }

// The numbers of an array member; absent members and non-numbers give nothing.
std::vector<double> numbers(const cJSON* root, const char* key) {
    std::vector<double> out;
    const cJSON* array = cJSON_GetObjectItemCaseSensitive(root, key);
    if (!cJSON_IsArray(array)) return out;
    for (const cJSON* item = array->child; item; item = item->next)
        if (cJSON_IsNumber(item)) out.push_back(item->valuedouble);
    return out;
}

}  // namespace

std::vector<float> MusicBeatCap::getMusicMetadata(const std::string& key) {
    const auto& all = m_metadata.getAll();
    auto it = all.find(key);
    return it == all.end() ? std::vector<float>() : it->second;
}

int32_t MusicBeatCap::setMusicBeatFilePath(const std::string& path) {
    if (path == m_path && !m_intensity.empty()) return 0;
    m_path = path;
    const int32_t ret = processMusicBeatData();
    ntfEffectEvent(VQS::NtfEvent<VQS::MusicMetadataEvent>(VQS::MusicMetadataEvent{0}, VQS::EVENT_QUEUE_LAYER_2));
    return ret;
}

int32_t MusicBeatCap::processMusicBeatData() {
    m_intensity.clear();
    m_duration.clear();
    if (!m_metadata.getAll().empty()) m_metadata.clear();
    if (m_path.empty()) return 0;

    std::unique_ptr<VRC::File> file = VRC::FileUtil::readFile(m_path.c_str());
    if (!file || file->isEmpty()) {
        VQE_LOG(4, " music beat file %s read error!!!!", m_path.c_str());
        return -1;
    }
    cJSON* root = cJSON_ParseWithLength(reinterpret_cast<const char*>(file->getData()),
                                        static_cast<size_t>(file->getSize()));
    if (!root) {
        VQE_LOGE("Parser: cJson %s parse fail.....", m_path.c_str());
        return -1;
    }
    const int32_t ret = fillTables(root);
    cJSON_Delete(root);
    return ret;
}

int32_t MusicBeatCap::fillTables(const cJSON* root) {
    // The three scalars are read in order; the first one missing makes this a
    // metadata file (the values read before it are kept).
    const cJSON* item = cJSON_GetObjectItemCaseSensitive(root, "music_time");
    if (!cJSON_IsNumber(item)) return m_metadata.parseData(root);
    const double musicTime = item->valuedouble;
    // The table is sized from the file: a length that is not a sane number of
    // seconds must not decide how much memory the frame thread takes.
    const double entries = musicTime * m_sampleRate;
    if (!std::isfinite(musicTime) || musicTime < 0 || !std::isfinite(entries) ||
        entries > static_cast<double>(kMaxTableEntries)) {
        VQE_LOG(4, " music beat file %s read error!!!!", m_path.c_str());
        return -1;
    }
    m_musicLength = static_cast<float>(musicTime);
    item = cJSON_GetObjectItemCaseSensitive(root, "max_pitch");
    if (!cJSON_IsNumber(item)) return m_metadata.parseData(root);
    m_maxPitch = static_cast<float>(item->valuedouble);
    item = cJSON_GetObjectItemCaseSensitive(root, "min_pitch");
    if (!cJSON_IsNumber(item)) return m_metadata.parseData(root);
    m_minPitch = static_cast<float>(item->valuedouble);

    const std::vector<double> onsets = numbers(root, "onsets");
    const std::vector<double> pitches = numbers(root, "pitchs");
    const std::vector<double> durations = numbers(root, "durations");
    // Onsets without a pitch and a duration carry no note.
    const size_t notes = std::min({onsets.size(), pitches.size(), durations.size()});

    const double R = m_sampleRate;
    const int64_t n = std::max<int64_t>(0, roundIndex(static_cast<double>(m_musicLength) * R));
    if (m_beatType == 2) {
        m_intensity.assign(static_cast<size_t>(n), 0.0f);
        m_duration.assign(static_cast<size_t>(n), 0.0f);
        const int64_t r = std::max<int64_t>(0, roundIndex(static_cast<double>(m_beatRadius) * R));
        const int64_t o = std::max<int64_t>(0, roundIndex(static_cast<double>(m_beatOffset) * R));
        for (size_t i = 0; i < notes; ++i) {
            const float p = static_cast<float>(pitches[i]);
            const float d = static_cast<float>(durations[i]);
            const int64_t B = roundIndex(onsets[i] * R);
            if (B == kOutside) continue;
            if (inTable(B, n)) {
                m_intensity[B] = p;
                m_duration[B] = d;
            }
            // Each loop runs only over the k whose position lies in the table,
            // however far the onset or the spread reaches.
            for (int64_t k = std::max<int64_t>(1, -B); k <= std::min(r, n - 1 - B); ++k) m_intensity[B + k] = p;
            for (int64_t k = std::max<int64_t>(1, B - (n - 1)); k <= std::min(r, B); ++k) m_intensity[B - k] = p;
            for (int64_t k = std::max<int64_t>(1, B - r - (n - 1)); k <= std::min(o, B - r); ++k) {
                const int64_t at = B - r - k;
                const float v = p * static_cast<float>(o - k) / static_cast<float>(o);
                if (m_intensity[at] < v) m_intensity[at] = v;
            }
            // A note no longer than the spread has no ramp down (and would
            // divide by zero).
            const int64_t e = roundIndex(static_cast<double>(d) * R);
            if (e == kOutside || e <= r) continue;
            const int64_t first = B + r + 1;
            for (int64_t k = std::max<int64_t>(0, -first); k <= e - r - 1 && first + k < n; ++k)
                m_intensity[first + k] = p * static_cast<float>(e - r - 1 - k) / static_cast<float>(e - r);
        }
    } else if (m_beatType == 1) {
        m_intensity.assign(static_cast<size_t>(n), 0.0f);
        m_duration.assign(static_cast<size_t>(n), 0.0f);
        const double range = static_cast<double>(m_maxPitch) - static_cast<double>(m_minPitch);
        const double levelWidth = range / m_beatStep;
        for (size_t i = 0; i < notes; ++i) {
            const int64_t t = roundIndex(onsets[i] * R);
            if (!inTable(t, n)) continue;
            // Without a pitch range or a step every note is level 1.
            double level = 1.0;
            if (range != 0.0 && m_beatStep != 0) {
                const double x = (static_cast<double>(static_cast<float>(pitches[i])) - m_minPitch) / levelWidth;
                if (std::isfinite(x)) level = std::trunc(x) + 1.0;
            }
            m_intensity[t] = static_cast<float>(level);
            m_duration[t] = static_cast<float>(durations[i]);
        }
    }
    return 0;
}

void MusicBeatCap::setMusicTimeFunc(MusicTimeFunc func, void* userData) {
    m_timeFunc = func;
    m_timeUserData = userData;
}

float MusicBeatCap::getMusicCurrentTime() const { return m_timeFunc ? m_timeFunc(m_timeUserData) : 0.0f; }

void MusicBeatCap::setMusicBeatType(int32_t type) {
    m_beatType = type;
    if (type == 1) m_sampleRate = 30;
    else if (type == 2) m_sampleRate = 100;
}

float MusicBeatCap::effectiveTime(float time) const { return m_timeFunc ? m_timeFunc(m_timeUserData) : time; }

float MusicBeatCap::lookup(const std::vector<float>& table, float t, float w, bool scan) const {
    const int64_t n = static_cast<int64_t>(table.size());
    // Times before the song (or not a time at all) have no beat.
    if (n == 0 || !(t >= 0.0f) || !std::isfinite(t)) return 0.0f;
    const double R = m_sampleRate;
    const int64_t i = roundIndex(static_cast<double>(t) * R);
    if (i == kOutside) return 0.0f;
    if (scan && w > 0.0f) {
        const int64_t low = std::max<int64_t>(roundIndex((static_cast<double>(t) - w) * R), -1);
        const int64_t high = std::min<int64_t>(roundIndex((static_cast<double>(t) + w) * R), n);
        for (int64_t k = std::min(i, n - 1); k >= low && k >= 0; --k)
            if (table[k] != 0.0f) return table[k];
        for (int64_t k = std::max<int64_t>(i, 0); k <= high && k < n; ++k)
            if (table[k] != 0.0f) return table[k];
        return 0.0f;
    }
    return table[static_cast<size_t>(i % n)];
}

float MusicBeatCap::getMusicBeatIntensity(float time, float radius) const {
    return lookup(m_intensity, effectiveTime(time), radius, m_beatType != 2);
}

float MusicBeatCap::getMusicBeatDuration(float time, float radius) const {
    return lookup(m_duration, effectiveTime(time), radius, true);
}

float MusicBeatCap::getMusicBeatCurPitch(float time) const {
    const float t = effectiveTime(time);
    const int64_t n = static_cast<int64_t>(m_intensity.size());
    if (!std::isfinite(t)) return 0.0f;
    const double x = static_cast<double>(t) * m_sampleRate;
    const double f = std::floor(x);
    if (f < 0 || std::ceil(x) >= static_cast<double>(n)) return 0.0f;
    return m_intensity[static_cast<size_t>(f)];
}

}  // namespace VQE
