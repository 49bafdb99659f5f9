#pragma once

#include "bench/detector/FeatureMatrix.h"
#include "bench/detector/FldEnsemble.h"

#include <cstdint>
#include <vector>

namespace quillmere::detector {

enum class Classifier
{
    Logistic, // L2-regularised logistic regression, its weight chosen by inner cross-validation
    Ensemble, // Fisher linear discriminants on random subspaces (FldEnsemble.h)
};

[[nodiscard]] const char* ClassifierName(Classifier classifier);

struct CrossValidationOptions
{
    Classifier classifier = Classifier::Logistic;
    EnsembleOptions ensemble;
    // Photographs drawn with replacement for the 95 % intervals; 0 leaves them out.
    int resamplings = 200;
    int folds = 5;       // groups are dealt into this many folds
    int repetitions = 5; // each with its own shuffle of the groups
    std::uint64_t seed = 22;
    // Regularisation weights tried; the one with the best AUC in an inner
    // grouped cross-validation on the training groups is used.
    std::vector<double> lambdas = {1, 10, 100, 1000, 10000};
    int innerFolds = 3;
};

// Mean and sample standard deviation over the repetitions, and a 95 %
// interval over resamplings of the photographs (the test scores of every
// repetition pooled, whole photographs drawn with replacement).
struct DetectionScore
{
    double auc = 0.5;
    double aucSpread = 0;
    double pe = 0.5;
    double peSpread = 0;
    double aucLow = 0.5;
    double aucHigh = 0.5;
    double peLow = 0.5;
    double peHigh = 0.5;
};

// Grouped cross-validation of the logistic regression: the samples of one
// group (the crops of one photograph, covers and stego alike) are always on
// the same side, so the classifier never scores a photo it has seen. Each
// repetition pools the test scores of its folds into one AUC and one P_E.
// `labels` are 0 (cover) or 1 (stego), `groups` any integers; there must be
// at least `folds` groups and both labels in every training set.
[[nodiscard]] DetectionScore CrossValidate(const FeatureMatrix& features, const std::vector<int>& labels,
                                           const std::vector<int>& groups, const CrossValidationOptions& options);

// Trains once on the samples of the groups in `trainGroups` and scores all
// the others: the figures of photographs the classifier has never seen, with
// intervals over resamplings of the test photographs (the spreads are 0).
[[nodiscard]] DetectionScore HeldOut(const FeatureMatrix& features, const std::vector<int>& labels,
                                     const std::vector<int>& groups, const std::vector<int>& trainGroups,
                                     const CrossValidationOptions& options);

// The 95 % interval of AUC and P_E of `scores` when whole groups are drawn with replacement.
void ResampledIntervals(const std::vector<double>& scores, const std::vector<int>& labels,
                        const std::vector<int>& groups, int resamplings, std::uint64_t seed, DetectionScore& score);

} // namespace quillmere::detector
