#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "fiscal_printer/receipt/item.h"
#include "fiscal_printer/report/abstract_report.h"
#include "fiscal_printer/receipt/item_barcode.h"
#include "fiscal_printer/receipt/item_text.h"
#include "fiscal_printer/stub_fiscal_printer.h"
#include "protocol50/orbek50_query_memo.h"
#include "protocol50/orbek50_updater_link.h"
#include "protocol50/orbek50_setting_table.h"
#include "protocol50/orbek50_universal_counters.h"
#include "scripting/pattern_parameters.h"
#include "scripting/pp_types.h"
#include "scripting/receipt_items.h"
#include "services/marking_impl.h"
#include "services/updater_backend.h"
#include "transports/orbek50_timings.h"
#include "utils/cmdbuf.h"
#include "utils/exception.h"
#include "utils/number.h"

namespace Json {
class Value;
}

namespace Rvk10::Utils::Graphic {
class Image;
}

namespace Rvk10::FiscalPrinter::Updater {
class UpdaterWorker;
class UpdaterWorkerLink;
}

namespace Rvk10::FiscalPrinter::Orbek {

class Orbek50AppTransport;
class Orbek50BootTransport;
class Orbek50FnOutput;
class Orbek50FiscalTransport;
class Orbek50Logger;
class Orbek50LowTransport;
class Orbek50MiniPosTransport;
class Orbek50SimpleTransport;
class Orbek50SystemTransport;
class Orbek50TrAppTransport;
class Orbek50DeviceServices;
class EthernetOverDriver;

// The device tax code (1 to 12) of a librvk_tax_type; error 144 for a type without one.
int driverTaxTypeToEcr(int taxType);

// The device implementation of protocol 5.0 registers. init() takes the port the protocol
// detector opened, brings up the framing layer and its channels, identifies the model
// (throwing NeedRecreateDriver for automatic detection), learns whether the device answers
// thread status requests and how large the packets of its channels may be, reads the serial
// number and starts the device log reader. The driver methods send text commands (two command
// bytes, then fields each closed by ';') through query(), the one point where a command
// reaches a channel; the methods are spread over the orbek50_fiscal_printer_*.cpp files by
// what they hold.
class Orbek50FiscalPrinter : public StubFiscalPrinter, public Updater::IUpdaterBackend {
public:
    // The decoded answer of the status command '0' '1'.
    struct Status {
        unsigned fatalFlags = 0;
        unsigned stateFlags = 0;
        unsigned documentType = 0;
        unsigned documentFlags = 0;
        bool hasDocumentOptions = false;
        unsigned documentOptions = 0;

        unsigned documentCode() const { return documentType & 0xFF; }
        bool documentOpened() const { return documentCode() != 0; }
        bool receiptOpened() const;
        bool shiftOpened() const { return (stateFlags & 0x04) != 0; }
        bool fiscal() const { return (stateFlags & 0x02) != 0; }
        bool fnPresent() const { return (stateFlags & 0x40) == 0; }
        // The fiscal storage is there and its archive is not closed.
        bool fnFiscal() const { return (stateFlags & 0x60) == 0; }
    };

    // Query flags (passed unchanged to the channel).
    static constexpr int QUERY_NO_THROW = 0x01;
    static constexpr int QUERY_NO_ANSWER = 0x02;
    static constexpr int QUERY_PACKET_FLAG = 0x10;
    static constexpr int QUERY_SILENT = 0x20;
    static constexpr int QUERY_NO_CLOCK_RECOVERY = 0x40;
    static constexpr int QUERY_RESTARTS_DEVICE = 0x100;

    // Channel identifiers.
    static constexpr int CHANNEL_TR_APP = 0xC2;
    static constexpr int CHANNEL_FISCAL = 0xC3;
    static constexpr int CHANNEL_SYSTEM = 0xC5;
    static constexpr int CHANNEL_MINIPOS = 0xC9;
    static constexpr int CHANNEL_BOOT = 0xE0;

    using Fields = std::vector<Utils::CmdBuf>;

    Orbek50FiscalPrinter(void *handle, const Settings &settings, const MarkingTable &markingTable);
    ~Orbek50FiscalPrinter() override;

    // The link time-outs of the devices made from now on (tests shorten them).
    static void setLinkTimings(const Orbek50Timings &timings);
    static Orbek50Timings linkTimings();

