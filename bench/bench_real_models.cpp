// Real trained models inside the vision modules, against the bare network.
//
//   BM_MattingNetworkFrame/threads:N: the demo photo (512 x 512 BGRA)
//     through MP_DoPortraitMatting with the selfie segmenter grafted as the
//     kind-3 subject model, where the network runs on every frame (resize,
//     input conversion, network, presence, smoothing).  The yardstick is
//     the bare facade run of the same container (SetInput, Inference,
//     GetOutput) on an input converted beforehand.  The module's facade runs one thread; for N threads the
//     bench re-initialises the module's engine with N before the first frame.
//
//   BM_FaceTrackingFrame/threads:N: the demo photo (512 x 512 BGR) through
//     FS_DoPredict with the face mesh grafted as the landmark networks, on
//     tracking frames only (the detector's interval is set beyond the run):
//     crop warp, network, landmark mapping, smoothing, pose and actions.
//     The yardstick is the bare engine run (SetInput, Inference) of the
//     grafted tracking network on a crop of the face converted beforehand.
//     Both engines run N threads.
//
//   BM_Sgemm1Core: OpenBLAS's sgemm on one core (512 x 512 x 512), the
//     machine's float speed; the yardstick of the network runs.
//
//   BM_Network/<model>/threads:N: each of the four public networks,
//     converted by nnconvert, one engine run on the demo photo with N
//     threads.  Counters: gflops (twice the multiply-adds of its
//     convolutions per second of wall time), of_sgemm (that against sgemm's
//     GFLOP/s on one core, measured in the same run), per_one_thread (time
//     against the same network's one-thread time: above 1 means the threads
//     slowed it), split_loops (loops per run handed to the workers; 0 means
//     the run is the one-thread run), and for one thread gflops_cpu / of_sgemm_cpu, the same per
//     second of the thread's processor time (sgemm's speed is measured that
//     way too), which a busy machine distorts less; of_sgemm_best takes the
//     fastest single run, the one least disturbed.
//
//   BM_FaceFrame640/<tracking|detection>/threads:N: FS_DoPredict on a 640 x
//     480 BGR frame (the photo at 480 x 480 between grey bars) with the
//     grafted face detector and face mesh; tracking frames (the detector's
//     interval beyond the run) or detection frames (interval 1: the detector
//     and then the mesh on every frame).
//
// The counters give both times and module_per_bare, their ratio, whose
// excess over 1 is what the module adds around its network.  The models
// come from tools/vision-models (run at start; scripts/setup-deps fetches
// them).
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <cblas-openblas.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "bench/BenchTiming.h"
#include "nn_interface/NNInterfaceImpl/src/VexoNNEngine.h"
#include "platform/dispatch/Dispatch.h"
#include "tools/nnconvert/TfliteConverter.h"
#include "tools/nnconvert/TfliteModel.h"
#include "tools/nnconvert/testing/ModelInputs.h"
#include "vision/core/ModelPackage.h"
#include "vision/core/PackageKeys.h"
#include "inference/core/Net.h"
#include "inference/core/ParallelFor.h"
#include "inference/core/Thrustor.h"
#include "tools/vision-models/support/FacePackage.h"
#include "vision/core/VisionTypes.h"
#include "vision/modules/face/src/Face2.h"
#include "vision/modules/face/src/FaceModuleApi.h"
#include "vision/modules/face/src/FacePredictors.h"
#include "vision/modules/face/src/ModelPredictor.h"
#include "vision/modules/face/src/PredictorContainer.h"
#include "vision/modules/matting/src/PortraitMatting.h"
#include "vision/modules/matting/src/PortraitMattingC.h"

