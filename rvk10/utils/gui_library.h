#pragma once

#include "utils/dynamic_library.h"
#include "utils/singleton.h"

namespace Rvk10::Utils {

// The settings dialog library of the driver (not used on this platform: showing the dialog
// is refused with error 11).
class GUILibrary : public DynamicLibrary, public Singleton<GUILibrary> {
public:
    using ShowProperties = int (*)(void *, int, void *, const char *);

    void loadMethods() override;
    std::vector<std::wstring> libraryNames() const override { return {L"librvk10_gui.so"}; }
    int showProperties(void *handle, int flags, void *parent, const std::string &settings);

private:
    ShowProperties m_showProperties = nullptr;
};

}