    void close() override;
    bool isOpened() const override;
#define RVK10_ORBEK50_METHOD(name)                                                                                    \
    void name(const Utils::Properties &input, Utils::Properties &output, const Utils::Properties &user) override;
    RVK10_ORBEK50_METHOD(readModelFlags)
    RVK10_ORBEK50_METHOD(runCommand)
    RVK10_ORBEK50_METHOD(openDrawer)
    RVK10_ORBEK50_METHOD(queryDeviceData)
    RVK10_ORBEK50_METHOD(openShift)
    RVK10_ORBEK50_METHOD(cashIncome)
    RVK10_ORBEK50_METHOD(cashOutcome)
    RVK10_ORBEK50_METHOD(beginNonFiscalDocument)
    RVK10_ORBEK50_METHOD(endNonFiscalDocument)
    RVK10_ORBEK50_METHOD(writeDateTime)
    RVK10_ORBEK50_METHOD(writeFNAttributes)
    RVK10_ORBEK50_METHOD(report)
    RVK10_ORBEK50_METHOD(printText)
    RVK10_ORBEK50_METHOD(printCliche)
    RVK10_ORBEK50_METHOD(printBarcode)
    RVK10_ORBEK50_METHOD(openReceipt)
    RVK10_ORBEK50_METHOD(cancelReceipt)
    RVK10_ORBEK50_METHOD(registration)
    RVK10_ORBEK50_METHOD(closeReceipt)
    RVK10_ORBEK50_METHOD(checkDocumentClosed)
    RVK10_ORBEK50_METHOD(receiptTotal)
    RVK10_ORBEK50_METHOD(receiptTax)
    RVK10_ORBEK50_METHOD(payment)
    RVK10_ORBEK50_METHOD(operatorLogin)
    RVK10_ORBEK50_METHOD(continuePrint)
    RVK10_ORBEK50_METHOD(initMGM)
    RVK10_ORBEK50_METHOD(lineFeed)
    RVK10_ORBEK50_METHOD(reboot)
    RVK10_ORBEK50_METHOD(readDeviceSetting)
    RVK10_ORBEK50_METHOD(setHeaderLines)
    RVK10_ORBEK50_METHOD(setFooterLines)
    RVK10_ORBEK50_METHOD(updateFnmKeys)
    RVK10_ORBEK50_METHOD(queryFNData)
    RVK10_ORBEK50_METHOD(writeDeviceSetting)
    RVK10_ORBEK50_METHOD(commitSettings)
    RVK10_ORBEK50_METHOD(resetSettings)
    RVK10_ORBEK50_METHOD(writeUniversalCountersSettings)
    RVK10_ORBEK50_METHOD(readUniversalCountersSettings)
    RVK10_ORBEK50_METHOD(queryUniversalCountersState)
    RVK10_ORBEK50_METHOD(resetUniversalCounters)
    RVK10_ORBEK50_METHOD(cacheUniversalCounters)
    RVK10_ORBEK50_METHOD(readUniversalCounterSum)
    RVK10_ORBEK50_METHOD(readUniversalCounterQuantity)
    RVK10_ORBEK50_METHOD(clearUniversalCountersCache)
    RVK10_ORBEK50_METHOD(initDevice)
    RVK10_ORBEK50_METHOD(beginReadRecords)
    RVK10_ORBEK50_METHOD(readNextRecord)
    RVK10_ORBEK50_METHOD(endReadRecords)
    RVK10_ORBEK50_METHOD(getLastDocumentJournal)
    // Pictures and firmware (orbek50_fiscal_printer_pictures.cpp, orbek50_fiscal_printer_firmware.cpp).
    RVK10_ORBEK50_METHOD(printPicture)
    RVK10_ORBEK50_METHOD(uploadPicture)
    RVK10_ORBEK50_METHOD(uploadPictureCliche)
    RVK10_ORBEK50_METHOD(downloadPicture)
    RVK10_ORBEK50_METHOD(clearPictures)
    RVK10_ORBEK50_METHOD(uploadPictureMemory)
    RVK10_ORBEK50_METHOD(printPictureByNumber)
    RVK10_ORBEK50_METHOD(flashFirmware)
    RVK10_ORBEK50_METHOD(findDocumentInJournal)
    RVK10_ORBEK50_METHOD(fnOperation)
    RVK10_ORBEK50_METHOD(runFnCommand)
    RVK10_ORBEK50_METHOD(beep)
    RVK10_ORBEK50_METHOD(poweroff)
    RVK10_ORBEK50_METHOD(removeBTPairedDevices)
    RVK10_ORBEK50_METHOD(disableOfdChannel)
    RVK10_ORBEK50_METHOD(enableOfdChannel)
    RVK10_ORBEK50_METHOD(writeSalesNotice)
    RVK10_ORBEK50_METHOD(parseMarkingCode)
    RVK10_ORBEK50_METHOD(printPixelBuffer)
    RVK10_ORBEK50_METHOD(uploadPixelBuffer)
    RVK10_ORBEK50_METHOD(uploadPixelBufferCliche)
    RVK10_ORBEK50_METHOD(uploadPixelBufferMemory)
    RVK10_ORBEK50_METHOD(downloadPixelBuffer)
    RVK10_ORBEK50_METHOD(userMemoryOperation)
    RVK10_ORBEK50_METHOD(callScript)
    RVK10_ORBEK50_METHOD(beginMarkingCodeValidation)
    RVK10_ORBEK50_METHOD(cancelMarkingCodeValidation)
    RVK10_ORBEK50_METHOD(getMarkingCodeValidationStatus)
    RVK10_ORBEK50_METHOD(acceptMarkingCode)
    RVK10_ORBEK50_METHOD(declineMarkingCode)
    RVK10_ORBEK50_METHOD(checkMarkingCodeValidationsReady)
    RVK10_ORBEK50_METHOD(clearMarkingCodeValidationResult)
    RVK10_ORBEK50_METHOD(pingMarkingServer)
    RVK10_ORBEK50_METHOD(getMarkingServerStatus)
#undef RVK10_ORBEK50_METHOD
    Utils::Encodings::Encoding getAttributesEncoding() const override { return Utils::Encodings::CP866; }
    // Certification mode: the application's switch, and the register in its special mode
    // (orbek50_fiscal_printer_identity.cpp).
    bool isCertification() override;
    // What the assistant, the monitoring record and the reading of output parameters ask of
    // the device (orbek50_fiscal_printer_monitoring.cpp).
    void getStateForAssistant(bool &shiftOpened, bool &documentOpened) override;
    Monitoring::DeviceSettings getMonitoringDeviceSettings() override;
    void readOutputPropertyEvent(int id) override;
    void init(int model, Ports::AbstractPort *port, const KKTParameter *parameters, const unsigned char *settingsTemplate) override;
    // The model's settings description (the settings catalogue's) with the register's template
    // settings merged in, or null.
    const char *getGuiParameters() const override;
    const KKTParameter *getParameters() const override { return m_parameterTable; }
    // The template's registers as UTF-8 JSON, a copy the caller frees.
    char *getGuiPatternQueries() const override;
    bool validateMergePositionsSupport(std::wstring &reasons, bool collectAll) override;
    void checkMergePositionsSupport() override;
    void enableAutoCliche() override {}
    void disableAutoCliche() override {}
    std::wstring getSerialNumber() override { return m_serialNumber; }
    int getDeviceModel() override { return m_identifiedModel ? m_identifiedModel : m_requestedModel; }
    Platform getDevicePlatform() override { return Platform50; }
    librvk_port getPortType() override;
    int getPortSubType() override;

