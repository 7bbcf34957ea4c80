#pragma once

#include <QString>
#include <QStringList>

namespace KktPrintingShared {

// A register driver's shared library, opened by its file name the first time
// a register of its maker needs it rather than linked into the program: the
// terminal starts without the driver libraries and the libraries they pull
// in, and one without such a register never loads them. The name is looked
// up as for a linked library (LD_LIBRARY_PATH, the program's run path, the
// system's folders). The library stays loaded to the end of the process: its
// handles and threads may outlive any owner. A driver's table of the
// library's functions derives from it and resolves them in its constructor.
class DriverLibrary
{
public:
    DriverLibrary(const DriverLibrary&) = delete;
    DriverLibrary& operator=(const DriverLibrary&) = delete;

    // Opened, with every function asked for found.
    bool isLoaded() const { return m_handle && m_missing.isEmpty(); }
    // Why it is not loaded (the dynamic linker's words, or the names it
    // lacks); empty when it is.
    QString reason() const;
    // What each call of a register fails with while it is not loaded.
    QString failureText() const;

protected:
    explicit DriverLibrary(const char* fileName);
    ~DriverLibrary() = default;

    // Sets `function` to the library's function of that name; a name the
    // library lacks leaves it null and the library unusable.
    template <typename Function>
    void resolve(Function& function, const char* name)
    {
        function = reinterpret_cast<Function>(symbol(name));
    }

private:
    void* symbol(const char* name);

    QString m_fileName;
    void* m_handle = nullptr;
    QString m_openError;
    QStringList m_missing;
};

} // namespace KktPrintingShared
