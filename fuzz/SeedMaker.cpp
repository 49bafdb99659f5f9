// Writes the starting corpora of the fuzz targets: carriers with items made by
// the engine itself (so mutations start from real item headers and payloads),
// the BMP test corpus behind an empty password, cipher and number calls, and
// sealed items. The PNG test corpus is added to the loader's seeds by
// scripts/fuzz-smoke.sh.
//
// Usage: fuzz_seeds OUTDIR [BMPSUITE_DIR]

#include "carrier/Carrier.h"
#include "carrier/items/Compression.h"
#include "carrier/protection/stealth/StealthPlaintext.h"
#include "fuzz/FuzzSupport.h"
#include "stego/HillCost.h"
#include "stego/StealthPayload.h"
#include "stego/UsableMask.h"
#include "tests/common/SealedItem.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

using namespace quillmere;
namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

void Save(const fs::path& folder, const std::string& name, const Bytes& bytes)
{
    fs::create_directories(folder);
    if (!fuzz::WriteWholeFile((folder / name).string(), bytes.data(), bytes.size())) {
        fuzz::Fail("cannot write a seed");
    }
}

void Append(Bytes& out, const std::string& text)
{
    out.insert(out.end(), text.begin(), text.end());
}

void AppendText(Bytes& out, const std::string& text)
{
    out.push_back(static_cast<std::uint8_t>(text.size()));
    Append(out, text);
}

