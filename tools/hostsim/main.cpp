// hostsim: the command-line RTC host.  Loads the engine's shared library and
// the "Vexolarin" provider bound to it, creates its "Effect" filter, sends
// property commands and feeds I420 frames through it, and writes the frames
// that come back.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "extension/CalvorineEngine.h"
#include "effect/audio/EffectAudioOutput.h"
#include "extension/EngineApi.h"
#include "platform/ar_camera/ScriptedArCamera.h"
#include "platform/motion/MotionManager.h"
#include "tools/hostsim/BeautyEngine.h"
#include "tools/hostsim/DetectRun.h"
#include "tools/hostsim/EngineLibrary.h"
#include "tools/hostsim/HostRun.h"
#include "tools/hostsim/LogEcho.h"
#include "tools/hostsim/MvRun.h"
#include "tools/hostsim/SceneEngineRun.h"

namespace {

void usage(std::FILE* to) {
    std::fprintf(to,
                 "usage: hostsim [options]\n"
                 "  --in PATH        input: .y4m (I420), .yuv/.i420 raw I420 (needs --size), or a PNG picture;\n"
                 "                   without --in the built-in test pattern is used\n"
                 "  --size WxH       size of raw input and of the pattern (default 640x360)\n"
                 "  --frames N       pattern frames and repeats of a picture (default 1); for video inputs,\n"
                 "                   at most N frames\n"
                 "  --motion DX,DY[,Z0,Z1] moves the picture of --in over --frames frames of --size: frame i shows\n"
                 "                   it centred, moved by i * (DX, DY) pixels and scaled from Z0 to Z1 (default 1)\n"
                 "  --sheet N        also writes contact_sheet.png: N output frames spread over the run\n"
                 "  --props FILE     property commands, one JSON object per line:\n"
                 "                   {\"key\": \"vqe_effect_ai_set_intensity\", \"value\": {\"fIntensity\": 0.5}}\n"
                 "                   with an optional \"expect\": <answer> (default 0)\n"
                 "  --prop KEY=JSON  one property command (repeatable; after those of --props)\n"
                 "  --out DIR        output folder (default out/demo): output.y4m, output.png, before_after.png\n"
                 "  --no-progress    no progress display on long inputs\n"
                 "  --quiet-host     do not echo the adapter's log lines to the host\n"
                 "  --engine-log N   log level of the echoed engine and adapter lines: 3 debug, 4 info (with the\n"
                 "                   engine's progress lines), 5 warning (default), 6 error, 9 none\n"
                 "  --beauty DIR[,S,B] face beauty from the beauty folder DIR with smooth S and brighten B\n"
                 "                   (default 0.6,0.3), set through the engine's C setters after init\n"
                 "  --lipstick DIR[,I] lipstick from the built-in makeup folder DIR (examples in\n"
                 "                   effect/Features/FaceMakeupV2/resources/builtin) at intensity I (default 0.8)\n"
                 "  --skin-tone DIR  skin-tone correction from the skin-tone folder DIR (needs faces)\n"
                 "  --hdr DIR        the built-in HDR net from the HDR package DIR (example in\n"
                 "                   effect/Features/Hdrnet/resources/example; needs the HDR-net models)\n"
                 "  --reshape DIR    face reshape from the reshape package DIR (needs faces; examples in\n"
                 "                   effect/Features/FaceReshape/resources)\n"
                 "  --faces FILE     publish the face of FILE (106 landmarks of the picture, JSON as\n"
                 "                   effect/Features/FaceMakeupV2/tests/data/astronaut_face106.json, with an\n"
                 "                   optional \"action\" of face action bits) instead of detecting faces\n"
                 "  --body FILE      publish the body of FILE (18 key points of the picture, JSON as\n"
                 "                   effect/Features/BodyDistortion/resources/demo/astronaut_body.json) as\n"
                 "                   the skeleton result\n"
                 "  --faces-out FILE writes the faces the engine detected on each frame to FILE, one JSON line\n"
                 "                   per frame: {\"frame\": N, \"faces\": [{\"id\", \"box\": [left, top, right, bottom],\n"
                 "                   \"score\", \"points\": [x0, y0, ... x105, y105]}]} in pixels of the frame\n"
                 "                   (the engine detects faces while an effect needs them)\n"
                 "  --brush DIR      paints with the brush package DIR (effect/Features/Brush2D/resources/\n"
                 "                   brush2d, or the general effect with a brush pass effect/Features/\n"
                 "                   GeneralEffect/resources/brush_paint) through the engine's gesture and\n"
                 "                   composer brush calls: a wave\n"
                 "                   from frame 2, a line from frame 22, undone at frame 34 and redone at 38\n"
                 "  --ar-camera FILE registers a scripted AR camera of the host (states, poses, intrinsics,\n"
                 "                   planes, hit tests; JSON, see platform/ar_camera/ScriptedArCamera.h)\n"
                 "  --sensor-script FILE plays FILE as the device's motion sensors (JSON lines, see\n"
                 "                   platform/motion/MotionManager.h; example tools/hostsim/slow_rotation.jsonl) and\n"
                 "                   switches the engine's built-in sensor service on: the device rotation of\n"
                 "                   each frame comes from the script\n"
                 "  --audio-sink DIR writes what each background-music player of the effects plays into\n"
                 "                   DIR/bgm_<n>.wav (n counting the players), on the real clock\n"
                 "  --mv DIR[,PICTURE...] plays the music-video template folder DIR with the pictures as the\n"
                 "                   app's material (in the template's order; the test pattern for the rest):\n"
                 "                   seeks --frames times (default 9) from 0 to its duration and writes\n"
                 "                   mv_000.png ... into --out\n"
                 "  --detect-faces MODEL runs the engine's standalone face detector (vqe_effect_ai_face_detect)\n"
                 "                   with the face package MODEL on the picture of --in, --frames times\n"
                 "                   (default 3), and writes the last run's faces as JSON lines to\n"
                 "                   --out/faces.json: {\"id\", \"box\", \"score\", \"eye_dist\", \"points\"}\n"
                 "  --scene-engine MODE drives one scene-engine instance through its own C interface\n"
                 "                   (lustrinef_*), MODE direct or message (the calls run on the instance's\n"
                 "                   message thread): create, algorithm managers, init, load, --frames frames\n"
                 "                   (default 3) of --in (or the test pattern) with a pause and resume, unload,\n"
                 "                   destroy; writes scene_000.png ... into --out and one line per call\n"
                 "  --engine-lib PATH the engine's shared library (default: the one built beside hostsim,\n"
                 "                   " CALV_ENGINE_LIBRARY ")\n"
                 "exit codes: 0 ok, 1 a call failed, 2 usage, 3 input/output error\n");
}

// The host's own AR camera, played from a script; registered before the
// engine starts so the plane tracker of the platform serves "AR_Plane".
int registerArCamera(const char* path, const hostsim::HostFunctions& engine) {
    static platform::ScriptedArCamera camera;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "hostsim: cannot read --ar-camera %s\n", path);
        return hostsim::kExitIo;
    }
    const std::string script((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!camera.load(script)) {
        std::fprintf(stderr, "hostsim: --ar-camera %s is not a JSON object\n", path);
        return hostsim::kExitUsage;
    }
    using C = platform::ScriptedArCamera;
    engine.registerSlamFactory(&C::supportChecker, &C::cameraCreator, &C::cameraDeallocator);
    engine.registerSlamCamera(&C::cameraStateGetter, &C::cameraPoseGetter, &C::cameraIntrinsicsGetter,
                                      &C::cameraProjectionGetter, &C::planeDetectedChecker,
                                      &C::planeDetectedCountGetter, &C::planeDetectedGetter,
                                      &C::specifiedPlaneGetter, &C::hitTestPlaneGetter, &C::anchorAddOrUpdateAction,
                                      &C::anchorRemoveAction, &C::configurationGetter);
    return hostsim::kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
    hostsim::Options o;
    int engineLogLevel = hostsim::kDefaultLogLevel;
    std::string error;
    std::vector<hostsim::PropertyCommand> flagProps;
    hostsim::BeautySettings beauty;
    std::string library = CALV_ENGINE_LIBRARY;
    std::string arCamera;
    hostsim::MvOptions mv;
    hostsim::SceneEngineOptions sceneEngine;
    bool sceneEngineGiven = false;
    std::string sensorScript;
    std::string audioSink;
    std::string detectModel;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&](const char* name) -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "hostsim: %s needs a value\n", name);
                std::exit(hostsim::kExitUsage);
            }
            return argv[++i];
        };
        if (arg == "--help" || arg == "-h") {
            usage(stdout);
            return 0;
        } else if (arg == "--in") {
            o.input = value("--in");
        } else if (arg == "--out") {
            o.outDir = value("--out");
        } else if (arg == "--size") {
            const char* v = value("--size");
            if (std::sscanf(v, "%dx%d", &o.width, &o.height) != 2 || o.width <= 0 || o.height <= 0 ||
                o.width > 8192 || o.height > 8192) {
                std::fprintf(stderr, "hostsim: bad --size %s\n", v);
                return hostsim::kExitUsage;
            }
        } else if (arg == "--frames") {
            const char* v = value("--frames");
            char* end = nullptr;
            const long n = std::strtol(v, &end, 10);
            if (*end || n <= 0 || n > 1000000) {
                std::fprintf(stderr, "hostsim: bad --frames %s\n", v);
                return hostsim::kExitUsage;
            }
            o.frames = static_cast<int>(n);
            o.framesGiven = true;
        } else if (arg == "--motion") {
            const char* v = value("--motion");
            if (!hostsim::parsePictureMotion(v, o.motion)) {
                std::fprintf(stderr, "hostsim: bad --motion %s (DX,DY or DX,DY,ZOOM_FROM,ZOOM_TO)\n", v);
                return hostsim::kExitUsage;
            }
            o.moving = true;
        } else if (arg == "--sheet") {
            const char* v = value("--sheet");
            char* end = nullptr;
            const long n = std::strtol(v, &end, 10);
            if (end == v || *end || n < 1 || n > 64) {
                std::fprintf(stderr, "hostsim: bad --sheet %s (1 to 64 frames)\n", v);
                return hostsim::kExitUsage;
            }
            o.sheetFrames = static_cast<int>(n);
        } else if (arg == "--props") {
            if (!hostsim::loadPropertyScript(value("--props"), o.properties, error)) {
                std::fprintf(stderr, "hostsim: %s\n", error.c_str());
                return hostsim::kExitUsage;
            }
        } else if (arg == "--prop") {
            hostsim::PropertyCommand command;
            if (!hostsim::parsePropertyFlag(value("--prop"), command, error)) {
                std::fprintf(stderr, "hostsim: %s\n", error.c_str());
                return hostsim::kExitUsage;
            }
            flagProps.push_back(command);
        } else if (arg == "--no-progress") {
            o.progress = false;
        } else if (arg == "--quiet-host") {
            o.echoHostLog = false;
        } else if (arg == "--beauty") {
            if (!hostsim::parseBeautyFlag(value("--beauty"), beauty, error)) {
                std::fprintf(stderr, "hostsim: %s\n", error.c_str());
                return hostsim::kExitUsage;
            }
        } else if (arg == "--lipstick") {
            if (!hostsim::parseLipstickFlag(value("--lipstick"), beauty, error)) {
                std::fprintf(stderr, "hostsim: %s\n", error.c_str());
                return hostsim::kExitUsage;
            }
        } else if (arg == "--skin-tone") {
            beauty.skinTone = value("--skin-tone");
        } else if (arg == "--hdr") {
            beauty.hdr = value("--hdr");
        } else if (arg == "--reshape") {
            beauty.reshape = value("--reshape");
        } else if (arg == "--faces") {
            beauty.faces = value("--faces");
        } else if (arg == "--faces-out") {
            beauty.facesOut = value("--faces-out");
        } else if (arg == "--body") {
            beauty.body = value("--body");
        } else if (arg == "--brush") {
            beauty.brush = value("--brush");
        } else if (arg == "--ar-camera") {
            arCamera = value("--ar-camera");
        } else if (arg == "--sensor-script") {
            sensorScript = value("--sensor-script");
        } else if (arg == "--audio-sink") {
            audioSink = value("--audio-sink");
        } else if (arg == "--scene-engine") {
            if (!hostsim::parseSceneEngineFlag(value("--scene-engine"), sceneEngine, error)) {
                std::fprintf(stderr, "hostsim: %s\n", error.c_str());
                return hostsim::kExitUsage;
            }
            sceneEngineGiven = true;
        } else if (arg == "--mv") {
            if (!hostsim::parseMvFlag(value("--mv"), mv, error)) {
                std::fprintf(stderr, "hostsim: %s\n", error.c_str());
                return hostsim::kExitUsage;
            }
        } else if (arg == "--detect-faces") {
            detectModel = value("--detect-faces");
        } else if (arg == "--engine-lib") {
            library = value("--engine-lib");
        } else if (arg == "--engine-log") {
            const char* v = value("--engine-log");
            char* end = nullptr;
            const long level = std::strtol(v, &end, 10);
            if (end == v || *end != '\0' || level < 0 || level > 9) {
                std::fprintf(stderr, "hostsim: bad --engine-log %s\n", v);
                return hostsim::kExitUsage;
            }
            engineLogLevel = static_cast<int>(level);
        } else {
            std::fprintf(stderr, "hostsim: unknown option %s\n", arg.c_str());
            usage(stderr);
            return hostsim::kExitUsage;
        }
    }
    if (o.moving && (o.input.empty() || !o.framesGiven)) {
        std::fprintf(stderr, "hostsim: --motion needs a picture (--in) and --frames\n");
        return hostsim::kExitUsage;
    }
    o.properties.insert(o.properties.end(), flagProps.begin(), flagProps.end());
    // The engine's lines reach the terminal only through the echo, at the
    // chosen level: its own console output would drown hostsim's.
    o.logLevel = engineLogLevel;
    // The engine is loaded as a host loads it; its console is turned off
    // through its switch before the first instance starts.
    static hostsim::EngineLibrary engine;
    if (!audioSink.empty()) {
        // The engine's effect sound players read the folder from the
        // environment when they are made.
        std::error_code ec;
        std::filesystem::create_directories(audioSink, ec);
        if (ec) {
            std::fprintf(stderr, "hostsim: cannot make --audio-sink %s\n", audioSink.c_str());
            return hostsim::kExitIo;
        }
        ::setenv(VQE::kEffectAudioSinkVariable, audioSink.c_str(), 1);
    }
    if (!sensorScript.empty()) {
        // The library has its own motion source, which reads its script from
        // the environment when first used; a script hostsim loaded would not
        // reach it.
        std::ifstream readable(sensorScript, std::ios::binary);
        if (!readable) {
            std::fprintf(stderr, "hostsim: cannot read --sensor-script %s\n", sensorScript.c_str());
            return hostsim::kExitIo;
        }
        ::setenv(platform::MotionSource::kScriptVariable, sensorScript.c_str(), 1);
    }
    bool loaded = false;
    {
        hostsim::StdoutSilenced quiet;
        loaded = engine.open(library, error);
    }
    if (!loaded) {
        std::fprintf(stderr, "hostsim: %s\n", error.c_str());
        return hostsim::kExitIo;
    }
    hostsim::turnOffEngineConsole(engine.host());
    hostsim::startEngineEcho(engineLogLevel, stderr, engine.host());
    if (!sensorScript.empty()) {
        const bool on = true;
        engine.host().configAbValue("enable_build_in_sensor_service", &on, 0);
    }
    if (!arCamera.empty()) {
        const int code = registerArCamera(arCamera.c_str(), engine.host());
        if (code != hostsim::kExitOk) return code;
    }
    if (!detectModel.empty()) {
        if (o.input.empty()) {
            std::fprintf(stderr, "hostsim: --detect-faces needs a picture (--in)\n");
            return hostsim::kExitUsage;
        }
        hostsim::DetectOptions detect;
        detect.model = detectModel;
        detect.picture = o.input;
        if (o.framesGiven) detect.frames = o.frames;
        detect.outDir = o.outDir;
        return hostsim::runFaceDetect(detect, engine.detect());
    }
    if (sceneEngineGiven) {
        sceneEngine.picture = o.input;
        sceneEngine.outDir = o.outDir;
        if (o.framesGiven) sceneEngine.frames = o.frames;
        return hostsim::runSceneEngine(sceneEngine, engine.sceneEngine());
    }
    if (!mv.folder.empty()) {
        mv.outDir = o.outDir;
        if (o.framesGiven) mv.frames = o.frames;
        return hostsim::runMusicVideo(mv, engine.mv());
    }
    // The library's C interface is the adapter's engine.
    static tavro::rtc::extension::CalvorineEngine plain(engine.engine());
    static hostsim::BeautyEngine withBeauty(plain, beauty, engine.host());
    if (beauty.folder.empty() && beauty.skinTone.empty() && beauty.reshape.empty() && beauty.faces.empty() &&
        beauty.body.empty() && beauty.facesOut.empty() && beauty.makeup.empty() && beauty.brush.empty() &&
        beauty.hdr.empty())
        tavro::rtc::extension::installEngineApi(&plain);
    else
        tavro::rtc::extension::installEngineApi(&withBeauty);
    return hostsim::runHost(o);
}
