// The device and fiscal storage queries: fiscal storage status, device
// status, device information, the exchange with the fiscal data operator,
// the registration data and the fiscal storage's information.
#include "classic/classic_interface.h"
#include "json/Handlers.h"
#include "json/ReceiptArguments.h"
#include "json/futils.h"

#include <string>
#include <vector>

namespace kkt_driver {

namespace {

using Bytes = std::vector<unsigned char>;

constexpr int kModelParamLineWidth = 76;
constexpr int kReceiptLineFont = 7;
constexpr int kFiscalModePhase = 3;
constexpr int kSessionOpen = 1;
constexpr int kSessionExpiredMode = 3;

// The four warning flags of the fiscal storage.
void addWarningFlags(json& warnings, int flags)
{
    for (int bit = 0; bit < 4; ++bit)
        warnings[numberText("fnWarningBit", bit)] = ((flags >> bit) & 1) != 0;
}

// One tag of a registration (tag, length and value as the storage gives it).
class RegistrationTags {
public:
    RegistrationTags(classic_interface& ci, int registration) : ci_(ci), registration_(registration) {}

    bool request(int tag)
    {
        ci_.Set_RegistrationNumber(registration_);
        ci_.Set_TagNumber(tag);
        if (ci_.FNRequestRegistrationTLV() != 0)
            return false;
        data_ = ci_.Get_TLVData();
        return true;
    }
    std::size_t length() const { return data_.size() >= 4 ? data_[2] | (std::size_t{data_[3]} << 8) : 0; }
    bool hasValue() const { return data_.size() > 4; }