    // The channel transports, made on first use.
    Orbek50LowTransport *lowTransport() const { return m_low.get(); }
    Orbek50LowTransport *transport() const { return m_low.get(); }
    Orbek50TrAppTransport *trApp();
    Orbek50FiscalTransport *fiscal();
    Orbek50SystemTransport *system();
    Orbek50MiniPosTransport *miniPos();
    Orbek50BootTransport *boot();
    Orbek50SimpleTransport *simple(int channel);

    // One command on a channel as the link brings the device up: the answer's fields. Link
    // failures and device result codes become driver errors (no answer: 2; the link lost with
    // AutoReconnect off: 241; unknown receiver or protocol version: 11; a device code: its
    // conversion, and for the bare "not allowed now" codes the reason the status gives), without
    // the recovery of query().
    std::vector<std::string> runCommand(Orbek50AppTransport *channel, const std::vector<unsigned char> &command,
                                        int timeoutMs = 0, int flags = 0);
    // Called inside a catch block: rethrows the link failure being handled as the driver error
    // it stands for (no answer, or a port to be reopened: 2; the link lost: 241; an unknown
    // receiver or protocol version: 11), after forgetting the cached attributes for the first
    // three when `forgetCached`. Any other exception goes on as it is.
    [[noreturn]] void rethrowLinkFailure(bool forgetCached);
    // The packet limit of a channel as the device reports it, or defaultSize.
    // The packet limit the register gives for a channel (1 to MaxPacketSize; error 5 for any
    // other answer), or defaultSize when it gives none.
    int getSubSystemMaxPacketSize(int channel, int defaultSize);
    // The largest packet a frame of the link can carry (its length field has 16 bits).
    static constexpr int MaxPacketSize = 65535;

    // The command layer (orbek50_fiscal_printer_commands.cpp).
    Orbek50AppTransport *channelById(int channel);
    Fields doQueryCommon(Orbek50AppTransport *channel, char group, char command, const Fields &fields,
                         unsigned spare = 0, int timeout = -1, int flags = 0, bool hideFields = false);
    Fields queryFiscal(char group, char command, const Fields &fields = {}, unsigned spare = 0, int timeout = -1,
                       int flags = 0, bool hideFields = false);
    Fields querySystem(char group, char command, const Fields &fields = {}, unsigned spare = 0, int timeout = -1,
                       int flags = 0, bool hideFields = false);
    Fields queryMiniPos(char group, char command, const Fields &fields = {}, unsigned spare = 0, int timeout = -1,
                        int flags = 0, bool hideFields = false);
    Fields queryTrApp(char group, char command, const Fields &fields = {}, unsigned spare = 0, int timeout = -1,
                      int flags = 0, bool hideFields = false);
    Utils::CmdBuf queryBoot(char group, char command, const Utils::CmdBuf &data, int timeout = -1, int flags = 0);
    Utils::CmdBuf query(Orbek50AppTransport *channel, const Utils::CmdBuf &command, int timeout, int flags);
    static Fields parseBuff(const Utils::CmdBuf &answer);
    static Utils::CmdBuf commandBuffer(char group, char command, const Fields &fields);
    void printCommand(bool isAnswer, char group, char command, const Fields &fields, bool showFields);
    Fields doRunCommand(int channelId, char group, char command, const Fields &fields, int &errorCode, int timeout,
                        bool noAnswer, bool noThrow);
    Status doGetStatusBytes();
    void resetCachedAttrubutes();
    // Forgets what holds from one registration to the next (the registration parameters, the
    // format versions, the storage's own version and execution, whether its queries are
    // emulated): at open and close, on a lost connection, and before any command that may
    // register, replace the storage, change settings or run the register's own code.
    void forgetRegistrationData();
    // The storage's format versions answer (34h) and its highest format (3Ah), read once per
    // registration.
    // The kept data are shared with the updater's thread: they are read and kept under their own
    // lock, never held while the register is asked, and handed out as copies.
    Fields storageFormatVersions();
    std::uint32_t storageHighestFormat(std::uint32_t storageFormat);
    // An answer that stays the same until the storage is replaced or the register flashed or
    // initialised again (the storage's version 43h and execution 23h;5, the firmware versions
    // 22h, the serial number and model name 21h), read once; keyed by its command.
    Fields keptAnswer(const std::string &key, const std::function<Fields()> &read);
    void setUpdateTID(std::uint64_t threadId) override { updateThreadId = threadId; }
    // The memo of pure query answers lives from the outermost call's beginning to its end.
    void methodCallBegins() override;
    void methodCallEnds() override;

    // Device errors (orbek50_fiscal_printer_errors.cpp).
    Utils::CmdBuf processError(int code, Orbek50AppTransport *channel, const Utils::CmdBuf &command, int timeout,
                               int flags);

