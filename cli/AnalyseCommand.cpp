#include "cli/AnalyseCommand.h"

#include "analysis/PictureAnalysis.h"
#include "carrier/Carrier.h"
#include "cli/CliArgs.h"
#include "cli/CliCarrier.h"

#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>

namespace quillmere {

namespace {

constexpr const char* kName = "analyse";
const char* const kChannels[ANALYSIS_CHANNELS] = {"blue", "green", "red"};

// Four decimals are more than the tests can tell; a value that is no number
// (there is none, but JSON has no NaN) is written as null.
std::string Number(double value)
{
    if (!std::isfinite(value)) {
        return "null";
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", value);
    return text;
}

// The texts are the program's own (ASCII, nothing to escape); CJsonWriter has no numbers with fractions.
void WriteJson(const PictureAnalysis& analysis, std::ostream& out)
{
    const CarrierFindings& f = analysis.findings;
    const BlindAnalysis& blind = analysis.blind;
    out << "{\"carrier\":" << (f.carrier ? "true" : "false") << ",\"items\":" << f.items << ",\"sealed\":" << f.sealed
        << ",\"jpeg\":" << (f.jpeg ? "true" : "false") << ",\"used_bytes\":" << f.usedBytes
        << ",\"data_end\":" << f.dataEnd << ",\"buffer_size\":" << f.bufferSize
        << ",\"estimated_used_fraction\":" << (blind.judged ? Number(blind.estimatedUsedFraction) : "null")
        << ",\"tests\":[";
    for (std::size_t t = 0; t < blind.tests.size(); ++t) {
        const BlindTestResult& result = blind.tests[t];
        out << (t == 0 ? "" : ",") << "{\"test\":\"" << BlindTestName(result.test) << "\",\"measure\":\""
            << BlindMeasureName(MeasureOf(result.test)) << '"';
        for (int c = 0; c < ANALYSIS_CHANNELS; ++c) {
            out << ",\"" << kChannels[c] << "\":" << Number(result.channels[c]);
        }
        out << ",\"picture\":" << Number(result.picture) << ",\"prefixes\":[";
        for (std::size_t k = 0; k < result.prefixes.size(); ++k) {
            out << (k == 0 ? "" : ",") << Number(result.prefixes[k]);
        }
        out << "]}";
    }
    out << "],\"verdict\":\"" << VerdictText(analysis) << "\",\"verdict_note\":\"" << VerdictNote(analysis) << '"';
    const std::string pixelsNote = DecodedPixelsNote(analysis);
    if (!pixelsNote.empty()) {
        out << ",\"pixels_note\":\"" << pixelsNote << '"';
    }
    out << "}\n";
}

void WritePlain(const PictureAnalysis& analysis, std::ostream& out)
{
    const CarrierFindings& f = analysis.findings;
    const BlindAnalysis& blind = analysis.blind;
    out << "Carrier:        " << FindingsText(f) << '\n';
    // The table's short words for each measure.
    const auto measure = [](BlindTest test) {
        switch (MeasureOf(test)) {
        case BlindMeasure::Estimate:
            return "estimate";
        case BlindMeasure::PValue:
            return "p-value";
        case BlindMeasure::CentreOfMass:
            return "frequency";
        case BlindMeasure::Ratio:
            break;
        }
        return "ratio";
    };
    if (!blind.judged) {
        out << "Blind tests:    not run (fewer than " << ANALYSIS_MIN_PIXELS << " pixels)\n";
    } else {
        char line[160];
        std::snprintf(line, sizeof line, "%-30s %-9s %8s %8s %8s %8s\n", "Blind test", "Measure", "Blue", "Green",
                      "Red", "Picture");
        out << '\n' << line;
        for (const BlindTestResult& result : blind.tests) {
            std::snprintf(line, sizeof line, "%-30s %-9s %8.3f %8.3f %8.3f %8.3f\n", BlindTestTitle(result.test),
                          measure(result.test), result.channels[0], result.channels[1], result.channels[2],
                          result.picture);
            out << line;
        }
        std::snprintf(line, sizeof line, "\nEstimated used fraction: %.2f\n", blind.estimatedUsedFraction);
        out << line;
    }
    out << "Verdict: " << VerdictText(analysis) << '\n' << VerdictNote(analysis) << '\n';
    const std::string pixelsNote = DecodedPixelsNote(analysis);
    if (!pixelsNote.empty()) {
        out << pixelsNote << '\n';
    }
}

} // namespace

int RunAnalyseCommand(const std::vector<std::string>& args, CliStreams& io)
{
    CCliArgs parsed;
    int status = CLI_EXIT_OK;
    if (!CCliCarrier::ParseArgs(args, {{"--json", false}}, kName, parsed, io, status)) {
        return status;
    }
    CCarrier carrier;
    status = CCliCarrier::LoadWithPixels(carrier, parsed.Positional().front(), io);
    if (status != CLI_EXIT_OK) {
        return status;
    }
    PictureAnalysis analysis;
    if (!AnalysePicture(carrier, analysis)) {
        return CCliApp::Fail(io, CLI_EXIT_MEMORY, "not enough memory to analyse " + parsed.Positional().front());
    }
    if (parsed.Has("--json")) {
        WriteJson(analysis, io.out);
    } else {
        WritePlain(analysis, io.out);
    }
    return CLI_EXIT_OK;
}

} // namespace quillmere
