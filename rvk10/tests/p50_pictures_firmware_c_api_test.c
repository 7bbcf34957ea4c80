/*
 * Pictures and firmware of a protocol 5.0 register through the C interface, as a C program
 * drives them, against the emulator: a picture loaded into the register's memory, read back
 * and printed, the driver's own picture store, and firmware images flashed over the boot
 * loader's channel, while images that are cut short, damaged or too large for the flash area
 * are refused before the first block. Also the settings catalogue of the identified model as a
 * settings screen reads it, and the settings read as records with their captions.
 */
#define _GNU_SOURCE
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <wchar.h>
#include <zlib.h>

#include "librvk10.h"
#include "p50_c_test_support.h"

/* The emulator's count of commands it ran so far. */
static long queriesSoFar(void)
{
    char answer[512];
    const char *at;
    controlAnswer("stats", answer, sizeof answer);
    at = strstr(answer, "queries=");
    return at ? atol(at + 8) : -1;
}

static void homePath(char *path, size_t size, const char *name)
{
    snprintf(path, size, "%s/%s", home, name);
}

static void widePath(wchar_t *wide, size_t size, const char *path)
{
    swprintf(wide, size, L"%s", path);
}

/* A one-bit BMP of width x height whose pixel (x, y) is black when x < black columns. */
static void writeBmp(const char *path, int width, int height, int blackColumns)
{
    const int rowBytes = ((width + 31) / 32) * 4;
    const uint32_t dataOffset = 14 + 40 + 8;
    const uint32_t fileSize = dataOffset + (uint32_t)(rowBytes * height);
    unsigned char header[62] = {0};
    FILE *file = fopen(path, "wb");
    int y;
    CHECK(file != NULL);
    if (!file)
        return;
    header[0] = 'B';
    header[1] = 'M';
    memcpy(header + 2, &fileSize, 4);
    memcpy(header + 10, &dataOffset, 4);
    header[14] = 40;
    memcpy(header + 18, &width, 4);
    memcpy(header + 22, &height, 4);
    header[26] = 1;
    header[28] = 1;
    /* palette: 0 black, 1 white */
    header[58] = 255;
    header[59] = 255;
    header[60] = 255;
    fwrite(header, 1, sizeof header, file);
    for (y = 0; y < height; ++y) {
        unsigned char row[512];
        int x;
        memset(row, 0, sizeof row);
        for (x = 0; x < width; ++x)
            if (x >= blackColumns)
                row[x / 8] |= (unsigned char)(0x80 >> (x % 8));
        fwrite(row, 1, (size_t)rowBytes, file);
    }
    fclose(file);
}

static int fileExists(const char *path)
{
    struct stat status;
    return stat(path, &status) == 0;
}

