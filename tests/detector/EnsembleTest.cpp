#include "bench/detector/FldEnsemble.h"
#include "bench/detector/GroupedCrossValidation.h"
#include "bench/detector/Metrics.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace quillmere::detector {
namespace {

struct Samples
{
    FeatureMatrix features;
    std::vector<int> labels;
    std::vector<int> groups;
};

// Many noise features; stego samples are shifted by `signal` along the
// first `informative` of them (by -signal in the groups listed in `flipped`).
Samples Synthetic(int groups, int perGroup, std::size_t cols, std::size_t informative, double signal, unsigned seed,
                  const std::vector<int>& flipped = {})
{
    std::mt19937 rng(seed);
    std::normal_distribution<double> normal;
    Samples s;
    s.features.cols = cols;
    for (int g = 0; g < groups; ++g) {
        const bool flip = std::find(flipped.begin(), flipped.end(), g) != flipped.end();
        for (int i = 0; i < perGroup; ++i) {
            for (int label = 0; label < 2; ++label) {
                std::vector<double> row(cols);
                for (std::size_t f = 0; f < cols; ++f) {
                    row[f] = normal(rng) * (1.0 + static_cast<double>(f % 5)) +
                             (label == 1 && f < informative ? (flip ? -signal : signal) : 0.0);
                }
                s.features.Append(row);
                s.labels.push_back(label);
                s.groups.push_back(g);
            }
        }
    }
    return s;
}

std::vector<std::size_t> AllRows(const Samples& s)
{
    std::vector<std::size_t> rows(s.labels.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows[i] = i;
    }
    return rows;
}

TEST(FldEnsembleTest, SeparatesWeakSignalSpreadOverManyFeatures)
{
    // No single feature separates well; their sum does.
    const Samples train = Synthetic(10, 10, 400, 200, 0.5, 1);
    CFldEnsemble ensemble;
    EnsembleOptions options;
    ensemble.Train(train.features, AllRows(train), train.labels, options);
    EXPECT_LT(ensemble.OutOfBagError(), 0.2);
    EXPECT_GE(ensemble.Learners(), options.minLearners);
    EXPECT_LE(ensemble.Learners(), options.maxLearners);
    EXPECT_LE(ensemble.Subspace(), train.labels.size() / 2);

    const Samples test = Synthetic(4, 10, 400, 200, 0.5, 2);
    std::vector<double> scores;
    int wrong = 0;
    for (std::size_t i = 0; i < test.labels.size(); ++i) {
        scores.push_back(ensemble.Score(test.features.Row(i)));
        wrong += ensemble.Vote(test.features.Row(i)) != test.labels[i] ? 1 : 0;
    }
    EXPECT_GT(RocAuc(scores, test.labels), 0.95);
    EXPECT_LT(wrong, static_cast<int>(test.labels.size()) / 5);
}

TEST(FldEnsembleTest, OutOfBagErrorOfPureNoiseIsNearChance)
{
    const Samples noise = Synthetic(10, 10, 300, 0, 0.0, 3);
    CFldEnsemble ensemble;
    ensemble.Train(noise.features, AllRows(noise), noise.labels, EnsembleOptions{});
    EXPECT_GT(ensemble.OutOfBagError(), 0.3);
}

// The held-out split trains on the listed photographs only: where the
// others' stego samples move the other way, the test AUC is far below 0.5.
TEST(HeldOutTest, TrainsOnTheGivenGroupsAndTestsTheRest)
{
    const Samples s = Synthetic(10, 8, 20, 3, 2.0, 4, {7, 8, 9});
    for (const Classifier classifier : {Classifier::Logistic, Classifier::Ensemble}) {
        CrossValidationOptions options;
        options.classifier = classifier;
        options.resamplings = 100;
        const DetectionScore kept = HeldOut(s.features, s.labels, s.groups, {0, 1, 2, 3, 4, 5, 6}, options);
        EXPECT_LT(kept.auc, 0.1) << ClassifierName(classifier);
        EXPECT_LE(kept.aucLow, kept.auc);
        EXPECT_GE(kept.aucHigh, kept.auc);
        const DetectionScore same = HeldOut(s.features, s.labels, s.groups, {0, 1, 2, 3, 4}, options);
        // Two of the five test photographs agree with training, three not.
        EXPECT_GT(same.aucHigh - same.aucLow, 0.1) << ClassifierName(classifier);
    }
}

TEST(ResampledIntervalsTest, CoverTheEstimateAndCollapseOnPerfectSeparation)
{
    std::vector<double> scores;
    std::vector<int> labels;
    std::vector<int> groups;
    for (int g = 0; g < 6; ++g) {
        for (int label = 0; label < 2; ++label) {
            scores.push_back(label + 0.1 * g);
            labels.push_back(label);
            groups.push_back(g);
        }
    }
    DetectionScore perfect;
    ResampledIntervals(scores, labels, groups, 200, 1, perfect);
    EXPECT_DOUBLE_EQ(perfect.aucLow, 1.0);
    EXPECT_DOUBLE_EQ(perfect.aucHigh, 1.0);
    EXPECT_DOUBLE_EQ(perfect.peHigh, 0.0);

    std::mt19937 rng(5);
    std::normal_distribution<double> normal;
    for (double& v : scores) {
        v = normal(rng);
    }
    DetectionScore noisy;
    ResampledIntervals(scores, labels, groups, 200, 1, noisy);
    const double auc = RocAuc(scores, labels);
    EXPECT_LE(noisy.aucLow, auc);
    EXPECT_GE(noisy.aucHigh, auc);
    EXPECT_GT(noisy.aucHigh - noisy.aucLow, 0.1);
}

} // namespace
} // namespace quillmere::detector
