// The project's own detector: how well a linear classifier on SPAM and
// rich-model features tells covers from pictures changed by each embedding
// method, by grouped cross-validation over crops of natural photographs.
// Prints the table and writes it to a file (--output). With --blind, the
// analysis room's blind tests take the classifier's place.

#include "bench/BenchSupport.h"
#include "bench/detector/BlindEvaluation.h"
#include "bench/detector/ChangeTally.h"
#include "bench/detector/CropSet.h"
#include "bench/detector/DetectorRun.h"
#include "bench/detector/JpegDetectorRun.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace quillmere::detector;

const char* const kUsage =
    "usage: bench_detector [--help] [--quick] [--check] [--blind] [--whole] [--jpeg] [--photos DIR] [--crop SIDE]\n"
    "                      [--cases random,classic,adaptive,hill,stealth] [--payloads 0.05,0.1,...]\n"
    "                      [--features spam|rich|both|srm|all] [--classifiers lr,ensemble] [--held-out N]\n"
    "                      [--qualities 75,95] [--crops-per-photo N]\n"
    "                      [--folds N] [--repetitions N] [--lambdas 1,10,...] [--seed N] [--threads N]\n"
    "                      [--output FILE]\n"
    "  --features  spam: SPAM alone; rich: SPAM and the rich-model set; both (default): a column each;\n"
    "              srm: SPAM, rich set and the full spatial rich model, then also its colour part (two columns);\n"
    "              all: all four\n"
    "  --classifiers  lr: logistic regression (default); ensemble: FLD ensemble; both as a list\n"
    "  --crops-per-photo  only the first N crops of each photograph (a faster, smaller set)\n"
    "  --held-out  also train on N photographs (drawn by the seed) and test on the others (default 30; 0: off)\n"
    "  --quick     a smoke test on the first 20 photographs: +-1 at random positions at 0.4 only, SPAM and rich\n"
    "              model, one repetition, no held-out split (the full run takes all 43)\n"
    "  --check     exit 1 unless +-1 at random positions at 0.4 is detected with AUC >= 0.7\n"
    "  --blind     the ROC AUC of each blind test (RS, sample pairs, chi-square, HCF-COM) instead of the classifier;\n"
    "              cases stealth,classic unless given\n"
    "  --whole     with --blind: whole photographs instead of crops\n"
    "  --jpeg      JPEG covers (the crops compressed at each of --qualities, 4:2:0), DCTR features, payloads in bits\n"
    "              per non-zero AC coefficient; cases random,uerd,stealth,resave; with --quick\n"
    "              quality 75 only, with --check the +-1 row at 0.4 as above\n";

std::vector<std::string> Split(const std::string& text)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t comma = text.find(',', start);
        const std::size_t end = comma == std::string::npos ? text.size() : comma;
        if (end > start) {
            out.push_back(text.substr(start, end - start));
        }
        start = end + 1;
    }
    return out;
}

bool ParseNumber(const char* text, double& value)
{
    char* end = nullptr;
    value = std::strtod(text, &end);
    return end != text && *end == '\0';
}

int CheckRandomRow(const std::vector<double>& aucs)
{
    if (aucs.empty()) {
        std::fprintf(stderr, "check failed: +-1 at random positions at 0.4 was not measured\n");
        return 1;
    }
    for (const double auc : aucs) {
        if (auc < 0.7) {
            std::fprintf(stderr, "check failed: +-1 at 0.4 has AUC %.3f\n", auc);
            return 1;
        }
    }
    return 0;
}

std::vector<std::string> JpegCaseKeys()
{
    std::vector<std::string> keys;
    for (const JpegEmbeddingCase& known : StandardJpegCases(75)) {
        keys.push_back(known.key);
    }
    return keys;
}

