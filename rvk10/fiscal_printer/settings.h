#pragma once

#include <string>
#include <vector>

namespace Json {
class Value;
}

namespace Rvk10::FiscalPrinter {

// How one handle reaches its register and treats it; the host gives it as a JSON object.
class Settings {
public:
    Settings();

    void reset();
    // Reads the keys of the JSON text; throws error 9 (the record may then be partly read).
    void parse(const std::wstring &text);
    Json::Value serializeJson() const;
    std::wstring serialize() const;

    bool isHostTerminalModelA() const { return false; }
    bool isHostTerminalModelB() const { return false; }
    bool isHostTerminalModelC() const { return false; }
    bool isHostTerminalModelD() const { return false; }

    std::wstring LibraryPath;
    std::wstring ScriptsPath;
    int Model;
    std::wstring AccessPassword;
    std::wstring UserPassword;
    int Port;
    int BaudRate;
    int Bits;
    int Parity;
    int StopBits;
    std::wstring IPAddress;
    int IPPort;
    std::wstring MACAddress;
    std::wstring ComFile;
    std::wstring UsbDevicePath;
    int OfdChannel;
    bool AutoEnableBluetooth;
    bool AutoDisableBluetooth;
    std::wstring DocumentsJournalPath;
    bool UseDocumentsJournal;
    bool AutoReconnect;
    bool InvertCashDrawerStatus;
    std::wstring RemoteServerAddr;
    int RemoteServerConnectionTimeout;
    bool ValidateMarksWithFnmOnly;
    bool AutoMeasurementUnit;
    int SilentReboot;
    bool AutoTimeSync;
    int AutoTimeSyncTime;
    int MergeReceiptItems;
    int TimeZone;
    int RemoteTimeout;
    bool UseCommodityNameForAdvance;
    // The only servers the register may reach through the driver's network tunnel: the fiscal
    // data operator and the marking-code service, each "host" or "host:port" (empty: none).
    std::wstring OfdAddress;
    std::wstring MarkingServerAddress;
    // The only folder whose files the remote driver server may be sent (empty: none).
    std::wstring RemoteFilesPath;
    // What the scripts of one request may spend: processor time in milliseconds and heap in MiB,
    // and the time by the clock in milliseconds that they may take, waits included.
    int ScriptTimeLimit;
    int ScriptHeapLimit;
    int ScriptRealTimeLimit;

    // One key of the record with the field it lives in.
    struct Key {
        enum Kind { Text, Integer, Flag };
        const wchar_t *name;
        Kind kind;
        std::wstring Settings::*text;
        int Settings::*integer;
        bool Settings::*flag;
    };
    static const std::vector<Key> &keys();
    // Whether a key holds a password (its values are never logged).
    static bool isPasswordKey(const std::wstring &name);
    // The settings JSON text with the password values masked, for the log.
    static std::wstring masked(const std::wstring &text);
};

bool readAsBool(const Json::Value &value, const std::wstring &key, bool defaultValue);
bool readAsBool(const Json::Value &value, const std::wstring &key);
int readAsInt(const Json::Value &value, const std::wstring &key, int defaultValue);
int readAsInt(const Json::Value &value, const std::wstring &key);
std::wstring readAsString(const Json::Value &value, const std::wstring &key, const std::wstring &defaultValue);
std::wstring readAsString(const Json::Value &value, const std::wstring &key);

}