    // Clock, operator and drawer (orbek50_fiscal_printer_clock.cpp).
    static std::int64_t convertDateTimeToUnix(const std::string &text, bool ignoreSeconds);
    static int ecrFfdVersionToDriver(const std::wstring &text);
    bool syncTime();
    void sendDriverVersion();
    void doOperatorLogin(const std::wstring &name, const std::wstring &vatin, bool onlyRemember);
    // The settings the driver keeps for the device (orbek50_fiscal_printer_json_settings.cpp): the
    // file's path (empty when the serial number names none), load (defaults added, then saved),
    // save, one key read, written (saved by the next save) or removed, and all of them removed.
    std::string tablesFilePath();
    Json::Value readJsonSetting(int number);
    void loadJsonSettings();
    void saveJsonSettings();
    void writeJsonSetting(int number, const Json::Value &value);
    void removeJsonSetting(int number);
    void removeJsonSettings();
    void resetJsonSettings();
    // The register's description of its firmware (system command 22h 41h, read in pieces of
    // 1024 characters), or null when it has none or it is no JSON.
    Json::Value doGetJsonFwConfig();
    void doOpenDrawer(int onTime);
    const std::wstring &currentOperatorName() const { return operatorName; }
    const std::wstring &currentOperatorVatin() const { return operatorVatin; }

    // Status, counters and identification (orbek50_fiscal_printer_status.cpp).
    void doGetStatus(Utils::Properties &output);
    bool isDrawerOpened();
    std::uint64_t doGetPrinterStatus();
    std::vector<std::wstring> doGetFirmwareVersionList();
    static std::vector<std::wstring> firmwareVersionsOf(const Fields &answer);
    std::int64_t doGetDateTime(bool clockFaultIsZero);
    void doGetCounters(int *shiftNumber, int *documentNumber, int *receiptNumber);
    Fields getShiftCounters(int receiptType);
    std::pair<std::wstring, std::wstring> doGetDeviceInfo();
    // The serial number and model name of the 21h answer (the serial number also kept).
    std::pair<std::wstring, std::wstring> deviceInfoOf(const Fields &answer);
    std::wstring doGetSerial();
    Utils::Number doReadUserNumberWithScript(unsigned short code);
    std::wstring doReadUserStringWithScript(unsigned short code);
    Fields doRunUserScript(const std::string &id, const Utils::CmdBuf &args, int timeout);
    std::pair<std::uint64_t, int> getPaperInfo(int font);
    int getDefaultFont();
    static int receiptTypeOfDocument(unsigned documentCode);

    // The data query (orbek50_fiscal_printer_data_query.cpp, orbek50_fiscal_printer_device_info.cpp):
    // selectors as device codes (errors 48, 60 and 59 for values without one).
    static int receiptCodeOf(unsigned receiptType);
    static int paymentCodeOf(unsigned paymentType);
    static int departmentCodeOf(unsigned department);
    // One item of the device information list (system channel).
    Fields deviceInfoItem(const char *item);
    // The information branches of the data query; false for a data type they do not answer.
    bool queryDeviceInfo(int type, const Utils::Properties &input, Utils::Properties &output);
    void queryMcuInfo(Utils::Properties &output);

    // Documents (orbek50_fiscal_printer_document.cpp).
    void doOpenShift(bool preItems, bool postItems, bool electronically, const Status *status,
                     const Utils::Property *additionalAttribute, const Utils::Property *additionalData,
                     const Utils::Properties *input, Utils::Properties *output);
    void doBeginDocument(int documentCode, bool noDriverHeader, const Status *status, int flags, int taxationSystem);
    void doEndDocument(bool electronically, bool add8, int baseFlags, bool postItems);
    void doCancelDocument(bool ignoreClosed);
    Status doContinuePrintIfNeeded(const Status &status, bool *finished = nullptr);
    Status doContinuePrintIfNeeded();
    // A document whose ending failed with `error`: throws where it does not count as done. True
    // when it counts as done with no document left open, the register's last one taken for it.
    bool doCheckDocumentPrintResult(const Utils::Exception &error);
    void cacheDocumentNumber();
    Utils::CmdBuf doGetFNStatus();
    unsigned lastFNDocumentNumber();
    int receiptType() const { return currentReceiptType; }
    unsigned documentNumberCache() const { return cachedDocumentNumber; }

    // Positions, payments, taxes and the total (orbek50_fiscal_printer_items.cpp,
    // orbek50_fiscal_printer_receipt.cpp).
    static void checkSum(const Utils::Number &sum);
    static void checkTaxSum(const Utils::Number &sum);
    static void checkQuantity(const Utils::Number &quantity);
    static void checkExciseSum(const Utils::Number &sum);
    void immediatelyRegistration(const Utils::Properties &input, Utils::Properties &output,
                                 const Utils::Properties &user, bool merged);
    bool isCorrectionReceiptOpened() const;
    void addTimeZoneToSalesNoticeIfNeeded();
    // Merging of positions on the printed receipt: on for the receipt or by the driver setting.
    bool mergingOn() const { return mergePositions || settings().MergeReceiptItems != 0; }
    // Merges the buffered positions and registers them for the paper, then prints the texts
    // deferred after the positions.
    void registrationItemsFromBuffer();
    unsigned bufferedPositions() const { return receiptItems.count(); }
    // A marking code's bytes as the device takes them (a leading group separator dropped).
    static Utils::CmdBuf markingCodeBytes(const Utils::Property &code);
    // Tag 1291 of a fractional quantity "n/d" (error 17 unless 0 < n < d).
    static Utils::CmdBuf fractionalQuantity(const std::wstring &text);
    void beginMarkedPosition(const Utils::Property &code, int form, const Utils::Property &mode,
                             const Utils::Property &status, const Utils::Property *codeType,
                             const Utils::Property *productId, bool merged);
    void doTotal(const Utils::Number &sum);
    void doPayment(const Utils::Number &sum, int paymentType);
    void doTax(int taxType, const Utils::Number &sum);
    const std::map<int, Utils::Number> &receiptPayments() const { return paymentSums; }