// The JPEG measurement: each quality's covers and cases, one table.
int RunJpeg(const std::vector<Crop>& crops, int photoCount, std::int32_t side, const std::vector<int>& qualities,
            const std::vector<std::string>& caseKeys, const DetectorSettings& settings, const std::string& output,
            bool check)
{
    const auto start = std::chrono::steady_clock::now();
    CChangeTally tally;
    std::vector<JpegDetectorRow> rows;
    std::string error;
    for (const int quality : qualities) {
        std::vector<JpegEmbeddingCase> cases;
        for (const std::string& key : caseKeys) {
            bool found = false;
            for (JpegEmbeddingCase& known : StandardJpegCases(quality, &tally)) {
                if (known.key == key) {
                    cases.push_back(std::move(known));
                    found = true;
                    break;
                }
            }
            if (!found) {
                std::fprintf(stderr, "no such JPEG case: %s\n", key.c_str());
                return 2;
            }
        }
        std::vector<JpegCrop> covers;
        if (!MakeJpegCovers(crops, quality, covers, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        std::fprintf(stderr,
                     "quality %d: %zu crops of %d x %d from %d photographs; %d folds x %d repetitions, seed %llu\n",
                     quality, covers.size(), side, side, photoCount, settings.validation.folds,
                     settings.validation.repetitions, static_cast<unsigned long long>(settings.validation.seed));
        if (!RunJpegDetector(covers, quality, cases, settings, rows, error, stderr)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    char heading[320];
    std::snprintf(heading, sizeof heading,
                  "%zu crops of %d x %d from %d photographs, compressed at each quality (4:2:0), DCTR features of the "
                  "luma, grouped %d-fold cross-validation repeated %d times (seed %llu), L2 logistic regression; "
                  "mean ± sd over repetitions; %.0f s on %u threads.\n\n",
                  crops.size(), side, side, photoCount, settings.validation.folds, settings.validation.repetitions,
                  static_cast<unsigned long long>(settings.validation.seed), seconds, settings.threads);
    std::string table = std::string(heading) + FormatJpegResults(rows);
    const std::string efficiency = tally.Format("bits per nzAC");
    if (!efficiency.empty()) {
        table += "\nChanges per embedded bit, over every crop:\n\n" + efficiency;
    }
    std::fputs(table.c_str(), stdout);
    std::fprintf(stderr, "%.1f s\n", seconds);
    if (!quillmere::bench::WriteFile(output, quillmere::bench::Bytes(table.begin(), table.end()))) {
        std::fprintf(stderr, "cannot write %s\n", output.c_str());
        return 1;
    }
    if (!check) {
        return 0;
    }
    std::vector<double> aucs;
    for (const JpegDetectorRow& row : rows) {
        if (row.key == "random" && row.payload == 0.4) {
            aucs.push_back(row.score.auc);
        }
    }
    return CheckRandomRow(aucs);
}

} // namespace

int main(int argc, char** argv)
{
    std::string photos = QUILLMERE_DETECTOR_PHOTOS;
    std::string output = "detector-results.md";
    std::int32_t side = 256;
    bool quick = false;
    bool check = false;
    bool blind = false;
    bool whole = false;
    bool jpeg = false;
    std::vector<int> qualities = {75, 95};
    std::vector<std::string> caseKeys = {"random", "classic", "adaptive", "hill", "stealth"};
    DetectorSettings settings;
    bool payloadsGiven = false;
    bool casesGiven = false;
    bool featuresGiven = false;
    bool heldOutGiven = false;
    std::size_t cropsPerPhoto = 0;
    settings.heldOutTrainPhotos = 30;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        double number = 0;
        if (arg == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--quick") {
            quick = true;
        } else if (arg == "--check") {
            check = true;
        } else if (arg == "--blind") {
            blind = true;
        } else if (arg == "--whole") {
            whole = true;
        } else if (arg == "--jpeg") {
            jpeg = true;
        } else if (arg == "--qualities" && hasValue) {
            qualities.clear();
            for (const std::string& item : Split(argv[++i])) {
                if (!ParseNumber(item.c_str(), number) || number < 50 || number > 100 || number != std::floor(number)) {
                    std::fprintf(stderr, "qualities are whole numbers from 50 to 100\n");
                    return 2;
                }
                qualities.push_back(static_cast<int>(number));
            }
        } else if (arg == "--photos" && hasValue) {
            photos = argv[++i];
        } else if (arg == "--output" && hasValue) {
            output = argv[++i];
        } else if (arg == "--crop" && hasValue && ParseNumber(argv[++i], number) && number >= 16 && number <= 4096) {
            side = static_cast<std::int32_t>(number);
        } else if (arg == "--cases" && hasValue) {
            caseKeys = Split(argv[++i]);
            casesGiven = true;
        } else if (arg == "--payloads" && hasValue) {
            settings.payloads.clear();
            for (const std::string& item : Split(argv[++i])) {
                if (!ParseNumber(item.c_str(), number) || !(number > 0 && number <= 1)) {
                    std::fprintf(stderr, "payloads are bits per colour byte (per nzAC with --jpeg) in (0, 1]\n");
                    return 2;
                }
                settings.payloads.push_back(number);
            }
            payloadsGiven = true;
        } else if (arg == "--features" && hasValue) {
            const std::string which = argv[++i];
            featuresGiven = true;
            if (which == "spam") {
                settings.featureSets = {FeatureSet::Spam};
            } else if (which == "rich") {
                settings.featureSets = {FeatureSet::SpamRich};
            } else if (which == "both") {
                settings.featureSets = {FeatureSet::Spam, FeatureSet::SpamRich};
            } else if (which == "srm") {
                settings.featureSets = {FeatureSet::SpamRichSrm, FeatureSet::SpamRichSrmRgb};
            } else if (which == "all") {
                settings.featureSets = {FeatureSet::Spam, FeatureSet::SpamRich, FeatureSet::SpamRichSrm,
                                        FeatureSet::SpamRichSrmRgb};
            } else {
                std::fputs(kUsage, stderr);
                return 2;
            }
        } else if (arg == "--classifiers" && hasValue) {
            settings.classifiers.clear();
            for (const std::string& item : Split(argv[++i])) {
                if (item == "lr") {
                    settings.classifiers.push_back(Classifier::Logistic);
                } else if (item == "ensemble") {
                    settings.classifiers.push_back(Classifier::Ensemble);
                } else {
                    std::fputs(kUsage, stderr);
                    return 2;
                }
            }
            if (settings.classifiers.empty()) {
                std::fputs(kUsage, stderr);
                return 2;
            }
        } else if (arg == "--crops-per-photo" && hasValue && ParseNumber(argv[++i], number) && number >= 1 &&
                   number <= 1000 && number == std::floor(number)) {
            cropsPerPhoto = static_cast<std::size_t>(number);
        } else if (arg == "--held-out" && hasValue && ParseNumber(argv[++i], number) && number >= 0 && number <= 1000 &&
                   number == std::floor(number)) {
            settings.heldOutTrainPhotos = static_cast<std::size_t>(number);
            heldOutGiven = true;
        } else if (arg == "--folds" && hasValue && ParseNumber(argv[++i], number) && number >= 2 && number <= 100) {
            settings.validation.folds = static_cast<int>(number);
        } else if (arg == "--repetitions" && hasValue && ParseNumber(argv[++i], number) && number >= 1 &&
                   number <= 1000) {
            settings.validation.repetitions = static_cast<int>(number);
        } else if (arg == "--seed" && hasValue && ParseNumber(argv[++i], number) && number >= 0) {
            settings.validation.seed = static_cast<std::uint64_t>(number);
        } else if (arg == "--lambdas" && hasValue) {
            settings.validation.lambdas.clear();
            for (const std::string& item : Split(argv[++i])) {
                if (!ParseNumber(item.c_str(), number) || !(number > 0)) {
                    std::fprintf(stderr, "regularisation weights are positive numbers\n");
                    return 2;
                }
                settings.validation.lambdas.push_back(number);
            }
        } else if (arg == "--threads" && hasValue && ParseNumber(argv[++i], number) && number >= 1 && number <= 64) {
            settings.threads = static_cast<unsigned>(number);
        } else {
            std::fputs(kUsage, stderr);
            return 2;
        }
    }
    if (quick) {
        // Fewer photos or smaller crops leave too little to learn from: the
        // smoke test keeps the set and measures one row once.
        if (!payloadsGiven) {
            settings.payloads = {0.4};
        }
        if (!casesGiven) {
            caseKeys = {"random"};
        }
        if (!featuresGiven) {
            settings.featureSets = {FeatureSet::SpamRich};
        }
        settings.validation.repetitions = 1;
        if (!heldOutGiven) {
            settings.heldOutTrainPhotos = 0;
        }
    }
    if (jpeg && (blind || whole)) {
        std::fputs("--jpeg measures the classifier on crops\n", stderr);
        return 2;
    }
    if (jpeg && !casesGiven && !quick) {
        caseKeys = JpegCaseKeys();
    }
    if (jpeg && quick) {
        qualities = {qualities.front()};
    }
    if (blind && !casesGiven) {
        caseKeys = {"stealth", "classic"};
    }
    if (whole && !blind) {
        std::fputs("--whole needs --blind: the classifier learns from crops of one size\n", stderr);
        return 2;
    }
    if (blind && check) {
        std::fputs("--check measures the classifier, not the blind tests\n", stderr);
        return 2;
    }

    std::vector<Crop> crops;
    std::string error;
    const std::vector<std::string>& names = quick ? DetectorPhotos() : AllDetectorPhotos();
    if (!(whole ? LoadWholePhotos(photos, names, crops, error) : LoadCrops(photos, names, side, crops, error))) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    if (cropsPerPhoto > 0) {
        std::vector<Crop> kept;
        std::vector<std::size_t> taken;
        for (Crop& crop : crops) {
            const auto photo = static_cast<std::size_t>(crop.photo);
            taken.resize(std::max(taken.size(), photo + 1), 0);
            if (taken[photo]++ < cropsPerPhoto) {
                kept.push_back(std::move(crop));
            }
        }
        crops = std::move(kept);
    }
    int photoCount = 0;
    for (const Crop& crop : crops) {
        photoCount = std::max(photoCount, crop.photo + 1);
    }
    if (photoCount < settings.validation.folds) {
        std::fprintf(stderr, "fewer photographs with a whole crop (%d) than folds\n", photoCount);
        return 1;
    }

    if (jpeg) {
        return RunJpeg(crops, photoCount, side, qualities, caseKeys, settings, output, check);
    }

    quillmere::bench::CScratchDir scratch("detector");
    CClassicItemEmbedder classic(scratch.File("classic-"));
    CChangeTally tally;
    std::vector<EmbeddingCase> cases;
    for (const std::string& key : caseKeys) {
        bool found = false;
        for (EmbeddingCase& known : StandardCases(classic, &tally)) {
            if (known.key == key) {
                cases.push_back(std::move(known));
                found = true;
                break;
            }
        }
        if (!found) {
            std::fprintf(stderr, "no such case: %s\n", key.c_str());
            return 2;
        }
    }

    const auto start = std::chrono::steady_clock::now();
    std::vector<DetectorRow> rows;
    std::string table;
    if (blind) {
        char samples[128];
        if (whole) {
            std::snprintf(samples, sizeof samples, "%d whole photographs", photoCount);
        } else {
            std::snprintf(samples, sizeof samples, "%zu crops of %d x %d from %d photographs", crops.size(), side, side,
                          photoCount);
        }
        std::fprintf(stderr, "%s, seed %llu\n", samples, static_cast<unsigned long long>(settings.validation.seed));
        std::vector<BlindRow> blindRows;
        if (!RunBlindEvaluation(crops, cases, settings.payloads, settings.validation.seed, settings.threads, blindRows,
                                error, stderr)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        char heading[256];
        std::snprintf(heading, sizeof heading,
                      "%s (seed %llu); each test's statistic as the score, higher read as hidden data.\n\n", samples,
                      static_cast<unsigned long long>(settings.validation.seed));
        table = std::string(heading) + FormatBlindResults(blindRows);
    } else {
        std::fprintf(stderr, "%zu crops of %d x %d from %d photographs; %d folds x %d repetitions, seed %llu\n",
                     crops.size(), side, side, photoCount, settings.validation.folds, settings.validation.repetitions,
                     static_cast<unsigned long long>(settings.validation.seed));
        if (!RunDetector(crops, cases, settings, rows, error, stderr)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        char heading[512];
        std::snprintf(heading, sizeof heading,
                      "%zu crops of %d x %d from %d photographs, grouped %d-fold cross-validation repeated %d times "
                      "(seed %llu); mean ± sd over repetitions [95 %% interval over resamplings of the photographs]; "
                      "held out: trained on %zu photographs, tested on the others.\n\n",
                      crops.size(), side, side, photoCount, settings.validation.folds, settings.validation.repetitions,
                      static_cast<unsigned long long>(settings.validation.seed), settings.heldOutTrainPhotos);
        table = std::string(heading) + FormatResults(settings, rows);
    }
    const std::string efficiency = tally.Format();
    if (!efficiency.empty()) {
        table += "\nChanges per embedded bit, over every crop:\n\n" + efficiency;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fputs(table.c_str(), stdout);
    std::fprintf(stderr, "%.1f s\n", seconds);
    if (!quillmere::bench::WriteFile(output, quillmere::bench::Bytes(table.begin(), table.end()))) {
        std::fprintf(stderr, "cannot write %s\n", output.c_str());
        return 1;
    }
    if (check) {
        // The row is always measured by --quick; asked for on other settings, it must be among them.
        bool seen = false;
        for (const DetectorRow& row : rows) {
            if (row.key == "random" && row.payload == 0.4) {
                seen = true;
                for (const DetectionScore& score : row.scores) {
                    if (score.auc < 0.7) {
                        std::fprintf(stderr, "check failed: +-1 at 0.4 has AUC %.3f\n", score.auc);
                        return 1;
                    }
                }
            }
        }
        if (!seen) {
            std::fprintf(stderr, "check failed: +-1 at random positions at 0.4 was not measured\n");
            return 1;
        }
    }
    return 0;
}
