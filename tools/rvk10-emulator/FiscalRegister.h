// The register's own state behind the command channels: the fiscal storage with
// its counters and documents, the shift (number, opening time, 24-hour limit),
// the document being formed (receipts with positions, payments, taxes and
// attributes), cash in the drawer, the shift counters and totals, printing,
// settings groups and user registers, and the faults a test switches on
// (paper out, cover open, shift over 24 hours, fiscal-storage errors).
//
// It answers the commands it implements; every other command is left to the
// answer table.
#pragma once

#include "Bytes.h"
#include "DeviceSettings.h"
#include "FiscalAnswer.h"
#include "FiscalDocument.h"
#include "FiscalStorage.h"
#include "Firmware.h"
#include "Journal.h"
#include "KeyUpdate.h"
#include "MarkingChecks.h"
#include "PictureMemory.h"
#include "Printer.h"
#include "StorageDownloads.h"
#include "StorageQueries.h"
#include "Templates.h"
#include "UniversalCounters.h"
#include "Registration.h"
#include "Tlv.h"
#include "Totals.h"

#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <vector>

class FiscalRegister {
public:
    FiscalRegister();

    // The answer to a command (the two command bytes and the fields) on a
    // channel, or nothing when the command is not the register's own.
    std::optional<FiscalAnswer> execute(uint8_t channel, const Bytes& command);
    // A control command of the register (see README); nothing when the verb is
    // not one of them. "clear" switches the register's faults off and is left
    // to the caller as well.
    std::optional<std::string> control(const std::vector<std::string>& words);
    // The register restarted (a command, or the control port's reboot).
    void restarted();
    // Its power went (a reboot): a document still being formed is lost, as the
    // register cancels it when it comes up; one closed in the storage stays.
    void lostPower();

private:
    struct Faults {
        bool shiftExpired = false;
        unsigned fatal = 0;       // fatal flags of the status
        bool paymentObjectRequired = false;
    };
    using FieldList = std::vector<Bytes>;

    // Status and counters
    FiscalAnswer status() const;
    FiscalAnswer shiftCounters(const FieldList& f) const;
    FiscalAnswer shiftTaxes(const FieldList& f) const;
    FiscalAnswer receiptTaxes() const;
    FiscalAnswer fnCommand(uint8_t command, const FieldList& f);

    // Documents
    FiscalAnswer beginDocument(const FieldList& f);
    FiscalAnswer endDocument(const FieldList& f);
    FiscalAnswer cancelDocument();
    // The document being formed is dropped (a cancelled receipt is counted and kept).
    void cancel(FiscalDocument& doc);
    FiscalAnswer beginReport(int code, const FieldList& f);
    FiscalAnswer beginRegistration(const FieldList& f);
    FiscalAnswer endReport(int code, const FieldList& f);
    FiscalAnswer writeAttribute(const FieldList& f);
    // A receipt tax written as an attribute replaces the tax of its rate.
    static void receiptTax(FiscalDocument& doc, const Tlv::Record& attribute);
    // Closes the forming document in the fiscal storage (numbers, counters, cash).
    FiscalAnswer commit();
    // Prints the closed document; a printer fault leaves it interrupted.
    FiscalAnswer finishPrinting();

    // Receipts
    FiscalAnswer beginPosition(const FieldList& f, bool marked);
    FiscalAnswer registerPosition(const FieldList& f, bool marked);
    // A marking or product code for the open position ("1"), or only parsed ("0").
    FiscalAnswer positionCode(const FieldList& f);
    // One attribute of the sales notice of marked goods (the time zone, 1011).
    FiscalAnswer salesNotice(const FieldList& f);
    FiscalAnswer total(const FieldList& f);
    FiscalAnswer payment(const FieldList& f);

    FiscalAnswer runScript(const FieldList& f);
    // The fiscal commands of the register's parts (storage queries, marking checks,
    // templates, universal counters); nothing when none of them knows the command.
    std::optional<FiscalAnswer> partCommand(uint8_t c0, uint8_t c1, const FieldList& fields);

    // Checks shared by the commands: fatal flags block state changes; the document being formed.
    bool blocked() const { return faults.fatal != 0; }
    FiscalDocument* forming(bool receiptOnly);
    bool shiftExpired() const;

    std::time_t now() const;
    std::string dateTime(std::time_t t) const;
    void account(const FiscalDocument& doc);
    int64_t userRegister(uint16_t code) const;
    std::string stateJson() const;

    FiscalStorage storage{std::time(nullptr) - 3600};

    // Shift
    bool shiftIsOpen = false;
    uint32_t shiftNumber = 0;
    uint32_t receiptNumber = 0;
    std::time_t shiftOpened = 0;
    Totals shiftTotals;
    Totals lifeTotals;                     // the same over the storage's life (never reset)
    std::map<int, int64_t> grandTotals;    // receipt code 0..3 -> non-nullable sum

    // Document being formed or printed
    std::optional<FiscalDocument> current;
    bool interrupted = false;              // the current document's printing was interrupted
    bool archived = false;                 // the storage's archive is closed: no receipts, no shifts

    // Cash drawer and cash documents
    int64_t cash = 0;
    int64_t cashInCount = 0, cashInSum = 0, cashOutCount = 0, cashOutSum = 0;
    bool drawerOpen = false;
    int drawerOpenings = 0;

    // Operator, clock, settings
    bool operatorRegistered = false;
    Bytes operatorName, operatorVatin;
    long clockOffset = 0;                  // seconds ahead of the host clock
    DeviceSettings settings;               // settings groups and user data cells
    Registration registration;             // the registration's parameters in the fiscal storage
    std::map<unsigned, Bytes> userMemory;

    Faults faults;
    Printer printer;
    PictureMemory pictures{Printer::LINE_WIDTH};
    KeyUpdate keys{std::time(nullptr) - 24 * 3600};
    StorageQueries queries{std::time(nullptr) - 3600};
    StorageDownloads downloads;
    Firmware firmware;
    Journal journal;
    MarkingChecks marking;
    Templates templates;
    UniversalCounters counters;
    uint32_t documentsInShift = 0;         // storage documents of the open shift
    int pairings = 0;                      // Bluetooth devices paired with the register ...
    bool pairingsRemoving = false;         // ... being removed
    StorageQueries::View view() const;
};
