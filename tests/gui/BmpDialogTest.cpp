/*
 * Exercises the picture-open dialog's preview pipeline. It covers the free helpers that fit a
 * picture into a box and format its width, colour and size texts, and LoadPreviewBitmap, which
 * reads BMP, PNG and JPEG headers and pixels into BmpPreviewData. It also covers the CBmpThumb
 * widget that draws the result and the CBmpDialog that ties them to file selection, typed names,
 * the Display Preview checkbox and background loading. Fixtures are either generated in temporary
 * folders by the anonymous-namespace helpers, which write byte-exact BMPs and Exif-tagged JPEGs,
 * or taken from corpus folders whose paths come in as build macros. Dialog tests click entries in
 * the visible view and wait with QTRY macros, because the file-system model and the preview fill
 * in asynchronously. Prompt::ResetHooks runs before each test, but the Display Preview flag is
 * process-wide, so later tests that expect it on rely on displayPreviewIsRememberedForTheRun
 * leaving it on.
 */
#include "app/CCarrierPreview.h"
#include "carrier/Carrier.h"
#include "carrier/picture/jpeg/JpegMetadata.h"
#include "dialogs/BmpPreview.h"
#include "dialogs/CBmpDialog.h"
#include "dialogs/CBmpThumb.h"
#include "dialogs/Prompt.h"
#include "tests/gui/support/ModalDriver.h"

#include <QAbstractItemView>
#include <QBuffer>
#include <QCheckBox>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <cstdlib>
#include <functional>

using namespace quillmere;
using quillmere::test::ModalDriver;

namespace {

// Writes v at byte offset at in little-endian order, as BMP header fields are stored; the caller
// must have sized b so that at + 2 bytes fit.
void Put16(QByteArray& b, int at, quint16 v)
{
    qToLittleEndian(v, b.data() + at);
}
// Same as Put16 for a four-byte field; at + 4 bytes must fit inside b.
void Put32(QByteArray& b, int at, quint32 v)
{
    qToLittleEndian(v, b.data() + at);
}

// An uncompressed BMP with a 40-byte info header. pixel(x, y) gives a palette index
// for depths up to 8, else an RGB value; palette entries are written as given
// (clrUsed of them, or the full 2^bpp when clrUsed is 0).
QByteArray MakeBmp(int width, int height, int bpp, quint32 clrUsed, const QList<QRgb>& palette,
                   const std::function<quint32(int, int)>& pixel)
{
    // Palette depths write clrUsed entries, or 2^bpp when it is 0: 1-bit with clrUsed 0 gives 2
    // entries, 8-bit with clrUsed 16 gives 16. Deeper pictures carry no palette.
    const int entries = bpp <= 8 ? int(clrUsed ? clrUsed : 1u << bpp) : 0;
    // Each row is padded to a multiple of four bytes: 9 pixels at 1 bit give (9 + 31) / 32 * 4 = 4
    // bytes, 50 pixels at 24 bits give (1200 + 31) / 32 * 4 = 152.
    const int stride = ((width * bpp + 31) / 32) * 4;
    // Pixels start after the 14-byte file header, the 40-byte info header and 4 bytes per palette
    // entry, so a 16-entry palette puts them at 118.
    const int offBits = 54 + 4 * entries;
    // The array starts zeroed, so every field not written below (compression, resolution,
    // important colours, palette reserved bytes, row padding) is 0, and the bit-packing cases can
    // OR pixels into place.
    QByteArray b(offBits + stride * height, '\0');
    b[0] = 'B';
    b[1] = 'M';
    // Offsets follow the 40-byte info header layout: file size at 2, pixel offset at 10, header
    // size at 14, width and height at 18 and 22, one plane at 26, bit count at 28, image size at
    // 34, used colours at 46. A positive height means rows are stored bottom-up.
    Put32(b, 2, quint32(b.size()));
    Put32(b, 10, quint32(offBits));
    Put32(b, 14, 40);
    Put32(b, 18, quint32(width));
    Put32(b, 22, quint32(height));
    Put16(b, 26, 1);
    Put16(b, 28, quint16(bpp));
    Put32(b, 34, quint32(stride * height));
    Put32(b, 46, clrUsed);
    // Entries are stored blue, green, red, then a reserved zero byte; palette.value(i) yields 0
    // past the end of the list, so a short list leaves black entries.
    for (int i = 0; i < entries; ++i) {
        const QRgb c = palette.value(i);
        b[54 + 4 * i] = char(qBlue(c));
        b[55 + 4 * i] = char(qGreen(c));
        b[56 + 4 * i] = char(qRed(c));
    }
    for (int row = 0; row < height; ++row) {
        // With a positive height, file row 0 holds picture row height - 1, so pixel(x, 0) ends up
        // in the last stored row.
        const int y = height - 1 - row; // bottom row first
        auto* line = reinterpret_cast<uchar*>(b.data()) + offBits + row * stride;
        for (int x = 0; x < width; ++x) {
            const quint32 v = pixel(x, y);
            switch (bpp) {
            case 1:
                // Eight pixels per byte, leftmost in the high bit: x = 0 sets bit 7 of the first
                // byte, x = 8 sets bit 7 of the second.
                line[x / 8] |= uchar((v & 1) << (7 - x % 8));
                break;
            case 4:
                // Two pixels per byte, even x in the high nibble.
                line[x / 2] |= uchar((v & 15) << (x % 2 ? 0 : 4));
                break;
            case 8:
                line[x] = uchar(v);
                break;
            case 16:
                // 16-bit pixels are 5-5-5 with red highest; qRgb(255, 0, 0) keeps 255 >> 3 = 31
                // and becomes 0x7C00, which decodes back to a red of 31 << 3 = 248.
                qToLittleEndian(quint16(((qRed(v) >> 3) << 10) | ((qGreen(v) >> 3) << 5) | (qBlue(v) >> 3)),
                                line + 2 * x);
                break;
            default: // 24 and 32
                // 24 and 32 bits share the blue, green, red byte order and differ only in step, 3
                // or 4 bytes per pixel; the fourth byte of a 32-bit pixel stays 0.
                line[x * (bpp / 8)] = uchar(qBlue(v));
                line[x * (bpp / 8) + 1] = uchar(qGreen(v));
                line[x * (bpp / 8) + 2] = uchar(qRed(v));
                break;
            }
        }
    }
    return b;
}

QByteArray SolidBmp(int width, int height, QRgb colour)
{
    // A one-colour 24-bit BMP without palette, so its length is 54 header bytes plus the padded
    // rows.
    return MakeBmp(width, height, 24, 0, {}, [colour](int, int) { return quint32(colour); });
}

QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    QFile file(dir.filePath(name));
    // A failed open or short write aborts the whole run with qFatal, so no check goes on against a
    // fixture that is not on disk.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(file.fileName()));
    // Returns the full path, ready to pass to the code being exercised.
    return file.fileName();
}

