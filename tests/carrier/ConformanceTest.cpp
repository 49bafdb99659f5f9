// The stored form of items, recomputed here from the format alone: zlib at
// level 9, AES-128-ECB from OpenSSL, the verifier with GMP, and the hidden
// bytes read straight from the saved file's pixel rows.

#include "carrier/Carrier.h"
#include "tests/carrier/ItemTestKit.h"

#include <gmp.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <ctime>
#include <random>
#include <string>

namespace quillmere::test {
namespace {

// The password block after the verifier transform: X = 65537, N = 2^127 - 1,
// R = M^(2X) mod N when (M/N) = 1, else ((XM mod N)^(2X) mod N) X mod N;
// V = 2R + (M mod 2) overwrites the low bytes of the block if it fits.
Bytes ExpectedVerifier(std::string_view password)
{
    Bytes block(16, 0);
    std::copy(password.begin(), password.end(), block.begin());
    mpz_t m, n, x, e, r, v;
    mpz_inits(m, n, x, e, r, v, nullptr);
    mpz_import(m, block.size(), -1, 1, 0, 0, block.data());
    mpz_ui_pow_ui(n, 2, 127);
    mpz_sub_ui(n, n, 1);
    mpz_set_ui(x, 65537);
    mpz_mul_ui(e, x, 2);
    if (mpz_jacobi(m, n) == 1) {
        mpz_powm(r, m, e, n);
    } else {
        mpz_mul(r, x, m);
        mpz_mod(r, r, n);
        mpz_powm(r, r, e, n);
        mpz_mul(r, r, x);
        mpz_mod(r, r, n);
    }
    mpz_mul_ui(v, r, 2);
    mpz_add_ui(v, v, mpz_odd_p(m) ? 1 : 0);
    const std::size_t bytes = mpz_sgn(v) == 0 ? 0 : (mpz_sizeinbase(v, 2) + 7) / 8;
    if (bytes <= 16) {
        std::size_t written = 0;
        mpz_export(block.data(), &written, -1, 1, 0, 0, v);
        EXPECT_EQ(written, bytes);
    }
    mpz_clears(m, n, x, e, r, v, nullptr);
    return block;
}

// AES-128-ECB of `data` padded with zero bytes to whole blocks; the key is the
// password's bytes followed by 0x77 bytes.
Bytes AesEcb(std::string_view password, Bytes data)
{
    data.resize((data.size() + 15) / 16 * 16, 0);
    unsigned char key[16];
    for (std::size_t i = 0; i < 16; ++i) {
        key[i] = i < password.size() ? static_cast<unsigned char>(password[i]) : 0x77;
    }
    Bytes out(data.size() + 16);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int length = 0;
    int tail = 0;
    EXPECT_EQ(EVP_EncryptInit_ex(ctx, EVP_aes_128_ecb(), nullptr, key, nullptr), 1);
    EXPECT_EQ(EVP_CIPHER_CTX_set_padding(ctx, 0), 1);
    EXPECT_EQ(EVP_EncryptUpdate(ctx, out.data(), &length, data.data(), static_cast<int>(data.size())), 1);
    EXPECT_EQ(EVP_EncryptFinal_ex(ctx, out.data() + length, &tail), 1);
    EVP_CIPHER_CTX_free(ctx);
    out.resize(static_cast<std::size_t>(length + tail));
    return out;
}

void Append32(Bytes& out, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

// The hidden bytes of one item, decided and built from the format's rules.
Bytes ExpectedItem(std::uint32_t kind, const std::string& title, const Bytes& content, std::string_view password,
                   std::uint32_t time)
{
    const Bytes plainTitle = AsBytes(title);
    const Bytes packedTitle = Zlib9(plainTitle);
    const bool titleCompressed = plainTitle.size() > packedTitle.size() + 1;
    const Bytes packedContent = content.empty() ? Bytes{} : Zlib9(content);
    const bool contentCompressed = !content.empty() && content.size() > packedContent.size() + 4;
    const Bytes& storedTitle = titleCompressed ? packedTitle : plainTitle;
    const Bytes& storedContent = contentCompressed ? packedContent : content;

    Bytes out = ExpectedVerifier(password);
    Append32(out, time);
    out.push_back(static_cast<std::uint8_t>(kind | (titleCompressed ? 0x80 : 0) | (contentCompressed ? 0x40 : 0)));
    out.push_back(static_cast<std::uint8_t>(plainTitle.size()));
    if (titleCompressed) {
        out.push_back(static_cast<std::uint8_t>(packedTitle.size()));
    }
    Append32(out, static_cast<std::uint32_t>(content.size()));
    if (contentCompressed) {
        Append32(out, static_cast<std::uint32_t>(packedContent.size()));
    }
    const Bytes titleCipher = AesEcb(password, storedTitle);
    out.insert(out.end(), titleCipher.begin(), titleCipher.end());
    if (!storedContent.empty()) {
        const Bytes contentCipher = AesEcb(password, storedContent);
        out.insert(out.end(), contentCipher.begin(), contentCipher.end());
    }
    return out;
}

Bytes Md5(const std::uint8_t* data, std::size_t size)
{
    Bytes digest(16);
    unsigned int length = 0;
    EXPECT_EQ(EVP_Digest(data, size, digest.data(), &length, EVP_md5(), nullptr), 1);
    return digest;
}

TEST(ConformanceTest, StoredItemsMatchTheFormat)
{
    TempDir dir;
    CCarrier carrier;
    LoadFreshCarrier(carrier, dir, 64, 64);
    std::mt19937 rng(2024);

    struct Case
    {
        std::uint32_t kind;
        std::string title;
        Bytes content;
        std::string password;
    };
    std::string text;
    while (text.size() < 1500) {
        text += "The quick brown fox hides in the lowest bits. ";
    }
    // A plain title over a compressed text under a 15-byte password; a
    // compressed file name over random bytes under a 1-byte password.
    const Case cases[] = {
        {ITEM_KIND_MESSAGE, "Conformance", AsBytes(text), "fifteen-bytes!!"},
        {ITEM_KIND_FILE, std::string(100, 'a') + ".txt", RandomBytes(rng, 777), "k"},
        {ITEM_KIND_MESSAGE, "Empty content", {}, "Grüße"},
    };

    const auto before = static_cast<std::uint32_t>(std::time(nullptr));
    for (const Case& c : cases) {
        if (c.kind == ITEM_KIND_FILE) {
            ASSERT_TRUE(carrier.AddFile(dir.Write(c.title, c.content), c.password));
        } else {
            ASSERT_TRUE(carrier.AddMessage(c.title, AsText(c.content), c.password));
        }
    }
    const auto after = static_cast<std::uint32_t>(std::time(nullptr));

    const std::string path = dir.File("conformance.bmp");
    ASSERT_TRUE(carrier.SaveBitmapFile(path));
    const Bytes file = ReadFileBytes(path);
    // 64 pixels x 3 bytes: rows need no padding, so the pixel data is the buffer.
    ASSERT_EQ(file.size(), 54u + 64u * 64u * 3u);
    const std::uint8_t* buffer = file.data() + 54;

    std::size_t offset = CARRIER_DATA_START;
    bool sawTitleCompressed = false;
    bool sawContentCompressed = false;
    for (std::uint32_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.title);
        const std::uint32_t time = carrier.Item(i).m_tTime;
        EXPECT_GE(time, before);
        EXPECT_LE(time, after);
        const Bytes expected = ExpectedItem(c.kind, c.title, c.content, c.password, time);
        EXPECT_EQ(carrier.Item(i).m_nOffset, offset);
        EXPECT_EQ(carrier.ItemSize(i), 4 * expected.size());
        EXPECT_EQ(HiddenBytesAt(buffer, offset, expected.size()), expected);
        sawTitleCompressed |= (expected[20] & 0x80) != 0;
        sawContentCompressed |= (expected[20] & 0x40) != 0;
        offset += 4 * expected.size();
    }
    EXPECT_TRUE(sawTitleCompressed);
    EXPECT_TRUE(sawContentCompressed);
    EXPECT_EQ(carrier.DataEnd(), offset);

    // Count and digest, as the saved file holds them.
    EXPECT_EQ(HiddenIntAt(buffer, CARRIER_COUNT_OFFSET), std::size(cases));
    EXPECT_EQ(HiddenBytesAt(buffer, 0, 16), Md5(buffer + 64, 64u * 64u * 3u - 64u));
}

} // namespace
} // namespace quillmere::test
