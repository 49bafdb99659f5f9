// The stealth payload's plaintext (what it holds, what a reader refuses) and
// the known-answer examples of docs/FORMAT.md: a picture given by a formula,
// a password and a salt give the changed bytes (or grey pixels) printed
// there, and reading them back gives the printed payload and items.

#include "carrier/items/ItemHeader.h"
#include "carrier/protection/stealth/StealthDomain.h"
#include "carrier/protection/stealth/StealthPicture.h"
#include "carrier/protection/stealth/StealthPlaintext.h"
#include "crypto/SealKey.h"
#include "stego/HillCost.h"
#include "stego/KeyStream.h"
#include "stego/StealthPayload.h"
#include "stego/UsableMask.h"

#include <sodium.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace quillmere {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Each byte becomes two lowercase hex digits, in order, so {0x0a, 0xff} gives "0aff". The dump is
// matched against the document as text, so the case and width must be exactly these.
std::string Hex(const std::uint8_t* data, std::size_t size)
{
    std::string out;
    // This holds two digits plus the terminator that snprintf writes. Passing sizeof two as the
    // limit keeps the write inside the buffer.
    char two[3];
    for (std::size_t i = 0; i < size; ++i) {
        std::snprintf(two, sizeof two, "%02x", data[i]);
        out += two;
    }
    return out;
}

// No compression flag is set, so the stored content is the plain content and its length equals the
// stored byte count. kind is copied straight into m_nFlags, so any flag bits a caller passes in
// stay set.
StealthItem MakeItem(std::uint32_t kind, const std::string& title, const std::string& content, std::uint32_t time)
{
    StealthItem item;
    item.m_nFlags = kind;
    item.m_tTime = time;
    item.m_strTitle = title;
    item.m_nContentLength = static_cast<std::uint32_t>(content.size());
    item.m_contentStored.assign(content.begin(), content.end());
    return item;
}

// The pointers refer to the caller's items, so items must outlive the call. SIZE_MAX is the
// largest size_t, so no smaller bound is put on the plaintext. A failed encode is reported through
// EXPECT_EQ, and out is still returned.
Bytes Encode(const std::vector<StealthItem>& items)
{
    std::vector<const StealthItem*> pointers;
    for (const StealthItem& item : items) {
        pointers.push_back(&item);
    }
    Bytes out;
    EXPECT_EQ(EncodeStealthItems(pointers, SIZE_MAX, out), CarrierError::None);
    return out;
}

TEST(StealthPlaintext, RoundTripsAndCompressesLongTitles)
{
    // A 200-byte title of one repeated letter compresses well. The encoder compressed it, which
    // the ITEM_TITLE_COMPRESSED bit checked below confirms.
    const std::string longTitle(200, 'x');
    std::vector<StealthItem> items{MakeItem(ITEM_KIND_MESSAGE, "a", "", 1),
                                   MakeItem(ITEM_KIND_FILE, longTitle, "content", 0xFFFFFFFF)};
    const Bytes plain = Encode(items);
    // The long title went in compressed: far fewer bytes than it has.
    EXPECT_LT(plain.size(), STEALTH_PLAINTEXT_HEAD_BYTES + 2 * STEALTH_ITEM_FRAMING_BYTES + 1 + 100);
    std::vector<StealthItem> back;
    // The decoder gives back the plain title, while m_nFlags keeps the compression bit, so a
    // reader sees both the kind and how the title was stored.
    ASSERT_TRUE(DecodeStealthItems(plain.data(), plain.size(), back));
    ASSERT_EQ(back.size(), 2U);
    EXPECT_EQ(back[1].m_strTitle, longTitle);
    EXPECT_EQ(back[1].m_nFlags, ITEM_KIND_FILE | ITEM_TITLE_COMPRESSED);
    EXPECT_EQ(back[1].m_tTime, 0xFFFFFFFFU);
    EXPECT_EQ(std::string(back[1].m_contentStored.begin(), back[1].m_contentStored.end()), "content");
    EXPECT_EQ(back[0].m_strTitle, "a");
    EXPECT_TRUE(back[0].m_contentStored.empty());
}