QString Bmpsuite(const char* name)
{
    // Corpus paths are joined onto directories fixed at build time through macros, so these rows
    // need no files generated at run time.
    return QStringLiteral(QUILLMERE_BMPSUITE_DIR "/") + QString::fromLatin1(name);
}

QString Jpeg(const char* name)
{
    return QStringLiteral(QUILLMERE_JPEG_DIR "/") + QString::fromLatin1(name);
}

// A 40 x 20 JPEG of four coloured quadrants (red, green / blue, white, the
// first row on top) tagged with `orientation` in a minimal Exif block.
QByteArray TaggedQuadrantsJpeg(std::uint16_t orientation)
{
    // Quadrants are 20 x 10 blocks of saturated colours, far enough apart that JPEG error cannot
    // make one pass for another within Near's tolerance.
    QImage image(40, 20, QImage::Format_RGB32);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            image.setPixel(x, y,
                           y < 10 ? (x < 20 ? qRgb(255, 0, 0) : qRgb(0, 255, 0))
                                  : (x < 20 ? qRgb(0, 0, 255) : qRgb(255, 255, 255)));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // Quality 95 keeps the block colours close to those written.
    image.save(&buffer, "JPG", 95);
    const std::vector<std::uint8_t> exif = MinimalExifBlock(orientation);
    // APP1 marker followed by a big-endian length that counts its own two bytes plus the Exif
    // payload.
    QByteArray app1("\xff\xe1", 2);
    app1.append(char((exif.size() + 2) >> 8)).append(char((exif.size() + 2) & 0xFF));
    app1.append(reinterpret_cast<const char*>(exif.data()), qsizetype(exif.size()));
    QByteArray file = buffer.data();
    // Inserted at offset 2, right after the two-byte start-of-image marker, ahead of every segment
    // Qt wrote.
    return file.insert(2, app1);
}

// Within a JPEG's error of `expected`.
bool Near(QRgb actual, QRgb expected)
{
    // Each colour channel on its own must differ by less than 48; alpha is not compared.
    return std::abs(qRed(actual) - qRed(expected)) < 48 && std::abs(qGreen(actual) - qGreen(expected)) < 48 &&
           std::abs(qBlue(actual) - qBlue(expected)) < 48;
}

QString Pngsuite(const char* name)
{
    return QStringLiteral(QUILLMERE_PNGSUITE_DIR "/png/") + QString::fromLatin1(name);
}

QStringList Labels(const QWidget& dlg)
{
    QStringList texts;
    // Reads the four preview labels by object name in a fixed order (width, height, colours,
    // size), so a whole preview can be compared as one list.
    for (const char* name : {"previewWidth", "previewHeight", "previewColors", "previewSize"})
        texts << dlg.findChild<QLabel*>(QString::fromLatin1(name))->text();
    return texts;
}

bool AllEmpty(const QStringList& texts)
{
    return std::all_of(texts.begin(), texts.end(), [](const QString& t) { return t.isEmpty(); });
}

// Clicks an entry in the dialog's visible view (list or detail), as a user does;
// selectFile() alone does not announce the selection.
void ClickEntry(QFileDialog& dlg, const QString& path)
{
    // QFileDialog's model and views are its own children; which view is visible depends on the
    // dialog's view mode, so the visible one is picked.
    auto* model = dlg.findChild<QFileSystemModel*>();
    QAbstractItemView* view = nullptr;
    for (const char* name : {"listView", "treeView"}) {
        auto* candidate = dlg.findChild<QAbstractItemView*>(QString::fromLatin1(name));
        if (candidate && candidate->isVisible())
            view = candidate;
    }
    QVERIFY(model && view);
    // The file-system model fills in asynchronously, so the index only becomes valid once the
    // folder has been read; QTRY retries until then.
    QTRY_VERIFY(model->index(path).isValid());
    const QModelIndex index = model->index(path);
    // An entry can exist in the model before the view has laid it out, and a click on an empty
    // rect would hit nothing.
    QTRY_VERIFY(!view->visualRect(index).isEmpty());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(index).center());
}

} // namespace

// Slots run in declaration order within one process, so state that outlives a dialog, such as the
// Display Preview flag, carries from one test into the next.
class BmpDialogTest : public QObject
{
    Q_OBJECT
private slots:
    // Runs before every test so hooks and recorded messages from an earlier test do not leak in.
    void init() { Prompt::ResetHooks(); }

