#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "fiscal_printer/receipt/item.h"
#include "fiscal_printer/receipt/item_text.h"
#include "fiscal_printer/report/abstract_report.h"
#include "fiscal_printer/stub_fiscal_printer.h"
#include "orbek25/orbek25_setting_descriptor.h"
#include "orbek25/orbek25_timings.h"
#include "protocol50/orbek50_updater_link.h"
#include "services/updater_backend.h"
#include "services/updater_worker.h"
#include "services/updater_worker_link.h"
#include "transports/ethernet_over_driver.h"
#include "utils/cmdbuf.h"
#include "utils/number.h"
#include "utils/properties.h"

namespace Rvk10::Ports {
class AbstractPort;
}

namespace Rvk10::Utils {
class Exception;
}

namespace Rvk10::Utils::Threading {
class Mutex;
}

namespace Rvk10::FiscalPrinter::Receipt {
class Item;
class ItemBarcode;
class ItemPictureFromMemory;
class ItemText;
}

namespace Rvk10::Utils::Graphic {
class Image;
}

namespace Rvk10::FiscalPrinter {
class AbstractReport;
}

namespace Rvk10::FiscalPrinter::Orbek {

class OrbekTransport30;

// The device of registers that speak protocol 2.x. No protocol detector selects it (a 2.x
// register is refused at open as not supported); it is reached through the constructor that
// takes a port.
//
// Every command goes through query(): one exchange lock (recursive) is held across the
// command and its recovery, link failures become the driver's connection errors, register
// error codes are converted, and the register's own requests are served (its extended error
// information, an interrupted print continued, an interrupted report or document finished,
// a busy register asked again).
class OrbekFiscalPrinter : public StubFiscalPrinter, public Updater::IUpdaterBackend {
public:
    // Query flags of the device on top of the transport's (0x01, 0x02, 0x04, 0x80).
    enum : int { FirstRepeat = 0x8000, SecondRepeat = 0x4000 };
    // The user password when the setting UserPassword is empty.
    static constexpr int DEFAULT_USER_PASSWORD = 30;

    // Throws 9 when AccessPassword or UserPassword is not a number of at most 8 digits.
    OrbekFiscalPrinter(void *handle, const Settings &settings);
    // The same on a port of the caller's (taken over), with the link's time-outs.
    OrbekFiscalPrinter(void *handle, const Settings &settings, Ports::AbstractPort *port,
                       const Orbek25Timings &timings = Orbek25Timings());
    // Releases what the device owns (the tunnel stopped first); sends nothing.
    ~OrbekFiscalPrinter() override;

    void close() override;
    bool isOpened() const override;
    void continuePrint(const Utils::Properties &input, Utils::Properties &output, const Utils::Properties &user) override;
    // Shift, reports and cash documents.
    void openShift(const Utils::Properties &input, Utils::Properties &output, const Utils::Properties &user) override;
    void report(const Utils::Properties &input, Utils::Properties &output, const Utils::Properties &user) override;
    void cashIncome(const Utils::Properties &input, Utils::Properties &output, const Utils::Properties &user) override;
    void cashOutcome(const Utils::Properties &input, Utils::Properties &output, const Utils::Properties &user) override;
    // The receipt: opening it and its positions.
    void openReceipt(const Utils::Properties &input, Utils::Properties &output, const Utils::Properties &user) override;
    void registration(const Utils::Properties &input, Utils::Properties &output, const Utils::Properties &user) override;
    // Its total, taxes, payments, closing and cancelling. A close whose answer is lost counts
    // as done only when the register's document number moved on.
    void receiptTotal(const Utils::Properties &input, Utils::Properties &output, const Utils::Properties &user) override;
    void receiptTax(const Utils::Properties &input, Utils::Properties &output, const Utils::Properties &user) override;
    void payment(const Utils::Properties &input, Utils::Properties &output, const Utils::Properties &user) override;
    void closeReceipt(const Utils::Properties &input, Utils::Properties &output, const Utils::Properties &user) override;
    void cancelReceipt(const Utils::Properties &input, Utils::Properties &output, const Utils::Properties &user) override;
    bool isCorrectionOpened();
    Utils::Number getReceiptTotal();
    void doCancelReceipt();
    // Sum in kopecks; the remainder and change of the answer in kopecks when asked for.
    void doPayment(unsigned long long sum, int paymentType, unsigned long long *remainder, unsigned long long *change);
    unsigned long long currentDocumentNumber();
    // What this device can do; nothing is asked of the register.
    void readModelFlags(const Utils::Properties &input, Utils::Properties &output, const Utils::Properties &user) override;
    void reboot(const Utils::Properties &input, Utils::Properties &output, const Utils::Properties &user) override;
    void lineFeed(const Utils::Properties &input, Utils::Properties &output, const Utils::Properties &user) override;
    // The network tunnel paused and resumed (nothing without one).
    void disableOfdChannel(const Utils::Properties &input, Utils::Properties &output, const Utils::Properties &user) override;
    void enableOfdChannel(const Utils::Properties &input, Utils::Properties &output, const Utils::Properties &user) override;
    bool hasTunnel() const { return m_tunnel != nullptr; }

