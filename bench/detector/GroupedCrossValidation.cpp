#include "bench/detector/GroupedCrossValidation.h"

#include "bench/detector/LogisticRegression.h"
#include "bench/detector/Metrics.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <random>

namespace quillmere::detector {
namespace {

// Scores `test` rows by a model trained on `train` rows at each weight of `lambdas`.
std::vector<std::vector<double>> TrainAndScore(const FeatureMatrix& features, const std::vector<int>& labels,
                                               const std::vector<std::size_t>& train,
                                               const std::vector<std::size_t>& test, const std::vector<double>& lambdas,
                                               const CrossValidationOptions& options)
{
    std::vector<int> trainLabels;
    for (const std::size_t r : train) {
        trainLabels.push_back(labels[r]);
    }
    std::vector<std::vector<double>> scores;
    if (options.classifier == Classifier::Ensemble) {
        CFldEnsemble ensemble;
        ensemble.Train(features, train, trainLabels, options.ensemble);
        std::vector<double> out;
        for (const std::size_t r : test) {
            out.push_back(ensemble.Score(features.Row(r)));
        }
        scores.assign(lambdas.size(), out);
        return scores;
    }
    CLogisticRegression model;
    model.Prepare(features, train);
    for (const double lambda : lambdas) {
        // A fit that did not settle fully still scores; its AUC decides whether it is chosen.
        static_cast<void>(model.Fit(trainLabels, lambda));
        std::vector<double> out;
        for (const std::size_t r : test) {
            out.push_back(model.Score(features.Row(r)));
        }
        scores.push_back(std::move(out));
    }
    return scores;
}

// Sample rows by fold, given each group's fold.
std::vector<std::vector<std::size_t>> RowsByFold(const std::vector<int>& groups, const std::vector<std::size_t>& rows,
                                                 const std::map<int, int>& foldOfGroup, int folds)
{
    std::vector<std::vector<std::size_t>> out(static_cast<std::size_t>(folds));
    for (const std::size_t r : rows) {
        out[static_cast<std::size_t>(foldOfGroup.at(groups[r]))].push_back(r);
    }
    return out;
}

bool BothLabels(const std::vector<int>& labels, const std::vector<std::size_t>& rows)
{
    bool cover = false;
    bool stego = false;
    for (const std::size_t r : rows) {
        (labels[r] == 1 ? stego : cover) = true;
    }
    return cover && stego;
}

// The weight whose inner cross-validation on `rows` (groups in `order`) gives the best AUC; ties go to the larger.
double ChooseLambda(const FeatureMatrix& features, const std::vector<int>& labels, const std::vector<int>& groups,
                    const std::vector<std::size_t>& rows, const std::vector<int>& order,
                    const CrossValidationOptions& options)
{
    if (options.lambdas.size() == 1 || options.classifier != Classifier::Logistic) {
        return options.lambdas.front();
    }
    std::map<int, int> foldOfGroup;
    for (std::size_t i = 0; i < order.size(); ++i) {
        foldOfGroup[order[i]] = static_cast<int>(i % static_cast<std::size_t>(options.innerFolds));
    }
    const auto byFold = RowsByFold(groups, rows, foldOfGroup, options.innerFolds);
    std::vector<std::vector<double>> pooled(options.lambdas.size());
    std::vector<int> pooledLabels;
    for (int f = 0; f < options.innerFolds; ++f) {
        std::vector<std::size_t> train;
        for (int g = 0; g < options.innerFolds; ++g) {
            if (g != f) {
                train.insert(train.end(), byFold[static_cast<std::size_t>(g)].begin(),
                             byFold[static_cast<std::size_t>(g)].end());
            }
        }
        const auto& test = byFold[static_cast<std::size_t>(f)];
        if (test.empty() || !BothLabels(labels, train)) {
            continue;
        }
        const auto scores = TrainAndScore(features, labels, train, test, options.lambdas, options);
        for (std::size_t l = 0; l < scores.size(); ++l) {
            pooled[l].insert(pooled[l].end(), scores[l].begin(), scores[l].end());
        }
        for (const std::size_t r : test) {
            pooledLabels.push_back(labels[r]);
        }
    }
    if (std::count(pooledLabels.begin(), pooledLabels.end(), 1) == 0 ||
        std::count(pooledLabels.begin(), pooledLabels.end(), 0) == 0) {
        return options.lambdas.back();
    }
    double best = options.lambdas.back();
    double bestAuc = -1;
    for (std::size_t l = 0; l < options.lambdas.size(); ++l) {
        const double auc = RocAuc(pooled[l], pooledLabels);
        if (auc >= bestAuc) {
            bestAuc = auc;
            best = options.lambdas[l];
        }
    }
    return best;
}

void MeanAndSpread(const std::vector<double>& values, double& mean, double& spread)
{
    mean = 0;
    for (const double v : values) {
        mean += v;
    }
    mean /= static_cast<double>(values.size());
    spread = 0;
    if (values.size() > 1) {
        for (const double v : values) {
            spread += (v - mean) * (v - mean);
        }
        spread = std::sqrt(spread / static_cast<double>(values.size() - 1));
    }
}

} // namespace

const char* ClassifierName(Classifier classifier)
{
    return classifier == Classifier::Logistic ? "LR" : "FLD ens.";
}

void ResampledIntervals(const std::vector<double>& scores, const std::vector<int>& labels,
                        const std::vector<int>& groups, int resamplings, std::uint64_t seed, DetectionScore& score)
{
    if (resamplings <= 0) {
        return;
    }
    std::map<int, std::vector<std::size_t>> members;
    for (std::size_t i = 0; i < scores.size(); ++i) {
        members[groups[i]].push_back(i);
    }
    std::vector<const std::vector<std::size_t>*> byGroup;
    for (const auto& entry : members) {
        byGroup.push_back(&entry.second);
    }
    std::mt19937_64 rng(seed * 7919u + 1);
    std::uniform_int_distribution<std::size_t> pick(0, byGroup.size() - 1);
    std::vector<double> aucs;
    std::vector<double> pes;
    for (int b = 0; b < resamplings; ++b) {
        std::vector<double> s;
        std::vector<int> l;
        for (std::size_t k = 0; k < byGroup.size(); ++k) {
            for (const std::size_t i : *byGroup[pick(rng)]) {
                s.push_back(scores[i]);
                l.push_back(labels[i]);
            }
        }
        const auto stego = std::count(l.begin(), l.end(), 1);
        if (stego == 0 || stego == static_cast<std::ptrdiff_t>(l.size())) {
            continue;
        }
        aucs.push_back(RocAuc(s, l));
        pes.push_back(MinimumAverageError(s, l));
    }
    if (aucs.empty()) {
        return;
    }
    std::sort(aucs.begin(), aucs.end());
    std::sort(pes.begin(), pes.end());
    const auto at = [](const std::vector<double>& v, double q) {
        return v[std::min(v.size() - 1, static_cast<std::size_t>(q * static_cast<double>(v.size())))];
    };
    score.aucLow = at(aucs, 0.025);
    score.aucHigh = at(aucs, 0.975);
    score.peLow = at(pes, 0.025);
    score.peHigh = at(pes, 0.975);
}

DetectionScore HeldOut(const FeatureMatrix& features, const std::vector<int>& labels, const std::vector<int>& groups,
                       const std::vector<int>& trainGroups, const CrossValidationOptions& options)
{
    std::vector<std::size_t> train;
    std::vector<std::size_t> test;
    std::vector<int> trainOrder(trainGroups);
    for (std::size_t r = 0; r < labels.size(); ++r) {
        const bool inTrain = std::find(trainGroups.begin(), trainGroups.end(), groups[r]) != trainGroups.end();
        (inTrain ? train : test).push_back(r);
    }
    DetectionScore result;
    if (test.empty() || !BothLabels(labels, train) || !BothLabels(labels, test)) {
        return result;
    }
    const double lambda = ChooseLambda(features, labels, groups, train, trainOrder, options);
    const auto scores = TrainAndScore(features, labels, train, test, {lambda}, options);
    std::vector<int> testLabels;
    std::vector<int> testGroups;
    for (const std::size_t r : test) {
        testLabels.push_back(labels[r]);
        testGroups.push_back(groups[r]);
    }
    result.auc = RocAuc(scores[0], testLabels);
    result.pe = MinimumAverageError(scores[0], testLabels);
    ResampledIntervals(scores[0], testLabels, testGroups, options.resamplings, options.seed, result);
    return result;
}

DetectionScore CrossValidate(const FeatureMatrix& features, const std::vector<int>& labels,
                             const std::vector<int>& groups, const CrossValidationOptions& options)
{
    std::vector<int> distinct(groups);
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    std::vector<std::size_t> allRows(labels.size());
    for (std::size_t i = 0; i < allRows.size(); ++i) {
        allRows[i] = i;
    }
    std::vector<double> aucs;
    std::vector<double> pes;
    std::vector<double> pooledScores;
    std::vector<int> pooledLabels;
    std::vector<int> pooledGroups;
    for (int repetition = 0; repetition < options.repetitions; ++repetition) {
        std::mt19937_64 rng(options.seed * 1000003u + static_cast<std::uint64_t>(repetition));
        std::vector<int> order(distinct);
        std::shuffle(order.begin(), order.end(), rng);
        std::map<int, int> foldOfGroup;
        for (std::size_t i = 0; i < order.size(); ++i) {
            foldOfGroup[order[i]] = static_cast<int>(i % static_cast<std::size_t>(options.folds));
        }
        const auto byFold = RowsByFold(groups, allRows, foldOfGroup, options.folds);
        std::vector<double> scores;
        std::vector<int> scoreLabels;
        for (int f = 0; f < options.folds; ++f) {
            std::vector<std::size_t> train;
            std::vector<int> trainOrder; // the training groups in shuffled order, for the inner split
            for (const int group : order) {
                if (foldOfGroup[group] != f) {
                    trainOrder.push_back(group);
                }
            }
            for (int g = 0; g < options.folds; ++g) {
                if (g != f) {
                    train.insert(train.end(), byFold[static_cast<std::size_t>(g)].begin(),
                                 byFold[static_cast<std::size_t>(g)].end());
                }
            }
            const auto& test = byFold[static_cast<std::size_t>(f)];
            if (test.empty() || !BothLabels(labels, train)) {
                continue;
            }
            const double lambda = ChooseLambda(features, labels, groups, train, trainOrder, options);
            const auto fold = TrainAndScore(features, labels, train, test, {lambda}, options);
            scores.insert(scores.end(), fold[0].begin(), fold[0].end());
            for (const std::size_t r : test) {
                scoreLabels.push_back(labels[r]);
                // Each repetition's copy of a photo resamples as one with it.
                pooledGroups.push_back(groups[r]);
            }
        }
        pooledScores.insert(pooledScores.end(), scores.begin(), scores.end());
        pooledLabels.insert(pooledLabels.end(), scoreLabels.begin(), scoreLabels.end());
        aucs.push_back(RocAuc(scores, scoreLabels));
        pes.push_back(MinimumAverageError(scores, scoreLabels));
    }
    DetectionScore result;
    MeanAndSpread(aucs, result.auc, result.aucSpread);
    MeanAndSpread(pes, result.pe, result.peSpread);
    ResampledIntervals(pooledScores, pooledLabels, pooledGroups, options.resamplings, options.seed, result);
    return result;
}

} // namespace quillmere::detector
