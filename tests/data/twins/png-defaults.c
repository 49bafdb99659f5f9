/* Writes a binary PGM (P5) or PPM (P6) of 8-bit samples as PNG through libpng
   with nothing set but the header: libpng's own compression level, filters
   and IDAT chunk size. Usage: png-defaults IN.pnm OUT.png */
#include <png.h>
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: %s IN.pnm OUT.png\n", argv[0]);
        return 2;
    }
    FILE* in = fopen(argv[1], "rb");
    char kind = 0;
    int width = 0, height = 0, maxval = 0;
    if (!in || fscanf(in, "P%c %d %d %d", &kind, &width, &height, &maxval) != 4 || fgetc(in) == EOF ||
        (kind != '5' && kind != '6') || maxval != 255 || width <= 0 || height <= 0) {
        fprintf(stderr, "%s: not an 8-bit binary PGM or PPM\n", argv[1]);
        return 1;
    }
    const size_t channels = kind == '5' ? 1 : 3;
    const size_t stride = (size_t)width * channels;
    png_bytep pixels = malloc(stride * (size_t)height);
    if (!pixels || fread(pixels, stride, (size_t)height, in) != (size_t)height) {
        fprintf(stderr, "%s: cut short\n", argv[1]);
        return 1;
    }
    fclose(in);
    FILE* out = fopen(argv[2], "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, NULL, NULL, NULL);
    png_infop info = png_create_info_struct(png);
    if (!out || !png || !info || setjmp(png_jmpbuf(png))) {
        fprintf(stderr, "%s: cannot write\n", argv[2]);
        return 1;
    }
    png_init_io(png, out);
    png_set_IHDR(png, info, (png_uint_32)width, (png_uint_32)height, 8,
                 channels == 1 ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        png_write_row(png, pixels + (size_t)y * stride);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    free(pixels);
    return fclose(out) == 0 ? 0 : 1;
}