    // Rows for ThumbnailRect. The picture is scaled by the smaller of the two box-to-picture
    // ratios, so it can grow, and centred on the other axis with the leftover halved and
    // truncated. For 50 x 20 in 200 x 100 the ratios are 4 and 5, giving 200 x 80 at top (100 -
    // 80) / 2 = 10.
    void thumbnailRect_data()
    {
        QTest::addColumn<QRect>("box");
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("wide picture fills the width, centred vertically")
            << QRect(0, 0, 200, 100) << QSize(50, 20) << QRect(0, 10, 200, 80);
        QTest::newRow("same proportions fill the box")
            << QRect(0, 0, 200, 100) << QSize(100, 50) << QRect(0, 0, 200, 100);
        QTest::newRow("tall picture fills the height")
            << QRect(0, 0, 200, 100) << QSize(20, 50) << QRect(80, 0, 40, 100);
        QTest::newRow("small picture is enlarged") << QRect(0, 0, 300, 200) << QSize(16, 16) << QRect(50, 0, 200, 200);
        QTest::newRow("box away from the origin") << QRect(7, 12, 200, 100) << QSize(50, 20) << QRect(7, 22, 200, 80);
        // 1 x 1 in 101 x 50 scales to 50 x 50, placed at left (101 - 50) / 2 = 25.
        QTest::newRow("odd leftover truncates") << QRect(0, 0, 101, 50) << QSize(1, 1) << QRect(25, 0, 50, 50);
        // 3 x 1 in 100 x 100 gives height 33 and top (100 - 33) / 2 = 33, the values expected from
        // a single-precision ratio.
        QTest::newRow("ratio in single precision") << QRect(0, 0, 100, 100) << QSize(3, 1) << QRect(0, 33, 100, 33);
        // The width ratio is tiny, so the height truncates to 0 while the top is still 125 / 2 =
        // 62; the scaled width must also not overflow int.
        QTest::newRow("huge picture, no overflow")
            << QRect(0, 0, 183, 125) << QSize(2000000000, 1) << QRect(0, 62, 183, 0);
        // An empty box or a zero-sized picture yields a null QRect, not a rectangle.
        QTest::newRow("empty box") << QRect(0, 0, 0, 100) << QSize(50, 20) << QRect();
        QTest::newRow("no picture") << QRect(0, 0, 200, 100) << QSize(0, 20) << QRect();
    }
    void thumbnailRect()
    {
        QFETCH(QRect, box);
        QFETCH(QSize, picture);
        QFETCH(QRect, expected);
        QCOMPARE(ThumbnailRect(box, picture.width(), picture.height()), expected);
    }

    void colourAndSizeTexts()
    {
        // Only the BMP depths 1, 4, 8, 16, 24 and 32 have a text; any other depth gives an empty
        // string.
        const QList<QPair<int, QString>> colours = {{1, "Colors: 2 (Mono)"},
                                                    {4, "Colors: 16"},
                                                    {8, "Colors: 256"},
                                                    {16, "Colors: 16 Bits"},
                                                    {24, "Colors: 24 Bits"},
                                                    {32, "Colors: 32 Bits"},
                                                    {2, ""},
                                                    {0, ""}};
        for (const auto& [bits, text] : colours)
            QCOMPARE(ColorsText(bits), text);
        // Sizes count whole kilobytes and drop the remainder: 2047 bytes is 1 KB, and 5 << 30
        // bytes is 5 * 1048576 = 5242880 KB, a byte count that needs 64 bits.
        const QList<QPair<qint64, QString>> sizes = {{0, "Size: 0 KB"},    {1023, "Size: 0 KB"},
                                                     {1024, "Size: 1 KB"}, {2047, "Size: 1 KB"},
                                                     {2048, "Size: 2 KB"}, {qint64(5) << 30, "Size: 5242880 KB"}};
        for (const auto& [bytes, text] : sizes)
            QCOMPARE(SizeText(bytes), text);
    }

    // A PNG's colour text comes from its depth and colour type; the texts of
    // the BMP depths where they mean the same.
    void pngColourTexts()
    {
        // Colour types follow the PNG standard: 0 grey, 2 RGB, 3 palette, 4 grey with alpha, 6 RGB
        // with alpha. RGB counts three channels and RGBA four, so 8-bit RGB is 24 bits and 16-bit
        // RGBA is 64.
        const struct
        {
            int depth, type;
            const char* text;
        } kCases[] = {
            {1, 0, "Colors: 2 (Mono)"},
            {2, 0, "Colors: 4 (Gray)"},
            {4, 0, "Colors: 16 (Gray)"},
            {8, 0, "Colors: 256 (Gray)"},
            {16, 0, "Colors: 16 Bits (Gray)"},
            {8, 2, "Colors: 24 Bits"},
            {16, 2, "Colors: 48 Bits"},
            {1, 3, "Colors: 2"},
            {2, 3, "Colors: 4"},
            {4, 3, "Colors: 16"},
            {8, 3, "Colors: 256"},
            {8, 4, "Colors: 256 (Gray + Alpha)"},
            {16, 4, "Colors: 16 Bits (Gray + Alpha)"},
            {8, 6, "Colors: 32 Bits"},
            {16, 6, "Colors: 64 Bits"},
            // What the format does not allow.
            {4, 2, ""},
            {16, 3, ""},
            {4, 6, ""},
            {8, 5, ""},
            {3, 0, ""},
        };
        for (const auto& c : kCases)
            QCOMPARE(PngColorsText(c.depth, c.type), QString::fromLatin1(c.text));
    }