void AppendInt(Bytes& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

// A picture with noisy pixels, as a photograph would have.
Bytes NoisyPixels(std::int32_t width, std::int32_t height, std::uint32_t seed)
{
    Bytes pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    for (std::uint8_t& byte : pixels) {
        seed = seed * 1664525u + 1013904223u;
        byte = static_cast<std::uint8_t>(seed >> 24);
    }
    return pixels;
}

struct Message
{
    std::string subject;
    std::string content;
    std::string password;
    bool sealed = false; // at the least costs, as the directory harness unlocks them
};

struct SeedCarrier
{
    std::string name;
    std::int32_t width;
    std::int32_t height;
    std::vector<Message> messages;
    std::string fileContent; // hidden as a file item when not empty
    std::string filePassword;
    int removeIndex = -1; // removed after hiding, leaving stale bits behind the item area
};

// Builds the carrier, saves it and returns the saved file (as BMP and as
// PNG) and its pixel buffer.
void MakeCarrier(const SeedCarrier& seed, Bytes& file, Bytes& png, Bytes& buffer)
{
    const Bytes pixels = NoisyPixels(seed.width, seed.height, static_cast<std::uint32_t>(seed.name.size()) * 7919u);
    const Bytes picture = fuzz::MakeBmp24(seed.width, seed.height, pixels.data());
    const std::string& picturePath = fuzz::ScratchPath("seed-picture");
    fuzz::Check(fuzz::WriteWholeFile(picturePath, picture.data(), picture.size()), "cannot write a seed picture");
    CCarrier carrier;
    fuzz::Check(carrier.LoadBitmapFile(picturePath), "a seed picture was refused");
    fuzz::Check(carrier.SetSealCosts(SEAL_MIN_COSTS), "the least costs were refused");
    for (const Message& message : seed.messages) {
        fuzz::Check(carrier.AddMessage(message.subject, message.content, message.password,
                                       message.sealed ? ItemProtection::Sealed : ItemProtection::Classic),
                    "a seed message was refused");
    }
    if (!seed.fileContent.empty()) {
        const std::string folder = fs::path(picturePath).parent_path().string();
        const std::string hidden = folder + "/notes.txt";
        fuzz::Check(fuzz::WriteWholeFile(hidden, reinterpret_cast<const std::uint8_t*>(seed.fileContent.data()),
                                         seed.fileContent.size()),
                    "cannot write a seed file");
        fuzz::Check(carrier.AddFile(hidden, seed.filePassword), "a seed file was refused");
        fs::remove(hidden);
    }
    if (seed.removeIndex >= 0) {
        fuzz::Check(carrier.RemoveItem(static_cast<std::uint32_t>(seed.removeIndex)), "a seed item cannot be removed");
    }
    const std::string& savedPath = fuzz::ScratchPath("seed-carrier");
    fuzz::Check(carrier.SaveBitmapFile(savedPath), "a seed carrier cannot be saved");
    fuzz::Check(fuzz::ReadWholeFile(savedPath, file), "cannot read a seed carrier back");
    fuzz::Check(carrier.SaveBitmapFile(savedPath, CarrierFormat::Png), "a seed carrier cannot be saved as PNG");
    fuzz::Check(fuzz::ReadWholeFile(savedPath, png), "cannot read a seed carrier back");
    buffer.assign(carrier.Buffer(), carrier.Buffer() + carrier.BufferSize());
}

void CarrierSeeds(const fs::path& out)
{
    const std::string repeated(300, 'q');
    const std::vector<SeedCarrier> carriers = {
        {"mixed",
         20,
         16,
         {{"hi", "hello world", "alpha"}, {"x", "", "fifteen-bytes!!"}},
         "forty bytes of a small file's content..",
         "alpha"},
        {"compressed",
         23,
         20,
         {{std::string(40, 'a'), repeated, "alpha"}, {"noise", "k3#9Qz!m0Lp@7Vr", "fifteen-bytes!!"}},
         "",
         ""},
        {"full",
         16,
         16,
         {{"a", "", "alpha"}, {"b", "", "alpha"}, {"c", "", "fifteen-bytes!!"}, {"d", "", "alpha"}},
         "",
         ""},
        {"removed",
         17,
         18,
         {{"first", "to be removed", "alpha"}, {"second", "stays", "alpha"}, {"third", "", "fifteen-bytes!!"}},
         "",
         "",
         0},
        {"empty", 16, 16, {}, "", ""},
        {"sealed",
         32,
         32,
         {{"open", "classic before", "alpha"},
          {"sealed", std::string(90, 's') + " sealed content", "a sealed passphrase", true},
          {"both", "sealed under fifteen-bytes!!", "fifteen-bytes!!", true},
          {"after", "", "fifteen-bytes!!"}},
         "",
         ""},
        {"sealed-removed",
         24,
         24,
         {{"gone", "sealed, then removed", "fifteen-bytes!!", true}, {"kept", "k", "a sealed passphrase", true}},
         "",
         "",
         0},
    };
    for (const SeedCarrier& seed : carriers) {
        Bytes file;
        Bytes png;
        Bytes buffer;
        MakeCarrier(seed, file, png, buffer);

        Bytes loader;
        AppendText(loader, "alpha");
        Append(loader, std::string(file.begin(), file.end()));
        Save(out / "loader", "carrier-" + seed.name, loader);
        // The same carrier as PNG: the loader reaches the PNG reader by the signature.
        Bytes pngLoader;
        AppendText(pngLoader, "alpha");
        Append(pngLoader, std::string(png.begin(), png.end()));
        Save(out / "loader", "carrier-png-" + seed.name, pngLoader);

        Bytes directory;
        directory.push_back(static_cast<std::uint8_t>(seed.width - 16));
        AppendText(directory, "fifteen-bytes!!");
        directory.push_back(static_cast<std::uint8_t>(seed.name.size())); // remove selector
        directory.push_back(0);                                           // row padding
        AppendText(directory, "added by the harness");
        directory.insert(directory.end(), buffer.begin(), buffer.end());
        Save(out / "directory", "carrier-" + seed.name, directory);
    }
}

// False when the corpus folder cannot be read: seeds from it were asked for.
bool BmpSuiteSeeds(const fs::path& out, const fs::path& suite)
{
    std::error_code ec;
    if (!fs::is_directory(suite, ec)) {
        return false;
    }
    for (const auto& entry : fs::recursive_directory_iterator(suite, ec)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".bmp") {
            continue;
        }
        Bytes file;
        if (!fuzz::ReadWholeFile(entry.path().string(), file)) {
            continue;
        }
        Bytes seed{0}; // empty password
        seed.insert(seed.end(), file.begin(), file.end());
        const std::string name =
            entry.path().parent_path().filename().string() + "-" + entry.path().filename().string();
        Save(out / "loader", "suite-" + name, seed);
    }
    return !ec;
}

