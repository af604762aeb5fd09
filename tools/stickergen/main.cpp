// stickergen: writes the example 2D sticker packages.
//
//   stickergen <sticker_g1|sticker_g2|face2d|sticker_demo|sticker_crown|text_caption|snow_demo|instrument_drum|sticker_arscan|element_drawer|face_mesh_landmark|color_transfer> <out folder>
//
// Every frame (but the crown) is a 64 x 64 colour patch whose colour is its frame number's
// entry of one palette, so a drawing test can tell from a pixel which frame
// is on screen.
//   sticker_g1  first generation: a face part over landmarks 43/46, a screen
//               part on the 108/109 pair, a hand part (gesture-triggered, key
//               points) and two face parts linked by time-line messages
//               ("go" on the sender's first frame shows the receiver, "stop"
//               on its last hides it)
//   sticker_g2  second generation: a cat-face part over cat points 10/20
//   face2d      a 4-frame background with two holes and two face tracks
//   sticker_demo the demo's banner at the bottom of the frame
//   sticker_crown the demo's face sticker: a drawn crown (gold, a red jewel at
//               its band's centre, transparent around it) over the forehead,
//               placed and scaled by landmarks 43 and 46
//   text_caption a "Text2DV2" feature whose script renders a caption with the
//               engine's text renderer into the render-cache key
//               "text_caption", and a third-generation 2D sticker that shows
//               that key across the top of the frame
//   snow_demo   snow ("Snow") with a generated 32 x 32 flake: a soft white
//               disc, straight alpha
//   instrument_drum an air drum ("Instrument") over the skeleton: three
//               tiny generated drum sounds (16-bit mono WAV) for four actions,
//               and a script that logs the actions it sees
//   sticker_arscan a 2D sticker V3 cover over the four corners of the AR scan
//               target "poster" (tools/vision-models/arscanmodel): a 64 x 64
//               picture of four quadrants (red top left, green top right, blue
//               bottom left, yellow bottom right), which the package's script
//               plays at its start
//   element_drawer  an element drawer ("ElementDrawer") whose script draws
//               one orange-red line across the middle of the frame at start
//   face_mesh_landmark  a face-mesh landmark overlay ("FaceMeshLandmark") with
//               its own shaders: the dense mesh of up to five faces, pulled
//               halfway onto the landmarks, shows the render-cache texture
//               "face_mesh_source" tinted blue
//   color_transfer  a colour transfer ("ColorTransfer") towards a 32 x 32
//               warm reference picture (an orange-to-red gradient), mixed at
//               strength 0.8
// The output is deterministic, so the committed packages can be checked
// against a fresh run.

#include <stb_image_write.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kSize = 64;
const unsigned char kPalette[10][3] = {{230, 30, 30},  {30, 200, 40},  {40, 60, 220},  {240, 220, 30},
                                       {200, 40, 210}, {30, 210, 210}, {250, 140, 20}, {120, 120, 120},
                                       {255, 255, 255}, {90, 40, 10}};
// The background holes of face2d, in pixels: [x0, x1) x [y0, y1).
constexpr int kHoles[2][4] = {{8, 24, 8, 24}, {40, 56, 36, 52}};

bool makeDirs(const std::string& path) {
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') {
            const std::string part = path.substr(0, i);
            if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
        }
    }
    return true;
}

bool writeText(const std::string& path, const std::string& text) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && ok;
}

// Frames <folder>/<name>/<name>_NNN.png; with holes, transparent inside them.
bool writeFrames(const std::string& folder, const std::string& name, int count, int paletteOffset, bool holes) {
    const std::string dir = folder + "/" + name;
    if (!makeDirs(dir)) return false;
    for (int i = 0; i < count; ++i) {
        const unsigned char* c = kPalette[(paletteOffset + i) % 10];
        std::vector<unsigned char> rgba(kSize * kSize * 4);
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                bool hole = false;
                for (const auto& h : kHoles) hole = hole || (holes && x >= h[0] && x < h[1] && y >= h[2] && y < h[3]);
                unsigned char* p = &rgba[(y * kSize + x) * 4];
                for (int k = 0; k < 3; ++k) p[k] = hole ? 0 : c[k];
                p[3] = hole ? 0 : 255;
            }
        char file[256];
        std::snprintf(file, sizeof(file), "%s/%s_%03d.png", dir.c_str(), name.c_str(), i);
        if (!stbi_write_png(file, kSize, kSize, 4, rgba.data(), kSize * 4)) return false;
    }
    return true;
}

