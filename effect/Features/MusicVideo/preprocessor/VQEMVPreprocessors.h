#pragma once
// Preprocessors of music-video clip inputs: each runs one algorithm or
// sticker configuration of the template over the current inputs and
// publishes a texture, a script-facing result or a JSON text.
//
// Made by the preprocessing manager per time range; frame thread only.
// Failures are a false result and one log line; nothing throws.

#include <memory>
#include <string>
#include <vector>

#include "effect/Features/MusicVideo/parser/VQEMVRecords.h"
#include "effect/api/vqe_effect_mv_types.h"
#include "effect/base/VqeRequirement.h"

namespace cv {
class Mat;
}
class BaseLuaObject;

namespace VQE {

class EffectManager;

enum MVPreprocInputKind : int {
    MV_PREPROC_INPUT_PATH = 1,
    MV_PREPROC_INPUT_TEXTURE = 2,
    MV_PREPROC_INPUT_JSON = 3,
};

struct MVPreprocInputST {
    explicit MVPreprocInputST(int k) : kind(k) {}
    virtual ~MVPreprocInputST() = default;
    int kind;
};

struct MVPreprocPathInputST : MVPreprocInputST {
    MVPreprocPathInputST(std::string k, std::string p)
        : MVPreprocInputST(MV_PREPROC_INPUT_PATH), key(std::move(k)), path(std::move(p)) {}
    std::string key;
    std::string path;
};

struct MVPreprocTextureInputST : MVPreprocInputST {
    explicit MVPreprocTextureInputST(const vqe_mv_input_resource_st& r)
        : MVPreprocInputST(MV_PREPROC_INPUT_TEXTURE), resource(r) {}
    vqe_mv_input_resource_st resource;
};

struct MVPreprocJSONInput : MVPreprocInputST {
    MVPreprocJSONInput(std::string k, std::string j)
        : MVPreprocInputST(MV_PREPROC_INPUT_JSON), key(std::move(k)), json(std::move(j)) {}
    std::string key;
    std::string json;
};

using MVPreprocInputs = std::vector<std::shared_ptr<MVPreprocInputST>>;

enum MVPreprocOutputKind : int {
    MV_PREPROC_OUTPUT_TEXTURE = 1,
    MV_PREPROC_OUTPUT_ALGORITHM_RESULT = 2,
    MV_PREPROC_OUTPUT_JSON = 3,
};

struct MVPreprocOutput {
    MVPreprocOutput(int k, std::shared_ptr<MVBasePreprocessorConfigST> c) : kind(k), config(std::move(c)) {}
    virtual ~MVPreprocOutput() = default;
    int kind;
    std::shared_ptr<MVBasePreprocessorConfigST> config;
};

struct MVPreprocTextureOutput : MVPreprocOutput {
    explicit MVPreprocTextureOutput(std::shared_ptr<MVBasePreprocessorConfigST> c)
        : MVPreprocOutput(MV_PREPROC_OUTPUT_TEXTURE, std::move(c)) {}
    unsigned int texture = 0;
    int width = 0;
    int height = 0;
    std::string name;
};

// A local algorithm's script-facing result object; shared with the
// manager, which keeps it for still pictures and publishes its address.
struct MVPreprocAlgorithmResultOutput : MVPreprocOutput {
    explicit MVPreprocAlgorithmResultOutput(std::shared_ptr<MVBasePreprocessorConfigST> c)
        : MVPreprocOutput(MV_PREPROC_OUTPUT_ALGORITHM_RESULT, std::move(c)) {}
    std::shared_ptr<BaseLuaObject> result;
};

struct MVPreprocJSONOutput : MVPreprocOutput {
    explicit MVPreprocJSONOutput(std::shared_ptr<MVBasePreprocessorConfigST> c)
        : MVPreprocOutput(MV_PREPROC_OUTPUT_JSON, std::move(c)) {}
    std::string key;
    std::string json;
};

class VQEMVBasePreprocessor {
public:
    explicit VQEMVBasePreprocessor(EffectManager* effectManager) : m_effectManager(effectManager) {}
    virtual ~VQEMVBasePreprocessor() = default;
    VQEMVBasePreprocessor(const VQEMVBasePreprocessor&) = delete;
    VQEMVBasePreprocessor& operator=(const VQEMVBasePreprocessor&) = delete;