namespace {

// The script's output, made once into a scratch folder removed at exit.
struct Packages {
    std::string dir;
    Packages() {
        std::string out = "/tmp/calv-bench-real-models-XXXXXX";
        if (!mkdtemp(&out[0])) return;
        const std::string cmd = std::string(VISION_MODELS_SCRIPT) + " --nnconvert " + NNCONVERT_PATH + " --vpack " +
                                VPACK_PATH + " --out " + out + " >/dev/null";
        if (std::system(cmd.c_str()) == 0) dir = out;
        else std::system(("rm -rf '" + out + "'").c_str());
    }
    ~Packages() {
        if (!dir.empty()) std::system(("rm -rf '" + dir + "'").c_str());
    }
    std::string read(const std::string& file) const {
        if (dir.empty()) return std::string();
        std::ifstream in(dir + "/" + file, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
};

const Packages& packages() {
    static const Packages p;
    return p;
}

// Both times per frame and their ratio, whose excess over 1 is what the
// module adds around its network.
void ReportModulePerBare(benchmark::State& state, const bench::SideBySide& t) {
    state.counters["module_ms"] = bench::msPerIteration(state, t.ours);
    state.counters["bare_ms"] = bench::msPerIteration(state, t.theirs);
    state.counters["module_per_bare"] = t.theirs > 0 ? t.ours / t.theirs : 0.0;
    state.SetItemsProcessed(state.iterations());
}

// The facade configuration the module uses for a kind-3 model.
VEXONN::Config MattingConfig(const std::string& container, int threads) {
    VEXONN::Config c;
    c.forwardType = VEXONN::FORWARD_CPU;
    c.modelBuffer = reinterpret_cast<const uint8_t*>(container.data());
    c.modelSize = static_cast<int32_t>(container.size());
    c.numThreads = threads;
    c.inputNames = {"data"};
    c.outputNames = {"nn_3"};
    c.reservedMode = 2;
    return c;
}

// The bare network: the same container, its input filled once.
struct Bare {
    std::shared_ptr<VEXONN::VexoNNEngine> engine = VEXONN::EngineFactory::Create();
    std::vector<VEXONN::Tensor> inputs, outputs;
    bool ready = false;

    Bare(const std::string& container, int threads, const cv::Mat& bgr) {
        if (!engine || engine->Init(MattingConfig(container, threads)) != 0 || engine->GetInputConfig(inputs) != 0 ||
            inputs.empty() || inputs[0].dataType != VEXONN::DATA_FLOAT)
            return;
        engine->ReInferShape(inputs[0].h, inputs[0].w);
        if (engine->GetInputConfig(inputs) != 0 || inputs.empty()) return;
        cv::Mat resized;
        cv::resize(bgr, resized, cv::Size(inputs[0].w, inputs[0].h), 0, 0, cv::INTER_LINEAR);
        float* in = static_cast<float*>(inputs[0].data);
        for (size_t i = 0; i < resized.total() * 3; ++i) in[i] = (resized.data[i] - 128) * (1.0f / 128.0f);
        ready = engine->SetInput(inputs) == 0;
    }
    ~Bare() {
        if (engine) engine->Release();
    }
    void run() {
        engine->SetInput(inputs);
        engine->Inference();
        engine->GetOutput(&outputs);
        benchmark::DoNotOptimize(outputs.empty() ? nullptr : outputs[0].data);
    }
};

void BM_MattingNetworkFrame(benchmark::State& state) {
    const int threads = static_cast<int>(state.range(0));
    const std::string pkg = packages().read("matting_subject.pkg");
    std::map<std::string, std::string> entry;
    vorpa::package::ModelPackage reader(vorpa::package::packageKey("matting"));
    const cv::Mat photo = cv::imread(nnconvert::testing::DemoPhotoPath(), cv::IMREAD_COLOR);
    if (pkg.empty() || photo.empty() || reader.InitFromBuf(pkg.data(), static_cast<int>(pkg.size())) != 0 ||
        reader.Extract("subject_v1", entry) != 0 || !entry.count("weight")) {
        state.SkipWithError("no matting package or photo (run scripts/setup-deps)");
        return;
    }
    const std::string& container = entry["weight"];
    Bare bare(container, threads, photo);
    MattingHandle handle = nullptr;
    MP_CreateHandler(&handle);
    auto* module = static_cast<vorpa::PortraitMatting*>(handle);
    if (!bare.ready || !module || MP_InitModelFromBuf(handle, 3, pkg.data(), static_cast<int>(pkg.size())) != 0 ||
        (threads != 1 && module->m_engine->Init(MattingConfig(container, threads)) != 0)) {
        MP_ReleaseHandle(handle);
        state.SkipWithError("the matting model cannot be loaded");
        return;
    }
    cv::Mat bgra;
    cv::cvtColor(photo, bgra, cv::COLOR_BGR2BGRA);
    MP_Args args{};
    args.base.image = bgra.data;
    args.base.pixel_fmt = kPixelFormat_BGRA8888;
    args.base.image_width = bgra.cols;
    args.base.image_height = bgra.rows;
    args.base.image_stride = static_cast<int32_t>(bgra.step[0]);
    args.base.orient = kClockwiseRotate_0;
    std::vector<unsigned char> alpha(bgra.total());
    MP_Ret ret{alpha.data(), 0, 0};
    const long long before = module->inference_count_;
    auto frame = [&] {
        MP_DoPortraitMatting(handle, &args, &ret);
        benchmark::DoNotOptimize(alpha.data());
    };
    for (int i = 0; i < 3; ++i) {
        frame();
        bare.run();
    }
    const bench::SideBySide t = bench::timeSideBySide(state, frame, [&] { bare.run(); });
    // Every frame must have run the network, or the ratio would flatter the module.
    if (module->inference_count_ - before != static_cast<long long>(state.iterations()) + 3)
        state.SkipWithError("the module skipped the network on some frames");
    ReportModulePerBare(state, t);
    MP_ReleaseHandle(handle);
}

BENCHMARK(BM_MattingNetworkFrame)->ArgName("threads")->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_FaceTrackingFrame(benchmark::State& state) {
    const int threads = static_cast<int>(state.range(0));
    const visionmodels::FaceMeshNets nets{packages().read("face_mesh.txt"), packages().read("face_mesh.bin"),
                                          packages().read("face_mesh_det.txt"), packages().read("face_mesh_det.bin")};
    visionmodels::FaceReferences refs;
    std::string error;
    const cv::Mat photo = cv::imread(nnconvert::testing::DemoPhotoPath(), cv::IMREAD_COLOR);
    if (nets.trackText.empty() || photo.empty() || !visionmodels::LoadFaceReferences(refs, error) ||
        refs.find("original") == nullptr) {
        state.SkipWithError("no face networks, references or photo (run scripts/setup-deps)");
        return;
    }
    const visionmodels::FaceReference& ref = *refs.find("original");
    const std::string pkg = visionmodels::FacePackage(nets, refs.meanFace, ref.box, photo.cols, photo.rows);
    void* handle = nullptr;
    vorpa::face2::Face2* face = nullptr;
    if (FS_CreateHandlerFromBuf(0x200001, pkg.data(), static_cast<int>(pkg.size()), &handle) != 0 ||
        (face = vorpa::face2::FaceOfHandle(handle)) == nullptr || face->container() == nullptr ||
        face->container()->basePredictor() == nullptr || FS_SetParam(handle, 1, 1e9f) != 0) {
        FS_ReleaseHandle(handle);
        state.SkipWithError("the face package cannot be loaded");
        return;
    }
    face->container()->basePredictor()->model()->SetThreads(threads);
    face->container()->detectionPredictor()->model()->SetThreads(threads);

    // The bare tracking network on the face crop, its input written once.
    brevalto::Thrustor bare;
    bare.setThreads(threads);
    cv::Mat crop;
    cv::resize(photo(cv::Rect(ref.box)), crop, cv::Size(120, 120), 0, 0, cv::INTER_AREA);
    std::vector<short> input(crop.total() * 3);
    for (size_t i = 0; i < input.size(); ++i) input[i] = static_cast<short>(crop.data[i] - 128);
    if (bare.CreateNet(nets.trackText.c_str(), reinterpret_cast<const signed char*>(nets.trackWeights.data()),
                       static_cast<int64_t>(nets.trackWeights.size()), {"fc_landmark_s1", "prob", "fc_pitch", "fc_yaw"}) != 0) {
        FS_ReleaseHandle(handle);
        state.SkipWithError("the engine refuses the grafted tracking network");
        return;
    }
    bare.setThreads(threads);
    AIFaceInfo info{};
    auto frame = [&] {
        FS_DoPredict(handle, photo.data, kPixelFormat_BGR888, photo.cols, photo.rows, static_cast<int>(photo.step[0]),
                     0, 0x1, &info);
        benchmark::DoNotOptimize(&info);
    };
    auto run = [&] {
        bare.SetInput("data", input.data(), static_cast<int>(input.size() * sizeof(short)));
        bare.Inference();
        benchmark::DoNotOptimize(bare.Extract("fc_landmark_s1").data);
    };
    for (int i = 0; i < 4; ++i) {
        frame();
        run();
    }
    const int64_t detections = face->detectionRuns();
    const bench::SideBySide t = bench::timeSideBySide(state, frame, run);
    if (info.face_count != 1 || face->detectionRuns() != detections)
        state.SkipWithError("the timed frames were not all tracking frames of the one face");
    ReportModulePerBare(state, t);
    FS_ReleaseHandle(handle);
}

BENCHMARK(BM_FaceTrackingFrame)->ArgName("threads")->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseManualTime();

// ---- The networks against the machine's float speed ----

// The calling thread's processor time: on a busy machine it leaves out the
// time other processes held the core, which wall time does not.
double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// OpenBLAS sgemm on one core, in GFLOP/s of processor time (measured once,
// then kept).
double SgemmGflops() {
    static double gflops = [] {
        openblas_set_num_threads(1);
        const int n = 512;
        std::vector<float> a(static_cast<size_t>(n) * n, 0.5f), b(a.size(), 0.25f), c(a.size());
        cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, n, n, n, 1.0f, a.data(), n, b.data(), n, 0.0f,
                    c.data(), n);
        double best = 1e30;
        for (int round = 0; round < 5; ++round) {
            const double t0 = ThreadSeconds();
            for (int k = 0; k < 8; ++k)
                cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, n, n, n, 1.0f, a.data(), n, b.data(), n,
                            0.0f, c.data(), n);
            best = std::min(best, (ThreadSeconds() - t0) / 8);
        }
        return 2.0 * n * n * n / best * 1e-9;
    }();
    return gflops;
}

void BM_Sgemm1Core(benchmark::State& state) {
    openblas_set_num_threads(1);
    const int n = 512;
    std::vector<float> a(static_cast<size_t>(n) * n, 0.5f), b(a.size(), 0.25f), c(a.size());
    for (auto _ : state) {
        cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, n, n, n, 1.0f, a.data(), n, b.data(), n, 0.0f,
                    c.data(), n);
        benchmark::DoNotOptimize(c.data());
    }
    state.counters["gflops"] =
        benchmark::Counter(2.0 * n * n * n * 1e-9 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_Sgemm1Core)->Unit(benchmark::kMillisecond);

// Multiply-adds of a model's convolutions (plain, depthwise, transposed)
// and fully connected layers, from the shapes in its file.
double ModelMultiplyAdds(const nnconvert::TfliteModel& m) {
    double total = 0.0;
    auto count = [&](int32_t t) {
        double n = 1.0;
        for (int32_t d : m.tensors[t].shape) n *= d;
        return n;
    };
    for (const nnconvert::TfliteOperator& op : m.operators) {
        if (op.outputs.empty() || op.inputs.size() < 2) continue;
        const bool custom_transposed = op.code == nnconvert::kOpCustom && op.customName == "Convolution2DTransposeBias";
        if (op.code == nnconvert::kOpConv2D) {
            const auto& w = m.tensors[op.inputs[1]].shape;  // [out, kh, kw, in]
            if (w.size() == 4) total += count(op.outputs[0]) * w[1] * w[2] * w[3];
        } else if (op.code == nnconvert::kOpDepthwiseConv2D) {
            const auto& w = m.tensors[op.inputs[1]].shape;  // [1, kh, kw, channels]
            if (w.size() == 4) total += count(op.outputs[0]) * w[1] * w[2];
        } else if (op.code == nnconvert::kOpTransposeConv || custom_transposed) {
            const int32_t x = custom_transposed ? op.inputs[0] : op.inputs[2];
            const auto& w = m.tensors[op.inputs[1]].shape;  // [out, kh, kw, in]
            if (w.size() == 4) total += count(x) * w[0] * w[1] * w[2];
        }
    }
    return total;
}

struct NetworkRun {
    nnconvert::ConvertedNet net;
    double multiplyAdds = 0.0;
    std::vector<float> input;
    std::string error;
};

const NetworkRun& Network(const nnconvert::testing::PublicModel& spec) {
    static std::mutex mutex;
    static std::map<std::string, NetworkRun> runs;
    std::lock_guard<std::mutex> lock(mutex);
    auto it = runs.find(spec.file);
    if (it != runs.end()) return it->second;
    NetworkRun& r = runs[spec.file];
    nnconvert::TfliteModel model;
    if (!nnconvert::ReadTfliteFile(nnconvert::testing::CachedModelPath(spec.file), model, r.error) ||
        !nnconvert::ConvertTflite(model, nnconvert::ConvertOptions(), r.net, r.error) ||
        !nnconvert::testing::DemoPhotoInput(spec, r.input, &r.error))
        return r;
    r.multiplyAdds = ModelMultiplyAdds(model);
    return r;
}

// Seconds per run of each network on one thread, for per_one_thread.
std::map<std::string, double>& OneThreadSeconds() {
    static std::map<std::string, double> s;
    return s;
}

void BM_Network(benchmark::State& state, nnconvert::testing::PublicModel spec) {
    const int threads = static_cast<int>(state.range(0));
    const NetworkRun& r = Network(spec);
    if (!r.error.empty() || r.input.empty()) {
        state.SkipWithError((std::string(spec.file) + ": " + r.error + " (run scripts/setup-deps)").c_str());
        return;
    }
    const double sgemm = SgemmGflops();
    brevalto::Thrustor t;
    t.setThreads(threads);
    if (t.CreateNet(r.net.text.c_str(), reinterpret_cast<const signed char*>(r.net.weights.data()),
                    static_cast<int64_t>(r.net.weights.size()), r.net.outputNames) != 0) {
        state.SkipWithError("the engine refuses the converted network");
        return;
    }
    t.setThreads(threads);
    const std::string& in = r.net.inputNames[0];
    auto run = [&] {
        t.SetInput(in, r.input.data(), static_cast<int>(r.input.size() * sizeof(float)));
        t.Inference();
        benchmark::DoNotOptimize(t.Extract(r.net.outputNames[0]).data);
    };
    for (int i = 0; i < 3; ++i) run();
    const int64_t splits = brevalto::SplitLoopCount();
    double seconds = 0.0, processor = 0.0, best = 1e30;
    for (auto _ : state) {
        const double c0 = ThreadSeconds();
        const auto t0 = std::chrono::steady_clock::now();
        run();
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        processor += ThreadSeconds() - c0;
        best = std::min(best, s);
        state.SetIterationTime(s);
        seconds += s;
    }
    const double per_run = seconds / static_cast<double>(state.iterations());
    // Layers whose loops went to the workers, per run (0: the run is the
    // one-thread run, whatever the thread count).
    state.counters["split_loops"] =
        static_cast<double>(brevalto::SplitLoopCount() - splits) / static_cast<double>(state.iterations());
    if (threads == 1) OneThreadSeconds()[spec.file] = per_run;
    const double gflops = 2.0 * r.multiplyAdds / per_run * 1e-9;
    state.counters["gflops"] = gflops;
    state.counters["of_sgemm"] = gflops / sgemm;
    if (threads == 1) {
        // One thread runs inline: its processor time is the network's.
        const double cpu_gflops = 2.0 * r.multiplyAdds / (processor / static_cast<double>(state.iterations())) * 1e-9;
        state.counters["gflops_cpu"] = cpu_gflops;
        state.counters["of_sgemm_cpu"] = cpu_gflops / sgemm;
    }
    // The fastest run: the one least disturbed by other processes.
    state.counters["of_sgemm_best"] = 2.0 * r.multiplyAdds / best * 1e-9 / sgemm;
    state.counters["sgemm_gflops"] = sgemm;
    state.counters["mflop"] = 2.0 * r.multiplyAdds * 1e-6;
    const auto one = OneThreadSeconds().find(spec.file);
    if (one != OneThreadSeconds().end()) state.counters["per_one_thread"] = per_run / one->second;
    state.SetItemsProcessed(state.iterations());
}

void NetworkThreads(benchmark::internal::Benchmark* b) {
    b->ArgName("threads")->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseManualTime();
}

BENCHMARK_CAPTURE(BM_Network, face_detector, nnconvert::testing::kFaceDetectorModel)->Apply(NetworkThreads);
BENCHMARK_CAPTURE(BM_Network, face_mesh, nnconvert::testing::kFaceMeshModel)->Apply(NetworkThreads);
BENCHMARK_CAPTURE(BM_Network, selfie_segmenter, nnconvert::testing::kSelfieSegmenterModel)->Apply(NetworkThreads);
BENCHMARK_CAPTURE(BM_Network, pose_landmarks, nnconvert::testing::kPoseLandmarkModel)->Apply(NetworkThreads);

// ---- The cost of one parallel loop ----

// An empty loop cut into one piece per thread of an N-thread network (the
// caller and N - 1 workers), timed in batches of 1000 loops; the peer is the
// same loop's pieces on the platform's global dispatch queue.  Counters:
// us_per_loop and queue_us_per_loop, queue_per_ours (above 1: ours is
// cheaper).
class EmptyBody : public brevalto::ThreadLoopBody {
public:
    void operator()(const brevalto::Range& r) const override { benchmark::DoNotOptimize(r.start); }
};

void QueuePiece(void* context, size_t i) {
    (*static_cast<const EmptyBody*>(context))(brevalto::Range(static_cast<int>(i), static_cast<int>(i) + 1));
}

void BM_EmptyParallelLoop(benchmark::State& state) {
    const int threads = static_cast<int>(state.range(0));
    constexpr int kLoops = 1000;
    brevalto::Net net;
    net.setThreads(threads);
    const EmptyBody body;
    using namespace platform::dispatch;
    const auto ours = [&] {
        for (int i = 0; i < kLoops; ++i) brevalto::ThreadFor(&net, body, brevalto::Range(0, threads));
    };
    const auto queue = [&] {
        for (int i = 0; i < kLoops; ++i)
            dispatch_apply_f(static_cast<size_t>(threads), dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT, 0),
                             const_cast<EmptyBody*>(&body), QueuePiece);
    };
    ours();
    queue();
    const bench::SideBySide t = bench::timeSideBySide(state, ours, queue);
    const double loops = static_cast<double>(state.iterations()) * kLoops;
    state.counters["us_per_loop"] = t.ours / loops * 1e6;
    state.counters["queue_us_per_loop"] = t.theirs / loops * 1e6;
    state.counters["queue_per_ours"] = t.ours > 0 ? t.theirs / t.ours : 0;
}

