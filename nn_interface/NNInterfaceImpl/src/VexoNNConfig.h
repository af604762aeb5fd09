#pragma once
// The records in which a caller describes a model to the neural-network
// facade: the back-end choice, the element types and the configuration.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace VEXONN {

// Back-end choice.  Display names and back ends live in NetworkFactory.
enum ForwardType : int32_t {
    FORWARD_CPU = 0,
    FORWARD_GPU = 1,
    FORWARD_DSP = 2,
    FORWARD_NPU = 3,
    FORWARD_AUTO = 4,
    FORWARD_METAL = 5,
    FORWARD_GPU_6 = 6,
    FORWARD_GPU_7 = 7,
    FORWARD_GPU_8 = 8,
    FORWARD_CUDA = 9,
    FORWARD_COREML = 10,
};

// Element types; the byte width of each is DataTypeWidth.
enum DataType : int32_t {
    DATA_INT8 = 0,
    DATA_FIX8 = 1,   // 8-bit fixed-point blob of the CPU engine
    DATA_FIX16 = 2,  // 16-bit fixed-point blob of the CPU engine
    DATA_INT16 = 3,
    DATA_FLOAT = 4,
    DATA_HALF = 5,
    DATA_DOUBLE = 6,
};

// Byte width of a data type, 0 for a value outside the table.
int DataTypeWidth(int32_t type);

using LogCallback = std::function<void(int level, const char* tag, const char* message)>;

struct Config {
    ForwardType forwardType = FORWARD_AUTO;
    // The model container, or for CoreML the NUL-terminated path of a model
    // file.  Borrowed: the caller keeps it alive while the engine lives.
    const uint8_t* modelBuffer = nullptr;
    int32_t modelSize = 0;
    bool verifyModel = false;
    int32_t numThreads = 1;
    std::string oclPath = "./";
    std::string auxPath = "./";
    std::vector<std::string> inputNames;
    std::vector<std::string> outputNames;
    std::string reservedText;
    uint64_t reservedWord = 0;
    std::vector<uint8_t> reservedBytes;
    uint64_t reservedMode = 1;

    // Process-wide receiver of every facade log line; empty means silence.
    static LogCallback mLogCallback;
};

}  // namespace VEXONN
