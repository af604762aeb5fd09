#pragma once
// The public run object of the inference engine: a thin guard around one
// network that turns its results into 0 / -1 codes and blob views.  Every
// operation except building and the thread count answers with its "not
// built" value until CreateNet succeeds (and again after a failed one).
#include <cstdint>
#include <string>
#include <vector>

namespace brevalto {

class Net;

// Printed once when the library loads.
inline constexpr const char* kEngineVersion = "2.7.16.0629";

// A borrowed view of one blob, valid until the network is rebuilt, reshaped
// or destroyed; all zero when there is no such blob.
struct LayerOutput {
    void* data = nullptr;
    int32_t num = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t channel = 0;
    int32_t type = 0;
    int32_t fl = 0;
};
static_assert(sizeof(LayerOutput) == 32, "callers read the view as a 32-byte record");

class Thrustor {
public:
    Thrustor();
    virtual ~Thrustor();
    Thrustor(const Thrustor&) = delete;
    Thrustor& operator=(const Thrustor&) = delete;

    // 0, or -1 for a null text or weight pointer or a failed build.
    int CreateNet(const char* text, const signed char* weights, const std::vector<std::string>& outputs);
    // As above with the weight buffer's length: no read leaves the buffer.
    int CreateNet(const char* text, const signed char* weights, int64_t weightBytes,
                  const std::vector<std::string>& outputs);
    int SetInput(const std::string& name, const void* data, int bytes, int unused1 = 0, int unused2 = 0);
    int ReInferShape(int width, int height);
    int Inference();
    void VerifyNetParamters();
    int GetWeightLen();
    LayerOutput Extract(const std::string& name);
    int getLayers();
    int SkipLayer(const std::string& name);
    void setThreads(int n);
    LayerOutput getOutput();
    void InferenceBenchmark(int) {}

    Net& net() { return *net_; }

private:
    int Build(const char* text, const signed char* weights, int64_t weightBytes,
              const std::vector<std::string>& outputs);

    Net* net_;
};

void ThrustorEnforceCPURuntime(Thrustor* thrustor);
// True when the built network runs on a GPU runtime (false without one).
bool ThrustorGpuInUse(Thrustor* thrustor);
void ThrustorDefaultInSize(Thrustor* thrustor, int& height, int& width);
LayerOutput ThrustorGetInput(Thrustor* thrustor);
// Each entry {width, height} re-shapes input layer i; more entries than
// input layers, or an entry without both numbers, is refused with -1.
int ThrustorReInferShape(Thrustor* thrustor, const std::vector<std::vector<int>>& shapes);
void ThrustorReset(Thrustor* thrustor);

}  // namespace brevalto