BENCHMARK(BM_EmptyParallelLoop)->ArgName("threads")->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseManualTime();

// ---- Face frames at 640 x 480 ----

void BM_FaceFrame640(benchmark::State& state, bool detection) {
    const int threads = static_cast<int>(state.range(0));
    const visionmodels::FaceMeshNets nets{packages().read("face_mesh.txt"), packages().read("face_mesh.bin"),
                                          packages().read("face_mesh_det.txt"), packages().read("face_mesh_det.bin")};
    const visionmodels::FaceDetectorNet detector{packages().read("face_detector.txt"),
                                                 packages().read("face_detector.bin")};
    visionmodels::FaceReferences refs;
    std::string error;
    const cv::Mat photo = cv::imread(nnconvert::testing::DemoPhotoPath(), cv::IMREAD_COLOR);
    if (nets.trackText.empty() || detector.text.empty() || photo.empty() ||
        !visionmodels::LoadFaceReferences(refs, error)) {
        state.SkipWithError("no face networks, references or photo (run scripts/setup-deps)");
        return;
    }
    cv::Mat frame(480, 640, CV_8UC3, cv::Scalar(128, 128, 128));
    cv::resize(photo, frame(cv::Rect(80, 0, 480, 480)), cv::Size(480, 480), 0, 0, cv::INTER_AREA);
    const std::string pkg = visionmodels::FacePackage(nets, refs.meanFace, detector);
    void* handle = nullptr;
    vorpa::face2::Face2* face = nullptr;
    if (FS_CreateHandlerFromBuf(0x200001, pkg.data(), static_cast<int>(pkg.size()), &handle) != 0 ||
        (face = vorpa::face2::FaceOfHandle(handle)) == nullptr || face->container() == nullptr ||
        face->container()->basePredictor() == nullptr) {
        FS_ReleaseHandle(handle);
        state.SkipWithError("the face package cannot be loaded");
        return;
    }
    face->container()->basePredictor()->model()->SetThreads(threads);
    face->container()->detectionPredictor()->model()->SetThreads(threads);
    AIFaceInfo info{};
    auto run = [&] {
        FS_DoPredict(handle, frame.data, kPixelFormat_BGR888, frame.cols, frame.rows, static_cast<int>(frame.step[0]),
                     0, 0x1, &info);
        benchmark::DoNotOptimize(&info);
    };
    // Found first, then the frames to time.
    for (int i = 0; i < 6; ++i) run();
    if (FS_SetParam(handle, 1, detection ? 1.0f : 1e9f) != 0) {
        FS_ReleaseHandle(handle);
        state.SkipWithError("the detector interval cannot be set");
        return;
    }
    run();
    const int64_t before = face->detectionRuns();
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        run();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    const int64_t detections = face->detectionRuns() - before;
    if (info.face_count != 1 || detections != (detection ? static_cast<int64_t>(state.iterations()) : 0))
        state.SkipWithError("the timed frames were not all of the kind asked for, with the one face");
    state.counters["faces"] = info.face_count;
    state.SetItemsProcessed(state.iterations());
    FS_ReleaseHandle(handle);
}

BENCHMARK_CAPTURE(BM_FaceFrame640, tracking, false)->Apply(NetworkThreads);
BENCHMARK_CAPTURE(BM_FaceFrame640, detection, true)->Apply(NetworkThreads);

}  // namespace
