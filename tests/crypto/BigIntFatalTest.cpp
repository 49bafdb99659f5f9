/*
 * Checks that every fatal condition in the big-integer routines ends the process with exit code 1
 * and writes its own text to stderr, each case running in a gtest death-test child process. A
 * table pairs each named case with a lambda that triggers the condition and the text expected, and
 * one test walks the table. A second test caps the address space with setrlimit so that
 * allocations fail for real, and is skipped under AddressSanitizer. The last tests install
 * handlers through SetFatalHandler: a handler sees the text but cannot stop the exit, and
 * SetFatalHandler returns the handler it replaced.
 */
#include "crypto/BigInt.h"
#include "crypto/FatalError.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <climits>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace quillmere {
namespace {

// Fills a null ZNumber through zfromint. Nothing here frees it, but the cases run in child
// processes that end inside the call under test.
ZNumber Make(std::int32_t value)
{
    ZNumber a = nullptr;
    zfromint(value, a);
    return a;
}

// A two-limb number (above 2^30), for the multi-limb paths.
ZNumber MakeLarge(std::int32_t high, std::int32_t low)
{
    ZNumber a = Make(high);
    // The result is high·2^30 + low. For example, MakeLarge(3, 1) gives 3·2^30 + 1 = 3221225473,
    // which is two limbs.
    zlshift(a, 30, a);
    zsadd(a, low, a);
    return a;
}

// Where results go; the process ends before any is used.
ZNumber& Result()
{
    // One output slot is shared by every case, because no case reaches the point of reading it.
    static ZNumber result = nullptr;
    return result;
}

// The name labels the failure through SCOPED_TRACE, run executes in the child process, and text is
// a regular expression matched against the child's stderr.
struct FatalCase
{
    const char* name;
    std::function<void()> run;
    const char* text;
};

const std::vector<FatalCase>& FatalCases()
{
    static const std::vector<FatalCase> cases = {
        {"negative length",
         [] {
             ZNumber a = nullptr;
             // A negative length is refused before any allocation.
             zsetlength(a, -1);
         },
         "设置大数长度: 负的长度分配!"},
        {"length above the cap",
         [] {
             ZNumber a = nullptr;
             zsetlength(a, kZMaxLimbs + 1);
         },
         "设置大数长度: 长度太大!"},
        {"rounded capacity above the cap",
         [] {
             ZNumber a = nullptr;
             // The next case shows that a request of kZMaxLimbs - 4 already gets the largest
             // allowed capacity. This request, one limb more, stays under the cap but rounds its
             // capacity past it.
             zsetlength(a, kZMaxLimbs - 3);
         },
         "设置大数长度: 长度太大!"},
        {"growth above the cap",
         [] {
             ZNumber a = nullptr;
             zsetlength(a, kZMaxLimbs - 4); // capacity kZMaxLimbs - 3, the largest allowed
             // Growing a number that already exists is checked against the cap again.
             zsetlength(a, kZMaxLimbs - 2);
         },
         "设置大数长度: 长度太大!"},
        {"shift past the cap", [] { zlshift(Make(1), INT_MAX, Result()); }, "设置大数长度: 长度太大!"},
        {"byte string too long",
         [] {
             const std::uint8_t byte = 1; // the length is refused before anything is read
             ZNumber a = nullptr;
             zfrombytes(&byte, kZMaxBytes + 1, a);
         },
         "字节串构造大数: 长度超长!"},
        {"byte string longer than the limb cap",
         [] {
             const std::uint8_t byte = 1;
             ZNumber a = nullptr;
             // kZMaxBytes passes the byte-length check, but the limbs it needs exceed kZMaxLimbs,
             // so the length setter reports the failure instead.
             zfrombytes(&byte, kZMaxBytes, a);
         },
         "设置大数长度: 长度太大!"},
        {"zmod by zero", [] { zmod(Make(5), Make(0), Result()); }, "zdiv除数为0!"},
        {"zmod by unallocated", [] { zmod(Make(5), nullptr, Result()); }, "zdiv除数为0!"},
        {"zdiv by zero",
         [] {
             ZNumber q = nullptr;
             ZNumber r = nullptr;
             // A two-limb dividend sends the zero divisor down the multi-limb division path rather
             // than the single-limb one.
             zdiv(MakeLarge(3, 1), Make(0), q, r);
         },
         "zdiv除数为0!"},
        {"zsmod by zero", [] { static_cast<void>(zsmod(Make(5), 0)); }, "zsdiv除数为0!"},
        {"zsdiv by zero", [] { zsdiv(Make(5), 0, Result()); }, "zsdiv除数为0!"},
        {"expmod base equal to modulus", [] { zexpmod(Make(13), Make(3), Make(13), Result()); }, "模幂运算: 无效参数!"},
        {"expmod base above a large modulus", [] { zexpmod(MakeLarge(5, 0), Make(3), MakeLarge(4, 9), Result()); },
         "模幂运算: 无效参数!"},
        {"expmod modulus one", [] { zexpmod(Make(0), Make(3), Make(1), Result()); }, "模幂运算: 无效参数!"},
        {"expmod negative base", [] { zexpmod(Make(-2), Make(3), Make(13), Result()); }, "模幂运算: 无效参数!"},
        {"expmod negative exponent without inverse",
         [] { zexpmod(MakeLarge(3, 0), Make(-3), MakeLarge(6, 0), Result()); }, "zinvmod未定义逆元!"},
        {"invmod not coprime", [] { zinvmod(Make(6), Make(9), Result()); }, "zinvmod未定义逆元!"},
        {"invmod of zero", [] { zinvmod(Make(0), Make(9), Result()); }, "zinvmod未定义逆元!"},
        {"invmod first too large", [] { zinvmod(Make(9), Make(9), Result()); }, "模逆运算: 第一输入太大!"},
        {"invmod first negative", [] { zinvmod(Make(-2), Make(9), Result()); }, "模逆运算: 第一输入为负数!"},
        {"invmod modulus one", [] { zinvmod(Make(0), Make(1), Result()); }, "模逆运算: 第二输入 <= 1!"},
        {"rshift by INT_MIN", [] { zrshift(Make(5), INT_MIN, Result()); }, "zrshift溢出!"},
        {"lshift by INT_MIN", [] { zlshift(Make(5), INT_MIN, Result()); }, "zlshift溢出!"},
    };
    // The table is built once, on first use, and each death test reuses it.
    return cases;
}

TEST(BigIntFatalDeathTest, EveryFailureEndsTheProcessWithItsText)
{
    // One test covers the whole table, so a single failing case does not hide the others.
    for (const auto& c : FatalCases()) {
        SCOPED_TRACE(c.name);
        // ExitedWithCode(1) requires a normal exit with status 1. A crash or an abort does not
        // match.
        EXPECT_EXIT(c.run(), ::testing::ExitedWithCode(1), c.text);
    }
}

// Limits the address space to what is mapped now plus headroom, so that the
// next large allocation fails for real.
void LimitAddressSpace(std::size_t headroomBytes)
{
    // The first field of /proc/self/statm is the total program size in pages, and 4096 bytes per
    // page is assumed below. If the file cannot be read, pages stays 0 and the limit is only the
    // headroom.
    unsigned long pages = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%lu", &pages) != 1) {
            pages = 0;
        }
        std::fclose(statm);
    }
    rlimit limit{};
    // Only the soft limit is set from the current size. The hard limit is left unbounded.
    limit.rlim_cur = pages * 4096 + headroomBytes;
    limit.rlim_max = RLIM_INFINITY;
    setrlimit(RLIMIT_AS, &limit);
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSpaceLimitsWork = false; // the sanitizer reserves huge shadow mappings
#else
constexpr bool kAddressSpaceLimitsWork = true;
#endif