    std::string text(int tag)
    {
        if (!request(tag) || !hasValue() || length() > data_.size() - 4)
            return {};
        return std::string(data_.begin() + 4, data_.begin() + 4 + static_cast<std::ptrdiff_t>(length()));
    }
    std::string text866(int tag) { return request(tag) ? get_tag_value_866(data_) : std::string(); }
    // A flag: present only when the tag was read with a one-byte value.
    std::optional<bool> flag(int tag)
    {
        if (!request(tag) || !hasValue() || length() != 1)
            return std::nullopt;
        return data_[4] != 0;
    }
    std::optional<std::uint32_t> number4(int tag)
    {
        if (!request(tag) || length() != 4 || data_.size() < 8)
            return std::nullopt;
        return data_[4] | (std::uint32_t{data_[5]} << 8) | (std::uint32_t{data_[6]} << 16) | (std::uint32_t{data_[7]} << 24);
    }
    // The format version of tags 1189, 1190, 1209; none for an unknown value.
    std::optional<std::string> formatVersion(int tag, bool& failed)
    {
        if (!request(tag)) {
            failed = true;
            return std::nullopt;
        }
        if (!hasValue() || length() != 1)
            return std::nullopt;
        if (data_[4] == 2)
            return std::string("1.05");
        if (data_[4] == 4)
            return std::string("1.2");
        return std::nullopt;
    }
    std::optional<int> byte(int tag)
    {
        if (!request(tag) || !hasValue() || length() != 1)
            return std::nullopt;
        return data_[4];
    }

private:
    classic_interface& ci_;
    int registration_;
    Bytes data_;
};

void putText(json& object, const char* key, const std::string& text)
{
    if (!text.empty())
        object[key] = text;
}

} // namespace

json getFnStatus(classic_interface& ci, const json& task)
{
    if (auto refused = usePassword(ci, task))
        return *refused;
    if (const int r = ci.FNGetCurrentSessionParams(); r != 0)
        return errorResponse(r, "cant get current session params");
    if (const int r = ci.FNGetStatus(); r != 0)
        return errorResponse(r, "FNGetStatus is failed");
    json warnings = json::object();
    addWarningFlags(warnings, ci.Get_FNWarningFlags());
    json answer = json::object();
    answer["fnStatus"] = objectOf({{"fiscalDocumentNumber", ci.Get_DocumentNumber()}, {"fiscalReceiptNumber", ci.Get_ReceiptNumber()}});
    answer["warnings"] = std::move(warnings);
    return answer;
}

json getEcrStatus(classic_interface& ci, const json& task)
{
    if (auto refused = usePassword(ci, task))
        return *refused;
    if (const int r = ci.GetECRStatus(); r != 0)
        return errorResponse(r, "GetECRStatus is failed");
    const int mode = ci.Get_ECRMode();
    const std::int64_t time = ci.Get_Time();
    const bool cover = ci.Get_LidPositionSensor();
    const bool drawer = ci.Get_IsDrawerOpen();
    const bool fnPresent = ci.FNGetStatus() == 0;
    const int session = ci.Get_FNSessionState();
    const int advanced = ci.Get_ECRAdvancedMode();
    const int lifeState = ci.Get_FNLifeState();
    json status = json::object();
    status["blocked"] = false;
    status["cashDrawerOpened"] = drawer;
    status["coverOpened"] = cover;
    status["currentDateTime"] = convert_unix_time_to_string(time);
    status["fiscal"] = fnPresent && (lifeState & 0x0F) == kFiscalModePhase;
    status["fnPresent"] = fnPresent;
    status["paperPresent"] = advanced == 0;
    status["shift"] = session != kSessionOpen ? "closed" : mode == kSessionExpiredMode ? "expired" : "opened";
    return objectOf({{"deviceStatus", std::move(status)}});
}

json getDeviceInfo(classic_interface& ci, const json& task)
{
    if (auto refused = usePassword(ci, task))
        return *refused;
    json info = json::object();
    if (ci.GetDeviceMetrics() == 0) {
        info["model"] = ci.Get_UModel();
        info["modelName"] = ci.Get_UDescription();
        ci.Set_ModelParamNumber(kModelParamLineWidth);
        if (ci.ReadModelParamValue() == 0)
            info["receiptLineLengthPix"] = ci.Get_ModelParamValue() * 8;
    }
    if (const auto font = findFont(kReceiptLineFont); font && font->charWidth != 0)
        info["receiptLineLength"] = font->printWidth / font->charWidth;
    info["serial"] = read_table_str(ci, cell::kFsTable, 1, cell::kSerialField, "");
    info["ffdVersion"] = "1.2";
    info["fnFfdVersion"] = "1.2";
    if (ci.GetECRStatus() == 0) {
        info["firmwareVersion"] = ci.Get_ECRSoftVersion();
        info["configurationVersion"] = ci.Get_ECRBuild();
    }
    return objectOf({{"deviceInfo", std::move(info)}});
}

json ofdExchangeStatus(classic_interface& ci, const json& task)
{
    if (auto refused = usePassword(ci, task))
        return *refused;
    const int table = cell::kExchangeTable;
    int value = 0;
    json status = json::object();
    if (read_table_int(ci, table, 1, 3, value) == 0)
        status["notSentCount"] = value;
    if (read_table_int(ci, table, 1, 4, value) == 0)
        status["notSentFirstDocNumber"] = value;
    status["notSentFirstDocDateTime"] = read_table_str(ci, table, 1, 5, "");
    json errors = json::object();
    // The register keeps no network error of its exchange: its group reads "no errors".
    errors["network"] = objectOf({{"code", 0}, {"description", numberText("networkError", 0)}});
    if (read_table_int(ci, table, 1, 7, value) == 0)
        errors["ofd"] = objectOf({{"code", value}, {"description", ofd_error_code_description(value)}});
    if (read_table_int(ci, table, 1, 6, value) == 0)
        errors["fn"] = objectOf({{"code", 0}, {"description", numberText("fnExchangeState", value)}});
    json logs = json::array();
    for (int field = 8; field <= 17; ++field)
        if (std::string line = read_table_str(ci, table, 1, field, ""); !line.empty())
            logs.push_back(std::move(line));
    json answer = json::object();
    answer["status"] = std::move(status);
    answer["errors"] = std::move(errors);
    answer["logs"] = std::move(logs);
    return answer;
}

json getRegistrationInfo(classic_interface& ci, const json& task)
{
    if (auto refused = usePassword(ci, task))
        return *refused;
    json answer = json::object();
    json device = nullptr;
    json ofd = json::object();
    if (ci.FNGetExpirationTime() == 0) {
        const int registration = ci.Get_RegistrationNumber();
        RegistrationTags tags(ci, registration);
        json organization = json::object();
        putText(organization, "name", tags.text866(1048));
        putText(organization, "vatin", tags.text(1018));
        putText(organization, "email", tags.text(1117));
        putText(organization, "paymentsAddress", tags.text866(1009));
        json taxationTypes = json::array();
        if (const auto systems = tags.byte(1062))
            for (int bit = 0; bit < 8; ++bit)
                if ((*systems >> bit) & 1)
                    taxationTypes.push_back(numberText("taxationBit", bit));
        organization["taxationTypes"] = taxationTypes;
        organization["agents"] = json::array();
        answer["organization"] = std::move(organization);

        if (registration >= 0) {
            device = json::object();
            if (const auto flag = tags.flag(1002))
                device["offlineMode"] = *flag;
            if (const auto flag = tags.flag(1056))
                device["encryption"] = *flag;
            const auto autoMode = tags.flag(1001);
            if (autoMode)
                device["autoMode"] = *autoMode;
            if (const auto flags = tags.number4(1290)) {
                for (int bit : {1, 2, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15, 16})
                    device[numberText("registrationFlagBit", bit)] = ((*flags >> bit) & 1) != 0;
            }
            device["defaultTaxationType"] = taxationTypes.empty() ? std::string() : taxationTypes[0].get<std::string>();
            putText(device, "paymentsPlace", tags.text866(1187));
            putText(device, "fnsUrl", tags.text866(1060));
            bool failedRequest = false;
            if (const auto version = tags.formatVersion(1209, failedRequest))
                device["ffdVersion"] = *version;
            const std::string channel = read_table_str(ci, cell::kExchangeTable, 1, 8, "");
            if (const auto space = channel.rfind(' '); space != std::string::npos)
                device["ofdChannel"] = channel.substr(space + 1);
            putText(device, "registrationNumber", tags.text(1037));
            device["machineNumber"] = autoMode.value_or(false) ? tags.text(1036) : std::string();
            putText(ofd, "name", tags.text866(1046));
            putText(ofd, "vatin", tags.text866(1017));
        }
    }
    ofd["host"] = read_table_str(ci, cell::kOfdTable, 1, cell::kOfdHostField, "");
    int value = 0;
    if (read_table_int(ci, cell::kOfdTable, 1, cell::kOfdPortField, value) == 0)
        ofd["port"] = value;
    std::string dns;
    bool dnsComplete = true;
    for (int field = cell::kDnsFirstField; field < cell::kDnsFirstField + 4 && dnsComplete; ++field) {
        dnsComplete = read_table_int(ci, cell::kNetworkTable, 1, field, value) == 0;
        dns += (dns.empty() ? "" : ".") + std::to_string(value);
    }
    if (dnsComplete)
        ofd["dns"] = dns;
    json ism = json::object();
    ism["host"] = read_table_str(ci, cell::kOfdTable, 1, cell::kIsmHostField, "");
    if (read_table_int(ci, cell::kOfdTable, 1, cell::kIsmPortField, value) == 0)
        ism["port"] = value;
    answer["device"] = std::move(device);
    answer["ofd"] = std::move(ofd);
    answer["ism"] = std::move(ism);
    return answer;
}

json getFnInfo(classic_interface& ci, const json& task)
{
    if (auto refused = usePassword(ci, task))
        return *refused;
    json info = json::object();
    json warnings = json::object();
    bool critical = true;
    int registration = -1;
    if (ci.FNGetExpirationTime() == 0) {
        registration = ci.Get_RegistrationNumber();
        info["registrationsRemaining"] = ci.Get_FreeRegistration();
        info["numberOfRegistrations"] = registration;
        info["validityDate"] = convert_unix_time_to_string(static_cast<std::int32_t>(ci.Get_Date()));
        critical = false;
    }
    if (ci.FNGetStatus() != 0) {
        critical = true;
    } else {
        info["serial"] = ci.Get_SerialNumber();
        info["livePhase"] = numberText("fnLivePhase", ci.Get_FNLifeState());
        addWarningFlags(warnings, ci.Get_FNWarningFlags());
    }
    if (registration >= 1) {
        RegistrationTags tags(ci, registration);
        bool failedRequest = false;
        if (const auto version = tags.formatVersion(1189, failedRequest))
            info["ffdVersion"] = *version;
        if (const auto version = tags.formatVersion(1190, failedRequest))
            info["fnFfdVersion"] = *version;
        critical = critical || failedRequest;
    }
    if (ci.FNGetVersion() != 0)
        critical = true;
    else
        info["version"] = ci.Get_FNSoftVersion();
    if (ci.FNGetImplementation() != 0)
        critical = true;
    else
        info["execution"] = ci.Get_FNImplementation();
    warnings["criticalError"] = critical;
    info["warnings"] = std::move(warnings);
    return info;
}

} // namespace kkt_driver
