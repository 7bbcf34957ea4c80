#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "utils/cmdbuf.h"

// Reads a zip archive the way firmware archives are written: it walks the local file headers
// from the start (never the central directory) and inflates every entry as raw deflate data.
// Not read: sizes in a data descriptor after the data, ZIP64, encryption, stored entries.
class ZipFile {
public:
    struct ZipFileInfo {
        std::string name;
        std::uint32_t compressedSize = 0;
        std::uint32_t uncompressedSize = 0;
        // The CRC-32 of the uncompressed data, as the local header gives it.
        std::uint32_t crc32 = 0;
        int offset = 0;
    };

    explicit ZipFile(const std::wstring &path);

    // Reads the archive and lists its entries; false (and a log line) when it cannot be read.
    bool open();
    std::vector<ZipFileInfo> files() const { return m_files; }
    // The first entry of that name (case matters); an entry with an empty name when none.
    ZipFileInfo findFile(const std::wstring &name) const;
    // Inflates one entry; true when exactly its uncompressed size came out. An entry beyond
    // the file, or declaring more than 256 MiB or more than deflate can yield, is refused.
    bool fileToBuffer(ZipFileInfo entry, Rvk10::Utils::CmdBuf &out) const;
    // Writes every entry under the folder (made with its parents when missing). Entries whose
    // names begin with "/" or hold a ".." part are skipped.
    void extractFilesTo(const std::wstring &directory);

    std::uint8_t readUint8();
    std::uint16_t readUint16();
    std::uint32_t readUint32();
    std::string readString(int n);

private:
    struct Header {
        std::uint16_t method = 0;
        ZipFileInfo info;
    };
    // false when the header or its entry's data runs beyond the file.
    bool readHeader(Header &header);
    // Whether an entry lies inside the file and its size is one that can be inflated.
    bool plausible(const ZipFileInfo &entry) const;
    // Inflates into out; the byte count produced.
    std::size_t inflate(const ZipFileInfo &entry, Rvk10::Utils::CmdBuf &out) const;

    std::wstring m_path;
    Rvk10::Utils::CmdBuf m_content;
    int m_cursor = 0;
    std::vector<ZipFileInfo> m_files;
};
