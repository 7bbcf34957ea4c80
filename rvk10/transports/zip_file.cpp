#include "transports/zip_file.h"

#include <cstdio>
#include <sys/stat.h>
#include <zlib.h>

#include "fiscal_printer/fiscal_printer.h"
#include "fiscal_printer/path.h"
#include "utils/encodings.h"
#include "utils/logger.h"
#include "utils/string_utils.h"

using namespace Rvk10;

namespace {

constexpr std::uint32_t LOCAL_HEADER = 0x04034B50;
// The fields of a local header after its signature, up to the name.
constexpr std::size_t HEADER_FIELDS = 26;
// The largest entry that is inflated (firmware images are far smaller); deflate data never
// expands more than 1032 times.
constexpr std::uint64_t MAX_ENTRY_SIZE = 256u << 20;
constexpr std::uint64_t MAX_DEFLATE_RATIO = 1032;
const char *const TAG = "FiscalPrinter";

bool safeName(const std::string &name)
{
    if (name.empty() || name[0] == '/')
        return false;
    for (const std::string &part : Utils::StringUtils::split(name, "/\\", true))
        if (part == "..")
            return false;
    return true;
}

}

ZipFile::ZipFile(const std::wstring &path) : m_path(path) {}

std::uint8_t ZipFile::readUint8()
{
    return m_content[m_cursor++];
}

std::uint16_t ZipFile::readUint16()
{
    const std::uint16_t low = readUint8();
    return static_cast<std::uint16_t>(low | (readUint8() << 8));
}

std::uint32_t ZipFile::readUint32()
{
    const std::uint32_t low = readUint16();
    return low | (static_cast<std::uint32_t>(readUint16()) << 16);
}

std::string ZipFile::readString(int n)
{
    if (n <= 0)
        return std::string();
    const Utils::CmdBuf bytes = m_content.mid(static_cast<std::size_t>(m_cursor), static_cast<std::size_t>(n));
    m_cursor += n;
    const std::string raw(bytes.begin(), bytes.end());
    return Utils::Encodings::to_char(Utils::Encodings::to_wchar(raw, Utils::Encodings::UTF8), Utils::Encodings::UTF8);
}

bool ZipFile::plausible(const ZipFileInfo &entry) const
{
    const std::uint64_t end = static_cast<std::uint64_t>(entry.offset) + entry.compressedSize;
    return entry.offset >= 0 && end <= m_content.size() && entry.uncompressedSize <= MAX_ENTRY_SIZE &&
           entry.uncompressedSize <= MAX_DEFLATE_RATIO * entry.compressedSize + 64;
}

bool ZipFile::readHeader(Header &header)
{
    if (m_content.size() - static_cast<std::size_t>(m_cursor) < HEADER_FIELDS)
        return false;
    readUint16();  // version needed to extract
    readUint16();  // general purpose flags
    header.method = readUint16();
    readUint16();  // time
    readUint16();  // date
    header.info.crc32 = readUint32();
    header.info.compressedSize = readUint32();
    header.info.uncompressedSize = readUint32();
    const int nameLength = readUint16();
    const int extraLength = readUint16();
    if (m_content.size() - static_cast<std::size_t>(m_cursor) < static_cast<std::size_t>(nameLength) + extraLength)
        return false;
    header.info.name = readString(nameLength);
    readString(extraLength);
    header.info.offset = m_cursor;
    // The entry's data must lie inside the file.
    if (static_cast<std::uint64_t>(m_cursor) + header.info.compressedSize > m_content.size()) {
        Logger::instance()->error(TAG, L"Запись архива %ls выходит за пределы файла",
                                  Utils::Encodings::to_wchar(header.info.name, Utils::Encodings::UTF8).c_str());
        return false;
    }
    return true;
}