    Utils::Encodings::Encoding getAttributesEncoding() const override { return Utils::Encodings::CP866; }
    void init(int model, Ports::AbstractPort *port, const KKTParameter *parameters, const unsigned char *settingsTemplate) override;
    const char *getGuiParameters() const override { return nullptr; }
    const KKTParameter *getParameters() const override { return nullptr; }
    char *getGuiPatternQueries() const override { return nullptr; }
    void enableAutoCliche() override;
    void disableAutoCliche() override;
    std::wstring getSerialNumber() override { return m_serialNumber; }
    int getDeviceModel() override { return m_deviceModel; }
    Platform getDevicePlatform() override { return Platform2x; }
    librvk_port getPortType() override;
    int getPortSubType() override;

    // Opens the link (the transport's port).
    void open();
    OrbekTransport30 *transport() const { return m_transport.get(); }
    const Orbek25Timings &timings() const { return m_timings; }
    // Only this thread may exchange commands while it is not 0 (a firmware update runs).
    void setUpdateTID(std::uint64_t tid) override { m_updateTid = tid; }
    // The register's identity for the update server; false (the fields read so far kept) when
    // a step fails. Nothing is thrown.
    bool fillDeviceInfo(Updater::IUpdaterBackend::DeviceInfo &info) override;
    // The online update from the updater's cache, refused with 82 in an open document and 83 in
    // an open shift; the updater's thread is not restarted.
    void forceUpdate() override;
    // The firmware updater this device made at construction (never started by the device;
    // stopped when it is closed).
    Updater::UpdaterWorker *firmwareUpdater() { return m_updater.get(); }
    // The updater the online update calls (the device's own unless one is set here).
    void setUpdaterWorker(IUpdaterWorker *worker) { m_updaterWorker = worker; }

    Utils::CmdBuf query(const Utils::CmdBuf &command, int timeout = -1, int flags = 0);