std::string point(int index, int x, int y) {
    return "{\"index\": " + std::to_string(index) + ", \"x\": " + std::to_string(x) + ", \"y\": " +
           std::to_string(y) + "}";
}

struct Part {
    std::string name;
    int frames = 2;
    int positionType = 0;
    int relation = 1;
    int trigger = 0;
    int z = 0;
    std::vector<std::string> anchors;
    std::string pointA, pointB;
    std::string messages;
};

std::string partJson(const Part& p, int width, int height) {
    std::string anchors;
    for (size_t i = 0; i < p.anchors.size(); ++i) anchors += (i ? ", " : "") + p.anchors[i];
    std::string out = "    \"" + p.name + "\": {\n";
    if (!p.messages.empty()) out += "      \"messageInfo\": " + p.messages + ",\n";
    out += "      \"frameCount\": " + std::to_string(p.frames) + ", \"width\": " + std::to_string(width) +
           ", \"height\": " + std::to_string(height) + ",\n";
    out += "      \"positionType\": " + std::to_string(p.positionType) +
           ", \"positionRelationType\": " + std::to_string(p.relation) + ",\n";
    out += "      \"triggerLoop\": 0, \"triggerDelay\": 0, \"triggerType\": " + std::to_string(p.trigger) +
           ", \"triggerStop\": false,\n";
    out += "      \"zPosition\": " + std::to_string(p.z) + ",\n";
    out += "      \"position\": {\"positionX\": [" + anchors + "], \"positionY\": []},\n";
    out += "      \"rotateCenter\": [],\n";
    out += "      \"scale\": {\"scaleX\": {\"pointA\": [" + p.pointA + "], \"pointB\": [" + p.pointB +
           "]}, \"scaleY\": {\"pointA\": [], \"pointB\": []}}\n";
    out += "    }";
    return out;
}

std::string stickerJson(const std::vector<Part>& parts, int width = 64, int height = 64) {
    std::string out = "{\n  \"version\": \"1.0\",\n  \"parts\": {\n";
    for (size_t i = 0; i < parts.size(); ++i)
        out += partJson(parts[i], width, height) + (i + 1 < parts.size() ? ",\n" : "\n");
    return out + "  }\n}\n";
}

std::string configJson(const std::string& name, const std::string& type, const std::string& requirement,
                       const std::string& extra = "") {
    return "{\n  \"version\": \"1.0\",\n  \"name\": \"" + name + "\",\n" + extra + "  \"effect\": {\n" +
           "    \"requirement\": " + requirement + ",\n    \"Link\": [{\"type\": \"" + type +
           "\", \"path\": \"sticker/\", \"zorder\": 100}]\n  }\n}\n";
}

bool writeStickerPackage(const std::string& out, const std::string& name, const std::string& type,
                         const std::string& requirement, const std::vector<Part>& parts, int width = 64,
                         int height = 64) {
    const std::string feature = out + "/sticker";
    if (!makeDirs(feature)) return false;
    int offset = 0;
    for (const Part& p : parts) {
        if (!writeFrames(feature, p.name, p.frames, offset, false)) return false;
        offset += p.frames;
    }
    return writeText(out + "/config.json", configJson(name, type, requirement)) &&
           writeText(feature + "/content.json", "{\n  \"tag\": \"" + name + "\",\n  \"requirement\": " + requirement +
                                                    ",\n  \"content\": {\"path\": \"sticker.json\"}\n}\n") &&
           writeText(feature + "/sticker.json", stickerJson(parts, width, height));
}

bool stickerG1(const std::string& out) {
    Part face{"face", 3, 0, 1, 0, 1, {point(43, 32, 0)}, point(43, 32, 0), point(46, 32, 32), ""};
    // Anchored to the bottom of the screen: on a square frame the part's
    // pixel row 944 below the screen's bottom-left maps to row 432 of 512.
    Part banner{"banner", 2, 0, 0, 0, 2, {point(108, -224, 944), point(109, 288, 944)}, point(108, 0, 0),
                point(109, 64, 0), ""};
    // Shown while a hand makes gesture 10, centred on key points 0 and 9.
    Part hand{"hand", 2, 6, 1, 1 << 10, 3, {point(0, 0, 0), point(9, 0, 0)}, point(0, 0, 0), point(9, 64, 0), ""};
    Part sender{"sender", 3, 0, 1, 0, 4, {point(43, 96, 0)}, point(43, 32, 0), point(46, 32, 32),
                "[{\"key\": \"go\", \"role\": 1, \"operation\": 1}, {\"key\": \"stop\", \"role\": 1, \"operation\": 2}]"};
    Part receiver{"receiver", 2, 0, 1, 0, 5, {point(43, -32, 0)}, point(43, 32, 0), point(46, 32, 32),
                  "[{\"key\": \"go\", \"role\": 2, \"action\": 1}, {\"key\": \"stop\", \"role\": 2, \"action\": 2}]"};
    return writeStickerPackage(out, "sticker_g1", "2DSticker", "{\"faceDetect\": true, \"handDetect\": true}",
                               {face, banner, hand, sender, receiver});
}