static void pictures(void *handle)
{
    char path[512];
    static char answer[65536];
    wchar_t wide[512];

    /* loaded into the register's memory: 40 x 3, the left 10 columns black */
    homePath(path, sizeof path, "logo.bmp");
    writeBmp(path, 40, 3, 10);
    widePath(wide, 512, path);
    librvk_set_param_str(handle, LIBRVK_PARAM_FILENAME, wide);
    CHECK_OK(handle, librvk_upload_picture_from_file(handle));
    CHECK(librvk_get_param_int(handle, LIBRVK_PARAM_PICTURE_NUMBER) == 0);
    controlAnswer("pictures", answer, sizeof answer);
    CHECK(strstr(answer, "\"slot\":0,\"margin\":0,\"width\":40,\"height\":3") != NULL);
    CHECK(strstr(answer, "\"black\":30") != NULL);

    /* read back into a file and printed from it, centred on the 576-pixel line */
    homePath(path, sizeof path, "back.bmp");
    widePath(wide, 512, path);
    librvk_set_param_str(handle, LIBRVK_PARAM_FILENAME, wide);
    librvk_set_param_int(handle, LIBRVK_PARAM_PICTURE_NUMBER, 0);
    CHECK_OK(handle, librvk_download_picture(handle));
    CHECK(fileExists(path));
    librvk_set_param_str(handle, LIBRVK_PARAM_FILENAME, wide);
    librvk_set_param_int(handle, LIBRVK_PARAM_ALIGNMENT, LIBRVK_ALIGNMENT_CENTER);
    CHECK_OK(handle, librvk_print_picture(handle));
    controlAnswer("printed", answer, sizeof answer);
    CHECK(strstr(answer, "\"picture\"") != NULL);
    CHECK(strstr(answer, "\"width\":40") != NULL);
    CHECK(strstr(answer, "\"rows\":3") != NULL);
    CHECK(strstr(answer, "\"black\":30") != NULL);

    /* a slot without a picture */
    homePath(path, sizeof path, "none.bmp");
    widePath(wide, 512, path);
    librvk_set_param_str(handle, LIBRVK_PARAM_FILENAME, wide);
    librvk_set_param_int(handle, LIBRVK_PARAM_PICTURE_NUMBER, 5);
    CHECK(librvk_download_picture(handle) == -1);
    expectError(handle, LIBRVK_ERROR_PICTURE_NOT_FOUND, NULL);
    CHECK(!fileExists(path));

    /* too large for the register's memory: refused before anything is sent */
    homePath(path, sizeof path, "large.bmp");
    writeBmp(path, 1000, 300, 0);
    widePath(wide, 512, path);
    librvk_set_param_str(handle, LIBRVK_PARAM_FILENAME, wide);
    CHECK(librvk_upload_picture_from_file(handle) == -1);
    expectError(handle, LIBRVK_ERROR_NO_MEMORY, NULL);

    /* the driver's store: numbered files, printed by number */
    homePath(path, sizeof path, "logo.bmp");
    widePath(wide, 512, path);
    librvk_set_param_str(handle, LIBRVK_PARAM_FILENAME, wide);
    CHECK_OK(handle, librvk_upload_picture_memory(handle));
    CHECK(librvk_get_param_int(handle, LIBRVK_PARAM_PICTURE_NUMBER) == 1);
    librvk_set_param_str(handle, LIBRVK_PARAM_FILENAME, wide);
    CHECK_OK(handle, librvk_upload_picture_memory(handle));
    CHECK(librvk_get_param_int(handle, LIBRVK_PARAM_PICTURE_NUMBER) == 2);
    librvk_set_param_int(handle, LIBRVK_PARAM_PICTURE_NUMBER, 2);
    librvk_set_param_int(handle, LIBRVK_PARAM_ALIGNMENT, LIBRVK_ALIGNMENT_RIGHT);
    CHECK_OK(handle, librvk_print_picture_by_number(handle));
    librvk_set_param_int(handle, LIBRVK_PARAM_PICTURE_NUMBER, 9);
    CHECK(librvk_print_picture_by_number(handle) == -1);
    expectError(handle, LIBRVK_ERROR_INVALID_PICTURE_NUMBER, NULL);

    /* everything cleared: the store's numbered files and the register's slots */
    CHECK_OK(handle, librvk_clear_pictures(handle));
    controlAnswer("pictures", answer, sizeof answer);
    CHECK(strstr(answer, "\"width\":40") == NULL);
    librvk_set_param_int(handle, LIBRVK_PARAM_PICTURE_NUMBER, 1);
    CHECK(librvk_print_picture_by_number(handle) == -1);
    expectError(handle, LIBRVK_ERROR_INVALID_PICTURE_NUMBER, NULL);

    /* Without overwriting: each picture into a slot that holds none, and a clear error once all
     * the register's slots hold one. */
    control("picture-slots 2");
    homePath(path, sizeof path, "logo.bmp");
    widePath(wide, 512, path);
    for (int slot = 0; slot < 2; ++slot) {
        librvk_set_param_str(handle, LIBRVK_PARAM_FILENAME, wide);
        librvk_set_param_bool(handle, LIBRVK_PARAM_OVERWRITE, 0);
        CHECK_OK(handle, librvk_upload_picture_from_file(handle));
        CHECK(librvk_get_param_int(handle, LIBRVK_PARAM_PICTURE_NUMBER) == (unsigned)slot);
    }
    controlAnswer("pictures", answer, sizeof answer);
    CHECK(strstr(answer, "\"slot\":0,") != NULL && strstr(answer, "\"slot\":1,") != NULL);
    librvk_set_param_str(handle, LIBRVK_PARAM_FILENAME, wide);
    librvk_set_param_bool(handle, LIBRVK_PARAM_OVERWRITE, 0);
    CHECK(librvk_upload_picture_from_file(handle) == -1);
    expectError(handle, LIBRVK_ERROR_NO_MEMORY, L"Все ячейки картинок ККТ заняты (2)");
    CHECK_OK(handle, librvk_clear_pictures(handle));
}

/* The emulator's account of the last transfer must hold this text. */
static void expectTransfer(const char *expected)
{
    char answer[1024];
    controlAnswer("firmware", answer, sizeof answer);
    if (strstr(answer, expected) == NULL) {
        fprintf(stderr, "transfer %s lacks %s\n", answer, expected);
        ++failures;
    }
}