    // The settings tables: a field's bytes read and written as they are, the same retried once
    // in the programming mode when the register refuses it in the current one, and the
    // numbered settings translated through their descriptors.
    Utils::CmdBuf doReadSetting(int table, int row, int field);
    void doWriteSetting(int table, int row, int field, const Utils::CmdBuf &value);
    Utils::CmdBuf doReadSettingAuto(int table, int row, int field);
    void doWriteSettingAuto(int table, int row, int field, const Utils::CmdBuf &value);
    void readSettingRaw(const Utils::Properties &input, Utils::Properties &output, const Utils::Properties &user) override;
    void writeSettingRaw(const Utils::Properties &input, Utils::Properties &output, const Utils::Properties &user) override;
    void readDeviceSetting(const Utils::Properties &input, Utils::Properties &output, const Utils::Properties &user) override;
    void writeDeviceSetting(const Utils::Properties &input, Utils::Properties &output, const Utils::Properties &user) override;
    // Settings are kept as written once the programming mode is left; a reset brings back
    // the register's own.
    void commitSettings(const Utils::Properties &input, Utils::Properties &output, const Utils::Properties &user) override;
    void resetSettings(const Utils::Properties &input, Utils::Properties &output, const Utils::Properties &user) override;
    // The cashier's name (tag 1021, required) and tax number (1203) for the next documents.
    void operatorLogin(const Utils::Properties &input, Utils::Properties &output, const Utils::Properties &user) override;
    // One LIBRVK_PARAM_SETTING_VALUE (owned by the caller); 11 for a setting without descriptor.
    Utils::Properties doReadSettingHigh(int number);
    void doWriteSettingHigh(int number, const Utils::Property &value);
    // The same, where a setting the register does not have is no error.
    void doWriteSettingHighIfCan(int number, const Utils::Property &value);
    // Takes the descriptors up to the first negative number (this device is given none:
    // its numbered settings are not supported).
    void convertParameters(const Orbek25SettingDescriptor *parameters);
    // A stored cliche line and its text form ("»" double width, "¶picture,offset¶").
    std::wstring parseClicheLine(const Utils::CmdBuf &line);
    Utils::CmdBuf prepareClicheLine(const std::wstring &text);
    // The channel that carries the register's traffic to the fiscal data operator.
    virtual void enableEthernetOverDriver(bool enable);
    // Register `reg` with its two parameters; the answer without 55h and the error code.
    Utils::CmdBuf getRegister(int reg, int param1, int param2);
    // The mode byte (low four bits the mode, high four the submode) and the flags byte.
    Utils::CmdBuf doModeQuery(int timeout);
    int getMode(int timeout);
    void setMode(int mode);
    void resetMode();
    void doContinuePrint();
    void resetCachedParams();

    // What the register says about itself.
    Utils::CmdBuf doStatusQuery();
    Utils::CmdBuf doInfoQuery();
    Utils::CmdBuf doFNStatusQuery();
    void updateModelMeta();
    int model() const { return m_deviceModel; }
    void getStatus(Utils::Properties &output);
    bool isDrawerOpened(int flags) const;
    std::wstring doGetSerialNumber();
    void getReceiptLineLength(Utils::Properties &output);
    void updateReceiptLineLength();
    int getReceiptPixLineLength();
    int getReceiptState(Utils::Properties &output, bool withSums);
    int getShiftState(Utils::Properties &output, bool withDateTime, bool withNumber);
    Utils::Number getCashSum();
    std::wstring getUnitVersion(int unit);
    std::wstring getUnitVersionSimple(int unit);
    void getPictureInfo(int number, int *width, int *height);
    // The register's clock (register 17); 0 when it is not set.
    std::int64_t getDateTime();
    // A local moment from day, month, year (from 2000), hours, minutes, seconds in packed
    // decimal from `from` on; 0 when all six are zero.
    static std::int64_t registerMoment(const Utils::CmdBuf &answer, int from);

    // The driver's data queries and the registers behind them.
    void queryDeviceData(const Utils::Properties &input, Utils::Properties &output, const Utils::Properties &user) override;
    // The open receipt's type (0: none).
    int getReceiptType();
    // Shift totals by receipt type (48 for a type without them); the open receipt's tax sum.
    Utils::Number getShiftTotal(int receiptType);
    Utils::Number getReceiptTaxSum(int taxType);
    int getPicturesCount();
    void getModelInfo(Utils::Properties &output);

    // The fiscal storage: its data by type, its tags and registration tags (read in blocks),
    // its commands (A4h and a sub-command; the data without 55h and the error code).
    void queryFNData(const Utils::Properties &input, Utils::Properties &output, const Utils::Properties &user) override;
    Utils::CmdBuf getTagValue(int tag);
    Utils::CmdBuf getRegTagValue(std::uint8_t registration, std::uint16_t tag);
    Utils::CmdBuf doOfdExchangeStatus();
    Utils::CmdBuf doFNSerialQuery();
    Utils::CmdBuf doFNValidityQuery();
    Utils::CmdBuf doFNVersionQuery();
    Utils::CmdBuf doFNShiftStatusQuery();
    Utils::CmdBuf doOfdTicketQuery(std::uint32_t number);
    Utils::CmdBuf doFNErrorQuery(int &code);
    bool isENVD();
    // The fiscal data format versions of register 54 (null: not asked for); all 100 on a
    // register without it.
    void getFfdVersions(int *device, int *fn, int *inUse, std::int64_t *date, int *deviceMin, int *deviceMax);
    int doReadFfdVersion();
    std::wstring doReadFnsUrl();
    void updateFfdVersions(bool force);
    bool altTaxNumbering() const { return m_altTaxNumbering; }