// The demo's package: one screen part at the bottom of the frame (no
// detection needed), with an empty side configuration.
bool stickerDemo(const std::string& out) {
    Part banner{"banner", 3, 0, 0, 0, 0, {point(108, -160, 960), point(109, 352, 960)}, point(108, 0, 0),
                point(109, 64, 0), ""};
    return writeStickerPackage(out, "sticker_demo", "2DSticker", "{}", {banner}, 192, 48) &&
           writeText(out + "/extra.json", "{}\n");
}

// The crown of sticker_crown, 64 x 64: three spikes (apexes at x 8, 32, 56)
// over a band (rows 40-55), a red jewel of radius 5 at (32, 48).
constexpr int kCrownJewel[3] = {32, 48, 5};

bool writeCrown(const std::string& folder) {
    const std::string dir = folder + "/crown";
    if (!makeDirs(dir)) return false;
    std::vector<unsigned char> rgba(kSize * kSize * 4, 0);
    const int apex[3][2] = {{8, 10}, {32, 2}, {56, 10}};
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            bool gold = y >= 40 && y < 56;
            for (int s = 0; s < 3 && !gold; ++s) {
                // A spike: a triangle from its apex down to a base of width 22 on row 40.
                const int half = (y - apex[s][1]) * 11 / std::max(1, 40 - apex[s][1]);
                gold = y >= apex[s][1] && y < 40 && std::abs(x - apex[s][0]) <= half;
            }
            const int dx = x - kCrownJewel[0], dy = y - kCrownJewel[1];
            const bool jewel = dx * dx + dy * dy <= kCrownJewel[2] * kCrownJewel[2];
            unsigned char* p = &rgba[(y * kSize + x) * 4];
            if (jewel) {
                p[0] = 200, p[1] = 20, p[2] = 40, p[3] = 255;
            } else if (gold) {
                p[0] = 240, p[1] = 190, p[2] = 30, p[3] = 255;
            }
        }
    return stbi_write_png((dir + "/crown_000.png").c_str(), kSize, kSize, 4, rgba.data(), kSize * 4) != 0;
}

// The demo's face sticker: the crown's top centre 96 part pixels above
// landmark 43, its scale set by landmarks 43 and 46 being 32 part pixels
// apart, so it sits on the forehead and follows the face.
bool stickerCrown(const std::string& out) {
    Part crown{"crown", 1, 0, 1, 0, 0, {point(43, 32, 96)}, point(43, 32, 0), point(46, 32, 32), ""};
    const std::string requirement = "{\"faceDetect\": true}";
    const std::string feature = out + "/sticker";
    return makeDirs(feature) && writeCrown(feature) &&
           writeText(out + "/config.json", configJson("sticker_crown", "2DSticker", requirement)) &&
           writeText(feature + "/content.json", "{\n  \"tag\": \"sticker_crown\",\n  \"requirement\": " +
                                                    requirement + ",\n  \"content\": {\"path\": \"sticker.json\"}\n}\n") &&
           writeText(feature + "/sticker.json", stickerJson({crown})) && writeText(out + "/extra.json", "{}\n");
}

bool stickerG2(const std::string& out) {
    Part cat{"ears", 3, 0, 1, 0, 0, {point(10, 32, 0)}, point(10, 32, 0), point(20, 32, 32), ""};
    return writeStickerPackage(out, "sticker_g2", "2DStickerV2", "{\"catFaceDetect\": true}", {cat});
}

