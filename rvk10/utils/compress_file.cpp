#include "utils/compress_file.h"

#include <cstdio>
#include <zlib.h>

namespace Rvk10::Utils {

bool compressFile(const std::string &source, const std::string &target)
{
    FILE *input = std::fopen(source.c_str(), "rb");
    if (!input)
        return false;
    gzFile output = gzopen(target.c_str(), "wb");
    if (!output) {
        std::fclose(input);
        return false;
    }
    bool complete = true;
    char block[1024];
    std::size_t n;
    while ((n = std::fread(block, 1, sizeof block, input)) > 0) {
        if (gzwrite(output, block, static_cast<unsigned>(n)) != static_cast<int>(n)) {
            complete = false;
            break;
        }
    }
    if (std::ferror(input))
        complete = false;
    std::fclose(input);
    if (gzclose(output) != Z_OK)
        complete = false;
    return complete;
}

}