    // Free text: printed now, wrapped to the receipt width, or put aside for the next
    // document (before it, after it, or beside the next barcode).
    void printText(const Utils::Properties &input, Utils::Properties &output, const Utils::Properties &user) override;
    void printCliche(const Utils::Properties &input, Utils::Properties &output, const Utils::Properties &user) override;
    void beginNonFiscalDocument(const Utils::Properties &input, Utils::Properties &output, const Utils::Properties &user) override;
    void endNonFiscalDocument(const Utils::Properties &input, Utils::Properties &output, const Utils::Properties &user) override;
    void doPrintText(const Receipt::ItemText *item);
    // One line as it stands (sent without waiting for the register's result).
    void doPrintText(const std::wstring &line, int font, int linespacing, int brightness, bool doubleWidth, bool doubleHeight);
    void doPrintCliche();
    // The items put aside: those before a document (kept until its end; the first failure is
    // raised), those after it (failures swallowed; both lists emptied).
    void doPrintPreText();
    void doPrintPostText();
    std::size_t preItemCount() const { return m_preItems.size(); }
    std::size_t postItemCount() const { return m_postItems.size(); }
    std::size_t overlayTextCount() const { return m_overlayTexts.size(); }

    // Pictures: the register's picture memory, pictures printed from it or from a file line
    // by line, and barcodes (QR and PDF417 drawn by the register, the others as pictures).
    void printPictureByNumber(const Utils::Properties &input, Utils::Properties &output, const Utils::Properties &user) override;
    void printPicture(const Utils::Properties &input, Utils::Properties &output, const Utils::Properties &user) override;
    void uploadPicture(const Utils::Properties &input, Utils::Properties &output, const Utils::Properties &user) override;
    void downloadPicture(const Utils::Properties &input, Utils::Properties &output, const Utils::Properties &user) override;
    void clearPictures(const Utils::Properties &input, Utils::Properties &output, const Utils::Properties &user) override;
    void printBarcode(const Utils::Properties &input, Utils::Properties &output, const Utils::Properties &user) override;
    void uploadPictureMemory(const Utils::Properties &input, Utils::Properties &output, const Utils::Properties &user) override;
    void uploadPictureCliche(const Utils::Properties &input, Utils::Properties &output, const Utils::Properties &user) override;
    // Pixel buffers (a byte a dot, non-zero black), printed, stored and read back.
    void printPixelBuffer(const Utils::Properties &input, Utils::Properties &output, const Utils::Properties &user) override;
    void uploadPixelBuffer(const Utils::Properties &input, Utils::Properties &output, const Utils::Properties &user) override;
    void downloadPixelBuffer(const Utils::Properties &input, Utils::Properties &output, const Utils::Properties &user) override;
    void uploadPixelBufferMemory(const Utils::Properties &input, Utils::Properties &output, const Utils::Properties &user) override;
    void uploadPixelBufferCliche(const Utils::Properties &input, Utils::Properties &output, const Utils::Properties &user) override;
    // One image line (a byte a pixel) packed 8 dots a byte, the leftmost in bit 7.
    static Utils::CmdBuf convertPictureLineToBuff(const Utils::CmdBuf &line);
    // Each pointer may be null; the free bytes from the extended status where the register has it.
    void doGetPictureArrayStatus(int *count, bool *closed, unsigned *freeBytes);
    // Stores the image (an open picture closed first); its number. 50 when it does not fit.
    int doUploadPicture(Utils::Graphic::Image *image);
    void doPrintPictureFromMemory(const Receipt::ItemPictureFromMemory *item);
    // Runs of equal lines sent once with their count; only the last run waits for its result.
    void doPrintPicture(Utils::Graphic::Image *image, int offset);
    // Through the line buffer of the model that has one, placed by the register.
    void doPrintPictureBuffered(Utils::Graphic::Image *image, int alignment);
    void doPrintBufferedPictureLines(int first, int last, int alignment);
    void doPrintBarcode(const Receipt::ItemBarcode *item);
    void doPrintHardwareBarcode(const std::wstring &text, int type, int correction, int version, bool printText, bool invert,
                                int columns, int scale, int alignment, int height, bool overlay);

