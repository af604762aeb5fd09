#pragma once
// Music beat tables of one effect instance.  A beat file (JSON: onset times,
// pitches and durations of a song's notes) becomes two tables sampled at a
// fixed rate, the intensity and the duration of the beat, so that an effect
// asks "how strong is the beat now" with one lookup a frame.  Files without
// beat data are handed to the music metadata reader instead.
//
// Design rules:
// - Frame thread only; the time function is called on the calling thread.
// - The beat type, step, radius and offset shape the tables when a file is
//   loaded, so their setters take effect at the next load.
// - Beat files are package content: sizes and indices taken from them are
//   checked, a file that would need an unbounded table is refused.

#include <cstdint>
#include <string>
#include <vector>

#include "effect/base/MusicMetadata.h"

struct cJSON;

namespace VQE {

using MusicTimeFunc = float (*)(void* userData);

class MusicBeatCap {
public:
    // Tables above this many entries are refused.
    static constexpr int64_t kMaxTableEntries = 10000000;

    MusicBeatCap() = default;
    virtual ~MusicBeatCap() = default;
    MusicBeatCap(const MusicBeatCap&) = delete;
    MusicBeatCap& operator=(const MusicBeatCap&) = delete;

    virtual bool checkMusicBeatEmpty() const { return m_intensity.empty(); }
    // The metadata reader's list for the key (empty when absent).
    virtual std::vector<float> getMusicMetadata(const std::string& key);

    // 0 without reloading when the path is loaded already; otherwise loads it,
    // announces a MusicMetadataEvent and answers the load's result.
    int32_t setMusicBeatFilePath(const std::string& path);
    const std::string& getMusicBeatFilePath() const { return m_path; }
    // 0 on success or for an empty path, -1 for an unreadable, unparsable or
    // refused file, or the metadata reader's result for a file without beats.
    int32_t processMusicBeatData();

    void setMusicTimeFunc(MusicTimeFunc func, void* userData);
    float getMusicCurrentTime() const;

    void setMusicBeatType(int32_t type);
    void setMusicBeatStep(int32_t step) { m_beatStep = step; }
    void setMusicBeatRadius(float radius) { m_beatRadius = radius; }
    void setMusicBeatOffset(float offset) { m_beatOffset = offset; }
    float getMusicBeatMaxPitch() const { return m_maxPitch; }
    float getMusicBeatMinPitch() const { return m_minPitch; }

    float getMusicBeatIntensity(float time, float radius) const;
    float getMusicBeatDuration(float time, float radius) const;
    float getMusicBeatCurPitch(float time) const;

    int32_t getMusicBeatType() const { return m_beatType; }
    int32_t getSampleRate() const { return m_sampleRate; }
    const std::vector<float>& intensityTable() const { return m_intensity; }
    const std::vector<float>& durationTable() const { return m_duration; }
    MusicMetadata& metadata() { return m_metadata; }

private:
    int32_t fillTables(const cJSON* root);
    float effectiveTime(float time) const;
    float lookup(const std::vector<float>& table, float time, float radius, bool scan) const;

    std::string m_path;
    std::vector<float> m_intensity;
    std::vector<float> m_duration;
    MusicTimeFunc m_timeFunc = nullptr;
    void* m_timeUserData = nullptr;
    int32_t m_beatType = 1;
    float m_maxPitch = 1.0f;
    float m_minPitch = 0.0f;
    int32_t m_beatStep = 5;
    float m_beatRadius = 0.0f;
    float m_beatOffset = 0.0f;
    float m_musicLength = 0.0f;
    int32_t m_sampleRate = 30;
    MusicMetadata m_metadata;
};

}  // namespace VQE