TEST(StealthPlaintext, RefusesWhatIsNotExactlyAPlaintext)
{
    const Bytes good = Encode({MakeItem(ITEM_KIND_MESSAGE, "Hi", "hello", 7)});
    // Offsets: 0 version, 1 count, 5 flags, 6 time, 10 title length, 14 stored title length,
    // 18 content length, 22 stored content length, 26 title, 28 content.
    struct Case
    {
        const char* name;
        std::size_t offset;
        std::uint8_t value;
    };
    // Each case overwrites one byte of the valid 33-byte plaintext (26 bytes of head and framing,
    // a 2-byte title, 5 bytes of content). For example, offset 4 is the last byte of the four-byte
    // count that starts at offset 1, and 0x10 there makes the count far larger than 33 bytes could
    // hold.
    const Case cases[] = {
        {"version 2", 0, 2},
        {"no items", 1, 0},
        {"more items than bytes", 4, 0x10},
        {"unknown kind", 5, 2},
        {"unknown flag", 5, 0x20},
        {"content compressed but as long as plain", 5, 0x40},
        {"empty title", 10, 0},
        {"title past the end", 14, 0x30},
        {"plain title of another length", 14, 3},
        {"content past the end", 22, 9},
        {"content length disagrees with plain", 18, 4},
    };
    // Each bad copy must fail and must leave the output vector empty, so a refused plaintext never
    // yields half-decoded items.
    for (const Case& c : cases) {
        Bytes bad = good;
        bad[c.offset] = c.value;
        std::vector<StealthItem> items;
        EXPECT_FALSE(DecodeStealthItems(bad.data(), bad.size(), items)) << c.name;
        EXPECT_TRUE(items.empty()) << c.name;
    }
    std::vector<StealthItem> items;
    // One extra byte is enough to fail. The items must use the buffer exactly, with nothing left
    // over.
    Bytes trailing = good;
    trailing.push_back(0);
    EXPECT_FALSE(DecodeStealthItems(trailing.data(), trailing.size(), items)) << "a byte after the last item";
    // Every proper prefix must be refused, including length 0.
    for (std::size_t cut = 0; cut < good.size(); ++cut) {
        EXPECT_FALSE(DecodeStealthItems(good.data(), cut, items)) << "cut at " << cut;
    }
    // The untouched buffer decodes, which shows that each refusal above comes from the changed
    // byte and not from the setup.
    EXPECT_TRUE(DecodeStealthItems(good.data(), good.size(), items));
}

// The known-answer example (docs/FORMAT.md, "Known-answer example" of section 11).
constexpr std::size_t kSide = 64;
// Every printed line of the document depends on this password, the picture formula and the time.
// Changing any of them changes the dump.
const char* const kPassword = "violet-harbour-compass";
constexpr std::uint32_t kTime = 1700000000;

Bytes ExamplePicture()
{
    Bytes pixels(kSide * kSide * 3);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        // Values lie in 0..250. For example, i=1 gives (7+13+5)%251 = 25, and i=2 gives
        // (28+26+5)%251 = 59. At the last index, 12287, i*i*7 is about 1.06e9, which fits in
        // size_t, so the modulo sees exact values.
        pixels[i] = static_cast<std::uint8_t>((i * i * 7 + i * 13 + 5) % 251);
    }
    return pixels;
}