    // Fiscal attributes (orbek50_fiscal_printer_attributes.cpp).
    static Utils::CmdBuf moneyNumber(const Utils::Number &sum);
    void writeTagValue(int tag, const Utils::CmdBuf &value, bool printable);
    void writeUserTagValue(int number, const Utils::CmdBuf &value, bool printable);
    void writeUserAttributes(const Utils::Properties &user);
    void writeFNTags(const Utils::Properties &input, Utils::Properties &output);

    // The fiscal storage's serial number and its raw commands (orbek50_fiscal_printer_reports.cpp).
    std::wstring doGetFNSerial();
    // Restarts the device and waits (at most a minute) until it answers again.
    void doRebootWithWait();
    Utils::CmdBuf runFNCommand(unsigned char command, const Utils::CmdBuf &data, int timeout);

    // Printing (orbek50_fiscal_printer_printing.cpp).
    void doPrintText(const std::wstring &text, int attributes, bool storeInJournal);
    void doPrintCliche(int part);
    // The number of cliche picture slots of the device.
    int doClichePicturesCount();
    // The first slot of the picture memory that holds no picture; error 50 naming the slots when
    // every one does.
    int firstFreePictureSlot();
    static Utils::CmdBuf convertPictureLineToBuff(const Utils::CmdBuf &pixels);
    void doPrintPictureLine(const Utils::CmdBuf &bits, int repeat, int offset, int width);
    void doPrintPicture(const Utils::Graphic::Image &image, int offset);
    void doPrintLinearBarcodePicture(const Utils::Graphic::Image &image, int offset);
    void doPrintHardwareBarcode(const std::wstring &data, int type, int correction, int version, int scale,
                                int alignment, bool storeInJournal);
    void doPrintText(const Receipt::ItemText &item);
    void doPrintBarcode(const Receipt::ItemBarcode &item);
    void doPrintFormatText(const std::wstring &text);
    // A QR code with the overlay texts laid over it (the device's script "1006").
    void doPrintBarcodeWithOverlay(const Receipt::ItemBarcode &item, int defer);
    // Memory picture files: names that are not numbers are dropped; the others sort by number.
    static bool removeNotNumberPicture(const std::wstring &path);
    static bool sortPictureFile(const std::wstring &a, const std::wstring &b);

    // Deferred items, header and footer lines (orbek50_fiscal_printer_deferred.cpp).
    void doPrintItem(const Receipt::Item &item);
    void doPrintAdditionalCliche(const std::list<std::wstring> &lines);
    bool doPrintPreCliche(bool printCliche);
    bool doPrintPreItems(bool printCliche);
    bool doPrintPostItems(bool printCliche);
    bool doPrintPostCliche(bool printCliche);
    // The content the driver prints around a printed document, in its order.
    void printPreItemsFull();
    void printPostItemsFull();
    void loadAdditionalLines();
    // The additional header and footer lines that older versions kept in the local JSON
    // settings (-1 and -2) are moved into the cache file, where they are kept now.
    void moveOldAdditionalLines();
    // What the local assistant reads of the register, filled at the end of init: serial
    // number, model, firmware, MAC address, UIN and the fiscal storage's serial number.
    void fillAssistantCache(const std::wstring &firmware);
    // After the technological initialisation of a register built into a host terminal: its
    // serial link is tried at the configured speed, 115200 and 57600 until it answers with a
    // known model (at most initReconnectMs), and the speed found becomes the BaudRate setting.
    void restoreSerialLink();
    std::size_t deferredCount(int defer) const;
    const std::list<std::wstring> &headerLines() const { return additionalHeaderLines; }
    const std::list<std::wstring> &footerLines() const { return additionalFooterLines; }
    // Member "ver" of the register's description of its firmware, read by init (0 without one).
    unsigned firmwareGenerationNumber() const { return firmwareGeneration; }

    // Settings and registration parameters (orbek50_fiscal_printer_settings.cpp).
    // The bit field first..last of a value; 0 when last is below first.
    static unsigned fromBitsValue(unsigned value, int first, int last);
    // Whether setting 380 can be read on the model with that control unit version and platform.
    static bool setting380Readable(int model, const std::wstring &componentVersion, int platformCode);
    // A setting's value text converted by its value type and value list (error 11 for a type
    // that has no conversion).
    static Utils::Property *settingValue(const Orbek50SettingDescriptor &descriptor, const std::wstring &text);
    void doReadSettingHigh(unsigned number, Utils::Properties &output);
    // A setting outside the model's table, read by the handle's settings script (error 11 when
    // there is none or it answers null), and the script's JSON value as a setting value.
    Utils::Property *readSettingWithScript(unsigned number);
    static Utils::Property *scriptSettingValue(const Json::Value &value);
    // A setting outside the model's table written through the settings script (error 11 when
    // there is none).
    void writeSettingWithScript(unsigned number, const Utils::Property &value);
    // The register's template (orbek50_fiscal_printer_pattern.cpp), read at initialisation: its
    // settings join the model's table (the table wins), its registers answer the data query.
    void doGetPatternParameters();
    void mergePatternSettings();
    static Orbek50SettingDescriptor patternSettingDescriptor(const Scripting::PatternSettings &setting);
    const Scripting::PatternParameters &pattern() const { return patternParameters; }
    // A data type the template lists as a register, read through the register script.
    void queryPatternRegister(unsigned type, const Utils::Properties &input, Utils::Properties &output);
    // One setting written by number (orbek50_fiscal_printer_settings_write.cpp); with ignoreErrors
    // a driver error ends it silently.
    void doWriteSettingValue(unsigned number, const Utils::Property &value, bool ignoreErrors);
    void doWriteUserDataWithScript(unsigned short code, const Utils::CmdBuf &value);
    // A serial number names a file only when it is letters and digits.
    static bool isSerialFileName(const std::wstring &serial);
    std::wstring settingText(const Orbek50SettingDescriptor &descriptor);
    std::vector<std::wstring> loadCliche(std::wstring *rawText);
    // Writes the cliche lines changed through the settings (orbek50_fiscal_printer_cliche.cpp);
    // true when the device's text was rewritten.
    bool saveCliche();
    Utils::CmdBuf getRegistrationParam(int tag);
    unsigned ffdVersion();
    bool isDebugFirmware();
    const std::map<unsigned, Orbek50SettingDescriptor> &settingsMap() const { return settingDescriptions; }

