#include "utils/releasable_file_appender.h"

#include <cerrno>
#include <fcntl.h>

namespace Rvk10::Utils::Log {

int reopenReleasedFile(const std::string &fileName, int flags, mode_t mode)
{
    return ::open(fileName.c_str(), flags & ~O_TRUNC, mode);
}

bool writeWhole(int fd, const std::string &text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}