// A quad a little larger than hole h, as track numbers (x, -y per corner).
std::string trackQuad(int h) {
    const auto v = [](int px) { return std::to_string(px / 32.0 - 1.0); };
    const auto nv = [](int px) { return std::to_string(1.0 - px / 32.0); };
    const int x0 = kHoles[h][0] - 4, x1 = kHoles[h][1] + 4, y0 = kHoles[h][2] - 4, y1 = kHoles[h][3] + 4;
    return v(x0) + ", " + nv(y0) + ", " + v(x1) + ", " + nv(y0) + ", " + v(x1) + ", " + nv(y1) + ", " + v(x0) + ", " +
           nv(y1);
}

bool face2d(const std::string& out) {
    const std::string feature = out + "/sticker";
    if (!makeDirs(feature) || !writeFrames(feature, "bg", 4, 0, true)) return false;
    Part bg{"bg", 4, 0, 0, 0, 0, {point(106, 0, 0)}, point(106, 0, 0), point(107, 64, 0), ""};
    // Slot 0 alternates between the holes frame by frame; slot 1 stays under hole 1.
    const std::string content = "{\n  \"tag\": \"face2d\",\n  \"content\": {\n    \"bgFramePath\": \"bg.json\",\n"
                                "    \"faceTrack\": [\n      {\"pickType\": 1, \"track\": [" +
                                trackQuad(0) + ", " + trackQuad(1) + "]},\n      {\"pickType\": 1, \"track\": [" +
                                trackQuad(1) + "]}\n    ]\n  }\n}\n";
    return writeText(out + "/config.json", configJson("face2d", "Face2D", "{\"faceDetect\": true}",
                                                      "  \"facePickNum\": 2,\n")) &&
           writeText(feature + "/content.json", content) && writeText(feature + "/bg.json", stickerJson({bg}));
}

// Four quadrants of palette entries 0..3, row by row from the top left, so a
// drawing test can tell from a pixel which corner of the target it lies at.
bool writeQuadrants(const std::string& path) {
    std::vector<unsigned char> rgba(kSize * kSize * 4);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const unsigned char* c = kPalette[(y < kSize / 2 ? 0 : 2) + (x < kSize / 2 ? 0 : 1)];
            unsigned char* p = &rgba[(y * kSize + x) * 4];
            for (int k = 0; k < 3; ++k) p[k] = c[k];
            p[3] = 255;
        }
    return stbi_write_png(path.c_str(), kSize, kSize, 4, rgba.data(), kSize * 4) != 0;
}

// A 2D sticker V3 clip pinned by its four corners to the four corners of the
// AR scan target "poster" (the clip is stretched over the target's outline
// in perspective).
// Clips of this generation show only once played, so the package's script
// plays the cover when the effect starts.
bool stickerArscan(const std::string& out) {
    const std::string feature = out + "/sticker";
    std::string points;
    const char* anchors[4] = {"[0, 0]", "[1, 0]", "[0, 1]", "[1, 1]"};
    for (int i = 0; i < 4; ++i)
        points += std::string(i ? ",\n" : "") + "                        \"point" + std::to_string(i) +
                  "\": {\"point\": [{\"relationType\": \"arscan\", \"relationRef\": 0, \"idx\": \"" +
                  std::to_string(i) + "\", \"weight\": 1}], \"anchor\": " + anchors[i] + "}";
    const std::string sticker =
        "{\n    \"texturefiles\": [\"cover.png\"],\n    \"parts\": {\n        \"poster\": {\n"
        "            \"cover\": {\n"
        "                \"textureIdx\": {\"type\": \"image\", \"idx\": [0]},\n"
        "                \"width\": 64, \"height\": 64, \"zorder\": 1,\n"
        "                \"transformType\": \"FOLLOW\",\n"
        "                \"transformParams\": {\n"
        "                    \"relation\": {\"arscan\": 1}, \"relationIndex\": [0], \"arscanType\": \"poster\",\n"
        "                    \"stretchType\": 1,\n"
        "                    \"position\": {\n" +
        points +
        "\n                    }\n                }\n            }\n        }\n    }\n}\n";
    const std::string script =
        "-- Clips show only once played: the cover plays from the start, looping.\n"
        "EventHandles = {\n"
        "    onStart = function(self)\n"
        "        local s = Calvorine.castSticker2DV3Feature(self)\n"
        "        if s == nil then return end\n"
        "        s:playClip(\"poster\", \"cover\", 0, 0)\n"
        "    end,\n"
        "}\n";
    // The effect's own script hears the scan and logs the targets it finds and loses.
    const std::string effectScript =
        "-- The effect hears every frame's scan; it reports a target when it first\n"
        "-- finds it and when it loses it, with its top-left corner (a fraction of the\n"
        "-- frame).\n"
        "local found = {}\n"
        "EventHandles = {\n"
        "    handleARScanEvent = function(self, info)\n"
        "        local now = {}\n"
        "        for i = 0, info:getCount() - 1 do\n"
        "            local name = info:getName(i)\n"
        "            now[name] = true\n"
        "            if not found[name] then\n"
        "                Calvorine.LOG_LEVEL(8, string.format(\"sticker_arscan: found %s at (%.4f, %.4f)\", name,\n"
        "                                                     info:getValue(i, 0), info:getValue(i, 1)))\n"
        "            end\n"
        "        end\n"
        "        for name in pairs(found) do\n"
        "            if not now[name] then Calvorine.LOG_LEVEL(8, \"sticker_arscan: lost \" .. name) end\n"
        "        end\n"
        "        found = now\n"
        "    end,\n"
        "}\n";
    const std::string config = "{\n    \"version\": \"9.0.0\",\n    \"name\": \"sticker_arscan\",\n"
                               "    \"effect\": {\n        \"requirement\": {\"arscan\": true},\n"
                               "        \"Link\": [{\"type\": \"2DStickerV3\", \"path\": \"sticker\", \"zorder\": 10}]\n"
                               "    }\n}\n";
    return makeDirs(feature) && writeQuadrants(feature + "/cover.png") && writeText(out + "/config.json", config) &&
           writeText(feature + "/content.json", "{\n    \"tag\": \"sticker_arscan\",\n    \"needblend\": true,\n"
                                                "    \"content\": {\"path\": \"sticker.json\"}\n}\n") &&
           writeText(feature + "/sticker.json", sticker) && writeText(feature + "/event.lua", script) &&
           writeText(out + "/event.lua", effectScript);
}

}  // namespace

