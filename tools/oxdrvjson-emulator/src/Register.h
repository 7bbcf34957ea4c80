#pragma once

#include "Answer.h"
#include "Bytes.h"
#include "DeviceTables.h"
#include "EmulatorOptions.h"
#include "ErrorTexts.h"
#include "FiscalMemory.h"
#include "Request.h"

#include <array>
#include <ctime>
#include <string>
#include <unordered_map>
#include <vector>

namespace emu {

// The emulated register: its state (session, receipt, counters, fiscal storage,
// settings tables, paper, marking codes, the exchange buffer towards the fiscal
// data operator) and one handler per command, found through a command table.
// A command body is the code (one byte, or FF and a second byte), the 4-byte
// password for the commands that carry one, then the arguments; an answer body
// is the echoed code, the error byte and, on success, the fields.
class Register {
public:
    struct Result {
        Bytes answer;
        uint16_t code = 0;
        size_t codeLength = 1;
        bool known = false;
        bool hasPassword = false;
        int passwordRow = -1;    // row of the password table it matched; 0: no row matched; -1: none sent
        uint8_t error = 0;
        Bytes args;              // the bytes after code and password
        bool switchToPlain = false;
        bool rebooted = false;   // the register's power went while it ran the command: no answer
    };

    Register(const EmulatorOptions& options, DeviceTables& tables, const ErrorTexts& errors);

    // Runs one command; an empty answer when the body holds no complete code.
    Result execute(const Bytes& body);
    // The answer of a command refused before it runs (busy, a forced error).
    static Bytes refusal(const Bytes& body, uint8_t error);
    // The code of a body and whether the command carries a password (for masking logs).
    static bool splitCode(const Bytes& body, uint16_t& code, size_t& codeLength);
    bool carriesPassword(uint16_t code) const;
    std::string commandName(uint16_t code) const;

    std::vector<std::string> stateLines() const;
    bool set(const std::vector<std::string>& words, std::string& error);
    std::vector<std::string> paper() const { return m_paper; }
    void clearPaper() { m_paper.clear(); }
    std::vector<std::string> ofdLines() const;
    // Every fiscal document made ("documents") and the restart a test orders at the next receipt close.
    FiscalMemory& memory() { return m_memory; }
    // The power went: a receipt being formed and a session document begun are lost
    // (as the register cancels them when it comes up); the rest stays.
    void lostPower();

private:
    using Handler = void (Register::*)(Request&, Answer&);
    enum class Access { None, Any, Admin };
    struct CommandSpec {
        uint16_t code;
        const char* name;
        Access access;
        bool prints;
        Handler handler;
    };
    static const std::vector<CommandSpec>& commandTable();

    struct Item {
        uint8_t operation = 1;
        uint64_t quantity = 0, price = 0, sum = 0, tax = 0;
        uint8_t taxByte = 0, department = 0, paymentTypeSign = 0, paymentItemSign = 0;
        std::string name; // UTF-8
        std::vector<Bytes> tlvs;
        std::vector<std::string> marks;
    };
    struct PendingDocument {
        uint8_t type;
        uint32_t number;
        uint32_t fiscalSign;
        time_t time;
    };
    struct MarkCheckAnswer {
        uint8_t localResult = 0x03, localError = 0, markingType = 0x05, serverInfoCount = 0;
        uint8_t serverError = 0, serverStatus = 0;
        Bytes serverTlv;
    };
    struct AssignAnswer {
        uint16_t markingType = 0x0005;
        uint8_t markingTypeEx = 0;
        bool extended = false;
        uint8_t check1 = 0, check2 = 0, check3 = 0, serverInfoCount = 0, serverError = 0, serverStatus = 0;
        Bytes serverTlv;
    };

    // Status and information
    void cmdShortStatus(Request&, Answer&);
    void cmdLongStatus(Request&, Answer&);
    void cmdPrinterStatus(Request&, Answer&);
    void cmdDeviceModel(Request&, Answer&);
    void cmdModelParameters(Request&, Answer&);
    void cmdErrorText(Request&, Answer&);
    void cmdMoneyRegister(Request&, Answer&);
    void cmdPlainTransfer(Request&, Answer&);
    // Receipts, cash and sessions
    void cmdOpenReceipt(Request&, Answer&);
    void cmdOperation(Request&, Answer&);
    void cmdSubtotal(Request&, Answer&);
    void cmdCloseReceipt(Request&, Answer&);
    void cmdCancelReceipt(Request&, Answer&);
    void cmdCashIn(Request&, Answer&);
    void cmdCashOut(Request&, Answer&);
    void cmdOpenSession(Request&, Answer&);
    void cmdXReport(Request&, Answer&);
    void cmdZReport(Request&, Answer&);
    // Fiscal storage
    void cmdFsStatus(Request&, Answer&);
    void cmdFsValidity(Request&, Answer&);
    void cmdFsVersion(Request&, Answer&);
    void cmdFsRegistrationResults(Request&, Answer&);
    void cmdFsDocumentTlv(Request&, Answer&);
    void cmdFsRegistrationTag(Request&, Answer&);
    void cmdFsBufferData(Request&, Answer&);
    void cmdFsBufferBlock(Request&, Answer&);
    void cmdFsStartWrite(Request&, Answer&);
    void cmdFsWriteBlock(Request&, Answer&);
    void cmdFsSessionParameters(Request&, Answer&);
    void cmdFsBeginOpenSession(Request&, Answer&);
    void cmdFsBeginCloseSession(Request&, Answer&);
    void cmdFsOperationTlv(Request&, Answer&);
    void cmdFsUploadedTlv(Request&, Answer&);
    void cmdFsImplementation(Request&, Answer&);
    // Printing, tables and uploads
    void cmdPrintLine(Request&, Answer&);
    void cmdFeed(Request&, Answer&);
    void cmdFinishDocument(Request&, Answer&);
    void cmdContinuePrinting(Request&, Answer&);
    void cmdFontParameters(Request&, Answer&);
    void cmdPrintBarcode(Request&, Answer&);
    void cmdPrint2DBarcode(Request&, Answer&);
    void cmdUploadData(Request&, Answer&);
    void cmdLoadGraphics(Request&, Answer&);
    void cmdPrintGraphics(Request&, Answer&);
    void cmdReadTable(Request&, Answer&);
    void cmdWriteTable(Request&, Answer&);
    void cmdTableStructure(Request&, Answer&);
    void cmdFieldStructure(Request&, Answer&);
    // Marking codes
    void cmdCheckMarkingCode(Request&, Answer&);
    void cmdAcceptMarkingCode(Request&, Answer&);
    void cmdAssignMarkingCode(Request&, Answer&);

