#include "services/remote_method_names.h"

#include <cctype>
#include <cstring>

namespace Rvk10::FiscalPrinter::Remote {

namespace {

struct RemoteNameException {
    const char *operation;
    const char *method;
};

// Operations whose C entry does not follow from their name.
constexpr RemoteNameException REMOTE_NAME_EXCEPTIONS[] = {
    {"queryDeviceData", "librvk_query_data"},
    {"poweroff", "librvk_device_poweroff"},
    {"reboot", "librvk_device_reboot"},
    {"beginNonFiscalDocument", "librvk_begin_nonfiscal_document"},
    {"endNonFiscalDocument", "librvk_end_nonfiscal_document"},
    {"queryFNData", "librvk_fn_query_data"},
    {"writeFNAttributes", "librvk_fn_write_attributes"},
    {"uploadPicture", "librvk_upload_picture_from_file"},
    {"writeSettingRaw", "librvk_write_device_setting_raw"},
    {"readSettingRaw", "librvk_read_device_setting_raw"},
    {"removeBTPairedDevices", "librvk_bluetooth_remove_paired_devices"},
    {"getLastDocumentJournal", "librvk_get_last_closed_document"},
};

bool isUpper(char c)
{
    return std::isupper(static_cast<unsigned char>(c)) != 0;
}

}

std::string remoteMethodName(const char *operation)
{
    for (const RemoteNameException &entry : REMOTE_NAME_EXCEPTIONS)
        if (std::strcmp(entry.operation, operation) == 0)
            return entry.method;
    std::string name = "librvk_";
    const std::size_t length = std::strlen(operation);
    for (std::size_t i = 0; i < length; ++i) {
        const char c = operation[i];
        if (i > 0 && isUpper(c)) {
            const bool runGoesOn = isUpper(operation[i - 1]) && (i + 1 >= length || isUpper(operation[i + 1]));
            if (!runGoesOn)
                name += '_';
        }
        name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return name;
}

}