// A text package: the caption is rendered once, when the feature starts.
bool textCaption(const std::string& out) {
    const std::string text = out + "/text", sticker = out + "/caption";
    const char* config =
        "{\n  \"version\": \"9.0.0\",\n  \"name\": \"text_caption\",\n  \"effect\": {\n    \"Link\": [\n"
        "      {\"type\": \"Text2DV2\", \"path\": \"text\", \"zorder\": 5},\n"
        "      {\"type\": \"2DStickerV3\", \"path\": \"caption\", \"zorder\": 10}\n    ]\n  }\n}\n";
    const char* script =
        "-- Renders the caption into the render cache once; the sticker shows it.\n"
        "local done = false\n\n"
        "local function render(self)\n"
        "    if done then return end\n"
        "    local style = Calvorine.VQETextLayoutParam()\n"
        "    style.familyName = \"DejaVu Sans\"\n"
        "    style.fontSize = 48\n"
        "    style.textColor = 0xffd020ff\n"
        "    style.lineWidth = 256\n"
        "    style.textAlign = 2\n"
        "    done = self:generateBitmapUTF8(\"text_caption\", \"Calvorine\", style, 1)\n"
        "end\n\n"
        "EventHandles = {\n"
        "    onStart = function(self) render(self) end,\n"
        "    onUpdate = function(self, t) render(self) end,\n"
        "}\n";
    const char* clip =
        "{\n  \"texturefiles\": [],\n  \"parts\": {\n    \"screen\": {\n      \"caption\": {\n"
        "        \"textureIdx\": {\"type\": \"texture\", \"renderCacheKey\": \"text_caption\"},\n"
        "        \"width\": 256, \"height\": 64, \"zorder\": 0, \"multiResolutionAdaption\": [3, 3],\n"
        "        \"transformType\": \"FOLLOW\",\n"
        "        \"transformParams\": {\n"
        "          \"relation\": {\"foreground\": 1},\n          \"relationIndex\": [0],\n"
        "          \"position\": {\n"
        "            \"point0\": {\"point\": [{\"relationType\": \"foreground\", \"relationRef\": 0, \"idx\": \"topleft\", \"weight\": 0},\n"
        "                                 {\"relationType\": \"foreground\", \"relationRef\": 0, \"idx\": \"bottomright\", \"weight\": 0}],\n"
        "                       \"anchor\": [0, 0]},\n"
        "            \"point1\": {\"point\": [{\"relationType\": \"foreground\", \"relationRef\": 0, \"idx\": \"topleft\", \"weight\": 1},\n"
        "                                 {\"relationType\": \"foreground\", \"relationRef\": 0, \"idx\": \"bottomright\", \"weight\": 0}],\n"
        "                       \"anchor\": [1, 0]}\n"
        "          }\n        }\n      }\n    }\n  }\n}\n";
    const char* playScript =
        "-- Shows the caption from the first frame on.\n"
        "EventHandles = {\n"
        "    onStart = function(self)\n"
        "        local s = Calvorine.castSticker2DV3Feature(self)\n"
        "        if s ~= nil then s:playClip(\"screen\", \"caption\", 0, 0) end\n"
        "    end,\n"
        "}\n";
    return makeDirs(text) && makeDirs(sticker) && writeText(out + "/config.json", config) &&
           writeText(text + "/content.json", "{\n  \"tag\": \"text\",\n  \"content\": {\"type\": \"Text2DV2\"}\n}\n") &&
           writeText(text + "/event.lua", script) &&
           writeText(sticker + "/content.json",
                     "{\n  \"tag\": \"caption\",\n  \"needblend\": true,\n  \"content\": {\"path\": \"sticker.json\"}\n}\n") &&
           writeText(sticker + "/sticker.json", clip) && writeText(sticker + "/event.lua", playScript);
}