// Small pictures of every depth the reader converts, odd widths included, so
// that mutations reach the conversions without megabytes of pixels.
void DepthSeeds(const fs::path& out)
{
    struct Picture
    {
        const char* name;
        std::int32_t width;
        std::uint16_t bitCount;
        std::uint32_t compression;
        std::uint32_t colors; // colour-table entries written
    };
    const Picture pictures[] = {
        {"pal1-20", 20, 1, 0, 2},   {"pal4-17", 17, 4, 0, 16},         {"pal8-used20", 16, 8, 0, 20},
        {"rgb16-17", 17, 16, 0, 0}, {"rgb16-bitfields", 16, 16, 3, 0}, {"rgb24-17", 17, 24, 0, 0},
        {"rgb32-16", 16, 32, 0, 0},
    };
    constexpr std::int32_t kHeight = 16;
    for (const Picture& p : pictures) {
        const std::size_t rowBytes = (static_cast<std::size_t>(p.width) * p.bitCount + 31) / 32 * 4;
        const std::size_t masks = p.compression == 3 ? 12 : 0;
        const std::size_t offset = 54 + masks + 4 * static_cast<std::size_t>(p.colors);
        Bytes file(offset);
        const Bytes pixels = NoisyPixels(static_cast<std::int32_t>(rowBytes), kHeight, p.bitCount);
        const auto put = [&file](std::size_t at, std::uint32_t value, int bytes) {
            for (int i = 0; i < bytes; ++i) {
                file[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
            }
        };
        file[0] = 'B';
        file[1] = 'M';
        put(2, static_cast<std::uint32_t>(offset + pixels.size()), 4);
        put(10, static_cast<std::uint32_t>(offset), 4);
        put(14, 40, 4);
        put(18, static_cast<std::uint32_t>(p.width), 4);
        put(22, kHeight, 4);
        put(26, 1, 2);
        put(28, p.bitCount, 2);
        put(30, p.compression, 4);
        put(34, static_cast<std::uint32_t>(pixels.size()), 4);
        put(46, p.bitCount <= 8 ? p.colors : 0, 4);
        if (masks != 0) {
            put(54, 0x7C00, 4);
            put(58, 0x03E0, 4);
            put(62, 0x001F, 4);
        }
        for (std::uint32_t i = 0; i < p.colors; ++i) {
            put(54 + masks + 4 * i, i * 0x0A1B2Cu & 0xFFFFFF, 4);
        }
        Bytes seed{0}; // empty password
        seed.insert(seed.end(), file.begin(), file.end());
        seed.insert(seed.end(), pixels.begin(), pixels.end());
        Save(out / "loader", std::string("depth-") + p.name, seed);
    }
}

void CipherSeeds(const fs::path& out)
{
    const std::string key256 = "000102030405060708090a0b0c0d0e0f101112131415161718191A1B1C1D1E1F";
    struct Case
    {
        const char* name;
        std::uint8_t lengthSelector; // 0, 1, 2: 128, 192, 256 bits
        std::uint8_t mode;
        std::string iv;
    };
    const Case cases[] = {
        {"aes128-ecb", 0, 1, ""},
        {"aes192-ecb", 1, 1, ""},
        {"aes256-ecb", 2, 1, ""},
        {"aes128-cbc", 0, 2, "000102030405060708090A0B0C0D0E0F"},
        {"aes128-cfb1", 0, 3, "f0e1d2c3b4a5968778695a4b3c2d1e0f"},
    };
    for (const Case& c : cases) {
        Bytes seed{0};
        // SetKey for enciphering, SetMode, a run of blocks; then the same for deciphering.
        for (std::uint8_t direction = 0; direction < 2; ++direction) {
            seed.push_back(0);
            seed.push_back(direction);
            seed.push_back(c.lengthSelector);
            AppendText(seed, key256.substr(0, static_cast<std::size_t>(32 + 16 * c.lengthSelector)));
            seed.push_back(1);
            seed.push_back(c.mode);
            AppendText(seed, c.iv);
            seed.push_back(2);
            seed.push_back(direction == 0 ? 1 : 0);
            AppendInt(seed, 3 * 128 + 40);
            for (int i = 0; i < 64; ++i) {
                seed.push_back(static_cast<std::uint8_t>(i * 37));
            }
        }
        Save(out / "crypto", c.name, seed);
    }
}

void VerifierSeeds(const fs::path& out)
{
    const std::vector<std::string> passwords = {"alpha", "fifteen-bytes!!", "b", ""};
    for (std::size_t p = 0; p < passwords.size(); ++p) {
        Bytes seed{1};
        seed.push_back(3);
        Append(seed, std::string("\x01\x00\x01", 3));
        seed.push_back(15); // modulus of 16 bytes: 2^127 - 1
        for (int i = 0; i < 15; ++i) {
            seed.push_back(0xFF);
        }
        seed.push_back(0x7F);
        seed.push_back(16);
        Bytes block(16, 0);
        std::copy(passwords[p].begin(), passwords[p].end(), block.begin());
        seed.insert(seed.end(), block.begin(), block.end());
        seed.push_back(4); // flags: out aliases the message, as the engine calls it
        seed.push_back(16);
        Save(out / "crypto", "verifier-" + std::to_string(p), seed);
    }
}

void NumberSeeds(const fs::path& out)
{
    // One seed per operation, with operands long enough for the Karatsuba paths.
    for (std::uint8_t op = 0; op < 12; ++op) {
        Bytes seed{2, op};
        for (int operand = 0; operand < 3; ++operand) {
            const std::uint8_t length = static_cast<std::uint8_t>(operand == 0 ? 140 : operand == 1 ? 70 : 40);
            seed.push_back(static_cast<std::uint8_t>(op & 1));
            seed.push_back(length);
            for (int i = 0; i < length; ++i) {
                seed.push_back(static_cast<std::uint8_t>((i * 97 + op * 13 + operand) | 1));
            }
        }
        AppendInt(seed, 0x12345);
        Save(out / "crypto", "number-op" + std::to_string(op), seed);
    }
}

// Items sealed under the sealed target's password at the cheapest costs: plain,
// compressed, without content; each behind the harness's control byte.
void SealedSeeds(const fs::path& out)
{
    struct Item
    {
        const char* name;
        std::uint32_t kind;
        std::string title;
        std::string content;
        std::uint8_t control;
    };
    std::string prose;
    while (prose.size() < 3000) {
        prose += "every stored bit of a sealed item is authenticated; ";
    }
    const Item items[] = {
        {"plain", 0, "Hi", "Sealed hello.", 0xF0},
        {"compressed", 1, std::string(80, 'n') + ".txt", prose, 0xF0},
        {"no-content", 0, "only a title", "", 0xF0},
        {"sink-refuses", 1, "f.bin", prose.substr(0, 700), 0x00},
        {"wrong-password", 0, "Hi", "Sealed hello.", 0xF1},
    };
    for (const Item& item : items) {
        SealedRandom random;
        fuzz::Check(random.Fill(), "no random bytes for a sealed seed");
        Bytes stored;
        const auto* content = reinterpret_cast<const std::uint8_t*>(item.content.data());
        fuzz::Check(CSealedItem::Seal("seal-fuzz", item.kind, 1700000000, item.title, content, item.content.size(),
                                      SEAL_MIN_COSTS, random, stored) == SealStatus::Ok,
                    "cannot seal a seed");
        Bytes seed{item.control};
        seed.insert(seed.end(), stored.begin(), stored.end());
        Save(out / "sealed", item.name, seed);
    }
}

// Stealth payloads: plaintexts behind control byte 0, and pictures of 72 x 72
// pixels holding a payload under the stealth target's password behind 1.
void StealthSeeds(const fs::path& out)
{
    std::string prose;
    while (prose.size() < 600) {
        prose += "a stealth payload spreads its bits over the picture; ";
    }
    StealthItem message;
    message.m_nFlags = ITEM_KIND_MESSAGE;
    message.m_tTime = 1700000000;
    message.m_strTitle = "Hi";
    message.m_contentStored.assign(prose.begin(), prose.begin() + 20);
    message.m_nContentLength = 20;
    StealthItem file;
    file.m_nFlags = ITEM_KIND_FILE | ITEM_CONTENT_COMPRESSED;
    file.m_strTitle = std::string(60, 'n') + ".txt";
    std::vector<std::uint8_t> compressed;
    const std::size_t length =
        CompressPart(reinterpret_cast<const std::uint8_t*>(prose.data()), prose.size(), compressed);
    compressed.resize(length);
    file.m_contentStored = compressed;
    file.m_nContentLength = static_cast<std::uint32_t>(prose.size());
    const std::vector<std::vector<const StealthItem*>> lists = {{&message}, {&message, &file}};
    int n = 0;
    for (const auto& list : lists) {
        Bytes plain;
        fuzz::Check(EncodeStealthItems(list, SIZE_MAX, plain) == CarrierError::None, "cannot write a stealth seed");
        Bytes seed{0};
        seed.insert(seed.end(), plain.begin(), plain.end());
        Save(out / "stealth", "plaintext-" + std::to_string(n), seed);

        Bytes pixels(72 * 72 * 3);
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            pixels[i] = static_cast<std::uint8_t>((i * i * 7 + i * 13 + 5) % 251);
        }
        CUsableMask usable;
        fuzz::Check(usable.Reset(pixels.size(), true), "no memory for a stealth seed");
        CHillCost costs(pixels.data(), PlaneLayout{72, 72, 3}, &usable, 1);
        StealthParams params;
        params.costs = SEAL_MIN_COSTS;
        Bytes stego = pixels;
        fuzz::Check(HideStealthPayload(stego.data(), stego.size(), usable, costs, "stealth-fuzz", plain.data(),
                                       plain.size(), params) == StegoStatus::Ok,
                    "cannot hide a stealth seed");
        Bytes picture{1};
        picture.insert(picture.end(), stego.begin(), stego.end());
        Save(out / "stealth", "picture-" + std::to_string(n), picture);
        ++n;
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: fuzz_seeds OUTDIR [BMPSUITE_DIR]\n");
        return 1;
    }
    const fs::path out = argv[1];
    CarrierSeeds(out);
    DepthSeeds(out);
    if (argc > 2 && !BmpSuiteSeeds(out, argv[2])) {
        std::fprintf(stderr, "fuzz_seeds: cannot read the BMP corpus %s\n", argv[2]);
        return 1;
    }
    CipherSeeds(out);
    VerifierSeeds(out);
    NumberSeeds(out);
    SealedSeeds(out);
    StealthSeeds(out);
    return 0;
}