bool ZipFile::open()
{
    const std::string path = Utils::Encodings::to_char(m_path, Utils::Encodings::UTF8);
    FILE *file = std::fopen(path.c_str(), "rb");
    if (!file) {
        Logger::instance()->error(TAG, L"Не удалось открыть файл %ls", m_path.c_str());
        return false;
    }
    unsigned char block[1024];
    std::size_t n;
    while ((n = std::fread(block, 1, sizeof block, file)) > 0)
        m_content.append(block, n);
    std::fclose(file);
    while (m_cursor + 4 <= static_cast<int>(m_content.size())) {
        if (readUint32() != LOCAL_HEADER)
            break;
        Header header;
        if (!readHeader(header))
            break;
        m_files.push_back(header.info);
        m_cursor += static_cast<int>(header.info.compressedSize);
    }
    return true;
}

ZipFile::ZipFileInfo ZipFile::findFile(const std::wstring &name) const
{
    const std::string wanted = Utils::Encodings::to_char(name, Utils::Encodings::UTF8);
    for (const ZipFileInfo &entry : m_files)
        if (entry.name == wanted)
            return entry;
    return ZipFileInfo();
}

std::size_t ZipFile::inflate(const ZipFileInfo &entry, Utils::CmdBuf &out) const
{
    out.clear();
    if (!plausible(entry)) {
        Logger::instance()->error(TAG, L"Недопустимый размер записи архива %ls (%u)",
                                  Utils::Encodings::to_wchar(entry.name, Utils::Encodings::UTF8).c_str(),
                                  static_cast<unsigned>(entry.uncompressedSize));
        return 0;
    }
    out.resize(entry.uncompressedSize);
    const Utils::CmdBuf data = m_content.mid(static_cast<std::size_t>(entry.offset), entry.compressedSize);
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) {
        Logger::instance()->error(TAG, L"Z_MEM_ERROR error");
        return 0;
    }
    stream.next_in = const_cast<Bytef *>(data.constData());
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = ::inflate(&stream, Z_FINISH);
    const std::size_t produced = stream.total_out;
    inflateEnd(&stream);
    // Raw deflate data ends where its last block ends; an output that is full counts as done.
    const bool done = result == Z_STREAM_END || ((result == Z_BUF_ERROR || result == Z_OK) && produced == out.size());
    if (!done) {
        if (result == Z_MEM_ERROR)
            Logger::instance()->error(TAG, L"Z_MEM_ERROR error");
        else if (result == Z_DATA_ERROR)
            Logger::instance()->error(TAG, L"Z_DATA_ERROR error");
        else
            Logger::instance()->error(TAG, L"Unknown unpack error (%d)", result);
    }
    return produced;
}

bool ZipFile::fileToBuffer(ZipFileInfo entry, Utils::CmdBuf &out) const
{
    return inflate(entry, out) == entry.uncompressedSize;
}

void ZipFile::extractFilesTo(const std::wstring &directory)
{
    const std::string folder = Utils::Encodings::to_char(directory, Utils::Encodings::UTF8);
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0)
        filesystem::create_directories(filesystem::path(folder));
    m_cursor = 0;
    while (m_cursor + 4 <= static_cast<int>(m_content.size())) {
        if (readUint32() != LOCAL_HEADER)
            continue;
        Header header;
        if (!readHeader(header))
            break;
        Logger::instance()->info(TAG, L"lfh.filename = %ls (%d)",
                                 Utils::Encodings::to_wchar(header.info.name, Utils::Encodings::UTF8).c_str(), header.method);
        m_cursor += static_cast<int>(header.info.compressedSize);
        if (!safeName(header.info.name))
            continue;
        const std::string target = folder + "/" + header.info.name;
        if (header.info.compressedSize == 0) {
            ::mkdir(target.c_str(), 0700);
            continue;
        }
        Utils::CmdBuf out;
        if (inflate(header.info, out) == 0)
            continue;
        if (FILE *file = std::fopen(target.c_str(), "wb")) {
            std::fwrite(out.constData(), 1, out.size(), file);
            std::fclose(file);
        }
    }
}
