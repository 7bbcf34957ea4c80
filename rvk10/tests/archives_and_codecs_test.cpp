// Zip archives (written here by libzip) and file compression; AES with the published test
// vectors; the HTTP message head parser and chunked decoder; base64.
#include <cstring>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <zip.h>
#include <zlib.h>

#include "transports/aes.h"
#include "transports/base64.h"
#include "transports/http_parser.h"
#include "transports/zip_file.h"
#include "utils/compress_file.h"
#include "utils/encodings.h"
#include "utils/os_utils.h"

using namespace Rvk10::Utils;
using Bytes = std::vector<unsigned char>;

namespace {

Bytes hex(const char *text)
{
    Bytes bytes;
    for (std::size_t i = 0; text[i] && text[i + 1]; i += 2) {
        unsigned value = 0;
        std::sscanf(text + i, "%2x", &value);
        bytes.push_back(static_cast<unsigned char>(value));
    }
    return bytes;
}

std::string fileText(const std::string &path)
{
    FILE *file = std::fopen(path.c_str(), "rb");
    if (!file)
        return "<missing>";
    std::string text;
    char block[256];
    std::size_t n;
    while ((n = std::fread(block, 1, sizeof block, file)) > 0)
        text.append(block, n);
    std::fclose(file);
    return text;
}

// An archive written by libzip: deflated entries, a folder and a stored entry.
std::string writeArchive(const std::string &name, const std::vector<std::pair<std::string, std::string>> &entries,
                         bool storeLast = false)
{
    const std::string path = OSUtils::documentsFilePath(name);
    int error = 0;
    zip_t *archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    EXPECT_NE(archive, nullptr);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto &[entry, content] = entries[i];
        if (!entry.empty() && entry.back() == '/') {
            zip_dir_add(archive, entry.c_str(), ZIP_FL_ENC_UTF_8);
            continue;
        }
        zip_source_t *source = zip_source_buffer(archive, content.data(), content.size(), 0);
        const zip_int64_t index = zip_file_add(archive, entry.c_str(), source, ZIP_FL_ENC_UTF_8);
        const bool stored = storeLast && i + 1 == entries.size();
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 9);
    }
    EXPECT_EQ(zip_close(archive), 0);
    return path;
}

}

TEST(ZipFile, ListsFindsAndInflatesEntriesInOrder)
{
    const std::string image(5000, 'F');
    const std::string path = writeArchive("firmware.zip", {{"files.json", "{\"image\":\"fw/image.bin\"}"},
                                                           {"fw/", ""},
                                                           {"fw/image.bin", image},
                                                           {"raw.bin", "stored as it is"}},
                                          true);
    ZipFile archive(Encodings::to_wchar(path, Encodings::UTF8));
    ASSERT_TRUE(archive.open());
    const auto files = archive.files();
    ASSERT_EQ(files.size(), 4u) << "the walk stops at the central directory";
    EXPECT_EQ(files[0].name, "files.json");
    EXPECT_EQ(files[2].name, "fw/image.bin");
    EXPECT_EQ(files[2].uncompressedSize, 5000u);

    CmdBuf out;
    EXPECT_TRUE(archive.fileToBuffer(archive.findFile(L"fw/image.bin"), out));
    EXPECT_EQ(out.asCString(), image);
    EXPECT_TRUE(archive.fileToBuffer(archive.findFile(L"files.json"), out));
    EXPECT_EQ(out.asCString(), "{\"image\":\"fw/image.bin\"}");
    EXPECT_FALSE(archive.fileToBuffer(archive.findFile(L"raw.bin"), out)) << "stored entries are not read";
    const ZipFile::ZipFileInfo absent = archive.findFile(L"FILES.JSON");
    EXPECT_EQ(absent.name, "");
    EXPECT_EQ(absent.uncompressedSize, 0u);

    const std::string target = OSUtils::documentsFilePath("extracted/deeper");
    archive.extractFilesTo(Encodings::to_wchar(target, Encodings::UTF8));
    EXPECT_EQ(fileText(target + "/fw/image.bin"), image);
    EXPECT_EQ(fileText(target + "/files.json"), "{\"image\":\"fw/image.bin\"}");

    ZipFile missing(L"/nonexistent/archive.zip");
    EXPECT_FALSE(missing.open());
    EXPECT_TRUE(missing.files().empty());
}

