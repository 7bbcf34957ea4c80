#include "utils/releasable_file_appender.h"

#include <fcntl.h>

namespace Rvk10::Utils::Log {

int reopenReleasedFile(const std::string &fileName, int flags, mode_t mode)
{
    return ::open(fileName.c_str(), flags & ~O_TRUNC, mode);
}

}
