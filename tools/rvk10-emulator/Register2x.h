// The register behind the older protocol 2.x link: its task queue (add, ack,
// req, abort answered with the queue codes) and the register itself (status,
// mode, information, registers, a shift with its reports, cash, receipts).
// Money and quantities travel as packed decimals (two digits a byte, most
// significant first); answers are 55h, the error code, then the data.
#pragma once

#include "Bytes.h"
#include "FiscalMemory.h"
#include "Firmware2x.h"
#include "Pictures2x.h"
#include "PrintLog2x.h"
#include "Storage2x.h"
#include "Tables2x.h"
#include "Templates2x.h"
#include "Tunnel.h"

#include <cstdint>
#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <vector>

class Register2x {
public:
    // A frame the link sends back: transport id (the host's one, or F0h for an
    // unsolicited packet), its payload and how late it goes out.
    struct Reply {
        uint8_t transportId = 0;
        Bytes payload;
        int delayMs = 0;
    };

    // One queue packet of the host (the payload of a frame with a good CRC).
    std::vector<Reply> packet(uint8_t transportId, const Bytes& payload);
    // Control commands of this register; nothing when the verb is not one of them.
    std::optional<std::string> control(const std::vector<std::string>& words);
    // tunnel …: the register's tunnel messages go out through the host's waiting task (now, when it is
    // armed, else with the next one) in `out`.
    std::optional<std::string> tunnelControl(const std::vector<std::string>& words, std::vector<Reply>& out);

    // One command of the register (without the queue header): its whole answer.
    Bytes execute(const Bytes& command);
    // Whether the last packet restarted the register before its answer went
    // ("fault reboot"); asking clears it.
    bool takeReboot();
    // Its power went (a reboot): as the restart command, the open receipt and
    // the kept results are dropped.
    void lostPower() { restart(); }

private:
    struct Position {
        int64_t price = 0;     // kopecks
        int64_t quantity = 0;  // thousandths
        int64_t sum = 0;       // kopecks
        Bytes name;            // as sent (code page 866)
        int taxNumber = 0;     // the device's tax number (1-6; 0 none)
        int64_t taxSum = 0;    // kopecks, as sent or computed
    };
    struct Receipt {
        int type = 0;  // 0 none, 1 sell, 2 sell return, ...
        int number = 0;
        int document = 0;
        std::vector<Position> positions;
        std::map<int, int64_t> payments;  // payment type -> kopecks
        int64_t discount = 0;             // kopecks off the receipt
        std::map<int, int64_t> receiptTaxes;  // tax number -> kopecks, sent for the whole receipt (B8h)
        // The receipt's tax of a tax number: the receipt tax sent, else its positions'.
        int64_t taxSum(int number) const;
        int64_t total() const;
        int64_t paid() const;
    };

    // A fiscal document kept in the storage: shift opening (2), receipt (3), shift closing (5).
    struct Document {
        int type = 0;
        int number = 0;
        std::time_t when = 0;
        int settlement = 0;  // receipts: 1 sell, 2 sell return, 3 buy, 4 buy return
        int64_t total = 0;   // receipts, kopecks
        int shift = 0;
        Bytes tlv;           // its TLV data as the storage gives it out
        uint32_t sign() const { return static_cast<uint32_t>(number * 2654435761u); }
    };

