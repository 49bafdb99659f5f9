// Prints the parts of a picture file (JPEG segments and scan data, PNG
// chunks, BMP headers and rows) with their lengths and digests; given two
// files, both listings, the parts that differ, and how many coefficients or
// samples differ. A developer's tool: not installed.
//
//   file_structure FILE [OTHER]

#include "tests/common/FileStructure.h"
#include "tests/common/SampleDifferences.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    using namespace quillmere::test;
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s FILE [OTHER]\n", argv[0]);
        return 2;
    }
    const auto first = ReadFileBytes(argv[1]);
    const auto second = argc == 3 ? ReadFileBytes(argv[2]) : first;
    if (!first || !second) {
        std::fprintf(stderr, "%s: cannot read %s\n", argv[0], !first ? argv[1] : argv[2]);
        return 1;
    }
    const FileStructure a = ListFileStructure(*first);
    std::printf("%s\n%s", argv[1], PrintStructure(a).c_str());
    if (argc == 2) {
        return 0;
    }
    const FileStructure b = ListFileStructure(*second);
    std::printf("\n%s\n%s\n", argv[2], PrintStructure(b).c_str());
    const std::string differences = CompareStructure(a, b);
    std::printf("%s", differences.empty() ? "same parts, same bytes\n" : ("differences:\n" + differences).c_str());

    const bool jpeg = first->size() >= 2 && (*first)[0] == 0xFF && (*first)[1] == 0xD8;
    std::string why;
    const auto count =
        jpeg ? CountDifferentCoefficients(*first, *second, &why) : CountDifferentSamples(*first, *second, &why);
    if (count) {
        std::printf("%zu %s differ\n", *count, jpeg ? "coefficients" : "samples");
    } else {
        std::printf("%s not compared: %s\n", jpeg ? "coefficients" : "samples", why.c_str());
    }
    return differences.empty() ? 0 : 3;
}
