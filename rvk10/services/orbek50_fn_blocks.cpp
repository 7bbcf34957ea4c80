#include "services/orbek50_fn_blocks.h"

#include "librvk10_constants.h"
#include "services/orbek50_device.h"
#include "utils/exception.h"

namespace Rvk10::FiscalPrinter::Orbek {

Utils::CmdBuf readFnBlocks(IOrbek50Device *device, unsigned char command, std::size_t limit)
{
    Utils::CmdBuf data;
    // Each answer brings at least one byte unless the device misbehaves: an answer count past
    // the limit means it does.
    for (std::size_t answers = 0; answers <= limit + 1; ++answers) {
        try {
            data.append(device->runFNCommand(command, Utils::CmdBuf(), -1));
        } catch (const Utils::Exception &error) {
            if (error.code() == LIBRVK_ERROR_FN_NO_MORE_DATA)
                return data;
            throw;
        }
        if (data.size() > limit)
            return data;
    }
    data.resize(limit + 1);
    return data;
}

}
