#pragma once

#include <memory>
#include <string>
#include <vector>

#include "fiscal_printer/path.h"
#include "services/updater_backend.h"
#include "utils/cmdbuf.h"
#include "utils/routine.h"

namespace Rvk10::Ports {
class TcpPort;
}
namespace Rvk10::Utils::Threading {
class Thread;
}

namespace Rvk10::FiscalPrinter::Updater {

// The update server of the settings file: "updater" -> "host" (and "port", 17043 when absent);
// host and port stay as they are when the file is missing or no JSON.
void updaterHost(std::wstring &host, int &port);
// The settings file: $RVK10_GLOBAL_SETTINGS, else /etc/rvk10/global_settings.json.
std::string updaterSettingsFile();
// The images' AES-256 key and vector: "updater" -> "key" and "iv" of the settings file (hex),
// else the defaults the update server shares.
void updaterCipher(std::vector<unsigned char> &key, std::vector<unsigned char> &iv);
filesystem::path getUpdateJson(const std::wstring &id);
filesystem::path getUpdateCon(const std::wstring &id);

// Connects the device to the firmware update server: a thread ("UPDATER", not started by
// default) registers the device, keeps the image the server sends in the cache and, when the
// server orders it, makes the device update at once. The device's update calls back for the
// image and for the progress reports.
class UpdaterWorker : public Utils::Threading::Routine {
public:
    static constexpr int DefaultPort = 17043;
    static const char *const DriverVersion;

    explicit UpdaterWorker(IUpdaterBackend *backend);
    ~UpdaterWorker() override;

    void start();
    void stop();

    // A connected port to the server; error 2 without a configured server.
    Ports::TcpPort *connect();
    // One HTTP POST; the status (-1 without a server, 0 for an answer that is no HTTP), and the
    // body of a 200 or 201 answer. The port, given or made, is deleted.
    int post(const std::string &path, const std::string &body, std::string &answer, Ports::TcpPort *port = nullptr);

    bool isNeedUpdateFW(const std::wstring &id);
    // The cached image decrypted and unpacked; false (logged) when it is missing, does not
    // unpack or does not match the checksum the server sent with it.
    bool getFW(const std::wstring &id, Utils::CmdBuf &image);
    void startUpdate(const std::wstring &id);
    void sendUpdateStatus(const std::wstring &id, double fraction, const std::wstring &message);
    void finishUpdate(bool error, const std::wstring &id, const std::wstring &message);

    void thread_routine() override;

    // The longest answer of the server that is read.
    static constexpr std::size_t MaxAnswerSize = 256u * 1024u * 1024u;

private:
    void postStatus(const std::string &json);
    // Decrypts and unpacks an image as the server sent it (after Base64).
    static bool unpack(const Utils::CmdBuf &encrypted, Utils::CmdBuf &image);

    std::unique_ptr<Utils::Threading::Thread> m_thread;
    IUpdaterBackend *m_backend;
};

}