    // Generated rows each exercise one BMP depth or palette rule, and corpus rows exercise
    // real-world headers. The rest are inputs that must be refused: truncated, mislabelled by
    // name, not a picture, a folder, or absent.
    void loadsWhatCanBePreviewed_data()
    {
        QTest::addColumn<QString>("file"); // a name in the fixture folder, or a bmpsuite path
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("colors"); // empty: no preview at all
        QTest::addColumn<QRgb>("pixel");     // colour at (0, 0)
        QTest::newRow("1-bit") << "mono.bmp" << QSize(9, 3) << "Colors: 2 (Mono)" << qRgb(0, 0, 255);
        // pal4 leaves clrUsed at 0, so all 16 entries are written and index 9 resolves to
        // pal16[9].
        QTest::newRow("4-bit, used count 0: 16 entries")
            << "pal4.bmp" << QSize(5, 5) << "Colors: 16" << qRgb(9, 90, 200);
        // Only 16 of the 256 possible entries are stored, so pixel data starts at 118 and index 15
        // must still resolve to pal16[15].
        QTest::newRow("8-bit declaring 16 used colours")
            << "pal8of16.bmp" << QSize(4, 4) << "Colors: 256" << qRgb(150, 15, 1);
        // Red 255 survives the 5-bit channel as 248, as traced in MakeBmp.
        QTest::newRow("16-bit") << "rgb16.bmp" << QSize(3, 2) << "Colors: 16 Bits" << qRgb(248, 0, 0);
        QTest::newRow("24-bit") << "rgb24.bmp" << QSize(50, 20) << "Colors: 24 Bits" << qRgb(200, 30, 40);
        QTest::newRow("32-bit") << "rgb32.bmp" << QSize(2, 2) << "Colors: 32 Bits" << qRgb(1, 2, 3);
        QTest::newRow("corpus, core header") << Bmpsuite("g/pal8os2.bmp") << QSize(127, 64) << "Colors: 256" << QRgb(0);
        QTest::newRow("corpus, v5 header") << Bmpsuite("g/pal8v5.bmp") << QSize(127, 64) << "Colors: 256" << QRgb(0);
        QTest::newRow("corpus, 1-bit") << Bmpsuite("g/pal1.bmp") << QSize(127, 64) << "Colors: 2 (Mono)" << QRgb(0);
        QTest::newRow("corpus, absurd dimensions") << Bmpsuite("b/reallybig.bmp") << QSize() << QString() << QRgb(0);
        QTest::newRow("corpus, bad bit count") << Bmpsuite("b/badbitcount.bmp") << QSize() << QString() << QRgb(0);
        // The first bytes decide, not the name.
        QTest::newRow("png named .bmp") << "picture.bmp" << QSize(4, 4) << "Colors: 24 Bits" << qRgb(7, 8, 9);
        QTest::newRow("png, transparent") << "clear.png" << QSize(3, 2) << "Colors: 32 Bits" << qRgba(10, 20, 30, 40);
        QTest::newRow("corpus png, grey 1-bit")
            << Pngsuite("basn0g01.png") << QSize(32, 32) << "Colors: 2 (Mono)" << QRgb(0);
        QTest::newRow("corpus png, grey 16-bit")
            << Pngsuite("basn0g16.png") << QSize(32, 32) << "Colors: 16 Bits (Gray)" << QRgb(0);
        QTest::newRow("corpus png, palette 2-bit")
            << Pngsuite("basn3p02.png") << QSize(32, 32) << "Colors: 4" << QRgb(0);
        QTest::newRow("corpus png, grey + alpha")
            << Pngsuite("basn4a08.png") << QSize(32, 32) << "Colors: 256 (Gray + Alpha)" << QRgb(0);
        QTest::newRow("corpus png, RGB 16-bit, interlaced")
            << Pngsuite("basi2c16.png") << QSize(32, 32) << "Colors: 48 Bits" << QRgb(0);
        QTest::newRow("corpus png, RGBA 16-bit")
            << Pngsuite("basn6a16.png") << QSize(32, 32) << "Colors: 64 Bits" << QRgb(0);
        QTest::newRow("corpus png, bad signature") << Pngsuite("xs1n0g01.png") << QSize() << QString() << QRgb(0);
        QTest::newRow("png header only") << "cut.png" << QSize() << QString() << QRgb(0);
        // A JPEG: the frame header's components and coding, whatever the name says.
        QTest::newRow("jpeg named .png") << "photo.png" << QSize(4, 4) << "Colors: 24 Bits (JPEG)" << QRgb(0);
        QTest::newRow("corpus jpeg, restart markers")
            << Jpeg("restart.jpg") << QSize(96, 64) << "Colors: 24 Bits (JPEG)" << QRgb(0);
        QTest::newRow("corpus jpeg, progressive")
            << Jpeg("progressive-420.jpg") << QSize(90, 70) << "Colors: 24 Bits (JPEG)" << QRgb(0);
        QTest::newRow("corpus jpeg, grey") << Jpeg("gray.jpg") << QSize(77, 53) << "Colors: 256 (Gray JPEG)" << QRgb(0);
        QTest::newRow("corpus jpeg, grey progressive")
            << Jpeg("progressive-gray.jpg") << QSize(64, 64) << "Colors: 256 (Gray JPEG)" << QRgb(0);
        // Tagged with orientation 6 (a quarter turn): the upright size, as the window shows it.
        QTest::newRow("corpus jpeg, exif and profile first, turned")
            << Jpeg("metadata.jpg") << QSize(45, 61) << "Colors: 24 Bits (JPEG)" << QRgb(0);
        QTest::newRow("corpus jpeg, lossless") << Jpeg("lossless.jpg") << QSize() << QString() << QRgb(0);
        QTest::newRow("corpus jpeg, 12-bit") << Jpeg("twelve-bit.jpg") << QSize() << QString() << QRgb(0);
        QTest::newRow("corpus jpeg, CMYK") << Jpeg("cmyk.jpg") << QSize() << QString() << QRgb(0);
        QTest::newRow("jpeg cut before its frame") << "cut.jpg" << QSize() << QString() << QRgb(0);
        QTest::newRow("truncated header") << "cut.bmp" << QSize() << QString() << QRgb(0);
        QTest::newRow("text file") << "notes.bmp" << QSize() << QString() << QRgb(0);
        QTest::newRow("folder") << "folder.bmp" << QSize() << QString() << QRgb(0);
        QTest::newRow("missing") << "missing.bmp" << QSize() << QString() << QRgb(0);
    }
    void loadsWhatCanBePreviewed()
    {
        QFETCH(QString, file);
        QFETCH(QSize, size);
        QFETCH(QString, colors);
        QFETCH(QRgb, pixel);
        // The corpus is part of the repository: a file missing from it fails, even in the rows that expect no preview.
        if (file.startsWith(QStringLiteral(QUILLMERE_BMPSUITE_DIR)) ||
            file.startsWith(QStringLiteral(QUILLMERE_PNGSUITE_DIR)) ||
            file.startsWith(QStringLiteral(QUILLMERE_JPEG_DIR)))
            QVERIFY2(QFileInfo(file).isFile(), qPrintable(QStringLiteral("missing from the corpus: ") + file));
        // Fixtures are rebuilt in a fresh temporary folder for every row; only the one the row
        // names is loaded.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // Sixteen distinct entries, then indices 9 and 15 overwritten with the colours the 4-bit
        // and 8-bit rows expect at (0, 0).
        QList<QRgb> pal16;
        for (int i = 0; i < 16; ++i)
            pal16 << qRgb(i * 10, 255 - i * 16, i);
        pal16[9] = qRgb(9, 90, 200);
        pal16[15] = qRgb(150, 15, 1);
        // Palette index 1 is blue and only column 0 uses it, so (0, 0) is blue while the rest of
        // the picture is yellow.
        WriteFile(dir, "mono.bmp", MakeBmp(9, 3, 1, 0, {qRgb(255, 255, 0), qRgb(0, 0, 255)}, [](int x, int) {
                      return x == 0 ? 1u : 0u;
                  }));
        WriteFile(dir, "pal4.bmp", MakeBmp(5, 5, 4, 0, pal16, [](int, int) { return 9u; }));
        WriteFile(dir, "pal8of16.bmp", MakeBmp(4, 4, 8, 16, pal16, [](int, int) { return 15u; }));
        WriteFile(dir, "rgb16.bmp", MakeBmp(3, 2, 16, 0, {}, [](int, int) { return quint32(qRgb(255, 0, 0)); }));
        WriteFile(dir, "rgb24.bmp", SolidBmp(50, 20, qRgb(200, 30, 40)));
        WriteFile(dir, "rgb32.bmp", MakeBmp(2, 2, 32, 0, {}, [](int, int) { return quint32(qRgb(1, 2, 3)); }));
        // Encodes through Qt's writers in memory, so the PNG and JPEG fixtures have real headers
        // whatever name they are saved under.
        const auto encoded = [](const QImage& image, const char* format) {
            QBuffer buffer;
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, format);
            return buffer.data();
        };
        QImage opaque(4, 4, QImage::Format_RGB32);
        opaque.fill(qRgb(7, 8, 9));
        WriteFile(dir, "picture.bmp", encoded(opaque, "PNG"));
        QImage clear(3, 2, QImage::Format_ARGB32);
        clear.fill(qRgba(10, 20, 30, 40));
        WriteFile(dir, "clear.png", encoded(clear, "PNG"));
        // 33 bytes are the 8-byte PNG signature plus the 25-byte IHDR chunk: the header is
        // complete but no image data follows.
        WriteFile(dir, "cut.png", encoded(opaque, "PNG").left(33));
        WriteFile(dir, "photo.png", encoded(opaque, "JPG"));
        // 20 bytes hold the start of the JPEG but end before any frame header.
        WriteFile(dir, "cut.jpg", encoded(opaque, "JPG").left(20));
        // 30 bytes end inside the 54 bytes of BMP headers.
        WriteFile(dir, "cut.bmp", SolidBmp(8, 8, qRgb(1, 1, 1)).left(30));
        WriteFile(dir, "notes.bmp", "just some text, not a picture");
        // A directory named like a picture must be refused like any other non-file.
        QVERIFY(QDir(dir.path()).mkdir("folder.bmp"));