    // The fiscal storage query by data type (orbek50_fiscal_printer_fn_query.cpp): the registration
    // data types (orbek50_fiscal_printer_fn_registration.cpp); false for a type they do not answer.
    bool queryFNRegistration(int type, const Utils::Properties &input, Orbek50FnOutput &out);
    // The documents and counters (orbek50_fiscal_printer_fn_documents.cpp) and the exchange with the
    // data operator and the marking service (orbek50_fiscal_printer_fn_exchange.cpp).
    bool queryFNDocuments(int type, const Utils::Properties &input, Orbek50FnOutput &out);
    bool queryFNExchange(int type, Orbek50FnOutput &out);
    // A storage document by its number, decoded by its type (extended reading where the storage has it).
    void readFNDocument(std::uint32_t number, Orbek50FnOutput &out);

    // The universal counters (orbek50_fiscal_printer_universal_counters.cpp): the register's layers,
    // state and counter memory read into a set of counters, and the cell of the input's layer values
    // in the cached counters or, without a cache, in counters read for the call.
    void readUniversalCountersLayers(Orbek50UniversalCounters &counters);
    void readUniversalCountersState(Orbek50UniversalCounters &counters);
    void readUniversalCountersMemory(Orbek50UniversalCounters &counters);
    std::pair<Orbek50UniversalCounters, std::uint32_t> universalCounterCell(const Utils::Properties &input,
                                                                           bool quantities);

    // The key update of the fiscal storage (orbek50_fiscal_printer_key_update.cpp): the register's
    // own update, polled until it finishes (its result code) or the time-out (error 425).
    int runDeviceKeyUpdate(bool print, int timeoutMs);
    // The update for the shift-opening report: normal return on success, else the driver error.
    void updateFnmKeys(bool forced, std::wstring *serviceText);
    std::int64_t lastKeyUpdateTime();
    // At shift opening: renews the keys when the storage asks or they are 15 days old, and prints
    // how it went; every printed line is appended to report with a line feed.
    void doReportUpdateFnmKeys(std::wstring &report);
    static void printKeyUpdateFailure(const Utils::Exception &error, const std::wstring &serviceText,
                                      const std::function<void(const std::wstring &, librvk_alignment)> &print);

    // The device services (receipt size, non-fiscal answers, versions, record readers, journal
    // conversion), made with the device object.
    Orbek50DeviceServices &services() { return *m_services; }

    // Pictures in the device memory and the driver's picture store (orbek50_fiscal_printer_pictures.cpp).
    unsigned long doGetPixLineLength();
    // The device's folder of the picture store (error 155 when its serial number names no file).
    std::string pictureStoreFolder();
    void doUploadPicture(const Utils::Graphic::Image &image, int &number, int margin, bool overwrite);
    void doLoadPictureLine(const Utils::CmdBuf &rows, int height, int width, bool first, int number, int margin);
    // The packed rows of a memory slot with its margin and size (error 51 for an empty slot).
    Utils::CmdBuf readPictureSlot(int number, unsigned long &margin, unsigned long &width, unsigned long &height);
    // The next number of the picture store, the picture saved under it, the number as output.
    void storePicture(const Utils::Graphic::Image &image, Utils::Properties &output);
    void printOrDeferPicture(std::unique_ptr<Utils::Graphic::Image> image, int offset, int alignment, int defer);

    // User memory and device scripts (orbek50_fiscal_printer_user_memory.cpp).
    Utils::CmdBuf doReadUserMemoryData(unsigned address, unsigned count);
    void doWriteUserMemoryData(unsigned address, const Utils::CmdBuf &data);
    std::wstring doReadUserMemoryString(unsigned address);
    void doWriteUserMemoryString(unsigned address, const std::wstring &text);

    // Firmware (orbek50_fiscal_printer_firmware.cpp) and the online update
    // (orbek50_fiscal_printer_update.cpp), driven by the updater set for the device (not owned).
    void doFlashFirmware(const Utils::CmdBuf &image, int dataType, bool waitForReboot);
    void doFlashMainFirmware(const Utils::CmdBuf &image, bool reportProgress);
    void restartAfterFlash();
    bool fillDeviceInfo(Updater::IUpdaterBackend::DeviceInfo &info) override;
    void forceUpdate() override;
    void onlineUpdate(bool restartWorker);
    void printPreOnlineUpdateSlip();
    void printPostOnlineUpdateSlip(const std::wstring &version);
    void setUpdaterWorker(IUpdaterWorker *worker) { updaterWorker = worker; }
    // The device's own firmware updater, made anew by every initialisation and not started by
    // the device (null before the first); the device's online update uses it unless another
    // updater was set after the initialisation.
    Updater::UpdaterWorker *firmwareUpdater() { return m_updater.get(); }
    // Service operations (orbek50_fiscal_printer_service.cpp): the beeper, and the device clock
    // set to the host's within the AutoTimeSyncTime threshold (error 218 otherwise).
    void doBeep(int frequency, int duration);
    void doSyncTime();