/* An image as the register checks it: F82C91F2h and its size, then its code. */
static void makeImage(unsigned char *image, size_t size)
{
    size_t i;
    const uint32_t magic = 0xF82C91F2u, length = (uint32_t)size;
    for (i = 0; i < size; ++i)
        image[i] = (unsigned char)(i * 7 + 3);
    memcpy(image, &magic, 4);
    memcpy(image + 4, &length, 4);
}

static void writeFile(const char *path, const unsigned char *data, size_t size)
{
    FILE *file = fopen(path, "wb");
    CHECK(file != NULL);
    if (file) {
        CHECK(fwrite(data, 1, size, file) == size);
        fclose(file);
    }
}

static void put16(unsigned char *at, unsigned value)
{
    at[0] = (unsigned char)value;
    at[1] = (unsigned char)(value >> 8);
}

static void put32(unsigned char *at, uint32_t value)
{
    put16(at, value & 0xFFFF);
    put16(at + 2, value >> 16);
}

/* One deflated entry of a zip archive (its local header and data) appended at out + *size. */
static void zipEntry(unsigned char *out, size_t *size, const char *name, const unsigned char *data, size_t length)
{
    unsigned char *header = out + *size;
    const size_t nameLength = strlen(name);
    z_stream stream;
    memset(&stream, 0, sizeof stream);
    CHECK(deflateInit2(&stream, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK);
    stream.next_in = (Bytef *)data;
    stream.avail_in = (uInt)length;
    stream.next_out = header + 30 + nameLength;
    stream.avail_out = 65536;
    CHECK(deflate(&stream, Z_FINISH) == Z_STREAM_END);
    memset(header, 0, 30);
    put32(header, 0x04034b50u);
    put16(header + 4, 20);
    put16(header + 8, 8);
    put32(header + 14, (uint32_t)crc32(crc32(0L, Z_NULL, 0), data, (uInt)length));
    put32(header + 18, (uint32_t)stream.total_out);
    put32(header + 22, (uint32_t)length);
    put16(header + 26, (unsigned)nameLength);
    memcpy(header + 30, name, nameLength);
    *size += 30 + nameLength + stream.total_out;
    deflateEnd(&stream);
}

static int flash(void *handle, const char *path)
{
    wchar_t wide[512];
    widePath(wide, 512, path);
    librvk_set_param_str(handle, LIBRVK_PARAM_FILENAME, wide);
    return librvk_flash_firmware(handle);
}

static void firmware(void *handle)
{
    static unsigned char image[600], archive[200000], damaged[200000];
    static const char manifest[] = "{\"models\":[{\"projectID\":3,\"files\":[]},"
                                   "{\"projectID\":7,\"files\":[{\"path\":\"./main.bin\"}]}]}";
    char path[512], crc[64];
    size_t size = 0, imageAt;
    long before;
    makeImage(image, sizeof image);
    snprintf(crc, sizeof crc, "\"crc32\":\"%08lx\"", (unsigned long)crc32(crc32(0L, Z_NULL, 0), image, sizeof image));

    /* a plain image of 600 bytes over the boot loader: three blocks, then the restart */
    homePath(path, sizeof path, "main.bin");
    writeFile(path, image, sizeof image);
    control("firmware reset");
    CHECK_OK(handle, flash(handle, path));
    expectTransfer("\"path\":\"boot\",\"blocks\":3,\"bytes\":600");
    expectTransfer(crc);
    expectTransfer("\"restarts\":1");

    /* the same image on a register without a boot loader: the system channel, checked */
    control("boot off");
    control("firmware reset");
    CHECK_OK(handle, flash(handle, path));
    expectTransfer("\"path\":\"system\",\"blocks\":3,\"bytes\":600");
    expectTransfer("\"ended\":true");
    control("boot on");

    /* the same image in an archive for the register's project */
    zipEntry(archive, &size, "files.json", (const unsigned char *)manifest, strlen(manifest));
    imageAt = size;
    zipEntry(archive, &size, "main.bin", image, sizeof image);
    homePath(path, sizeof path, "firmware.zip");
    writeFile(path, archive, size);
    librvk_set_param_int(handle, LIBRVK_PARAM_TIMEOUT, 30);
    control("firmware reset");
    CHECK_OK(handle, flash(handle, path));
    expectTransfer("\"path\":\"boot\",\"blocks\":3,\"bytes\":600");
    expectTransfer(crc);

    /* the archive cut inside the image, and one with a damaged image: the register is
     * identified (the probe and the boot block), no block is sent */
    control("firmware reset");
    homePath(path, sizeof path, "cut.zip");
    writeFile(path, archive, imageAt + 40);
    before = queriesSoFar();
    CHECK(flash(handle, path) == -1);
    expectError(handle, LIBRVK_ERROR_FILE_NOT_FOUND, NULL);
    CHECK(queriesSoFar() - before == 2);
    memcpy(damaged, archive, size);
    damaged[size - 5] ^= 0x55;
    homePath(path, sizeof path, "damaged.zip");
    writeFile(path, damaged, size);
    librvk_set_param_int(handle, LIBRVK_PARAM_TIMEOUT, 30);
    before = queriesSoFar();
    CHECK(flash(handle, path) == -1);
    expectError(handle, LIBRVK_ERROR_FILE_NOT_FOUND, NULL);
    CHECK(queriesSoFar() - before == 2);
    expectTransfer("\"blocks\":0,\"bytes\":0");

    /* a plain image larger than the flash area: the probe and the boot block, no block */
    control("boot area 0x08010000 512");
    homePath(path, sizeof path, "main.bin");
    CHECK(flash(handle, path) == -1);
    expectError(handle, LIBRVK_ERROR_INVALID_PARAM, NULL);
    expectTransfer("\"blocks\":0,\"bytes\":0");
    control("boot area 0x08010000 65536");

    /* only a regular file is flashed */
    CHECK(flash(handle, home) == -1);
    expectError(handle, LIBRVK_ERROR_FILE_NOT_FOUND, NULL);
    CHECK(flash(handle, "/dev/null") == -1);
    expectError(handle, LIBRVK_ERROR_FILE_NOT_FOUND, NULL);
    homePath(path, sizeof path, "missing.bin");
    CHECK(flash(handle, path) == -1);
    expectError(handle, LIBRVK_ERROR_FILE_NOT_FOUND, NULL);
    expectTransfer("\"blocks\":0,\"bytes\":0");
}

static void catalogue(void *handle)
{
    static wchar_t text[200000];
    wchar_t name[256], id[64];
    int records = 0, brightness = 0, result = 0;
    /* the register identified as model 69: its settings description, 28 sections */
    librvk_set_param_str(handle, LIBRVK_PARAM_MAPPING_KEY, L"GuiParametersMapping");
    CHECK_OK(handle, librvk_util_mapping(handle));
    CHECK(librvk_get_param_str(handle, LIBRVK_PARAM_MAPPING_VALUE, text, 200000) > 0);
    CHECK(wcsstr(text, L"\"section\":\"1 Основные\"") != NULL);
    CHECK(wcsstr(text, L"\"section\":\"28 Денежный ящик\"") != NULL);
    CHECK(wcsstr(text, L"\"name\":\"Яркость печати ЧЛ\"") != NULL);
    CHECK(wcsstr(text, L"\"name\":\"Строка клише 1\"") != NULL);
    CHECK(wcsstr(text, L"\"validator\":\"IPv4\"") != NULL);
    /* hidden settings and those of other models are not shown */
    CHECK(wcsstr(text, L"Режим отправки в ФН команды B5h") == NULL);
    CHECK(wcsstr(text, L"\"number\":52,") == NULL);

    /* the settings as records, each with its caption */
    librvk_set_param_int(handle, LIBRVK_PARAM_RECORDS_TYPE, LIBRVK_RT_SETTINGS);
    CHECK_OK(handle, librvk_begin_read_records(handle));
    CHECK(librvk_get_param_str(handle, LIBRVK_PARAM_RECORDS_ID, id, 64) > 0);
    while (records < 500) {
        librvk_set_param_str(handle, LIBRVK_PARAM_RECORDS_ID, id);
        result = librvk_read_next_record(handle);
        if (result != 0)
            break;
        ++records;
        if (librvk_get_param_int(handle, LIBRVK_PARAM_SETTING_ID) == 8) {
            CHECK(librvk_get_param_str(handle, LIBRVK_PARAM_SETTING_NAME, name, 256) > 0);
            CHECK_TEXT(name, L"Яркость печати ЧЛ");
            brightness = 1;
        }
    }
    CHECK(records > 0 && records < 500);
    expectError(handle, LIBRVK_ERROR_NO_MORE_DATA, NULL);
    CHECK(brightness);
    librvk_set_param_str(handle, LIBRVK_PARAM_RECORDS_ID, id);
    CHECK_OK(handle, librvk_end_read_records(handle));
}

int main(void)
{
    void *handle;
    makeHome(home);
    handle = openRegister(0);
    if (librvk_is_opened(handle) == 1) {
        catalogue(handle);
        pictures(handle);
        firmware(handle);
    }
    return closeRegister(handle);
}
