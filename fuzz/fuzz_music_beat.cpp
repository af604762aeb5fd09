// A package's music beat file (JSON): both beat tables, or the metadata
// reader for a file without beat data, then lookups across and past the song.
#include <cstdint>
#include <string>

#include "effect/Mosa/Cap/MusicBeatCap.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    const std::string path = calv_fuzz::writeInput("beat.json", data, size);
    for (int type : {1, 2}) {
        VQE::MusicBeatCap cap;
        cap.setMusicBeatType(type);
        cap.setMusicBeatRadius(0.05f);
        cap.setMusicBeatOffset(0.1f);
        if (cap.setMusicBeatFilePath(path) != 0) continue;
        volatile float sink = 0;
        for (float t : {-1.0f, 0.0f, 0.5f, 1.0f, 2.5f, 1e6f})
            sink = sink + cap.getMusicBeatIntensity(t, 0.1f) + cap.getMusicBeatDuration(t, 0.0f) +
                   cap.getMusicBeatCurPitch(t);
        for (const char* key : {"beats", "bars", "music_time"}) sink = sink + cap.getMusicMetadata(key).size();
    }
    return 0;
}