    // The documents journal (orbek50_fiscal_printer_journal.cpp): the last document of the
    // register's journal, stored in the host's journal after a fiscal document (the variant
    // that ignores errors logs them; IfNeeded stores only a document not kept yet).
    Utils::CmdBuf readLastJournalDocument();
    void writeLastFiscalDocumentToJournal(bool shiftClosed);
    void writeLastFiscalDocumentToJournalIgnoreError(bool shiftClosed);
    void saveLastDocumentInJournalIfNeeded(bool shiftClosed);
    // A GUID text ("{...}" with hyphens and blanks allowed) as its bytes; error 13 otherwise.
    static Utils::CmdBuf guidToArray(const std::wstring &text);

    // Fiscal storage operations (orbek50_fiscal_printer_fn_operations.cpp): error 271 for a
    // control character in an attribute that must be plain text.
    static void checkCodingFNTags(int tag, const Utils::CmdBuf &value);
    // The additional attribute and data of a report, as the two tags given.
    void writeAdditionalTags(const Utils::Properties &input, int attributeTag, int dataTag);

    // The network tunnel through the host (orbek50_fiscal_printer_channels.cpp): made and
    // started once, or stopped and removed.
    void enableEthernetOverDriver(bool on);
    bool hasTunnel() const { return m_tunnel != nullptr; }

    // Marking-code validation (orbek50_fiscal_printer_marking.cpp) by the device's marking
    // engine (owned); without one it answers "not supported".
    void setMarkingImpl(std::unique_ptr<IMarkingImpl> engine);
    // The engine the settings choose (the register's own, or the driver's with the marking server
    // of the register's settings when ValidateMarksWithFnmOnly is on), replacing the previous one.
    void reinitMarkingProc();
    // reinitMarkingProc for initialisation and for the settings that concern marking: a register
    // whose storage or format has no marking server leaves the driver's engine without one (with
    // ValidateMarksWithFnmOnly) and logs it; other errors propagate.
    void chooseMarkingEngine();
    // What the register's change of a setting asks of the driver (writeDeviceSetting): a new
    // marking engine, a new port speed, the data operator's tunnel started or stopped.
    void settingWritten(unsigned number, const Utils::Property &value);
    IMarkingImpl &marking();
    // Error 422 without a code under validation.
    void requireCurrentMarkingCode();
    void changeMarkingTable(const std::function<void(MarkingTable &)> &change);

    // The key update run by the driver (orbek50_fiscal_printer_key_exchange.cpp): the key
    // server is reached through the exchange set for the device (the keys updater's unless another
    // is set; without one: error 11).
    struct KeyServerReply {
        int error = 0;
        std::wstring text;
        Utils::CmdBuf response;
    };
    using KeyServerExchange = std::function<KeyServerReply(const std::wstring &host, unsigned short port,
                                                           const std::wstring &storage, const Utils::CmdBuf &request)>;
    // The exchange the device starts with: one FnmKeysUpdater run per request block.
    static KeyServerExchange fnmKeysUpdaterExchange();
    void setKeyServerExchange(KeyServerExchange exchange);
    std::pair<std::wstring, unsigned short> keyServerAddress(bool useStorageAddress);
    void updateFnmKeysByDriver(bool useStorageAddress, std::wstring *errorText);

    int requestedModel() const { return m_requestedModel; }
    int identifiedModel() const { return m_identifiedModel; }
    bool threadStatusSupported() const { return m_threadStatusSupported; }
    int fiscalMaxPacketSize() const { return m_fiscalMaxPacketSize; }
    int systemMaxPacketSize() const { return m_systemMaxPacketSize; }
    const std::wstring &firmwareConfiguration() const { return m_firmwareConfiguration; }
    const std::wstring &componentVersion() const { return m_componentVersion; }

private:
    // The driver error that explains a refusal (6131h, 613Bh) of `command`, from the status.
    int refusalReason(const std::vector<unsigned char> &command);
    std::vector<std::string> doGetFirmwareVersions();
    void initSteps(int model);
    std::wstring jsonSettingText(int number);
    void writeJsonSettingsFile(const std::string &file);
    // The settings as the file holds them (styled, a tab an indentation level).
    std::string jsonSettingsText() const;
    void loginOperatorIfGiven(const Utils::Properties &input);
    void cashDocument(int tag, const Utils::Properties &input, Utils::Properties &output);
    void reportFiscal(const Utils::Properties &input, bool closeShift);
    void printJournalDocuments(const Utils::Properties &input, bool byShifts);
    void reportSingleCommand(char group, char command, const Fields &fields, int timeout);
    void clearDocumentLists();
    bool hasPreDocumentItems() const { return !additionalHeaderLines.empty() || !preDocumentItems.empty(); }
    bool hasPostDocumentItems() const { return !additionalFooterLines.empty() || !postDocumentItems.empty(); }
    // The cliche's bottom part; a failure is logged and answers false.
    bool printClicheBottom();
    void setAdditionalLines(const Utils::Properties &input, std::list<std::wstring> &lines, const char *cacheKey);
    void writeTagGuarded(int tag, const Utils::CmdBuf &value, bool printable, Utils::Properties &output);
    std::wstring cacheFileName() const;
    void printUpdateSlip(const std::vector<std::pair<std::wstring, bool>> &lines);
    // One attempt to read the firmware version after an update; true when the wait ends.
    bool readVersionAfterUpdate(std::wstring &version);
    IUpdaterWorker *updaterWorker = nullptr;
    std::unique_ptr<Updater::UpdaterWorker> m_updater;
    std::unique_ptr<Updater::UpdaterWorkerLink> m_updaterLink;
    std::unique_ptr<EthernetOverDriver> m_tunnel;
    std::unique_ptr<IMarkingImpl> markingImpl;
    KeyServerExchange keyServerExchange;

