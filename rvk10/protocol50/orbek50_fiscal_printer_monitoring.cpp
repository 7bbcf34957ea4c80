// The fixed capabilities of the protocol 5.0 family, the state the assistant asks for, and the
// settings record that the monitoring collector sends.
#include "protocol50/orbek50_fiscal_printer.h"

#include <json/value.h>
#include <string>
#include <vector>

#include "librvk10_constants.h"
#include "utils/bool_property.h"
#include "utils/cache_fields.h"
#include "utils/encodings.h"
#include "utils/exception.h"
#include "utils/integer_property.h"
#include "utils/logger.h"
#include "utils/properties.h"

namespace Rvk10::FiscalPrinter::Orbek {

namespace {

// The device settings the monitoring record holds, in this order.
std::vector<unsigned> monitoredSettings()
{
    std::vector<unsigned> numbers = {4, 16, 46, 56, 57, 58, 62, 299, 350, 372, 378, 379, 383, 385, 386, 387};
    for (unsigned n = 184; n <= 193; ++n)
        numbers.push_back(n);
    for (unsigned n = 244; n <= 248; ++n)
        numbers.push_back(n);
    for (unsigned n = 253; n <= 257; ++n)
        numbers.push_back(n);
    return numbers;
}

}

void Orbek50FiscalPrinter::readModelFlags(const Utils::Properties &, Utils::Properties &output, const Utils::Properties &)
{
    output.push_back(new Utils::BoolProperty(LIBRVK_PARAM_CAP_54FZ, true));
    output.push_back(new Utils::BoolProperty(LIBRVK_PARAM_CAP_MANUAL_CLICHE_CONTROL, true));
    output.push_back(new Utils::IntegerProperty(LIBRVK_PARAM_CAP_PAYMENTS_COUNT, 10));
    output.push_back(new Utils::BoolProperty(LIBRVK_PARAM_NEW_PLATFORM, true));
    output.push_back(new Utils::BoolProperty(LIBRVK_PARAM_CAP_DISABLE_PRINT_REPORTS, true));
    output.push_back(new Utils::IntegerProperty(LIBRVK_PARAM_DEVICE_PLATFORM_VERSION, 50));
}

void Orbek50FiscalPrinter::getStateForAssistant(bool &shiftOpened, bool &documentOpened)
{
    const Status status = doGetStatusBytes();
    shiftOpened = status.shiftOpened();
    // Document states 1..4 and 12..15 are receipts and corrections being formed.
    const unsigned state = status.documentCode();
    documentOpened = (state >= 1 && state <= 4) || (state >= 12 && state <= 15);
}

void Orbek50FiscalPrinter::readOutputPropertyEvent(int id)
{
    if (id != LIBRVK_PARAM_RECEIPT_SIZE && id != LIBRVK_PARAM_RECEIPT_PERCENTAGE_SIZE)
        return;
    if (!cacheFileName().empty())
        Utils::setCacheField(cacheFileName(), Utils::CACHE_RECEIPT_SIZE_IS_USED, Json::Value(true));
}

Monitoring::DeviceSettings Orbek50FiscalPrinter::getMonitoringDeviceSettings()
{
    Monitoring::DeviceSettings record;
    record.mergeAll = settings().MergeReceiptItems == 1;
    record.mergeMarks = settings().MergeReceiptItems == 2;
    record.autoMeasurementUnit = settings().AutoMeasurementUnit;
    record.autoTimeSync = settings().AutoTimeSync;
    Logger *log = Logger::instance();
    try {
        if (!cacheFileName().empty()) {
            const Json::Value count = Utils::getCacheField(cacheFileName(), Utils::CACHE_ELECTRONIC_RECEIPTS_COUNT);
            record.electronicallyCount = count.isIntegral() ? count.asInt() : 0;
            record.nonFiscal = Utils::getCacheField(cacheFileName(), Utils::CACHE_NON_FISCAL_MODE_IS_USED).asBool();
            record.receiptSize = Utils::getCacheField(cacheFileName(), Utils::CACHE_RECEIPT_SIZE_IS_USED).asBool();
        }
    } catch (const Utils::Exception &e) {
        log->warn(FiscalPrinter::TAG, L"MON: Не удалось считать данные из кеша: [%d] %ls", e.code(), e.description().c_str());
    } catch (const Json::Exception &) {
        // A field of another kind counts as not set.
    }
    for (unsigned number : monitoredSettings()) {
        std::string text;
        Utils::Properties output;
        try {
            doReadSettingHigh(number, output);
            if (const Utils::Property *value = output.getLast(LIBRVK_PARAM_SETTING_VALUE))
                text = Utils::Encodings::to_char(value->asString(), Utils::Encodings::UTF8);
        } catch (const Utils::Exception &e) {
            log->warn(FiscalPrinter::TAG, L"MON: Не удалось считать настройку %d: [%d] %ls", static_cast<int>(number), e.code(),
                      e.description().c_str());
        }
        output.reset();
        record.values[std::to_string(number)] = text;
    }
    return record;
}

}
