#include "bench/detector/DetectorRun.h"

#include "bench/detector/FeatureMatrix.h"
#include "bench/detector/ParallelFor.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <set>

namespace quillmere::detector {
namespace {

// The widest feature set: every set is a prefix of it.
FeatureSet Widest(const std::vector<FeatureSet>& sets)
{
    FeatureSet widest = FeatureSet::Spam;
    for (const FeatureSet set : sets) {
        if (FeatureCount(set) > FeatureCount(widest)) {
            widest = set;
        }
    }
    return widest;
}

bool ComputeFeatures(const CropImage& picture, FeatureSet set, std::vector<double>& features, std::string& error)
{
    ExtractFeatures(picture, set, features);
    if (features.size() != FeatureCount(set)) {
        error = "feature vector of the wrong size";
        return false;
    }
    if (!std::all_of(features.begin(), features.end(), [](double v) { return std::isfinite(v); })) {
        error = "feature value that is not finite";
        return false;
    }
    return true;
}

FeatureMatrix Prefix(const std::vector<std::vector<double>>& rows, std::size_t cols)
{
    FeatureMatrix matrix;
    matrix.cols = cols;
    matrix.values.reserve(rows.size() * cols);
    for (const auto& row : rows) {
        matrix.values.insert(matrix.values.end(), row.begin(), row.begin() + static_cast<std::ptrdiff_t>(cols));
    }
    return matrix;
}

} // namespace

bool RunDetector(const std::vector<Crop>& crops, const std::vector<EmbeddingCase>& cases,
                 const DetectorSettings& settings, std::vector<DetectorRow>& rows, std::string& error,
                 std::FILE* progress)
{
    const FeatureSet widest = Widest(settings.featureSets);
    std::vector<std::vector<double>> coverFeatures(crops.size());
    if (!ParallelFor(crops.size(), settings.threads, error, [&](std::size_t i, std::string& message) {
            return ComputeFeatures(crops[i].image, widest, coverFeatures[i], message);
        })) {
        return false;
    }
    for (std::size_t c = 0; c < cases.size(); ++c) {
        for (std::size_t p = 0; p < settings.payloads.size(); ++p) {
            const double payload = settings.payloads[p];
            std::vector<std::vector<double>> stegoFeatures(crops.size());
            std::vector<char> refused(crops.size(), 0);
            if (!ParallelFor(crops.size(), settings.threads, error, [&](std::size_t i, std::string& message) {
                    CropImage stego;
                    const EmbedOutcome outcome =
                        EmbedSample(cases[c], crops[i], payload, settings.validation.seed, stego, message);
                    if (outcome == EmbedOutcome::Refused) {
                        refused[i] = 1;
                        return true;
                    }
                    if (outcome != EmbedOutcome::Embedded) {
                        return false;
                    }
                    return ComputeFeatures(stego, widest, stegoFeatures[i], message);
                })) {
                return false;
            }
            std::vector<int> photos;
            std::vector<std::size_t> counts;
            for (const Crop& crop : crops) {
                photos.push_back(crop.photo);
            }
            for (const FeatureSet set : settings.featureSets) {
                counts.push_back(FeatureCount(set));
            }
            DetectorRow row;
            row.key = cases[c].key;
            row.method = cases[c].name;
            row.payload = payload;
            if (!ScorePairs(coverFeatures, stegoFeatures, refused, photos, counts, settings, row.crops, row.scores,
                            error, &row.heldOut)) {
                error = cases[c].name + ": " + error;
                return false;
            }
            const std::size_t used = row.crops;
            if (progress != nullptr) {
                std::fprintf(progress, "%s at %.2f (%zu crops):", row.method.c_str(), payload, used);
                const std::size_t k = settings.classifiers.size();
                for (std::size_t s = 0; s < row.scores.size(); ++s) {
                    std::fprintf(progress, "  %s %s AUC %.3f P_E %.3f", FeatureSetName(settings.featureSets[s / k]),
                                 ClassifierName(settings.classifiers[s % k]), row.scores[s].auc, row.scores[s].pe);
                    if (s < row.heldOut.size()) {
                        std::fprintf(progress, " (held out %.3f)", row.heldOut[s].auc);
                    }
                }
                std::fprintf(progress, "\n");
                std::fflush(progress);
            }
            rows.push_back(std::move(row));
        }
    }
    return true;
}

bool ScorePairs(const std::vector<std::vector<double>>& cover, const std::vector<std::vector<double>>& stego,
                const std::vector<char>& refused, const std::vector<int>& photos,
                const std::vector<std::size_t>& featureCounts, const DetectorSettings& settings, std::size_t& used,
                std::vector<DetectionScore>& scores, std::string& error, std::vector<DetectionScore>* heldOut)
{
    // Covers first, then stego, each crop's pair in its photo's group.
    std::vector<std::vector<double>> all;
    std::vector<int> labels;
    std::vector<int> groups;
    for (int label = 0; label < 2; ++label) {
        for (std::size_t i = 0; i < cover.size(); ++i) {
            if (refused[i] == 0) {
                all.push_back(label == 0 ? cover[i] : stego[i]);
                labels.push_back(label);
                groups.push_back(photos[i]);
            }
        }
    }
    used = all.size() / 2;
    if (std::set<int>(groups.begin(), groups.end()).size() < static_cast<std::size_t>(settings.validation.folds)) {
        error = "too many crops refused to cross-validate";
        return false;
    }
    // The held-out split: the first photographs of a shuffle by the seed train.
    std::vector<int> trainGroups(groups.begin(), groups.end());
    std::sort(trainGroups.begin(), trainGroups.end());
    trainGroups.erase(std::unique(trainGroups.begin(), trainGroups.end()), trainGroups.end());
    const bool split =
        heldOut != nullptr && settings.heldOutTrainPhotos > 0 && trainGroups.size() > settings.heldOutTrainPhotos;
    std::mt19937_64 rng(settings.validation.seed + 30013u);
    std::shuffle(trainGroups.begin(), trainGroups.end(), rng);
    trainGroups.resize(std::min(trainGroups.size(), settings.heldOutTrainPhotos));
    const std::size_t k = settings.classifiers.size();
    scores.assign(featureCounts.size() * k, DetectionScore{});
    if (heldOut != nullptr) {
        heldOut->assign(split ? scores.size() : 0, DetectionScore{});
    }
    return ParallelFor(scores.size(), settings.threads, error, [&](std::size_t s, std::string&) {
        const FeatureMatrix matrix = Prefix(all, featureCounts[s / k]);
        CrossValidationOptions options = settings.validation;
        options.classifier = settings.classifiers[s % k];
        scores[s] = CrossValidate(matrix, labels, groups, options);
        if (split) {
            (*heldOut)[s] = HeldOut(matrix, labels, groups, trainGroups, options);
        }
        return true;
    });
}

std::string FormatScoreCells(const DetectionScore& score, bool withSpread)
{
    char cell[160];
    if (withSpread) {
        std::snprintf(cell, sizeof cell, " %.3f ± %.3f [%.3f, %.3f] | %.3f ± %.3f [%.3f, %.3f] |", score.auc,
                      score.aucSpread, score.aucLow, score.aucHigh, score.pe, score.peSpread, score.peLow,
                      score.peHigh);
    } else {
        std::snprintf(cell, sizeof cell, " %.3f [%.3f, %.3f] | %.3f [%.3f, %.3f] |", score.auc, score.aucLow,
                      score.aucHigh, score.pe, score.peLow, score.peHigh);
    }
    return cell;
}

std::string FormatResults(const DetectorSettings& settings, const std::vector<DetectorRow>& rows)
{
    bool anyHeldOut = false;
    for (const DetectorRow& row : rows) {
        anyHeldOut = anyHeldOut || !row.heldOut.empty();
    }
    std::string out = "| method | payload (bpc) | crops |";
    std::string rule = "|---|---|---|";
    for (const FeatureSet set : settings.featureSets) {
        for (const Classifier classifier : settings.classifiers) {
            const std::string name =
                std::string(FeatureSetName(set)) +
                (settings.classifiers.size() > 1 ? std::string(" ") + ClassifierName(classifier) : std::string());
            out += " AUC " + name + " | P_E " + name + " |";
            rule += "---|---|";
            if (anyHeldOut) {
                out += " AUC " + name + ", held out | P_E " + name + ", held out |";
                rule += "---|---|";
            }
        }
    }
    out += "\n" + rule + "\n";
    char cell[64];
    for (const DetectorRow& row : rows) {
        std::snprintf(cell, sizeof cell, "%.2f", row.payload);
        out += "| " + row.method + " | " + cell + " | " + std::to_string(row.crops) + " |";
        for (std::size_t s = 0; s < row.scores.size(); ++s) {
            out += FormatScoreCells(row.scores[s], true);
            if (anyHeldOut) {
                out += s < row.heldOut.size() ? FormatScoreCells(row.heldOut[s], false) : std::string(" – | – |");
            }
        }
        out += "\n";
    }
    return out;
}

} // namespace quillmere::detector