TEST(BigIntFatalDeathTest, AllocationFailuresAreFatal)
{
    // The sanitizer's shadow memory would already exceed the cap, so each case would fail for a
    // reason other than the one tested.
    if (!kAddressSpaceLimitsWork) {
        GTEST_SKIP() << "address space limits do not work under the sanitizer";
    }
    // 8,000,000 limbs of 4 bytes is 32,000,000 bytes, far beyond the 8 MiB (8,388,608 bytes) of
    // headroom given below.
    constexpr std::int32_t kLimbs = 8000000; // 32 MB
    // Starting from a null number makes this a first allocation. The case after it starts from
    // Make(7), so the same request becomes a reallocation and reports the other text.
    EXPECT_EXIT(
        {
            ZNumber a = nullptr;
            LimitAddressSpace(8u << 20);
            zsetlength(a, kLimbs);
        },
        ::testing::ExitedWithCode(1), "设置大数长度: 分配失败!");
    EXPECT_EXIT(
        {
            ZNumber a = Make(7);
            LimitAddressSpace(8u << 20);
            zsetlength(a, kLimbs);
        },
        ::testing::ExitedWithCode(1), "设置大数长度: 重新分配失败!");
    // 2^8,999,999 − 1 is 8,999,999 one-bits, which is exactly 300,000 limbs of 30 bits. The
    // product is sized in advance to 600,000 limbs, so under the 1 MiB headroom only the Karatsuba
    // scratch space is left to fail.
    EXPECT_EXIT(
        {
            // Operands and product fit; the Karatsuba scratch block cannot grow.
            constexpr std::int32_t kOperandLimbs = 300000;
            ZNumber a = nullptr;
            zlshift(Make(1), 30 * kOperandLimbs - 1, a);
            zsadd(a, -1, a);
            ZNumber b = nullptr;
            zcopy(a, b);
            ZNumber product = nullptr;
            zsetlength(product, 2 * kOperandLimbs);
            LimitAddressSpace(1u << 20);
            zmul(a, b, product);
        },
        ::testing::ExitedWithCode(1), "karatsuba算法内存不足!");
}