    virtual void initWithConfig(const std::shared_ptr<MVBasePreprocessorConfigST>& config) { m_config = config; }
    virtual bool process(const MVPreprocInputs& inputs) = 0;
    std::shared_ptr<MVPreprocOutput> getOutput() const { return m_output; }
    int getInputRid() const { return m_config ? m_config->rid : -1; }
    int getOutputRid() const { return m_config ? m_config->outRid : -1; }
    bool isVideoInput() const { return m_config && m_config->isVideoInput; }
    const std::shared_ptr<MVBasePreprocessorConfigST>& config() const { return m_config; }

protected:
    const MVPreprocTextureInputST* findTextureInput(const MVPreprocInputs& inputs) const;

    EffectManager* m_effectManager;
    std::shared_ptr<MVBasePreprocessorConfigST> m_config;
    std::shared_ptr<MVPreprocOutput> m_output;
};

// A server's mask (or the template's default) merged into the user's picture.
class VQEMVServerAlgoPreprocessor : public VQEMVBasePreprocessor {
public:
    static constexpr int kForegroundThreshold = 6;

    using VQEMVBasePreprocessor::VQEMVBasePreprocessor;
    void initWithConfig(const std::shared_ptr<MVBasePreprocessorConfigST>& config) override;
    bool process(const MVPreprocInputs& inputs) override;
    // Where the source picture may come from: a relative path inside the
    // template folder, an absolute one only when the app handed it in.
    void setSourceRule(std::string templateFolder, std::vector<std::string> appPaths) {
        m_templateFolder = std::move(templateFolder);
        m_appPaths = std::move(appPaths);
    }
    // The file to read for the configuration's source, or false when the
    // path is refused.
    bool sourcePath(const std::string& path, std::string& out) const;

    struct Box {
        float anchorX = 0, anchorY = 0, scaleX = 0, scaleY = 0;
    };
    // The box of the mask's foreground (first byte of each pixel >= 6) as
    // centre and size relative to the picture; the whole picture when the
    // foreground has no extent.  False for an empty mask.
    static bool getAnchorAndScale(const unsigned char* pixels, int width, int height, int bytesPerPixel, Box& box);
    // The source (3 or 4 channels) with a new alpha from the mask (1, 3 or 4
    // channels), aligned by the configuration; false with a line otherwise.
    static bool mergedImageOnCPU(const cv::Mat& source, const cv::Mat& mask, const Box& box, int maskMergeMode,
                                 int targetAlignMode, cv::Mat& out);

private:
    std::string m_templateFolder;
    std::vector<std::string> m_appPaths;
};

// A server's JSON answer, published in the render cache by the manager.
class VQEMVServerAlgoJSONPreprocessor : public VQEMVBasePreprocessor {
public:
    using VQEMVBasePreprocessor::VQEMVBasePreprocessor;
    void initWithConfig(const std::shared_ptr<MVBasePreprocessorConfigST>& config) override;
    bool process(const MVPreprocInputs& inputs) override;
};

// Runs one of the engine's own detectors over one input and publishes its
// result's script object.  A still picture without a face gets a second run
// with the device turned upside down.
class VQEMVLocalAlgoPreprocessor : public VQEMVBasePreprocessor {
public:
    using VQEMVBasePreprocessor::VQEMVBasePreprocessor;
    void initWithConfig(const std::shared_ptr<MVBasePreprocessorConfigST>& config) override;
    bool process(const MVPreprocInputs& inputs) override;
    // Detector runs of the last process (1 or 2).
    int lastRunCount() const { return m_lastRunCount; }

private:
    bool runOnce(const vqe_mv_input_resource_st& input);
    void dispatchAlgorithmResult();

    VqeRequirement m_requirement;
    int m_lastRunCount = 0;
};

// Renders a sticker package over one input into a texture of its own.
class VQEMVStickerPreprocessor : public VQEMVBasePreprocessor {
public:
    using VQEMVBasePreprocessor::VQEMVBasePreprocessor;
    void initWithConfig(const std::shared_ptr<MVBasePreprocessorConfigST>& config) override;
    bool process(const MVPreprocInputs& inputs) override;
    // Renders of the last run (1 + the repeats).
    int lastRenderCount() const { return m_lastRenderCount; }
    // How long a run waits for the sticker package's resources (microseconds, as the seek's budget).
    void setLoadBudget(int microseconds) { m_loadBudget = microseconds; }

private:
    bool m_firstRun = true;
    int m_loadBudget = 0;
    int m_lastRenderCount = 0;
};

// Face detection set up for a still picture (not a video input) or a video,
// recreated when its mode changes.
void prepareImageMode(EffectManager& effectManager, bool isVideoInput);

}  // namespace VQE