// A snow package: the flake fades from an opaque centre to a clear rim.
bool snowDemo(const std::string& out) {
    const std::string snow = out + "/snow";
    if (!makeDirs(snow)) return false;
    constexpr int kFlake = 32;
    std::vector<unsigned char> rgba(kFlake * kFlake * 4, 255);
    for (int y = 0; y < kFlake; ++y)
        for (int x = 0; x < kFlake; ++x) {
            // Squared distance from the centre in half pixels, against a radius of 15 pixels.
            const int dx = 2 * x + 1 - kFlake, dy = 2 * y + 1 - kFlake, d2 = dx * dx + dy * dy, r2 = 30 * 30;
            rgba[(y * kFlake + x) * 4 + 3] = static_cast<unsigned char>(d2 >= r2 ? 0 : 255 - 255 * d2 / r2);
        }
    const char* config =
        "{\n  \"version\": \"1.0\",\n  \"name\": \"snow_demo\",\n  \"effect\": {\n"
        "    \"Link\": [{\"type\": \"Snow\", \"path\": \"snow\", \"zorder\": 10}]\n  }\n}\n";
    const char* content =
        "{\n  \"tag\": \"snow\",\n  \"needblend\": true,\n  \"content\": {\n"
        "    \"snowImage\": \"flake.png\", \"velocityX\": 40, \"velocityRX\": 30, \"velocityY\": 300,\n"
        "    \"mass\": 4, \"melt\": 5\n  }\n}\n";
    return stbi_write_png((snow + "/flake.png").c_str(), kFlake, kFlake, 4, rgba.data(), kFlake * 4) != 0 &&
           writeText(out + "/config.json", config) && writeText(snow + "/content.json", content);
}

// A 16-bit mono WAV at 8 kHz: a decaying sine of `hz` for `ms` milliseconds.
bool writeDrum(const std::string& path, int hz, int ms) {
    const int rate = 8000, samples = rate * ms / 1000;
    std::vector<unsigned char> data;
    auto put = [&data](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) data.push_back(static_cast<unsigned char>((v >> (8 * i)) & 0xff));
    };
    auto tag = [&data](const char* t) { data.insert(data.end(), t, t + 4); };
    tag("RIFF");
    put(36 + samples * 2, 4);
    tag("WAVE");
    tag("fmt ");
    put(16, 4);
    put(1, 2);  // PCM
    put(1, 2);  // mono
    put(rate, 4);
    put(rate * 2, 4);
    put(2, 2);
    put(16, 2);
    tag("data");
    put(samples * 2, 4);
    for (int i = 0; i < samples; ++i) {
        // Integer-only synthesis keeps the bytes identical on every machine:
        // a triangle wave under a linear decay.
        const int period = rate / hz, phase = i % period;
        const int tri = (phase < period / 2 ? phase : period - phase) * 4 * 8000 / period - 8000;
        const int v = tri * (samples - i) / samples;
        put(static_cast<uint32_t>(static_cast<int16_t>(v)) & 0xffff, 2);
    }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    return std::fclose(f) == 0 && ok;
}