    Bytes answer(uint8_t error, const Bytes& data = {}) const;
    Bytes status() const;
    Bytes info() const;
    Bytes registerRead(int number, int p1, int p2) const;
    uint8_t modeByte() const;
    bool shiftExpired() const;
    Bytes startReport(uint8_t wait, uint8_t command);
    // A document into the storage; a receipt's type (1, 2, 4, 5, 7-10) and number name it in the fiscal memory.
    void keepDocument(int type, int settlement, int64_t total, const Receipt* of = nullptr);
    Bytes fiscalDocument(const Bytes& command) const;
    // A4h 44h-47h: the TLV data of a document or of the registration in blocks; nothing for other A4h commands.
    std::optional<Bytes> storageData(const Bytes& command);
    // 4Ch, 87h: a line printed; 73h: the end of a service document; C3h 03h / 02h: the last document's lines.
    std::optional<Bytes> printCommand(const Bytes& command);
    // A6h registration report, A7h archive closing report.
    Bytes storageReport(uint8_t command);
    // The register restarts (CEh): whatever was being done is dropped.
    Bytes restart();
    // ECh (the update commands), 9Ch and 84h (the image read back); nothing for other commands.
    std::optional<Bytes> firmwareCommand(const Bytes& command);
    // C1h / C2h: a barcode the register draws itself, its first block and the blocks that follow.
    Bytes barcode(const Bytes& command);
    std::string barcodesJson() const;
    // The register's own lines of a report or a closed receipt; the document ends.
    void printDocument(const std::vector<std::string>& lines);
    Bytes tableCommand(const Bytes& command);
    Bytes pictureCommand(const Bytes& command);
    Bytes cash(bool income, const Bytes& command);
    Bytes receiptCommand(const Bytes& command);
    Bytes openReceipt(const Bytes& command);
    Bytes position(const Bytes& command);
    Bytes pay(const Bytes& command);
    Bytes closeReceipt(const Bytes& command);
    std::string receiptsJson() const;
    std::string stateJson() const;

    // Queue: the result of each task until the host acknowledges it.
    std::map<uint8_t, Bytes> results;
    bool queueDirty = false;  // an add was refused with B2 since the last abort
    uint8_t refusal = 0;      // the queue's answer to the next adds ...
    int refusals = 0;         // ... this many of them

    // Register state.
    int mode = 0;
    int submode = 0;
    uint8_t printingMode = 0;  // mode byte while a report prints (0: none) ...
    int printingPolls = 0;     // ... for this many more mode queries
    uint8_t lastReportCommand = 0;
    int lateReports = 0;       // extra polls that each report stays printing
    int lateResults = 0;       // results sent unsolicited ...
    int lateMs = 0;            // ... this late
    uint8_t printerFlags = 0;  // of the mode answer while nothing prints
    uint8_t aimedCommand = 0;  // this command is refused ...
    int aimedSecond = -1;      // (its second byte, when given) ...
    uint8_t aimedError = 0;    // ... with this error ...
    int aimedCount = 0;        // ... this many times
    bool extraInfoPending = false;  // register 55 holds the extended error information ...
    uint16_t extraInfo = 0;         // ... this word (class, detail) ...
    uint8_t extraDetail[4] = {};    // ... and bytes 4-7
    bool shiftOpen = false;
    std::time_t shiftOpened = 0;
    int lastClosedShift = 0;
    int documentNumber = 0;
    int receiptNumber = 0;
    int64_t cashSum = 0;  // kopecks
    long userPassword = 0;
    bool checkUserPassword = false;  // any user password enters a mode until one is set
    long accessPassword = 0;
    Receipt receipt;
    std::vector<Receipt> closed;
    std::vector<Document> documents;
    FiscalMemory memory;
    bool rebooting = false;  // the command being run restarted the register
    Tables2x tables;
    Pictures2x pictures;
    PrintLog2x printLog;
    Storage2x storage;
    int restarts = 0;
    Firmware2x firmware;
    uint8_t model = 69;
    int imagesInstalled = 0;
    std::vector<Bytes> lineBuffer;  // model 76: lines loaded for printing, by slot
    Templates2x templates;
    // The network tunnel: the host arms a waiting task (an add without command bytes); the register's
    // tunnel data goes out as that task's unsolicited result (DAh and the messages), the host's comes
    // as the command DAh and the messages.
    Tunnel tunnel;
    int armedTask = -1;
    Bytes tunnelOut;
    // The waiting task's result when there is one and tunnel data waits; else nothing.
    std::optional<Reply> tunnelReply();
    struct Barcode {
        int kind = 0;          // 0 QR, 1 PDF417
        int alignment = 0, scale = 0, version = 0, correction = 0, columns = 0;
        bool overlay = false;
        Bytes data;
    };
    std::vector<Barcode> barcodes;  // printed, oldest first
    bool barcodeOpen = false;       // a first block announced more data
    bool noBarcodes = false;        // the register draws no barcodes itself
    int interruptedReads = 0;       // document blocks whose reading is interrupted
    struct Beep {
        int frequency = 0;          // Hz; 0 for the plain beep
        int ms = 0;
    };
    std::vector<Beep> beeps;        // the last thousand
    int printed = 0;  // cliches, pictures and picture lines printed
};
