// The register's fiscal storage: document numbers and fiscal signs, the
// documents it keeps (the last ones), its status record, the printed form of
// its last document, and the storage errors a test switches on.
#pragma once

#include "Bytes.h"
#include "FiscalDocument.h"
#include "FiscalMemory.h"

#include <ctime>
#include <deque>
#include <functional>
#include <optional>
#include <string>

class FiscalStorage {
public:
    static constexpr size_t KEPT = 5000;

    explicit FiscalStorage(std::time_t lastDocumentTime) : lastTime(lastDocumentTime) {}

    const std::string& serial() const { return serialNumber; }
    uint32_t lastNumber() const { return lastDocument; }
    std::time_t lastDocumentTime() const { return lastTime; }

    // Gives the document the next number, the time and a fiscal sign.
    void close(FiscalDocument& doc, std::time_t now);
    // Keeps a document (closed, or a cancelled receipt without a number); a closed
    // one also goes into the fiscal memory's list, which keeps every one.
    void keep(const FiscalDocument& doc);
    FiscalMemory& memory() { return fiscalMemory; }
    // The kept document of that number has been printed.
    void printed(uint32_t number);

    // The status record (34h 30h): phase, document, shift open, warnings, the
    // last document's date and time, the serial number, the last document number.
    // Phase 3 (fiscal mode), or 7 once the archive is closed.
    Bytes statusRecord(bool shiftOpen, bool archived) const;
    // The last closed document (null when none is kept).
    const FiscalDocument* lastClosed() const;
    // The last document's journal image, read in pieces.
    void startJournal(const Bytes& image) { printedForm = image; }
    Bytes nextJournalPiece();
    void stopJournal() { printedForm.clear(); }

    // The kept document of that number, or null.
    const FiscalDocument* find(uint32_t number) const;
    // The kept document that carries this identifier (user attribute 100), or null.
    const FiscalDocument* findByGuid(const Bytes& guid) const;
    // A document's identifier (user attribute 100); empty when it has none.
    static Bytes guidOf(const FiscalDocument& doc);
    // The last COUNT kept documents (receipts only, or all) as a JSON array.
    std::string json(bool receiptsOnly, size_t count) const;
    // The last receipt, or the kept document of a number, as a JSON object ("null" when there is none).
    std::string lastReceiptJson() const;
    std::string documentJson(uint32_t number) const;

    // The refusal of the next storage command, or nothing.
    std::optional<uint16_t> fault();
    // The next COUNT storage commands (-1: all until cleared) answer CODE.
    void failNext(uint16_t code, int count);
    void clearFaults() { errorCount = 0; }

private:
    // The last kept document that matches, as JSON ("null" when none does).
    std::string lastJson(const std::function<bool(const FiscalDocument&)>& match) const;

    std::string serialNumber = "9999078900012345";
    uint32_t lastDocument = 42;
    std::time_t lastTime;
    std::deque<FiscalDocument> documents;  // the oldest go first once KEPT are kept
    FiscalMemory fiscalMemory;
    Bytes printedForm;
    uint16_t error = 0;
    int errorCount = 0;
};
