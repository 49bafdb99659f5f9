#include "crypto/SealStream.h"

#include "tests/common/PrimitiveSecretStream.h"

#include <sodium.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace quillmere {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct Chunk
{
    Bytes plain;
    Bytes ad;
    SealChunkTag tag;
};

CSealKey RandomKey()
{
    CSealKey key;
    randombytes_buf(key.Data(), SEAL_KEY_BYTES);
    return key;
}

Bytes RandomBytes(std::size_t n)
{
    Bytes out(n);
    if (n > 0) {
        randombytes_buf(out.data(), out.size());
    }
    return out;
}

// Chunks of lengths around the 16-byte boundaries the MAC pads to, with and
// without associated data, ending in a Final.
std::vector<Chunk> SampleChunks()
{
    std::vector<Chunk> chunks;
    const std::size_t lengths[] = {16, 0, 1, 15, 17, 255, 4096};
    for (std::size_t i = 0; i < std::size(lengths); ++i) {
        chunks.push_back({RandomBytes(lengths[i]), i == 0 ? RandomBytes(75) : Bytes{},
                          i + 1 == std::size(lengths) ? SealChunkTag::Final : SealChunkTag::Message});
    }
    return chunks;
}

std::vector<Bytes> PushAll(CSealStream& stream, const std::vector<Chunk>& chunks)
{
    std::vector<Bytes> out;
    for (const Chunk& c : chunks) {
        Bytes cipher(c.plain.size() + SEAL_CHUNK_OVERHEAD);
        EXPECT_TRUE(stream.Push(c.plain.data(), c.plain.size(), c.ad.data(), c.ad.size(), c.tag, cipher.data()));
        out.push_back(std::move(cipher));
    }
    return out;
}

// The sample chunks written under a random key and header.
class SealStreamWritten : public ::testing::Test
{
protected:
    void SetUp() override
    {
        randombytes_buf(header.data(), header.size());
        CSealStream writer;
        ASSERT_TRUE(writer.Start(key, header));
        ciphers = PushAll(writer, chunks);
    }

    const CSealKey key = RandomKey();
    SealStreamHeader header{};
    const std::vector<Chunk> chunks = SampleChunks();
    std::vector<Bytes> ciphers;
};

// Starting from a chosen header writes exactly what libsodium's own pushing
// side writes after it drew that header, so known-answer vectors can fix it.
TEST(SealStreamTest, ChosenHeaderWritesWhatLibsodiumsOwnStartWrites)
{
    const CSealKey key = RandomKey();
    SealStreamHeader header{};
    crypto_secretstream_xchacha20poly1305_state reference;
    ASSERT_EQ(crypto_secretstream_xchacha20poly1305_init_push(&reference, header.data(), key.Data()), 0);
    const std::vector<Chunk> chunks = SampleChunks();
    CSealStream stream;
    ASSERT_TRUE(stream.Start(key, header));
    const std::vector<Bytes> ours = PushAll(stream, chunks);
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        Bytes theirs(chunks[i].plain.size() + SEAL_CHUNK_OVERHEAD);
        const unsigned char tag = chunks[i].tag == SealChunkTag::Final
                                      ? crypto_secretstream_xchacha20poly1305_TAG_FINAL
                                      : crypto_secretstream_xchacha20poly1305_TAG_MESSAGE;
        ASSERT_EQ(crypto_secretstream_xchacha20poly1305_push(&reference, theirs.data(), nullptr, chunks[i].plain.data(),
                                                             chunks[i].plain.size(), chunks[i].ad.data(),
                                                             chunks[i].ad.size(), tag),
                  0);
        EXPECT_EQ(ours[i], theirs) << "chunk " << i;
    }
}

// The construction as docs/FORMAT.md describes it, from primitives, reads
// what the stream writes: chunk layout, MAC input, nonce update and tags.
TEST_F(SealStreamWritten, PrimitiveReaderFromTheDocumentationAgrees)
{
    test::CPrimitiveSecretStream independent(key.Data(), header.data());
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        Bytes plain;
        std::uint8_t tag = 0xAA;
        ASSERT_TRUE(independent.Pull(ciphers[i].data(), ciphers[i].size(), chunks[i].ad.data(), chunks[i].ad.size(),
                                     plain, tag))
            << "chunk " << i;
        EXPECT_EQ(plain, chunks[i].plain);
        EXPECT_EQ(tag, chunks[i].tag == SealChunkTag::Final ? 3 : 0);
    }
}