bool instrumentDrum(const std::string& out) {
    const std::string drum = out + "/drum";
    const char* config =
        "{\n  \"version\": \"9.0.0\",\n  \"name\": \"instrument_drum\",\n  \"effect\": {\n"
        "    \"requirement\": {\"skeletonDetect\": true},\n"
        "    \"Link\": [{\"type\": \"Instrument\", \"path\": \"drum\", \"zorder\": 10}]\n  }\n}\n";
    const char* content =
        "{\n  \"tag\": \"drum\",\n  \"requirement\": {\"skeletonDetect\": true},\n  \"content\": {\n"
        "    \"param\": {\"above_beatline_ratio\": 0.35, \"below_beatline_ratio\": 0.65, \"left_split_ratio\": 0.25,\n"
        "              \"middle_split_radio\": 0.5, \"right_split_ratio\": 0.75, \"dampling_ratio\": 0.01,\n"
        "              \"sleep_time\": 10},\n"
        "    \"audio\": [\"kick.wav\", \"snare.wav\", \"hat.wav\"],\n"
        "    \"action_audio\": [{\"action_id\": 0, \"audio_id\": 0}, {\"action_id\": 1, \"audio_id\": 1},\n"
        "                     {\"action_id\": 2, \"audio_id\": 2}, {\"action_id\": 3, \"audio_id\": 1}]\n  }\n}\n";
    const char* script =
        "-- Logs the drum actions of each frame once the player stands in place.\n"
        "EventHandles = {\n"
        "    onUpdate = function(self, t)\n"
        "        local drum = Calvorine.castInstrumentFeature(self)\n"
        "        if drum == nil or not drum:checkInstrumentPositionReady() then return end\n"
        "        for i = 0, drum:getInstrumentActionLen() - 1 do\n"
        "            print(\"drum action \" .. drum:getInstrumentActionIdByIndex(i))\n"
        "        end\n"
        "    end,\n"
        "}\n";
    return makeDirs(drum) && writeText(out + "/config.json", config) && writeText(drum + "/content.json", content) &&
           writeText(drum + "/event.lua", script) && writeDrum(drum + "/kick.wav", 80, 120) &&
           writeDrum(drum + "/snare.wav", 200, 100) && writeDrum(drum + "/hat.wav", 1000, 60);
}

// An element-drawer package: the script draws one orange-red line across
// the middle of the frame when the effect starts.
bool elementDrawer(const std::string& out) {
    const std::string drawer = out + "/drawer";
    const char* config =
        "{\n  \"version\": \"1.0\",\n  \"name\": \"element_drawer\",\n  \"effect\": {\n"
        "    \"Link\": [{\"type\": \"ElementDrawer\", \"path\": \"drawer\", \"zorder\": 10}]\n  }\n}\n";
    const char* content =
        "{\n  \"tag\": \"drawer\",\n  \"needblend\": true,\n  \"content\": {\"type\": \"ElementDrawer\"}\n}\n";
    const char* script =
        "-- Draws one line, 0.1 frame widths either side of the middle row.\n"
        "EventHandles = {\n"
        "    onStart = function(self)\n"
        "        local d = Calvorine.castElementDrawerFeature(self)\n"
        "        if d == nil then return end\n"
        "        d:addLine(\"middle\", 0.1, 0, 0)\n"
        "        d:setLinePoint(\"middle\", 0.1, 0.5, 0)\n"
        "        d:setLinePoint(\"middle\", 0.9, 0.5, 1)\n"
        "        d:setColor(1.0, 0.25, 0.0, 1.0)\n"
        "        d:formLines()\n"
        "    end,\n"
        "}\n";
    return makeDirs(drawer) && writeText(out + "/config.json", config) &&
           writeText(drawer + "/content.json", content) && writeText(drawer + "/event.lua", script);
}

