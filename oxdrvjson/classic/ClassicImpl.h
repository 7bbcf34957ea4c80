#pragma once
// The state behind one classic interface: the named properties, the device
// context of the register, the logger, the dapi contexts and what the tag and
// marking-code operations keep between calls; and the operations that read
// input properties, run register commands and write the answers into output
// properties. Operations report failures by exception; the facade turns them
// into result codes.

#include "classic/Property.h"
#include "classic/PropertyNotificator.h"
#include "classic/classic_interface.h"
#include "dapi/dapi.h"
#include "printerprotocol/BaseResponse.h"
#include "printerprotocol/DefaultPasswords.h"
#include "printerprotocol/HaldenFiscalPrinter.h"
#include "printerprotocol/tlv/TlvValues.h"

#include <spdlog/logger.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace kkt_driver {

class classic_interface::Impl {
public:
    // The kinds of value a tag is built from (TagType).
    enum TagTypes : int {
        ttByte = 0, ttUint16 = 1, ttUint32 = 2, ttVLN = 3, ttFVLN = 4, ttBitMask = 5, ttUnixTime = 6, ttString = 7,
        ttSTLV = 8, ttByteArray = 9
    };

    // The observer of this object's property writes.
    class classic_notificator final : public oxdrv::PropertyNotificator {
    public:
        explicit classic_notificator(Impl* impl);
        void changed(std::string_view name) override;
        void touched(std::string_view name) override;
        bool is_set_by_user(std::string_view name) override;

    private:
        Impl* impl_;
        std::unordered_set<std::string> touchedNames_;
    };

    // Puts an int property back to the value it had when the holder was made.
    template <class P>
    class TypeHolder {
    public:
        explicit TypeHolder(P& property) : property_(property), saved_(property.get()) {}
        ~TypeHolder() { property_.set(saved_); }
        TypeHolder(const TypeHolder&) = delete;
        TypeHolder& operator=(const TypeHolder&) = delete;

    private:
        P& property_;
        std::remove_cvref_t<decltype(std::declval<P&>().get())> saved_;
    };

    struct dapi_deleter {
        void operator()(dapi_fr_context* context) const noexcept;
    };
    struct dapi_crpt_context_deleter {
        void operator()(dapi_crpt_exchange_context* context) const noexcept;
    };
    struct dapi_crpt_interpreter_context_deleter {
        void operator()(dapi_crpt_interpreter_context* context) const noexcept;
    };

    Impl(const std::string& name, classic_interface* owner);
    ~Impl();
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    // Connection
    void Connect();
    void Disconnect();
    void FindDevice();
    void Set_ConnectionURI(const std::string& uri);
    void updateConnectionURIRelatedProperties();
    void updateConnectionURI();

    // Device status
    void GetECRStatus();
    void fillPrinterFlagsProperties(std::uint16_t flags);
    std::uint8_t printingFlags() const;
    void GetDeviceMetrics();
    void GetCashReg();
    void ReadModelParamValue();
    void WaitForPrinting();

    // Sessions and fiscal storage
    void OpenSession();
    void FNBeginOpenSession();
    void FNBeginCloseSession();
    void FNCloseSession();
    void PrintReportWithoutCleaning();
    void FNGetStatus();
    void FNGetVersion();
    void FNGetExpirationTime();
    void FNGetCurrentSessionParams();
    void FNGetImplementation();
    void autoOpenSession();

    // Device tables
    void ReadTable();
    void WriteTable();

    // Results and errors
    void checkResult(const oxdrv::BaseResponse& answer);
    int handleException(const oxdrv::BadCommandResultException& e, const char* method);
    int handleException(const std::exception& e, const char* method);
    int handleException(const char* method);
    [[noreturn]] void invalidArg(std::string_view name);
    [[noreturn]] void notImplemented();
    static void dapi_log_message(void* user, int level, const char* text, std::size_t length);

    // Receipts and cash
    void OpenCheck();
    void OpenCheckNDS20();
    void FNOpenCheckCorrection();
    void FNOpenCheckCorrectionNDS20();
    void FNOperation();
    void CheckSubTotal();
    void FNCloseCheckEx();
    void CancelCheck();
    void CashIncome();
    void CashOutcome();
    void FNGetFiscalizationResult();

    // Fiscal tags
    std::unique_ptr<oxdrv::tlv::AbstractTLV> genTlv();
    void FNSendTag();
    void FNSendTagOperation();
    void FNSendTLV();
    void FNSendTLVOperation();
    void FNBeginSTLVTag();
    void FNAddTag();
    void FNSendSTLVTag();
    void FNSendSTLVTagOperation();
    void FNRequestRegistrationTLV();

    // Marking codes
    void FNCheckItemBarcode();
    void FNCheckItemBarcode2();
    void FNCheckItemBarcodeCrpt();
    void FNSendItemBarcode();
    void FNAcceptMarkingCode();
    void FNAcceptMakringCode();
    void FNDeclineMarkingCode();
    static int crpt_ban_reason_to_drv_error(long long ground);

    // Printing
    void PrintStringWithFont();
    void doPrintStringWithWrap(int font);
    void GetFontMetrics();
    void FeedDocument();
    void ContinuePrint();
    void FinishDocument();
    void PrintBarCode();
    void Print2DBarcode();
    void LoadAndPrint2DBarcode();
    void LoadGraphics512();
    void PrintGraphics512();
    void Set_BarCode(const std::string& value);
    void Set_LineDataHex(const std::string& value);

    // The executor after the auto-reconnect step ("link").
    oxdrv::NativeFiscalPrinter& link();
    // Runs a password command built with the current password and checks its answer.
    template <class Command, class... Args>
    typename Command::Fields run(Args&&... args)
    {
        auto answer = link().executeCommand<Command>(std::forward<Args>(args)...);
        checkResult(answer);
        return answer;
    }
    // Runs a command built by the caller and checks its answer.
    template <class Command>
    typename Command::Fields send(const Command& command)
    {
        oxdrv::NativeFiscalPrinter& printer = link();
        std::lock_guard lock(printer.protocol().mutex);
        auto answer = printer.protocol().execute(command);
        checkResult(answer);
        return answer;
    }
    void applyServerInfo(const oxdrv::MarkingServerInfo& info);

    classic_interface* owner;
    classic_notificator notificator;
    std::shared_ptr<spdlog::logger> logger;
    std::unique_ptr<oxdrv::HaldenFiscalPrinter> device;

#include "classic/ClassicPropertyMembers.inc"

    // Property observers; nothing in the library installs them.
    std::function<void(const std::string&)> propertyChanged;
    std::function<void(const std::string&)> propertyTouched;
    bool resetSetByUser = false;
    std::unique_ptr<oxdrv::tlv::Stlv> openStlv;
    std::vector<oxdrv::tlv::Stlv*> stlvList;
    bool markedItem = false;
    bool errorDescriptionEnabled = true;
    bool errorDescriptionValid = false;
    std::unordered_map<std::string, std::shared_ptr<dapi_crpt_interpreter_context>> codeCheckAnswers;
    Impl* dapiLogSlot;
    std::unique_ptr<dapi_fr_context, dapi_deleter> dapi;
    std::unique_ptr<dapi_crpt_exchange_context, dapi_crpt_context_deleter> crpt;
};

} // namespace kkt_driver
