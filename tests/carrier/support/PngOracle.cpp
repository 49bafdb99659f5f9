#include "tests/carrier/support/PngOracle.h"

#include <png.h>

#include <csetjmp>
#include <cstring>

namespace quillmere::test {

namespace {

struct MemoryInput
{
    const std::uint8_t* data;
    std::size_t size;
    std::size_t offset;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t length)
{
    auto* input = static_cast<MemoryInput*>(png_get_io_ptr(png));
    if (input->size - input->offset < length) {
        png_error(png, "read past the end of the data");
    }
    std::memcpy(out, input->data + input->offset, length);
    input->offset += length;
}

void OnError(png_structp png, png_const_charp message)
{
    auto* error = static_cast<std::string*>(png_get_error_ptr(png));
    *error = message;
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

// Plain C-style: nothing with a destructor is created between setjmp and the
// libpng calls that may jump back. `pixels` is sized before the jump point.
bool Decode(png_structp png, png_infop info, OraclePicture& picture, std::vector<png_bytep>& rows)
{
    if (setjmp(png_jmpbuf(png)) != 0) {
        return false;
    }
    png_read_info(png, info);
    picture.width = png_get_image_width(png, info);
    picture.height = png_get_image_height(png, info);
    picture.bitDepth = png_get_bit_depth(png, info);
    picture.colorType = png_get_color_type(png, info);
    picture.interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
    picture.hasAlpha = (picture.colorType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0;

    png_set_expand(png); // palette to RGB, low grey depths to 8 bits, tRNS to alpha
    png_set_expand_16(png);
    png_set_gray_to_rgb(png);
    if (!picture.hasAlpha) {
        png_set_add_alpha(png, 0xFFFF, PNG_FILLER_AFTER);
    }
    png_set_swap(png); // 16-bit samples in host order (little-endian machines)
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != std::size_t{picture.width} * 8) {
        png_error(png, "unexpected row size after the transformations");
    }
    picture.rgba.assign(std::size_t{picture.width} * picture.height * 4, 0);
    rows.resize(picture.height);
    for (std::uint32_t y = 0; y < picture.height; ++y) {
        rows[y] = reinterpret_cast<png_bytep>(picture.rgba.data() + std::size_t{y} * picture.width * 4);
    }
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    return true;
}

} // namespace

OraclePicture DecodeWithLibpng(const Bytes& bytes)
{
    OraclePicture picture;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &picture.error, OnError, OnWarning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        picture.error = "libpng could not start";
        return picture;
    }
    // Let libpng take pictures of any size; the reader's limits are tested elsewhere.
    png_set_user_limits(png, 0x7FFFFFFF, 0x7FFFFFFF);
    MemoryInput input{bytes.data(), bytes.size(), 0};
    png_set_read_fn(png, &input, ReadFromMemory);
    std::vector<png_bytep> rows;
    picture.ok = Decode(png, info, picture, rows);
    png_destroy_read_struct(&png, &info, nullptr);
    if (!picture.ok) {
        picture.rgba.clear();
    }
    return picture;
}

} // namespace quillmere::test