    // Firmware: the image in blocks of at most 236 bytes as they travel escaped, the reboot and
    // (with `wait`) the wait for the register to answer again, which fails when it never does.
    void flashFirmware(const Utils::Properties &input, Utils::Properties &output, const Utils::Properties &user) override;
    static std::vector<Utils::CmdBuf> splitFirmwareBlocks(const Utils::CmdBuf &image);
    void doFlashFirmware(const Utils::CmdBuf &image, const std::wstring &updateId, bool reportProgress, bool wait);
    // ECh, the sub-command and its data; the whole answer.
    Utils::CmdBuf queryUpdate(unsigned char subcommand, const Utils::CmdBuf &data);
    // The online update with an image the updater fetched: the register's pictures, counters,
    // settings and templates saved, the image sent, all written back, a slip before and after.
    void onlineUpdate(const Utils::CmdBuf &image, const std::wstring &serial);
    // The same with the image the updater keeps for this register; nothing when the updater has
    // none or it does not read. The updater's thread is stopped around it when asked to.
    void onlineUpdate(bool restartWorker);
    void doFullFlashFirmware(const Utils::CmdBuf &image);
    void printPreOnlineUpdateSlip();
    void printPostOnlineUpdateSlip(const std::wstring &version);

    // Record sets: a reader per set, kept under its identifier until its end.
    void beginReadRecords(const Utils::Properties &input, Utils::Properties &output, const Utils::Properties &user) override;
    void readNextRecord(const Utils::Properties &input, Utils::Properties &output, const Utils::Properties &user) override;
    void endReadRecords(const Utils::Properties &input, Utils::Properties &output, const Utils::Properties &user) override;
    std::size_t recordSetCount() const { return m_recordSets.size(); }
    // The register's value of tag 1162 for a marking code.
    void parseMarkingCode(const Utils::Properties &input, Utils::Properties &output, const Utils::Properties &user) override;

    // Service commands.
    void runCommand(const Utils::Properties &input, Utils::Properties &output, const Utils::Properties &user) override;
    void beep(const Utils::Properties &input, Utils::Properties &output, const Utils::Properties &user) override;
    void openDrawer(const Utils::Properties &input, Utils::Properties &output, const Utils::Properties &user) override;
    void cut(const Utils::Properties &input, Utils::Properties &output, const Utils::Properties &user) override;
    void poweroff(const Utils::Properties &input, Utils::Properties &output, const Utils::Properties &user) override;
    void resetSummary(const Utils::Properties &input, Utils::Properties &output, const Utils::Properties &user) override;
    void initTables(const Utils::Properties &input, Utils::Properties &output, const Utils::Properties &user) override;
    void initMGM(const Utils::Properties &input, Utils::Properties &output, const Utils::Properties &user) override;
    void writeDateTime(const Utils::Properties &input, Utils::Properties &output, const Utils::Properties &user) override;
    void initDevice(const Utils::Properties &input, Utils::Properties &output, const Utils::Properties &user) override;
    void doBeep(int frequency, int duration);
    // The clock (0xEDh; the older time and date commands on a register without it).
    void doWriteDateTime(std::int64_t time);
    void setDateTimeOld(const std::tm &time);

    // Document tracking: the device's document number kept before a document starts (in the
    // cache file named by the serial number) and compared with it afterwards.
    std::wstring cacheFileName() const;
    void cacheDocumentNumber();
    void storeDocumentNumber(unsigned long long number);
    void checkDocumentClosed(const Utils::Properties &input, Utils::Properties &output, const Utils::Properties &user) override;
    // The fiscal storage's on a fiscal register, else the register's own.
    unsigned long long deviceDocumentNumber();
    void writeLastFiscalDocumentToJournal(bool flag);