    Orbek50Timings m_timings;
    std::unique_ptr<Orbek50LowTransport> m_low;
    std::unique_ptr<Orbek50TrAppTransport> m_trApp;
    std::unique_ptr<Orbek50FiscalTransport> m_fiscal;
    std::unique_ptr<Orbek50SystemTransport> m_system;
    std::unique_ptr<Orbek50MiniPosTransport> m_miniPos;
    std::unique_ptr<Orbek50BootTransport> m_boot;
    std::map<int, std::unique_ptr<Orbek50SimpleTransport>> m_simple;
    std::unique_ptr<Orbek50Logger> m_deviceLog;
    std::unique_ptr<Orbek50DeviceServices> m_services;
    // The open readings of records by their identifier (orbek50_fiscal_printer_records.cpp).
    std::map<std::wstring, std::unique_ptr<AbstractReport>> m_records;
    std::wstring m_lastRecordsIdText;
    // The reading a call names (LIBRVK_PARAM_RECORDS_ID), else the one begun last; error 229
    // when there is none.
    std::map<std::wstring, std::unique_ptr<AbstractReport>>::iterator recordsReader(const Utils::Properties &input);
    const KKTParameter *m_parameterTable = nullptr;
    const unsigned char *m_settingsDescription = nullptr;
    // The description merged with the template settings, NUL-terminated (empty before init).
    std::string m_guiParameters;
    int m_requestedModel;
    int m_identifiedModel = 0;
    std::wstring m_serialNumber;
    bool m_threadStatusSupported = false;
    int m_fiscalMaxPacketSize = 256;
    int m_systemMaxPacketSize = 256;
    int m_miniPosMaxPacketSize = 256;
    std::wstring m_firmwareConfiguration;
    int m_firmwareVersionCode = 0;
    std::wstring m_componentVersion;
    // Held while the link closes, so that a call woken by close() does not close it twice.
    std::mutex m_closeMutex;

    // Device object state (names as every part of the class uses them).
    std::map<int, std::unique_ptr<Orbek50SimpleTransport>> &rawChannels() { return m_simple; }
    std::recursive_mutex queryMutex;
    // Answers to pure queries within one method call (see query()).
    Orbek50QueryMemo m_queryMemo;
    Orbek50QueryMemo::Epoch queryMemoEpoch() const;
    // Set by the firmware updater's thread, read by every caller's.
    std::atomic<std::uint64_t> updateThreadId{0};
    std::unique_ptr<Json::Value> jsonSettings;  // null until loaded
    std::map<int, Utils::CmdBuf> registrationParams;
    std::map<unsigned, Orbek50SettingDescriptor> settingDescriptions;
    Scripting::PatternParameters patternParameters;
    // The universal counters cached on request (empty memory: no cache).
    Orbek50UniversalCounters ucCache;
    // Cliche lines written through the settings and not yet sent, by 0-based line index.
    std::map<int, std::wstring> clicheLines;
    unsigned ffdVersionCache = 0;
    // Kept from one receipt to the next, forgotten by forgetRegistrationData.
    struct RegistrationData {
        std::unique_ptr<Fields> formatVersions;
        std::int64_t highestFormat = -1;
        std::map<std::string, Fields> keptAnswers;
    } m_registrationData;
    // Guards m_registrationData and registrationParams.
    std::mutex m_registrationDataMutex;
    // -1 not known, else whether the last status read tells non-fiscal mode.
    std::atomic<int> m_nonFiscalMode{-1};
    // Set by forgetRegistrationData (from whichever thread): the print geometry (paperInfo,
    // defaultFontCache) is read again by the next command that needs it.
    std::atomic<bool> m_printGeometryStale{false};
    void dropStalePrintGeometry();
    int defaultFontCache = -1;
    // The document read of the fiscal storage: -1 not known yet, 0 the classic command 40h only, 1 the
    // extended command 50h works.
    int extendedDocumentReadState = -1;
    std::map<int, std::pair<std::uint64_t, int>> paperInfo;
    std::list<std::wstring> additionalHeaderLines, additionalFooterLines;
    std::list<std::unique_ptr<Receipt::Item>> preDocumentItems, postDocumentItems, afterPositionsItems;
    std::list<Receipt::ItemText> overlayItems;
    int currentReceiptType = 0;
    bool correctionAcceptsItems = true;
    std::map<int, Utils::Number> paymentSums;
    bool correctionItemRecorded = false;
    Utils::Number correctionItemSum;
    bool receiptElectronically = false;
    bool omitPaymentObject = true;
    bool markingCodesRegistered = false;
    bool salesNoticeMarkPending = false;
    Utils::CmdBuf electronicPaymentInfo;
    std::wstring operatorName, operatorVatin;
    int receiptTimeZone = -1;
    // "ver" of the device's JSON firmware configuration; 0 while the configuration is not read.
    // Member "ver" of the register's firmware description (0 without one).
    unsigned firmwareGeneration = 0;
    bool mergePositions = false;
    Scripting::ReceiptItems receiptItems;
    unsigned cachedDocumentNumber = 0;
};

}
