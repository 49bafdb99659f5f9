#include "crypto/AesCipher.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

// AES-128 ECB throughput of the cipher service against OpenSSL's table-driven
// code on the same 1 MB buffer, in one run; the ratios are printed at the end.
namespace {

using quillmere::CAesCipher;

constexpr std::size_t kBufferBytes = 1 << 20;
const char* const kKeyText = "2b7e151628aed2a6abf7158809cf4f3c";
const unsigned char kKey[16] = {0x2b, 0x7e, 0x15, 0x16, 0x28, 0xae, 0xd2, 0xa6,
                                0xab, 0xf7, 0x15, 0x88, 0x09, 0xcf, 0x4f, 0x3c};

std::vector<std::uint8_t> MakeInput()
{
    std::vector<std::uint8_t> data(kBufferBytes);
    for (std::size_t i = 0; i < data.size(); ++i) {
        data[i] = static_cast<std::uint8_t>(i * 131 + 7);
    }
    return data;
}

void RunOurs(benchmark::State& state, std::uint8_t direction)
{
    const std::vector<std::uint8_t> input = MakeInput();
    std::vector<std::uint8_t> output(input.size());
    CAesCipher cipher;
    if (cipher.SetKey(direction, 128, kKeyText) != 1 || cipher.SetMode(quillmere::CHAIN_ECB, nullptr) != 1) {
        state.SkipWithError("keying failed");
        return;
    }
    const int bits = static_cast<int>(input.size() * 8);
    for (auto _ : state) {
        const int done = direction == quillmere::KEY_FOR_ENCRYPT
                             ? cipher.EncryptBlocks(input.data(), bits, output.data())
                             : cipher.DecryptBlocks(input.data(), bits, output.data());
        if (done != bits) {
            state.SkipWithError("cipher refused the buffer");
            break;
        }
        benchmark::DoNotOptimize(output.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(input.size()));
}

void RunOpenSsl(benchmark::State& state, int encrypt)
{
    const std::vector<std::uint8_t> input = MakeInput();
    std::vector<std::uint8_t> output(input.size());
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    if (!ctx || EVP_CipherInit_ex(ctx.get(), EVP_aes_128_ecb(), nullptr, kKey, nullptr, encrypt) != 1 ||
        EVP_CIPHER_CTX_set_padding(ctx.get(), 0) != 1) {
        state.SkipWithError("OpenSSL refused the key");
        return;
    }
    const int length = static_cast<int>(input.size());
    for (auto _ : state) {
        int written = 0;
        if (EVP_CipherUpdate(ctx.get(), output.data(), &written, input.data(), length) != 1 || written != length) {
            state.SkipWithError("OpenSSL refused the buffer");
            break;
        }
        benchmark::DoNotOptimize(output.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(input.size()));
}

void BM_OpenSslEcb128Encrypt(benchmark::State& state)
{
    RunOpenSsl(state, 1);
}

void BM_OursEcb128Encrypt(benchmark::State& state)
{
    RunOurs(state, quillmere::KEY_FOR_ENCRYPT);
}

void BM_OpenSslEcb128Decrypt(benchmark::State& state)
{
    RunOpenSsl(state, 0);
}

void BM_OursEcb128Decrypt(benchmark::State& state)
{
    RunOurs(state, quillmere::KEY_FOR_DECRYPT);
}

BENCHMARK(BM_OpenSslEcb128Encrypt);
BENCHMARK(BM_OursEcb128Encrypt);
BENCHMARK(BM_OpenSslEcb128Decrypt);
BENCHMARK(BM_OursEcb128Decrypt);

// Console output plus, at the end, ours / OpenSSL for each direction.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    RatioReporter() : ConsoleReporter(OO_None) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const auto rate = run.counters.find("bytes_per_second");
            if (rate == run.counters.end() || run.error_occurred) {
                continue;
            }
            // With --benchmark_repetitions the median is the figure to compare.
            const std::string name = run.run_name.str();
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                m_rates[name] = rate->second.value;
                m_fromMedian[name] = true;
            } else if (run.run_type == Run::RT_Iteration && !m_fromMedian[name]) {
                m_rates[name] = rate->second.value;
            }
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        PrintRatio("Encrypt");
        PrintRatio("Decrypt");
    }

private:
    void PrintRatio(const std::string& direction)
    {
        const auto ours = m_rates.find("BM_OursEcb128" + direction);
        const auto theirs = m_rates.find("BM_OpenSslEcb128" + direction);
        if (ours != m_rates.end() && theirs != m_rates.end() && theirs->second > 0) {
            std::printf("AES-128 ECB %s, ours / OpenSSL tables: %.3f\n", direction.c_str(),
                        ours->second / theirs->second);
        }
    }

    std::map<std::string, bool> m_fromMedian;
    std::map<std::string, double> m_rates;
};

} // namespace

int main(int argc, char** argv)
{
    // Hides AES-NI, SSSE3 and PCLMULQDQ from OpenSSL so that it runs its
    // table-driven code. libcrypto reads the variable in its load-time
    // initialiser, before main, so setting it here only takes effect after the
    // program starts itself again with it.
    const char* const kCapabilityMask = "~0x200020200000000";
    const char* const current = std::getenv("OPENSSL_ia32cap");
    if (current == nullptr || std::strcmp(current, kCapabilityMask) != 0) {
        setenv("OPENSSL_ia32cap", kCapabilityMask, 1);
#if defined(__linux__)
        execv("/proc/self/exe", argv);
#endif
        std::fprintf(stderr, "could not restart with OPENSSL_ia32cap set; OpenSSL may use AES-NI\n");
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
