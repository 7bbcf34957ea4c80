#pragma once

#include <QString>

namespace Kkt {

class Rvk10Library;

// One handle of the first driver library (rvk10), held for the life of its
// owner: created with the object, closed (when open) and destroyed with it.
// The library takes one call at a time per handle, except close(), which
// may come from another thread to end a call that waits on the register.
// The library is loaded with the first handle (Rvk10Library). When it cannot
// be loaded the handle is empty, every call fails with the reason and the
// version reads "не подключена".
class Rvk10Handle
{
public:
    // What one JSON task gave: the library's result (0 success), its answer
    // text (empty on a failure) and the error the handle then holds.
    struct JsonResult
    {
        QString answer;
        int errorCode = 0;
        QString error;
        // The library opened the shift itself for the task (a receipt in a
        // closed shift): the shift's opening report came before its document.
        bool shiftOpened = false;
    };

    // A handle of the process's library.
    Rvk10Handle();
    // A handle of that library, which outlives the handle.
    explicit Rvk10Handle(const Rvk10Library& library);
    ~Rvk10Handle();
    Rvk10Handle(const Rvk10Handle&) = delete;
    Rvk10Handle& operator=(const Rvk10Handle&) = delete;

    // Hands the settings (a JSON text) to the library; false when it refused them.
    bool setSettings(const QString& settingsJson);
    void open();
    void close();
    bool isOpened() const;
    // Runs one JSON task; the error code and text are read after it,
    // whatever its outcome.
    JsonResult processJson(const QString& task);
    int errorCode() const;
    QString errorDescription() const;

    // The version of the process's library.
    static QString version();

private:
    const Rvk10Library& m_library;
    void* m_handle = nullptr;
};

} // namespace Kkt