TEST(StealthFormat, KnownAnswerExample)
{
    // sodium_init returns 0 on first success, 1 if already initialised, and -1 on failure, so >= 0
    // accepts both successful cases.
    ASSERT_GE(sodium_init(), 0);
    const Bytes original = ExamplePicture();
    const std::vector<StealthItem> items{MakeItem(ITEM_KIND_MESSAGE, "Hi", "Stealth hello.", kTime)};
    const Bytes plain = Encode(items);

    // The fixed salt bytes 0xA0, 0xA1 and so on make the derived key, and every printed line,
    // reproducible.
    SealSalt salt{};
    for (std::size_t i = 0; i < salt.size(); ++i) {
        salt[i] = static_cast<std::uint8_t>(0xA0 + i);
    }
    CSealKey key;
    // This key is used only for the printed K and header lines. HideStealthPayload is given the
    // password and params.salt instead of this key.
    ASSERT_EQ(DeriveSealKey(kPassword, salt, SEAL_DEFAULT_COSTS, SEAL_COST_CEILING, key), SealStatus::Ok);

    // stego starts as a copy, so original keeps the cover for the byte-by-byte comparison below.
    Bytes stego = original;
    CUsableMask usable;
    ASSERT_TRUE(usable.Reset(stego.size(), true));
    CHillCost costs(original.data(), PlaneLayout{kSide, kSide, 3}, &usable, 1);
    StealthParams params;
    params.salt = &salt;
    ASSERT_EQ(
        HideStealthPayload(stego.data(), stego.size(), usable, costs, kPassword, plain.data(), plain.size(), params),
        StegoStatus::Ok);

    std::ostringstream dump;
    dump << "plaintext " << Hex(plain.data(), plain.size()) << "\n";
    dump << "K         " << Hex(key.Data(), SEAL_KEY_BYTES) << "\n";
    // The header as embedded: the salt, then the sealed length.
    std::uint8_t length[8] = {static_cast<std::uint8_t>(plain.size())};
    std::uint8_t header[STEALTH_HEADER_BYTES];
    std::memcpy(header, salt.data(), salt.size());
    const std::uint8_t zeros[crypto_aead_xchacha20poly1305_ietf_NPUBBYTES] = {};
    // The eight length bytes are sealed under K with an all-zero nonce and no additional data. The
    // 8 ciphertext bytes and the 16-byte tag land right after the salt in header.
    crypto_aead_xchacha20poly1305_ietf_encrypt(header + STEALTH_SALT_BYTES, nullptr, length, sizeof length, nullptr, 0,
                                               nullptr, zeros, key.Data());
    dump << "header    " << Hex(header, sizeof header) << "\n";
    dump << "changes (offset+1 or offset-1):\n";
    int onLine = 0;
    // Each differing byte is printed as its index and direction, ten to a line. For example, byte
    // 37 raised prints "37+1".
    for (std::size_t i = 0; i < stego.size(); ++i) {
        if (stego[i] == original[i]) {
            continue;
        }
        // Both bytes promote to int before subtracting, so a drop gives -1 rather than wrapping,
        // and std::abs sees it.
        ASSERT_EQ(std::abs(stego[i] - original[i]), 1) << i;
        dump << (onLine == 0 ? "" : " ") << i << (stego[i] > original[i] ? "+1" : "-1");
        if (++onLine == 10) {
            dump << "\n";
            onLine = 0;
        }
    }
    // This closes a partly filled last line, so the dump ends with a newline like the document's
    // block.
    if (onLine != 0) {
        dump << "\n";
    }

    // Reading the picture back, as a reader of the document would.
    StealthPictureView view;
    view.bytes = stego.data();
    view.size = stego.size();
    view.width = kSide;
    view.height = kSide;
    std::vector<StealthItem> read;
    StealthSettings settings;
    ASSERT_EQ(ReadStealthItems(view, kPassword, settings, read), CarrierError::None);
    ASSERT_EQ(read.size(), 1U);
    EXPECT_EQ(read[0].m_strTitle, "Hi");
    EXPECT_EQ(read[0].m_tTime, kTime);
    EXPECT_EQ(std::string(read[0].m_contentStored.begin(), read[0].m_contentStored.end()), "Stealth hello.");
    Bytes payload;
    // Read with the same mask, the payload must be exactly the plaintext that Encode built.
    ASSERT_EQ(ReadStealthPayload(stego.data(), stego.size(), usable, kPassword, payload), StegoStatus::Ok);
    EXPECT_EQ(payload, plain);

    // QUILLMERE_SOURCE_DIR is a macro naming the source tree. The whole dump must appear in the
    // document as one substring, so any change to the format, the inputs or this dump layout fails
    // the test until the document matches.
    std::ifstream in(std::string(QUILLMERE_SOURCE_DIR) + "/docs/FORMAT.md");
    ASSERT_TRUE(in) << "docs/FORMAT.md";
    std::stringstream document;
    document << in.rdbuf();
    EXPECT_NE(document.str().find(dump.str()), std::string::npos)
        << "the example is not in docs/FORMAT.md as computed:\n"
        << dump.str();
}

// Unlike the first test, this does not assert that the file opened. A missing file yields an empty
// string, and the later find then fails.
std::string FormatDocument()
{
    std::ifstream in(std::string(QUILLMERE_SOURCE_DIR) + "/docs/FORMAT.md");
    std::stringstream document;
    document << in.rdbuf();
    return document.str();
}

