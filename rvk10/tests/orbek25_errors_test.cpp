// The protocol 2.x register error codes as driver errors, and the fiscal storage's status
// texts.
#include <gtest/gtest.h>

#include "fiscal_printer/transport_exceptions.h"
#include "librvk10_constants.h"
#include "orbek25/orbek25_errors.h"
#include "utils/exception.h"

using Rvk10::FiscalPrinter::NeedReadExtraInfoException;
using namespace Rvk10::FiscalPrinter::Orbek;

namespace {

// One register code and the driver error it must become. A code wider than one byte holds the
// second byte of the answer in its high half: F6 01 on the wire is 01F6h here.
struct ConversionCase {
    int registerCode;
    int driverCode;
    const wchar_t *description;  // null: the driver code's standard text (empty description)
};

TEST(Orbek25Errors, RegisterCodesBecomeDriverErrors)
{
    // Several register codes may share a driver code, as 94h and 95h do. F6h alone has a meaning
    // of its own and differs from 01F6h and 09F6h, so the second byte must not be dropped. A code
    // without an entry, such as 05F6h, becomes the unknown error with its four hex digits in the
    // text.
    const ConversionCase cases[] = {
        {0x08, LIBRVK_ERROR_INVALID_SUM, nullptr},
        {0x0A, LIBRVK_ERROR_INVALID_QUANTITY, nullptr},
        {0x16, LIBRVK_ERROR_NEED_DATE_ACCEPT, nullptr},
        {0x3D, LIBRVK_ERROR_COMMODITY_NOT_FOUND, nullptr},
        {0x43, LIBRVK_ERROR_BLOCKED_COMMODITY_NOT_FOUND, nullptr},
        {0x66, LIBRVK_ERROR_INVALID_MODE, nullptr},
        {0x76, LIBRVK_ERROR_BUSY, nullptr},
        {0x94, LIBRVK_ERROR_INVALID_DATE_TIME, nullptr},
        {0x95, LIBRVK_ERROR_INVALID_DATE_TIME, nullptr},
        {0x98, LIBRVK_ERROR_NO_CASH, nullptr},
        {0xA7, LIBRVK_ERROR_INVALID_RNM_VATIN, nullptr},
        {0xAC, LIBRVK_ERROR_RECORD_NOT_FOUND_IN_JOURNAL, nullptr},
        {0xD0, LIBRVK_ERROR_FN_ACTIVATION_DENIED, nullptr},
        {0xE1, LIBRVK_ERROR_INVALID_FN_NUMBER, nullptr},
        {0xED, LIBRVK_ERROR_FN_HAS_NOT_SEND_DOCUMENTS, nullptr},
        {0xF1, LIBRVK_ERROR_FN_INVALID_TIME_DIFFERENCE, nullptr},
        {0xF6, LIBRVK_ERROR_INVALID_POSITIONS_COUNT, nullptr},
        {0x01F6, LIBRVK_ERROR_INVALID_FFD_VERSION, nullptr},
        {0x09F6, LIBRVK_ERROR_INVALID_FISCAL_PROPERTY_VALUE_1212_1030, nullptr},
        {0x44, LIBRVK_ERROR_UNKNOWN, L"Неизвестная ошибка (0044h)"},
        {0x17, LIBRVK_ERROR_UNKNOWN, L"Неизвестная ошибка (0017h)"},
        {0x05F6, LIBRVK_ERROR_UNKNOWN, L"Неизвестная ошибка (05F6h)"},
    };
    for (const ConversionCase &c : cases) {
        SCOPED_TRACE(c.registerCode);
        try {
            convertAndThrowError(c.registerCode);
            // A conversion that returns would skip every check in the handler, so returning is
            // itself a failure.
            ADD_FAILURE() << "nothing raised";
        } catch (const Rvk10::Utils::Exception &e) {
            EXPECT_EQ(c.driverCode, e.code());
            // The register's own code is kept beside the driver's, which is the only way to tell
            // 94h from 95h afterwards.
            EXPECT_EQ(c.registerCode, e.extendedCode());
            if (c.description) {
                EXPECT_EQ(std::wstring(c.description), e.description());
            }
        }
    }
}

TEST(Orbek25Errors, ZeroPassesAndEEhAsksForTheExtendedInformation)
{
    EXPECT_NO_THROW(convertAndThrowError(0));
    // EEh names no cause itself. Its own exception type lets the caller read the extended
    // information before deciding on an error.
    EXPECT_THROW(convertAndThrowError(0xEE), NeedReadExtraInfoException);
}

TEST(Orbek25Errors, StatusTexts)
{
    // The three texts come from separate tables, and a number with no entry gives the unknown
    // text: 7 for the storage, although 32 is known there, and 9 for the network, just past 8.
    EXPECT_EQ(L"Ошибок нет", ofdErrorText(0));
    EXPECT_EQ(L"Неизвестная ошибка", fnErrorText(7));
    EXPECT_EQ(L"Сообщение от ОФД не может быть принято", fnErrorText(32));
    EXPECT_EQ(L"ОФД-процесс не инициализирован", networkErrorText(8));
    EXPECT_EQ(L"Ошибка обработки документа", ofdErrorText(14));
    EXPECT_EQ(L"Неизвестная ошибка", networkErrorText(9));
}

}