// The prefix lets the regular expression prove that the installed handler, not the default report,
// wrote the line.
void ReportWithPrefix(const char* text)
{
    std::fprintf(stderr, "handler saw: %s\n", text);
}

// Writes nothing, so the expected stderr below is empty.
void ReturnSilently(const char*) {}

TEST(BigIntFatalDeathTest, InstalledHandlerSeesTheTextAndTheProcessStillEnds)
{
    // Runs in a child process, so installing the handler does not affect later tests.
    EXPECT_EXIT(
        {
            SetFatalHandler(ReportWithPrefix);
            static_cast<void>(zsmod(Make(1), 0));
        },
        ::testing::ExitedWithCode(1), "handler saw: zsdiv除数为0!");
    // Even though the handler returns, the call still ends the process with status 1. Neither the
    // "carried on" line nor exit(0) is reached, and "^$" shows that no default text is written
    // when a handler is installed.
    EXPECT_EXIT(
        {
            SetFatalHandler(ReturnSilently);
            // Held where the leak checker sees it: the process ends inside the call.
            static ZNumber one = Make(1);
            static_cast<void>(zsmod(one, 0));
            std::fprintf(stderr, "carried on\n");
            std::exit(0);
        },
        ::testing::ExitedWithCode(1), "^$");
}

// This runs in the test process itself, not a child. The final call puts the original handler
// back, and its return value shows that passing nullptr restored it.
TEST(BigIntFatalTest, SetFatalHandlerReturnsThePreviousOneAndNullRestoresTheDefault)
{
    const FatalHandler original = SetFatalHandler(ReportWithPrefix);
    EXPECT_NE(nullptr, original);
    EXPECT_EQ(ReportWithPrefix, SetFatalHandler(ReturnSilently));
    EXPECT_EQ(ReturnSilently, SetFatalHandler(nullptr));
    EXPECT_EQ(original, SetFatalHandler(original));
}

} // namespace
} // namespace quillmere