// The grey plane's example (docs/FORMAT.md, "Known-answer example: a grey
// picture"): one level a pixel, each change taken by all three bytes.
TEST(StealthFormat, GreyKnownAnswerExample)
{
    ASSERT_GE(sodium_init(), 0);
    constexpr std::size_t kGreySide = 128;
    Bytes original(kGreySide * kGreySide * 3);
    for (std::size_t p = 0; p < kGreySide * kGreySide; ++p) {
        // This is the same formula as ExamplePicture, indexed by pixel and written to all three
        // channels, so every pixel is grey.
        const auto level = static_cast<std::uint8_t>((p * p * 7 + p * 13 + 5) % 251);
        original[3 * p] = original[3 * p + 1] = original[3 * p + 2] = level;
    }
    const std::vector<StealthItem> items{MakeItem(ITEM_KIND_MESSAGE, "Hi", "Stealth hello.", kTime)};
    std::vector<const StealthItem*> pointers{&items[0]};
    SealSalt salt{};
    for (std::size_t i = 0; i < salt.size(); ++i) {
        salt[i] = static_cast<std::uint8_t>(0xA0 + i);
    }
    StealthSettings settings;
    // The salt is set only for hiding. The read below uses default StealthSettings, so the reader
    // has to recover what it needs from the picture itself.
    settings.m_pSalt = &salt;
    settings.m_nThreads = 1;
    StealthPictureView view;
    view.bytes = original.data();
    view.size = original.size();
    view.width = kGreySide;
    view.height = kGreySide;
    // The picture must be recognised as grey. The checks below then require each change to move
    // all three bytes of a pixel together.
    ASSERT_TRUE(StealthPictureGrey(view));
    Bytes stego = original;
    // The view still describes original, while the changes are written into stego.
    ASSERT_EQ(HideStealthItems(stego.data(), view, kPassword, pointers, settings), CarrierError::None);

    std::ostringstream dump;
    dump << "grey changes (pixel+1 or pixel-1):\n";
    int onLine = 0;
    for (std::size_t p = 0; p < kGreySide * kGreySide; ++p) {
        // After hiding, the red, green and blue bytes of each pixel must still be equal.
        ASSERT_EQ(stego[3 * p], stego[3 * p + 1]) << p;
        ASSERT_EQ(stego[3 * p], stego[3 * p + 2]) << p;
        if (stego[3 * p] == original[3 * p]) {
            continue;
        }
        ASSERT_EQ(std::abs(stego[3 * p] - original[3 * p]), 1) << p;
        dump << (onLine == 0 ? "" : " ") << p << (stego[3 * p] > original[3 * p] ? "+1" : "-1");
        if (++onLine == 10) {
            dump << "\n";
            onLine = 0;
        }
    }
    if (onLine != 0) {
        dump << "\n";
    }

    // The view is repointed at the hidden picture before reading back.
    view.bytes = stego.data();
    std::vector<StealthItem> read;
    ASSERT_EQ(ReadStealthItems(view, kPassword, StealthSettings{}, read), CarrierError::None);
    ASSERT_EQ(read.size(), 1U);
    EXPECT_EQ(std::string(read[0].m_contentStored.begin(), read[0].m_contentStored.end()), "Stealth hello.");
    // The grey plane as a buffer of its own holds the payload as 11.1 to 11.9 place it.
    Bytes plane(kGreySide * kGreySide);
    for (std::size_t p = 0; p < plane.size(); ++p) {
        plane[p] = stego[3 * p];
    }
    CUsableMask usable;
    // The mask covers all 16384 plane bytes.
    ASSERT_TRUE(usable.Reset(plane.size(), true));
    Bytes payload;
    ASSERT_EQ(ReadStealthPayload(plane.data(), plane.size(), usable, kPassword, payload), StegoStatus::Ok);
    // The payload must equal a fresh encoding of the same items.
    EXPECT_EQ(payload, Encode(items));

    EXPECT_NE(FormatDocument().find(dump.str()), std::string::npos)
        << "the example is not in docs/FORMAT.md as computed:\n"
        << dump.str();
}

} // namespace
} // namespace quillmere