// A face-mesh landmark package: the package's own program tints what it
// samples from the render cache, so the mesh shows where it is drawn.
bool faceMeshLandmark(const std::string& out) {
    const std::string mesh = out + "/mesh";
    const char* config =
        "{\n  \"version\": \"1.0\",\n  \"name\": \"face_mesh_landmark\",\n  \"effect\": {\n"
        "    \"Link\": [{\"type\": \"FaceMeshLandmark\", \"path\": \"mesh\", \"zorder\": 10}]\n  }\n}\n";
    const char* content =
        "{\n  \"tag\": \"mesh\",\n  \"needblend\": true,\n  \"content\": {\n"
        "    \"FaceId\": [0, 1, 2, 3, 4],\n    \"ShaderType\": 1,\n"
        "    \"vertShader\": \"mesh.vert\",\n    \"fragShader\": \"mesh.frag\",\n"
        "    \"inputImageTexture1\": \"face_mesh_source\",\n"
        "    \"intensity\": 1.0,\n    \"noseWeight\": 0.5,\n    \"mouthWeight\": 0.5,\n"
        "    \"outlineWeight\": [0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5]\n"
        "  }\n}\n";
    const char* vertex =
        "attribute vec3 attPosition;\n"
        "attribute vec2 attUV;\n"
        "varying vec2 textureCoordinate;\n"
        "void main() {\n"
        "    gl_Position = vec4(attPosition, 1.0);\n"
        "    textureCoordinate = attUV;\n"
        "}\n";
    const char* fragment =
        "precision highp float;\n"
        "varying vec2 textureCoordinate;\n"
        "uniform sampler2D inputImageTexture1;\n"
        "void main() {\n"
        "    vec4 c = texture2D(inputImageTexture1, textureCoordinate);\n"
        "    gl_FragColor = vec4(mix(c.rgb, vec3(0.2, 0.6, 1.0), 0.35), 1.0);\n"
        "}\n";
    return makeDirs(mesh) && writeText(out + "/config.json", config) && writeText(mesh + "/content.json", content) &&
           writeText(mesh + "/mesh.vert", vertex) && writeText(mesh + "/mesh.frag", fragment);
}

bool colorTransfer(const std::string& out) {
    const std::string dir = out + "/transfer";
    const char* config =
        "{\n  \"version\": \"1.0\",\n  \"name\": \"color_transfer\",\n  \"effect\": {\n"
        "    \"Link\": [{\"type\": \"ColorTransfer\", \"path\": \"transfer\", \"zorder\": 10}]\n  }\n}\n";
    const char* content =
        "{\n  \"tag\": \"transfer\",\n  \"content\": {\n"
        "    \"strength\": 0.8,\n    \"target\": {\"path\": \"reference.png\"}\n  }\n}\n";
    constexpr int kSide = 32;
    std::vector<unsigned char> rgba(kSide * kSide * 4);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            unsigned char* p = &rgba[(y * kSide + x) * 4];
            p[0] = static_cast<unsigned char>(200 + y * 55 / (kSide - 1));
            p[1] = static_cast<unsigned char>(150 - x * 110 / (kSide - 1));
            p[2] = static_cast<unsigned char>(40 + (x + y) % 8 * 5);
            p[3] = 255;
        }
    return makeDirs(dir) && writeText(out + "/config.json", config) && writeText(dir + "/content.json", content) &&
           stbi_write_png((dir + "/reference.png").c_str(), kSide, kSide, 4, rgba.data(), kSide * 4) != 0;
}

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr,
                     "usage: stickergen <sticker_g1|sticker_g2|face2d|sticker_demo|sticker_crown|text_caption|snow_demo|instrument_drum|sticker_arscan|element_drawer|face_mesh_landmark|color_transfer> <out folder>\n");
        return 2;
    }
    const std::string kind = argv[1], out = argv[2];
    if (!makeDirs(out)) {
        std::fprintf(stderr, "stickergen: cannot make %s\n", out.c_str());
        return 1;
    }
    bool ok = false;
    if (kind == "sticker_g1") ok = stickerG1(out);
    else if (kind == "sticker_g2") ok = stickerG2(out);
    else if (kind == "sticker_demo") ok = stickerDemo(out);
    else if (kind == "sticker_crown") ok = stickerCrown(out);
    else if (kind == "text_caption") ok = textCaption(out);
    else if (kind == "snow_demo") ok = snowDemo(out);
    else if (kind == "instrument_drum") ok = instrumentDrum(out);
    else if (kind == "element_drawer") ok = elementDrawer(out);
    else if (kind == "face_mesh_landmark") ok = faceMeshLandmark(out);
    else if (kind == "color_transfer") ok = colorTransfer(out);
    else if (kind == "face2d") ok = face2d(out);
    else if (kind == "sticker_arscan") ok = stickerArscan(out);
    else {
        std::fprintf(stderr, "stickergen: unknown package %s\n", kind.c_str());
        return 2;
    }
    if (!ok) std::fprintf(stderr, "stickergen: writing %s into %s failed\n", kind.c_str(), out.c_str());
    return ok ? 0 : 1;
}
