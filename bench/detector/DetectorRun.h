#pragma once

#include "bench/detector/CropSet.h"
#include "bench/detector/EmbeddingCases.h"
#include "bench/detector/FeatureSet.h"
#include "bench/detector/GroupedCrossValidation.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace quillmere::detector {

struct DetectorSettings
{
    std::vector<double> payloads = {0.05, 0.1, 0.2, 0.4}; // bits per colour byte
    std::vector<FeatureSet> featureSets = {FeatureSet::Spam, FeatureSet::SpamRich};
    std::vector<Classifier> classifiers = {Classifier::Logistic};
    CrossValidationOptions validation;
    // With this many photographs or more in all, a second measurement trains
    // on this many (drawn by the seed) and tests on the rest; 0: none.
    std::size_t heldOutTrainPhotos = 0;
    unsigned threads = 2;
};

struct DetectorRow
{
    std::string key;    // the case's
    std::string method; // its name
    double payload = 0;
    std::size_t crops = 0; // those the method did not refuse, each as cover and as stego
    // One per feature set and classifier, the classifiers of a set together, in the settings' order.
    std::vector<DetectionScore> scores;
    std::vector<DetectionScore> heldOut; // the same from the held-out split, when measured
};

// Computes every crop's features as a cover, then for each case and payload
// as stego (each crop with its own random stream from the seed, the case's
// key, the payload and the crop's name, so that a row repeats, whatever else
// the run measures), and cross-validates cover against
// stego per feature set. A crop the method refuses (too flat for the
// payload) leaves that row, cover and all. Progress lines go to `progress`
// when not null. False with `error` set when an embedding fails, too few
// photographs are left, or a feature vector has the wrong size or a value
// that is not finite.
[[nodiscard]] bool RunDetector(const std::vector<Crop>& crops, const std::vector<EmbeddingCase>& cases,
                               const DetectorSettings& settings, std::vector<DetectorRow>& rows, std::string& error,
                               std::FILE* progress);

// Cross-validates the covers' features against the stego samples' of the
// crops not `refused` (a refused crop leaves with its cover), the crops of
// one photograph (`photos`) in one group, once per feature count (each set
// a prefix of the vectors) and classifier. `used` gets the crops kept; with
// `heldOut` not null and the settings asking for it, the held-out split is
// measured too (empty when too few photographs). False with `error` set when
// fewer photographs than folds are left.
[[nodiscard]] bool ScorePairs(const std::vector<std::vector<double>>& cover,
                              const std::vector<std::vector<double>>& stego, const std::vector<char>& refused,
                              const std::vector<int>& photos, const std::vector<std::size_t>& featureCounts,
                              const DetectorSettings& settings, std::size_t& used, std::vector<DetectionScore>& scores,
                              std::string& error, std::vector<DetectionScore>* heldOut = nullptr);

// Column headings and cells of one score: AUC and P_E, mean ± sd [95 % interval].
[[nodiscard]] std::string FormatScoreCells(const DetectionScore& score, bool withSpread);

// The results as a Markdown table: method, payload, crops, then AUC and P_E
// (mean +- sd [interval]) per feature set and classifier, and the held-out
// split's when measured.
[[nodiscard]] std::string FormatResults(const DetectorSettings& settings, const std::vector<DetectorRow>& rows);

} // namespace quillmere::detector