        // Corpus rows carry absolute paths; fixture rows carry names inside the temporary folder.
        const QString path = QFileInfo(file).isAbsolute() ? file : dir.filePath(file);
        BmpPreviewData data;
        const bool loaded = LoadPreviewBitmap(path, data);
        // Success must match whether the row expects a colour text, and a refusal must leave no
        // image behind.
        QCOMPARE(loaded, !colors.isEmpty());
        if (!loaded) {
            QVERIFY(data.image.isNull());
            return;
        }
        // Without a size limit the decoded image keeps the full picture size, the same value
        // reported in size.
        QCOMPARE(data.image.size(), size);
        QCOMPARE(data.size, size);
        QCOMPARE(data.colors, colors);
        // fileSize is the length on disk, so trailing bytes count even when the header says less.
        QCOMPARE(data.fileSize, QFileInfo(path).size());
        // A JPEG's pixels are only near the colour written.
        if (!QFileInfo(file).isAbsolute() && !colors.contains(QStringLiteral("JPEG"))) {
            // A QColor built from a QRgb drops alpha, so colour and alpha are compared separately;
            // only this tells the transparent PNG apart.
            QCOMPARE(QColor(data.image.pixel(0, 0)), QColor(pixel));
            QCOMPARE(qAlpha(data.image.pixel(0, 0)), qAlpha(pixel));
        }
    }

    // The stored first row and first column land where the Exif orientation
    // says; a quarter turn swaps the sides, also when decoded at a smaller size.
    void turnedJpegStandsUpright_data()
    {
        // Each row gives the Exif orientation, an optional box to decode into, the expected
        // decoded size, the upright full size and the four quadrant colours after turning.
        // Orientations 5 to 8 swap the sides, so the 40 x 20 picture reports 20 x 40.
        QTest::addColumn<int>("orientation");
        QTest::addColumn<QSize>("fitInto");
        QTest::addColumn<QSize>("shown");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QList<QRgb>>("quadrants"); // top left, top right, bottom left, bottom right
        const QRgb r = qRgb(255, 0, 0), g = qRgb(0, 255, 0), b = qRgb(0, 0, 255), w = qRgb(255, 255, 255);
        const QSize wide(40, 20), tall(20, 40);
        QTest::newRow("1 as stored") << 1 << QSize() << wide << wide << QList<QRgb>{r, g, b, w};
        QTest::newRow("2 mirrored") << 2 << QSize() << wide << wide << QList<QRgb>{g, r, w, b};
        QTest::newRow("3 half turn") << 3 << QSize() << wide << wide << QList<QRgb>{w, b, g, r};
        QTest::newRow("4 flipped") << 4 << QSize() << wide << wide << QList<QRgb>{b, w, r, g};
        QTest::newRow("5 transposed") << 5 << QSize() << tall << tall << QList<QRgb>{r, b, g, w};
        QTest::newRow("6 quarter turn") << 6 << QSize() << tall << tall << QList<QRgb>{b, r, w, g};
        QTest::newRow("7 transversed") << 7 << QSize() << tall << tall << QList<QRgb>{w, g, b, r};
        QTest::newRow("8 three quarters") << 8 << QSize() << tall << tall << QList<QRgb>{g, w, r, b};
        // Fitting 20 x 40 into 16 x 16 scales by 16 / 40 to 8 x 16, while size still reports the
        // full upright 20 x 40.
        QTest::newRow("6 scaled down") << 6 << QSize(16, 16) << QSize(8, 16) << tall << QList<QRgb>{b, r, w, g};
    }
    void turnedJpegStandsUpright()
    {
        QFETCH(int, orientation);
        QFETCH(QSize, fitInto);
        QFETCH(QSize, shown);
        QFETCH(QSize, size);
        QFETCH(QList<QRgb>, quadrants);
        QTemporaryDir dir;
        const QString path = WriteFile(dir, "turned.jpg", TaggedQuadrantsJpeg(std::uint16_t(orientation)));
        BmpPreviewData data;
        QVERIFY(LoadPreviewBitmap(path, data, fitInto));
        QCOMPARE(data.size, size);
        QCOMPARE(data.image.size(), shown);
        const int w = shown.width(), h = shown.height();
        // Sample points sit at the centre of each quadrant of the decoded image, away from the
        // block edges where JPEG error is largest.
        const QPoint centres[] = {{w / 4, h / 4}, {3 * w / 4, h / 4}, {w / 4, 3 * h / 4}, {3 * w / 4, 3 * h / 4}};
        for (int q = 0; q < 4; ++q)
            QVERIFY2(Near(data.image.pixel(centres[q]), quadrants[q]),
                     qPrintable(QStringLiteral("quadrant %1: %2").arg(q).arg(data.image.pixel(centres[q]), 8, 16)));
        // The window, opening the same file, shows it the same way up.
        CCarrier carrier;
        // The carrier loader takes a std::string in the local file-name encoding.
        QVERIFY(carrier.LoadBitmapFile(QFile::encodeName(path).toStdString()));
        QVERIFY(carrier.EnsurePixels() == CarrierError::None); // as the window does when it opens a picture
        const QImage window = CCarrierPreview::ImageFromBuffer(carrier);
        QCOMPARE(window.size(), size);
        // Centres are rescaled from the decoded size to the full size, since the window's image
        // keeps full size: in the scaled-down row, x 2 of 8 becomes 2 * 20 / 8 = 5.
        for (int q = 0; q < 4; ++q)
            QVERIFY(Near(window.pixel(centres[q].x() * size.width() / w, centres[q].y() * size.height() / h),
                         quadrants[q]));
    }

    void sizeCountsWholeKilobytesOfTheFile()
    {
        QTemporaryDir dir;
        // A 2 x 2 24-bit BMP is 70 bytes (54 of headers, two rows of 8); zero padding brings the
        // file to exactly 1023 and then 1024 bytes, either side of the kilobyte boundary.
        const QByteArray bmp = SolidBmp(2, 2, qRgb(9, 9, 9));
        for (const int bytes : {1023, 1024}) {
            BmpPreviewData data;
            // The same name is rewritten each pass, so the second load sees the longer file; the
            // bytes after the pixels must not stop the load.
            QVERIFY(LoadPreviewBitmap(WriteFile(dir, "padded.bmp", bmp + QByteArray(bytes - bmp.size(), '\0')), data));
            QCOMPARE(SizeText(data.fileSize),
                     bytes == 1023 ? QStringLiteral("Size: 0 KB") : QStringLiteral("Size: 1 KB"));
        }
    }

    void thumbnailDrawsScaledCentredNearestNeighbour()
    {
        CBmpThumb thumb;
        const int frame = thumb.frameWidth();
        // Sized so the contents area inside the frame is exactly 200 x 100, making PictureRect
        // match the first ThumbnailRect row shifted by the frame.
        thumb.resize(200 + 2 * frame, 100 + 2 * frame);
        QImage picture(50, 20, QImage::Format_RGB32);
        picture.fill(Qt::black);
        // Left half black, right half white, so any smoothing across the seam at drawn column 100
        // would produce grey.
        for (int y = 0; y < 20; ++y)
            for (int x = 25; x < 50; ++x)
                picture.setPixel(x, y, qRgb(255, 255, 255));
        thumb.SetImage(picture);
        QCOMPARE(thumb.PictureRect(), QRect(frame, frame + 10, 200, 80));

        // Sampling a grabbed pixmap checks what paint actually draws, not only the computed
        // rectangle.
        const QImage shot = thumb.grab().toImage();
        const QColor background = thumb.palette().color(thumb.backgroundRole());
        auto at = [&](int x, int y) { return QColor(shot.pixel(frame + x, frame + y)); };
        // 10 empty rows above and below, the picture in rows 10 to 89.
        QCOMPARE(at(100, 9), background);
        QCOMPARE(at(50, 10), QColor(Qt::black));
        QCOMPARE(at(150, 89), QColor(Qt::white));
        QCOMPARE(at(100, 90), background);
        // Every drawn pixel is one of the picture's two colours: no smoothing.
        for (int x = 0; x < 200; ++x) {
            const QColor c = at(x, 50);
            QVERIFY2(c == QColor(Qt::black) || c == QColor(Qt::white), qPrintable(QString::number(x)));
        }
        // Clearing the image also clears the drawn rectangle.
        thumb.SetImage(QImage());
        QVERIFY(thumb.PictureRect().isEmpty());
    }

    void selectionShowsPreviewAndFolderClearsIt()
    {
        QTemporaryDir dir;
        const QString picture = WriteFile(dir, "picture.bmp", SolidBmp(50, 20, qRgb(200, 30, 40)));
        QVERIFY(QDir(dir.path()).mkdir("sub"));
        // Relies on the process-wide Display Preview flag being on at this point.
        QVERIFY(CBmpDialog::DisplayPreview());
        CBmpDialog dlg;
        dlg.setDirectory(dir.path());
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        // Nothing is selected yet, so all four labels start empty.
        QVERIFY(AllEmpty(Labels(dlg)));

        ClickEntry(dlg, picture);
        // The size label uses the file's length on disk divided by 1024, the same rule SizeText
        // follows.
        QTRY_COMPARE(Labels(dlg), QStringList({"Width: 50 pixels", "Height: 20 pixels", "Colors: 24 Bits",
                                               QStringLiteral("Size: %1 KB").arg(QFileInfo(picture).size() / 1024)}));
        CBmpThumb* thumb = dlg.Thumb();
        QCOMPARE(thumb->objectName(), QStringLiteral("previewThumb"));
        QCOMPARE(thumb->Image().size(), QSize(50, 20));
        const QRect drawn = thumb->PictureRect();
        QCOMPARE(drawn.width(), thumb->contentsRect().width()); // wider than the box: fills its width
        // The leftover height is split between top and bottom within one pixel, since the centring
        // truncates.
        QVERIFY(qAbs((drawn.top() - thumb->contentsRect().top()) - (thumb->contentsRect().bottom() - drawn.bottom())) <=
                1);
        // The centre of the drawn rect must carry the BMP's colour.
        QCOMPARE(QColor(thumb->grab().toImage().pixel(drawn.center())), QColor(200, 30, 40));

        // A PNG beside it shows under the first filter, with its own figures.
        QImage pngImage(30, 40, QImage::Format_RGB32);
        pngImage.fill(qRgb(5, 100, 220));
        const QString png = dir.filePath("photo.png");
        QVERIFY(pngImage.save(png, "PNG"));
        ClickEntry(dlg, png);
        QTRY_COMPARE(Labels(dlg), QStringList({"Width: 30 pixels", "Height: 40 pixels", "Colors: 24 Bits",
                                               QStringLiteral("Size: %1 KB").arg(QFileInfo(png).size() / 1024)}));
        QCOMPARE(thumb->Image().size(), QSize(30, 40));

        // Selecting a folder empties the labels and the thumbnail instead of keeping the last
        // preview.
        ClickEntry(dlg, dir.filePath("sub"));
        QTRY_VERIFY(AllEmpty(Labels(dlg)));
        QVERIFY(thumb->Image().isNull());
        // No message reached the user while previewing and clearing.
        QVERIFY(Prompt::TakeShownMessages().isEmpty());
        dlg.reject();
    }

    void typedNameIsPreviewedOnceItNamesAFile()
    {
        QTemporaryDir dir;
        WriteFile(dir, "harbour.bmp", SolidBmp(40, 30, qRgb(20, 160, 40)));
        QVERIFY(QDir(dir.path()).mkdir("sub"));
        const QString elsewhere = WriteFile(dir, "sub/tower.bmp", SolidBmp(16, 64, qRgb(10, 10, 200)));
        CBmpDialog dlg;
        dlg.setDirectory(dir.path());
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        auto* edit = dlg.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(edit);
        // Keys go to the file-name edit one by one, the way a user types, with no entry clicked in
        // the view.
        edit->setFocus();
        // Part of a name previews nothing; the whole name does, typed key by key.
        QTest::keyClicks(edit, "harb");
        // "harb" names no existing file, so the labels stay empty.
        QVERIFY(AllEmpty(Labels(dlg)));
        QTest::keyClicks(edit, "our.bmp");
        QTRY_COMPARE(Labels(dlg).first(), QStringLiteral("Width: 40 pixels"));
        QCOMPARE(dlg.Thumb()->Image().size(), QSize(40, 30));
        // A full path works as well.
        edit->clear();
        // An absolute path into another folder is previewed as well, replacing the first preview.
        QTest::keyClicks(edit, elsewhere);
        QTRY_COMPARE(Labels(dlg).first(), QStringLiteral("Width: 16 pixels"));
        dlg.reject();
    }

    void displayPreviewIsRememberedForTheRun()
    {
        QTemporaryDir dir;
        const QString picture = WriteFile(dir, "picture.bmp", SolidBmp(8, 8, qRgb(0, 128, 0)));
        {
            CBmpDialog dlg;
            dlg.setDirectory(dir.path());
            dlg.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dlg));
            auto* box = dlg.findChild<QCheckBox*>("displayPreview");
            QVERIFY(box->isChecked());
            ClickEntry(dlg, picture);
            QTRY_COMPARE(Labels(dlg).value(0), QStringLiteral("Width: 8 pixels"));
            // Turning the box off clears labels and thumbnail synchronously, with no wait, and
            // flips the static flag.
            box->click(); // off: empties at once
            QVERIFY(AllEmpty(Labels(dlg)));
            QVERIFY(dlg.Thumb()->Image().isNull());
            QVERIFY(!CBmpDialog::DisplayPreview());
            dlg.reject();
        }
        CBmpDialog dlg;
        dlg.setDirectory(dir.path());
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        auto* box = dlg.findChild<QCheckBox*>("displayPreview");
        // A new dialog starts unchecked, taking the flag left by the previous one.
        QVERIFY(!box->isChecked());
        ClickEntry(dlg, picture);
        // Waiting for the selection makes sure the empty labels are checked after the click took
        // effect, not before.
        QTRY_VERIFY(dlg.selectedFiles().value(0) == picture);
        QVERIFY(AllEmpty(Labels(dlg)));
        QVERIFY(dlg.Thumb()->Image().isNull());
        // Turning it back on previews the current selection without another click, and leaves the
        // flag on for later tests.
        box->click(); // on: previews what is selected now, once read
        QTRY_COMPARE(Labels(dlg).value(1), QStringLiteral("Height: 8 pixels"));
        QVERIFY(!dlg.Thumb()->Image().isNull());
        QVERIFY(CBmpDialog::DisplayPreview());
        dlg.reject();
    }

    void openBitmapFileUsesThePreviewDialog()
    {
        QTemporaryDir dir;
        const QString picture = WriteFile(dir, "carrier.bmp", SolidBmp(4, 4, qRgb(1, 2, 3)));
        // ModalDriver runs the handler when the modal CBmpDialog opens inside
        // Prompt::OpenBitmapFile, so its settings can be inspected and the dialog closed from
        // within.
        ModalDriver driver;
        driver.On<CBmpDialog>([&](CBmpDialog& d) {
            QCOMPARE(d.windowTitle(), QStringLiteral("Open Bitmap File"));
            QCOMPARE(d.nameFilters(),
                     QStringList({QStringLiteral("Bitmap File (*.bmp)"), QStringLiteral("PNG Picture (*.png)"),
                                  QStringLiteral("JPEG Picture (*.jpg *.jpeg)"),
                                  QStringLiteral("All Pictures (*.bmp *.png *.jpg *.jpeg)")}));
            // Every carrier format shows at first.
            QCOMPARE(d.selectedNameFilter(), QStringLiteral("All Pictures (*.bmp *.png *.jpg *.jpeg)"));
            QCOMPARE(d.defaultSuffix(), QStringLiteral("bmp"));
            QCOMPARE(d.fileMode(), QFileDialog::ExistingFile);
            // The dialog's own widgets, the preview among them, need Qt's non-native dialog.
            QVERIFY(d.testOption(QFileDialog::DontUseNativeDialog));
            d.setDirectory(dir.path());
            ClickEntry(d, picture);
            // Accepting only after the preview arrives shows the preview also works inside the
            // prompt.
            QTRY_VERIFY(!d.Thumb()->Image().isNull());
            static_cast<QDialog&>(d).accept();
        });
        // Accepting makes the prompt return the path that was clicked.
        QCOMPARE(Prompt::OpenBitmapFile(nullptr), picture);
        QVERIFY2(driver.AllHandled(), qPrintable(driver.Failure()));

        ModalDriver cancel;
        cancel.On<CBmpDialog>([](CBmpDialog& d) { d.reject(); });
        // Rejecting makes the prompt return an empty string.
        QVERIFY(Prompt::OpenBitmapFile(nullptr).isEmpty());
        QVERIFY2(cancel.AllHandled(), qPrintable(cancel.Failure()));
    }
    // A picture larger than the thumbnail comes scaled down to it, nearest-neighbour,
    // with the picture's own size for the labels; a small one stays as it is.
    void largePicturePreviewsAtThumbnailSize()
    {
        QTemporaryDir dir;
        QImage image(400, 100, QImage::Format_RGB32);
        for (int x = 0; x < 400; ++x)
            for (int y = 0; y < 100; ++y)
                image.setPixel(x, y, x < 200 ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
        const QString png = dir.filePath("wide.png");
        QVERIFY(image.save(png, "PNG"));
        BmpPreviewData data;
        // 400 x 100 fitted into 100 x 100 scales by a quarter to 100 x 25, while size keeps 400 x
        // 100 for the labels.
        QVERIFY(LoadPreviewBitmap(png, data, QSize(100, 100)));
        QCOMPARE(data.size, QSize(400, 100));
        QCOMPARE(data.image.size(), QSize(100, 25));
        // The red-blue seam at column 200 lands between columns 49 and 50; nearest-neighbour keeps
        // both sides pure.
        QCOMPARE(QColor(data.image.pixel(49, 12)), QColor(255, 0, 0));
        QCOMPARE(QColor(data.image.pixel(50, 12)), QColor(0, 0, 255));
        // A box bigger than the picture leaves it at full size instead of enlarging it.
        QVERIFY(LoadPreviewBitmap(png, data, QSize(500, 500)));
        QCOMPARE(data.image.size(), QSize(400, 100));
    }

    // A large picture is read while the dialog goes on taking input, and a selection
    // made meanwhile wins even though the large one's preview ends after it.
    void newerSelectionSupersedesASlowPreview()
    {
        QTemporaryDir dir;
        // 2500 x 2500 pixels with a pattern varying along both axes make a file slow enough to
        // read that the first click is still loading when the second arrives.
        QImage big(2500, 2500, QImage::Format_RGB32);
        for (int y = 0; y < big.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(big.scanLine(y));
            for (int x = 0; x < big.width(); ++x)
                line[x] = qRgb((x * 7 + y) % 256, (x ^ y) % 256, (x * y) % 256);
        }
        const QString slow = dir.filePath("slow.png");
        QVERIFY(big.save(slow, "PNG", 0));
        const QString quick = WriteFile(dir, "quick.bmp", SolidBmp(12, 7, qRgb(10, 200, 30)));
        QVERIFY(CBmpDialog::DisplayPreview());
        CBmpDialog dlg;
        dlg.setDirectory(dir.path());
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));

        ClickEntry(dlg, slow);
        // Still being read, off the dialog's thread: nothing shows yet.
        QVERIFY(dlg.PreviewPending());
        QVERIFY(AllEmpty(Labels(dlg)));
        // The quick BMP is selected while the slow load runs; its result must end up shown even if
        // the slow one finishes later.
        ClickEntry(dlg, quick);
        // Waits up to 20 seconds for every load to finish, then checks that the quick file's
        // figures were not overwritten by the slow one's.
        QTRY_VERIFY_WITH_TIMEOUT(!dlg.PreviewPending(), 20000);
        QCOMPARE(Labels(dlg).value(0), QStringLiteral("Width: 12 pixels"));
        QCOMPARE(dlg.Thumb()->Image().size(), QSize(12, 7));
        dlg.reject();
    }
};

// Generates a main that creates the application object the widget tests need and runs every
// private slot in order.
QTEST_MAIN(BmpDialogTest)
#include "BmpDialogTest.moc"