    // Helpers
    time_t now() const;
    void putDate(Answer&, time_t t) const;     // day, month, year − 2000
    void putTime(Answer&, time_t t) const;     // hours, minutes, seconds
    void putFsDateTime(Answer&, time_t t) const; // year − 2000, month, day, hour, minute
    bool shiftOpen() const { return m_mode == 2 || m_mode == 3 || m_mode == 8; }
    bool receiptOpen() const { return m_mode == 8; }
    bool tagsBeforeItem() const { return (m_options.modelFlags >> 23) & 1; }
    void clearItems();
    void requireShiftForReceipt() const;
    void requireNoReceipt() const;
    void requireOpenDocument() const;
    void openReceipt(uint8_t type);
    uint8_t submode() const;
    int passwordRow(uint32_t password) const;
    uint8_t fontCount() const { return 2; }
    // The next fiscal document of the storage's type; kind, total and receipt
    // number name it in the fiscal memory. Its fiscal sign.
    uint32_t newFiscalDocument(uint8_t type, uint64_t salt, const std::string& kind = "other", uint64_t total = 0,
                               uint32_t receipt = 0);
    void print(const std::string& utf8Line);
    static bool validTlv(const Bytes& data);
    std::string fsText(uint8_t field) const;      // table 18 text as UTF-8
    Bytes registrationTag(uint16_t tag) const;
    void buildOfdMessage();

    const EmulatorOptions& m_options;
    DeviceTables& m_tables;
    const ErrorTexts& m_errors;
    std::unordered_map<uint16_t, const CommandSpec*> m_commands;

    int m_operator = 0;           // password row of the command running
    uint8_t m_lastError = 0;
    uint8_t m_mode = 4;           // 2 shift open, 3 shift over 24 hours, 4 shift closed, 8 receipt open
    uint8_t m_receiptType = 0;    // 0 sale, 1 buy, 2 sale return, 3 buy return
    bool m_correction = false;    // the open receipt is a correction receipt
    std::vector<Item> m_items;
    std::vector<Bytes> m_pendingItemTlvs; // FF4D tags waiting for the next item of the receipt
    std::vector<Bytes> m_receiptTlvs;
    bool m_openingBegun = false, m_closingBegun = false;
    std::vector<Bytes> m_sessionTlvs;
    uint16_t m_sessionNumber = 0;
    uint16_t m_receiptsInSession = 0;
    uint32_t m_fdNumber = 1;      // the registration report is document 1
    uint16_t m_documentNumber = 1;
    time_t m_lastDocumentTime = 0;
    time_t m_registrationTime = 0;
    uint32_t m_registrationSign = 0;
    uint64_t m_cash = 0;
    std::array<uint64_t, 256> m_moneyRegisters{};
    uint8_t m_warningFlags = 0;
    bool m_paperOut = false;
    bool m_paperWasActive = false;
    bool m_awaitContinue = false;
    int m_printPollsLeft = 0;
    bool m_addTaxes = false;
    std::vector<std::string> m_paper;
    std::array<Bytes, 2> m_upload;
    std::array<uint16_t, 2> m_graphicsLines{};
    std::vector<PendingDocument> m_pending;
    Bytes m_ofdMessage;
    size_t m_ofdMessageDocuments = 0;
    Bytes m_ofdAnswer;
    size_t m_ofdAnswerWritten = 0;
    bool m_ofdWriting = false;
    std::vector<Bytes> m_ofdAnswers;
    uint32_t m_ofdDelivered = 0;
    std::string m_checkedCode;    // Windows-1251 bytes of the code in the last check
    bool m_checkPending = false;
    std::vector<std::string> m_events; // UTF-8 lines: marking codes checked, accepted, declined, bound; receipts closed
    MarkCheckAnswer m_markAnswer;
    AssignAnswer m_assignAnswer;
    int64_t m_clockOffset = 0;
    FiscalMemory m_memory;
};

// Thrown by a command during which the register's power goes ("fault reboot").
struct Rebooted {};

} // namespace emu