TEST(ZipFile, EntriesThatLeaveTheTargetFolderAreSkipped)
{
    const std::string path = writeArchive("escape.zip", {{"../escaped.txt", "out"}, {"inside.txt", "in"}});
    ZipFile archive(Encodings::to_wchar(path, Encodings::UTF8));
    ASSERT_TRUE(archive.open());
    const std::string target = OSUtils::documentsFilePath("unpacked");
    archive.extractFilesTo(Encodings::to_wchar(target, Encodings::UTF8));
    EXPECT_EQ(fileText(target + "/inside.txt"), "in");
    EXPECT_EQ(fileText(OSUtils::documentsFilePath("escaped.txt")), "<missing>");
}

TEST(ZipFile, EntriesWithImpossibleSizesAreRefusedWithoutAllocating)
{
    const std::string path = writeArchive("sizes.zip", {{"fw.bin", std::string(4000, 'f')}});
    const std::string good = fileText(path);
    struct Case {
        const char *what;
        std::size_t field;    // offset of the size in the local header
        std::uint32_t value;
        bool listed;
    };
    const Case cases[] = {
        {"as declared", 0, 0, true},
        {"4 GiB uncompressed", 22, 0xFFFFFFF0u, true},
        {"300 MiB uncompressed", 22, 300u << 20, true},
        {"more than deflate can yield", 22, 40u << 20, true},
        {"compressed data beyond the file", 18, 0xFFFFFF00u, false},
        {"compressed data one byte beyond the file", 18, 0, false},
    };
    for (const Case &c : cases) {
        std::string bytes = good;
        if (c.field) {
            std::uint32_t value = c.value;
            if (value == 0) {  // just past the end of the file
                const std::size_t data = 30 + static_cast<unsigned char>(bytes[26]) + static_cast<unsigned char>(bytes[28]);
                value = static_cast<std::uint32_t>(bytes.size() - data + 1);
            }
            for (int i = 0; i < 4; ++i)
                bytes[c.field + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
        }
        const std::string patched = OSUtils::documentsFilePath("patched.zip");
        FILE *file = std::fopen(patched.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
        ZipFile archive(Encodings::to_wchar(patched, Encodings::UTF8));
        ASSERT_TRUE(archive.open()) << c.what;
        const ZipFile::ZipFileInfo entry = archive.findFile(L"fw.bin");
        EXPECT_EQ(!entry.name.empty(), c.listed) << c.what;
        if (!c.listed)
            continue;
        Rvk10::Utils::CmdBuf out;
        const bool inflated = archive.fileToBuffer(entry, out);
        EXPECT_EQ(inflated, c.field == 0) << c.what;
        EXPECT_LE(out.size(), 4000u) << c.what;
    }
}

TEST(ZipFile, CompressedFilesAreGzip)
{
    const std::string empty = OSUtils::documentsFilePath("empty.log");
    std::fclose(std::fopen(empty.c_str(), "wb"));
    EXPECT_TRUE(compressFile(empty, empty + ".gz"));
    gzFile in = gzopen((empty + ".gz").c_str(), "rb");
    ASSERT_NE(in, nullptr);
    char byte;
    EXPECT_EQ(gzread(in, &byte, 1), 0);
    gzclose(in);
    EXPECT_FALSE(compressFile(OSUtils::documentsFilePath("absent.log"), OSUtils::documentsFilePath("absent.log.gz")));
    struct stat status {};
    EXPECT_NE(::stat(OSUtils::documentsFilePath("absent.log.gz").c_str(), &status), 0) << "no target without a source";
}

TEST(Aes, KeyExpansionAndBlocksOfFips197)
{
    WORD schedule[60] = {};
    aes_key_setup(hex("2b7e151628aed2a6abf7158809cf4f3c").data(), schedule, 128);
    EXPECT_EQ(schedule[4], 0xa0fafe17u);
    EXPECT_EQ(schedule[43], 0xb6630ca6u);
    aes_key_setup(hex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4").data(), schedule, 256);
    EXPECT_EQ(schedule[8], 0x9ba35411u);
    EXPECT_EQ(schedule[59], 0x706c631eu);

    aes_key_setup(hex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f").data(), schedule, 256);
    const Bytes plain = hex("00112233445566778899aabbccddeeff");
    Bytes block(16);
    aes_encrypt(plain.data(), block.data(), schedule, 256);
    EXPECT_EQ(block, hex("8ea2b7ca516745bfeafc49904b496089"));
    Bytes back(16);
    aes_decrypt(block.data(), back.data(), schedule, 256);
    EXPECT_EQ(back, plain);
    WORD untouched[60] = {7};
    aes_key_setup(plain.data(), untouched, 100);
    EXPECT_EQ(untouched[0], 7u) << "an unknown key size leaves the schedule";
}

TEST(Aes, CbcCtrAndMacModes)
{
    WORD schedule[60];
    aes_key_setup(hex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4").data(), schedule, 256);
    const Bytes plain = hex("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51");
    const Bytes iv = hex("000102030405060708090a0b0c0d0e0f");
    Bytes out(32);
    EXPECT_EQ(aes_encrypt_cbc(plain.data(), 32, out.data(), schedule, 256, iv.data()), 1);
    EXPECT_EQ(out, hex("f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"));
    Bytes decrypted(32);
    EXPECT_EQ(aes_decrypt_cbc(out.data(), 32, decrypted.data(), schedule, 256, iv.data()), 1);
    EXPECT_EQ(decrypted, plain);
    Bytes untouched(32, 0xAA);
    EXPECT_EQ(aes_decrypt_cbc(out.data(), 31, untouched.data(), schedule, 256, iv.data()), 0);
    EXPECT_EQ(untouched, Bytes(32, 0xAA));
    EXPECT_EQ(aes_encrypt_cbc(out.data(), 0, untouched.data(), schedule, 256, iv.data()), 1);
    EXPECT_EQ(untouched, Bytes(32, 0xAA));
    Bytes mac(16);
    EXPECT_EQ(aes_encrypt_cbc_mac(plain.data(), 32, mac.data(), schedule, 256, iv.data()), 1);
    EXPECT_EQ(mac, hex("9cfc4e967edb808d679f777bc6702c7d"));

    const Bytes counter = hex("f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff");
    aes_encrypt_ctr(plain.data(), 32, out.data(), schedule, 256, counter.data());
    EXPECT_EQ(out, hex("601ec313775789a5b7a7f504bbf3d228f443e3ca4d62b59aca84e990cacaf5c5"));
    Bytes odd(17);
    aes_encrypt_ctr(plain.data(), 17, odd.data(), schedule, 256, counter.data());
    EXPECT_EQ(Bytes(odd.begin(), odd.end()), Bytes(out.begin(), out.begin() + 17)) << "the last counter block serves one byte";
    Bytes again(17);
    aes_decrypt_ctr(odd.data(), 17, again.data(), schedule, 256, counter.data());
    EXPECT_EQ(again, Bytes(plain.begin(), plain.begin() + 17));

    Bytes carry = hex("000000000000000000000000000000ff");
    increment_iv(carry.data(), 1);
    EXPECT_EQ(carry, hex("00000000000000000000000000000000")) << "the carry stays in the counter bytes";
    carry = hex("000000000000000000000000000000ff");
    increment_iv(carry.data(), 2);
    EXPECT_EQ(carry, hex("00000000000000000000000000000100"));
}

TEST(Aes, CcmOfSp80038cExample1)
{
    const Bytes key = hex("404142434445464748494a4b4c4d4e4f");
    const Bytes nonce = hex("10111213141516");
    const Bytes assoc = hex("0001020304050607");
    const Bytes payload = hex("20212223");
    Bytes out(8);
    WORD outLength = 0;
    ASSERT_EQ(aes_encrypt_ccm(payload.data(), 4, assoc.data(), 8, nonce.data(), 7, out.data(), &outLength, 4, key.data(), 128), 1);
    EXPECT_EQ(outLength, 8u);
    EXPECT_EQ(out, hex("7162015b4dac255d"));
    EXPECT_EQ(aes_encrypt_ccm(payload.data(), 4, assoc.data(), 8, nonce.data(), 7, out.data(), &outLength, 5, key.data(), 128), 0);
    EXPECT_EQ(aes_encrypt_ccm(payload.data(), 4, assoc.data(), 8, nonce.data(), 6, out.data(), &outLength, 4, key.data(), 128), 0);

    Bytes plain(4);
    WORD plainLength = 0;
    int valid = -1;
    ASSERT_EQ(aes_decrypt_ccm(out.data(), 8, assoc.data(), 8, nonce.data(), 7, plain.data(), &plainLength, 4, &valid, key.data(), 128), 1);
    EXPECT_EQ(valid, 1);
    EXPECT_EQ(plain, payload);
    out[7] ^= 1;
    ASSERT_EQ(aes_decrypt_ccm(out.data(), 8, assoc.data(), 8, nonce.data(), 7, plain.data(), &plainLength, 4, &valid, key.data(), 128), 1);
    EXPECT_EQ(valid, 0);
    EXPECT_EQ(plain, Bytes(4, 0)) << "a damaged message gives no plaintext";
    EXPECT_EQ(aes_decrypt_ccm(out.data(), 4, assoc.data(), 8, nonce.data(), 7, plain.data(), &plainLength, 4, nullptr, key.data(), 128), 0);
}

TEST(HttpParser, ResponseHeadsRequestsAndHeaders)
{
    HttpHeaderEntry headers[100];
    std::size_t count = 100;
    int minor = 0;
    int status = 0;
    const char *reason = nullptr;
    std::size_t reasonLength = 0;
    const std::string response = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream \r\nX-Folded: a\r\n  b\r\n\r\nbody";
    const std::string first = response.substr(0, 30);
    EXPECT_EQ(phr_parse_response(first.data(), first.size(), &minor, &status, &reason, &reasonLength, headers, &count, 0), -2);
    count = 100;
    const int head = phr_parse_response(response.data(), response.size(), &minor, &status, &reason, &reasonLength, headers,
                                        &count, first.size());
    EXPECT_EQ(head, static_cast<int>(response.size() - 4));
    EXPECT_EQ(minor, 1);
    EXPECT_EQ(status, 200);
    EXPECT_EQ(std::string(reason, reasonLength), "OK");
    ASSERT_EQ(count, 3u);
    EXPECT_EQ(std::string(headers[0].name, headers[0].name_len), "Content-Type");
    EXPECT_EQ(std::string(headers[0].value, headers[0].value_len), "application/octet-stream");
    EXPECT_EQ(headers[2].name, nullptr) << "a continuation line";
    EXPECT_EQ(std::string(headers[2].value, headers[2].value_len), "b");

    count = 100;
    const std::string bare = "HTTP/1.0 204\nServer: x\n\n";
    EXPECT_EQ(phr_parse_response(bare.data(), bare.size(), &minor, &status, &reason, &reasonLength, headers, &count, 0),
              static_cast<int>(bare.size()));
    EXPECT_EQ(reasonLength, 0u) << "no reason phrase";
    for (const char *bad : {"HTTP/2.0 200 OK\r\n\r\n", "HTTP/1.1 2x0 OK\r\n\r\n", "HTTP/1.1 200OK\r\n\r\n",
                            "HTTP/1.1 200 OK\r\nBad Name: x\r\n\r\n", "HTTP/1.1 200 OK\r\nA: \x01\r\n\r\n"}) {
        count = 100;
        EXPECT_EQ(phr_parse_response(bad, std::strlen(bad), &minor, &status, &reason, &reasonLength, headers, &count, 0), -1)
            << bad;
    }
    count = 1;
    const std::string many = "HTTP/1.1 200 OK\r\nA: 1\r\nB: 2\r\n\r\n";
    EXPECT_EQ(phr_parse_response(many.data(), many.size(), &minor, &status, &reason, &reasonLength, headers, &count, 0), -1)
        << "more fields than the array holds";

    const char *method = nullptr;
    const char *target = nullptr;
    std::size_t methodLength = 0;
    std::size_t targetLength = 0;
    count = 100;
    const std::string request = "POST /v1/firmware?x=1 HTTP/1.1\r\nHost: updates\r\n\r\n";
    EXPECT_EQ(phr_parse_request(request.data(), request.size(), &method, &methodLength, &target, &targetLength, &minor,
                                headers, &count, 0),
              static_cast<int>(request.size()));
    EXPECT_EQ(std::string(method, methodLength), "POST");
    EXPECT_EQ(std::string(target, targetLength), "/v1/firmware?x=1");
    EXPECT_EQ(count, 1u);
    count = 100;
    EXPECT_EQ(phr_parse_headers("A: 1\r\n", 6, headers, &count, 0), -2);
    count = 100;
    EXPECT_EQ(phr_parse_headers("A: 1\r\n\r\n", 8, headers, &count, 0), 8);
}

TEST(HttpParser, ChunkedBodiesAcrossCalls)
{
    HttpChunkedDecoder decoder{};
    decoder.consume_trailer = 1;
    std::string part = "5;ext=1\r\nhel";
    std::size_t size = part.size();
    EXPECT_EQ(phr_decode_chunked(&decoder, part.data(), &size), -2);
    EXPECT_EQ(part.substr(0, size), "hel");
    EXPECT_TRUE(phr_decode_chunked_is_in_data(&decoder));
    std::string rest = "lo\r\n6\r\n world\r\n0\r\nTrailer: x\r\n\r\nNEXT";
    size = rest.size();
    const ssize_t after = phr_decode_chunked(&decoder, rest.data(), &size);
    EXPECT_EQ(after, 4);
    EXPECT_EQ(rest.substr(0, size), "lo world");
    EXPECT_EQ(rest.substr(size, 4), "NEXT") << "what follows the body comes right after the data";

    for (const char *bad : {"xyz\r\n", "12345678901234567\r\n", "3\r\nabcX", "3g\r\n"}) {
        HttpChunkedDecoder fresh{};
        std::string text = bad;
        std::size_t length = text.size();
        EXPECT_EQ(phr_decode_chunked(&fresh, text.data(), &length), -1) << bad;
    }
}

TEST(Base64, EncodesAndDecodesWithTheStandardAlphabet)
{
    const unsigned char abc[] = {'a', 'b', 'c'};
    EXPECT_EQ(base64_encode(abc, 3), "YWJj");
    EXPECT_EQ(base64_encode(abc, 1), "YQ==");
    EXPECT_EQ(base64_encode(abc, 0), "");
    EXPECT_EQ(base64_decode("YWJj"), Bytes(abc, abc + 3));
    EXPECT_EQ(base64_decode("YQ=="), Bytes{'a'});
    EXPECT_EQ(base64_decode("YWI"), (Bytes{'a', 'b'}));
    EXPECT_EQ(base64_decode("YWJjZ"), Bytes(abc, abc + 3)) << "a lone last character gives nothing";
    EXPECT_EQ(base64_decode("YWJj\nYWJj"), Bytes(abc, abc + 3)) << "decoding stops at a line break";
    const Bytes all = [] {
        Bytes b(256);
        for (int i = 0; i < 256; ++i)
            b[static_cast<std::size_t>(i)] = static_cast<unsigned char>(i);
        return b;
    }();
    EXPECT_EQ(base64_decode(base64_encode(all.data(), 256)), all);
}
