#pragma once
// Loads a model (compiling a model file and moving the result into the model
// cache when needed), offers the prediction calls of the CoreML run object
// and manages the cache folders under the application's home folder.
//
// Cache names are a model file's last path component; an empty name, "."
// or "..", or one with a separator, is refused, so nothing outside the cache
// folder is ever removed or written.
#include <memory>
#include <string>
#include <vector>

#include "nn_interface/NNInterfaceImpl/src/CoreML/ComnModelImgOutput.h"
#include "nn_interface/NNInterfaceImpl/src/CoreML/ComnModelInput.h"
#include "nn_interface/NNInterfaceImpl/src/CoreML/ComnModelOutput.h"
#include "platform/coreml/CoreML.h"

class ComnModel {
public:
    using MultiArrayPtr = std::shared_ptr<platform::coreml::MultiArray>;
    using Error = platform::coreml::Error;

    // Three load attempts 1 ms apart; null with the error handed back.
    static std::shared_ptr<ComnModel> initWithContentsOfURL(const std::string& url, Error* error);
    // Loads a compiled folder with a configuration (system version 12 on).
    static std::shared_ptr<ComnModel> initWithContentsOfURL(const std::string& url,
                                                            const platform::coreml::ModelConfiguration& configuration,
                                                            Error* error);
    // Refused: a model needs a file.
    static std::shared_ptr<ComnModel> init();
    static std::shared_ptr<ComnModel> initWithConfiguration(const platform::coreml::ModelConfiguration& configuration,
                                                            Error* error);
    ~ComnModel();

    // Loads `url` (a compiled folder, or a model file to compile; with
    // isHaveModel a model file's cached folder is loaded without compiling).
    bool loadModel(const std::string& url, bool isHaveModel, Error* error);

    std::shared_ptr<ComnModelOutput> predictionFromFeatures(const platform::coreml::FeatureProvider& input,
                                                            Error* error);
    std::shared_ptr<ComnModelOutput> predictionFromFeatures(const platform::coreml::FeatureProvider& input,
                                                            const platform::coreml::PredictionOptions& options,
                                                            Error* error);
    std::shared_ptr<ComnModelOutput> predictionFromPlaceholder(MultiArrayPtr input, Error* error);
    std::shared_ptr<ComnModelOutput> predictionFromPlaceholderArr(const std::vector<MultiArrayPtr>& inputs,
                                                                  Error* error);
    std::shared_ptr<ComnModelOutput> predictionFromData(platform::cv::PixelBuffer* input, Error* error);
    std::shared_ptr<ComnModelImgOutput> predictionImgFromFeatures(const platform::coreml::FeatureProvider& input,
                                                                  Error* error);
    // Also kept in imgOutput.
    std::shared_ptr<ComnModelImgOutput> predictionImgFromDatas(const platform::coreml::FeatureProvider& input,
                                                               Error* error);
    std::shared_ptr<ComnModelImgOutput> predictionImgFromPlaceholder(MultiArrayPtr input, Error* error);
    std::shared_ptr<ComnModelImgOutput> predictionImgOutputFromPlaceholderArr(const std::vector<MultiArrayPtr>& inputs,
                                                                              Error* error);
    // The output buffer, kept in outPixelBuffer and returned with a reference
    // for the caller (null on failure).
    platform::cv::PixelBuffer* predictionImgFromData(platform::cv::PixelBuffer* input, Error* error);
    platform::cv::PixelBuffer* predictionImgFromPlaceholderArr(const std::vector<MultiArrayPtr>& inputs,
                                                               Error* error);
    // One output per result that carries a multi-array.
    std::vector<std::shared_ptr<ComnModelOutput>> predictionsFromInputs(
        const std::vector<platform::coreml::FeatureProviderPtr>& inputs,
        const platform::coreml::PredictionOptions& options, Error* error);

    static MultiArrayPtr getMulArrayFromFeatureProvider(const platform::coreml::FeatureProvider& provider);
    static platform::cv::PixelBuffer* getPixelBufferFromFeatureProvider(
        const platform::coreml::FeatureProvider& provider);
    std::string getFeatureName() const;
    std::vector<std::string> getFeatureNameArr() const;

    // Archive handling is not part of this build: both succeed doing nothing.
    static bool zipFileAtPath(const std::string& path, const std::string& destination);
    static bool unzipFileAtPath(const std::string& path, const std::string& destination);

    // The two cache folders, created when missing.
    static std::string cacheModleDirPath();
    static std::string cacheZipDirPath();
    // Paths inside the caches; empty for a refused name.
    static std::string applicationLibirayDirectory(const std::string& name);
    static std::string applicationLibirayDirectory(const std::string& name, const std::string& suffix);
    static std::string applicationZipDirectory(const std::string& name);
    // The user Library folder plus the name, created when missing.
    static std::string getSaveZipLibirayDir(const std::string& name);
    static bool clearAllCache();
    // Moves a compiled folder to the model cache under `name` (replacing what
    // is there); the new path, or empty.
    static std::string moveModelcToNewUrl(const std::string& compiled, const std::string& modelName);
    static bool isSafeCacheName(const std::string& name);

    const std::shared_ptr<platform::coreml::Model>& model() const { return m_model; }

    std::string input_feature_name;
    std::shared_ptr<ComnModelImgOutput> imgOutput;
    platform::cv::PixelBuffer* outPixelBuffer = nullptr;

private:
    ComnModel() = default;
    bool loadCompiled(const std::string& folder, double startSeconds, Error* error);
    bool loadCompiledOrThrow(const std::string& folder, double startSeconds, Error* error);
    void keepOutPixelBuffer(platform::cv::PixelBuffer* buffer);

    std::shared_ptr<platform::coreml::Model> m_model;
};