    // Fiscal tags handed to the register (in blocks of 100 bytes of their TLV; the last
    // value of each kept), and the fiscal storage operations built from them.
    void doWriteTagValue(int tag, const Utils::CmdBuf &value, bool printable, bool user);
    void writeTagValue(int tag, const Utils::CmdBuf &value, bool printable);
    void writeUserAttributes(const Utils::Properties &attributes);
    void writeFNAttributes(const Utils::Properties &input, Utils::Properties &output, const Utils::Properties &user) override;
    void fnOperation(const Utils::Properties &input, Utils::Properties &output, const Utils::Properties &user) override;
    // The value last written for a tag (empty: never written).
    Utils::CmdBuf cachedTagValue(int tag) const;

    // Register 18 asked every time: the driver keeps no shift state of its own.
    bool isShiftOpened();
    // Throws 16 unless min <= sum <= max (a packed-decimal field holds no more).
    static void checkSum(const Utils::Number &sum, const Utils::Number &min, const Utils::Number &max);
    // The limits of the register's packed-decimal fields: 16 for a sum outside 0…42949672.95,
    // 243 for a tax sum, 17 for a quantity outside 0…99999.999, 231 for an excise sum.
    static void checkMoney(const Utils::Number &sum);
    static void checkTaxSum(const Utils::Number &sum);
    static void checkQuantity(const Utils::Number &quantity);
    static void checkExciseSum(const Utils::Number &sum);
    // Whether a commodity name may take 128 bytes instead of 64.
    bool canPrintLongName() const;
    // The register's number of a driver tax type (0 outside 1…8), and of a receipt type.
    int deviceTaxNumber(int taxType) const;
    static int deviceReceiptType(int receiptType);
    // After a report: whether it failed, judged from the register's record of its last report
    // (register 55) and the continuation of an interrupted print. `waitError` is what the
    // wait raised (code 0: nothing).
    void checkReportError(int command, const Utils::Exception &waitError);

    int userPassword() const { return m_userPassword; }
    int receiptLineLength() const { return m_receiptLineLength; }
    int ffdVersion() const { return m_ffdVersion; }
    bool narrowLine() const { return m_narrowLine; }

protected:
    // The operations of the shift, fiscal storage and journal parts that the recovery runs.
    virtual void doPrintZReport();
    virtual void doOpenShift();
    virtual void doOFDExchangeStatusReport();
    virtual void doFNActivate();
    virtual void doFNCloseArchive();
    virtual void waitEndOfReport(int timeout, const std::set<int> &waitModes, const std::set<int> &endModes);
    virtual void saveLastDocumentInJournalIfNeeded(bool force);
    virtual void writeLastFiscalDocumentToJournalIgnoreError(int kind);
    // A stage of a firmware update (the updater's status; logged here).
    virtual void reportUpdateStatus(const std::wstring &updateId, double fraction, const std::wstring &text);
    // The end of a successful online update (to the updater).
    virtual void reportUpdateFinished(const std::wstring &updateId, const std::wstring &text);

private:
    Utils::CmdBuf exchange(const Utils::CmdBuf &command, int timeout, int flags);
    Utils::CmdBuf recover(const Utils::CmdBuf &command, int timeout, int flags, int registerCode);
    Utils::CmdBuf processExtraErrorInfo(const Utils::CmdBuf &command, int timeout, int flags);
    Utils::CmdBuf extraErrorInfo(const Utils::CmdBuf &command, int timeout, int flags);
    Utils::CmdBuf finishAndRepeat(const Utils::CmdBuf &command, int timeout, int flags, void (OrbekFiscalPrinter::*finish)());
    void readFNDiagnostics();
    int modeByte(int timeout = -1);
    // Sets the mode, sends the report command and waits for it to end; failures are thrown.
    void runReport(int mode, const Utils::CmdBuf &command, int commandTimeout, int waitTimeout,
                   const std::set<int> &waitModes, const std::set<int> &endModes);
    // The document commands that hand their wait error to checkReportError.
    void runDocumentReport(int mode, const Utils::CmdBuf &command, int commandTimeout, int waitTimeout,
                           const std::set<int> &waitModes, const std::set<int> &endModes, int journalKind);
    void finishDocumentReport(int command, const Utils::Exception &waitError, int journalKind);
    void cashDocument(unsigned char command, const Utils::Properties &input, Utils::Properties &output);
    // The items put aside printed before and after a document; a failed document drops them.
    void writeInputTag(const Utils::Property &tag);
    void withDeferredItems(const std::function<void()> &document);
    // A closed shift opened before a receipt or cash document (the cashier's tags sent again).
    void openShiftForDocument(Utils::Properties &output);
    // Documents of the documents journal printed again, then the cliche.
    void reprintFromJournal(bool byShifts, unsigned first, unsigned last);
    // After a reboot: the pause, then `probe` until it answers, within the reboot wait.
    void waitForRegister(const std::function<void()> &probe);
    // Lines centred on the receipt, then the end of the service document.
    void printSlipLines(const std::vector<std::wstring> &lines);