TEST_F(SealStreamWritten, RoundTripKeepsTags)
{
    CSealStream reader;
    ASSERT_TRUE(reader.Start(key, header));
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        Bytes plain(ciphers[i].size() - SEAL_CHUNK_OVERHEAD);
        SealChunkTag tag = SealChunkTag::Other;
        ASSERT_TRUE(reader.Pull(ciphers[i].data(), ciphers[i].size(), chunks[i].ad.data(), chunks[i].ad.size(),
                                plain.data(), tag));
        EXPECT_EQ(plain, chunks[i].plain);
        EXPECT_EQ(tag, chunks[i].tag);
    }
}

// What a reader must refuse: any changed bit, other associated data, chunks
// out of order or dropped, a chunk too short to hold a tag, another key or
// header, and anything after a failure.
TEST_F(SealStreamWritten, RefusesEveryTamperedForm)
{
    // Pulls chunk `index` after pulling the ones before it intact.
    const auto pullAt = [&](std::size_t index, const Bytes& cipher, const Bytes& ad, const CSealKey& k,
                            const SealStreamHeader& h) {
        CSealStream reader;
        EXPECT_TRUE(reader.Start(k, h));
        Bytes plain(4096 + 64);
        SealChunkTag tag = SealChunkTag::Other;
        for (std::size_t i = 0; i < index; ++i) {
            if (!reader.Pull(ciphers[i].data(), ciphers[i].size(), chunks[i].ad.data(), chunks[i].ad.size(),
                             plain.data(), tag)) {
                return false;
            }
        }
        return reader.Pull(cipher.data(), cipher.size(), ad.data(), ad.size(), plain.data(), tag);
    };

    for (std::size_t index : {std::size_t{0}, std::size_t{3}}) {
        ASSERT_TRUE(pullAt(index, ciphers[index], chunks[index].ad, key, header));
        for (std::size_t bit = 0; bit < ciphers[index].size() * 8; ++bit) {
            Bytes flipped = ciphers[index];
            flipped[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
            EXPECT_FALSE(pullAt(index, flipped, chunks[index].ad, key, header)) << "chunk " << index << " bit " << bit;
        }
    }
    Bytes otherAd = chunks[0].ad;
    otherAd[74] ^= 1;
    EXPECT_FALSE(pullAt(0, ciphers[0], otherAd, key, header));
    EXPECT_FALSE(pullAt(0, ciphers[0], Bytes{}, key, header));
    EXPECT_FALSE(pullAt(1, ciphers[2], chunks[2].ad, key, header)); // dropped chunk 1
    EXPECT_FALSE(pullAt(2, ciphers[1], chunks[1].ad, key, header)); // repeated chunk 1
    const Bytes shortChunk(SEAL_CHUNK_OVERHEAD - 1, 0);
    EXPECT_FALSE(pullAt(0, shortChunk, chunks[0].ad, key, header));
    EXPECT_FALSE(pullAt(0, ciphers[0], chunks[0].ad, RandomKey(), header));
    SealStreamHeader otherHeader = header;
    otherHeader[23] ^= 0x80;
    EXPECT_FALSE(pullAt(0, ciphers[0], chunks[0].ad, key, otherHeader));

    // After a failure the stream stays failed, even for the right next chunk.
    CSealStream reader;
    ASSERT_TRUE(reader.Start(key, header));
    Bytes plain(4096);
    SealChunkTag tag = SealChunkTag::Other;
    Bytes bad = ciphers[0];
    bad[5] ^= 1;
    EXPECT_FALSE(reader.Pull(bad.data(), bad.size(), chunks[0].ad.data(), chunks[0].ad.size(), plain.data(), tag));
    EXPECT_FALSE(
        reader.Pull(ciphers[0].data(), ciphers[0].size(), chunks[0].ad.data(), chunks[0].ad.size(), plain.data(), tag));
}

TEST(SealStreamTest, NothingWorksBeforeStart)
{
    CSealStream stream;
    std::uint8_t out[64] = {};
    const std::uint8_t in[32] = {};
    SealChunkTag tag = SealChunkTag::Other;
    EXPECT_FALSE(stream.Push(in, 4, nullptr, 0, SealChunkTag::Message, out));
    EXPECT_FALSE(stream.Pull(in, sizeof in, nullptr, 0, out, tag));
}

} // namespace
} // namespace quillmere