    void unitVersion(int unitType, Utils::Properties &output);
    // A stored picture's lines as the register keeps them (n 1…255; 222, 220 when still open).
    struct StoredPicture {
        int bytesPerLine = 0;
        int lines = 0;
        Utils::CmdBuf data;
    };
    StoredPicture readStoredPicture(int number);
    // An item printed now, put before or after the next document, or dropped.
    void deferItem(std::unique_ptr<Receipt::Item> item, int defer);
    // An image placed by margin and alignment, checked against the receipt width.
    void printImage(Utils::Graphic::Image &image, int margin, int alignment);
    Utils::Graphic::Image *pixelBufferImage(const Utils::Properties &input);
    std::map<std::wstring, std::unique_ptr<AbstractReport>>::iterator recordSetOf(const Utils::Properties &input);
    void printDeferred(const Receipt::Item &item);
    Utils::CmdBuf fnQuery(unsigned char subCommand, const Utils::CmdBuf &arguments = Utils::CmdBuf());
    // A request whose answer comes in blocks: byte 2 of each answer the block count, the data
    // from byte 3 on; the block index is byte `indexAt` of the request.
    Utils::CmdBuf readBlocks(Utils::CmdBuf request, int indexAt);
    void fnValidity(Utils::Properties &output);
    void registrationInfo(Utils::Properties &output);
    void documentByNumber(std::uint32_t number, Utils::Properties &output);
    Utils::CmdBuf encodeSetting(const Orbek25SettingDescriptor &descriptor, const Utils::Property &value,
                                const Utils::CmdBuf &current) const;
    void settingWritten(int number, const Utils::Property &value);
    const Orbek25SettingDescriptor &descriptorOf(int number) const;

    Orbek25Timings m_timings;
    std::map<int, const Orbek25SettingDescriptor *> m_settingMap;
    std::unique_ptr<OrbekTransport30> m_transport;
    std::unique_ptr<EthernetOverDriver> m_tunnel;
    std::unique_ptr<Utils::Threading::Mutex> m_exchangeLock;
    int m_configuredModel;
    int m_userPassword = DEFAULT_USER_PASSWORD;
    int m_receiptLineLength = 0;
    int m_receiptLinePixels = -1;
    int m_ffdVersion = 100;
    std::int64_t m_ffdDate = 0;
    bool m_altTaxNumbering = true;
    int m_positionCommandSet = 0;
    bool m_useVat18 = false;
    bool m_vat18TaxSent = false;
    // The tax sums of the last closed receipt by tax type, answered while no receipt is open.
    std::map<int, double> m_receiptTaxSums;
    std::map<int, Utils::CmdBuf> m_tagValueCache;
    std::vector<std::unique_ptr<Receipt::Item>> m_preItems;
    std::vector<std::unique_ptr<Receipt::Item>> m_postItems;
    std::vector<Receipt::ItemText> m_overlayTexts;
    std::map<std::wstring, std::unique_ptr<AbstractReport>> m_recordSets;
    std::wstring m_lastRecordsId;
    std::atomic<std::uint64_t> m_updateTid{0};
    std::unique_ptr<Updater::UpdaterWorker> m_updater;
    std::unique_ptr<Updater::UpdaterWorkerLink> m_updaterLink;
    IUpdaterWorker *m_updaterWorker = nullptr;
    bool m_narrowLine = false;
    std::wstring m_serialNumber;
    int m_deviceModel = 0;
};

}
