#pragma once
// The Qt libraries the driver can make resident by file name: Qt 4 and Qt 5 core, network, GUI
// and widgets. Each is a loader that binds no function of its library; loading one only keeps
// the library in the process. Nothing on this platform creates them (the settings dialog that
// would want them is refused with error 11), and Debian 12 ships no Qt 4 at all.

#include <string>
#include <vector>

#include "utils/dynamic_library.h"
#include "utils/singleton.h"

namespace Rvk10::Utils {

// A loader of a library that is only made resident: the file names, no functions.
template <typename Self>
class ResidentLibrary : public DynamicLibrary, public Singleton<Self> {
public:
    void loadMethods() override {}
};

class Qt4CoreLibrary : public ResidentLibrary<Qt4CoreLibrary> {
public:
    std::vector<std::wstring> libraryNames() const override { return {L"libQtCore.so.4"}; }
};

class Qt4NetworkLibrary : public ResidentLibrary<Qt4NetworkLibrary> {
public:
    std::vector<std::wstring> libraryNames() const override { return {L"libQtNetwork.so.4"}; }
};

class Qt4GuiLibrary : public ResidentLibrary<Qt4GuiLibrary> {
public:
    std::vector<std::wstring> libraryNames() const override { return {L"libQtGui.so.4"}; }
};

class Qt5CoreLibrary : public ResidentLibrary<Qt5CoreLibrary> {
public:
    std::vector<std::wstring> libraryNames() const override { return {L"libQt5Core.so.5"}; }
};

class Qt5NetworkLibrary : public ResidentLibrary<Qt5NetworkLibrary> {
public:
    std::vector<std::wstring> libraryNames() const override { return {L"libQt5Network.so.5"}; }
};

class Qt5GuiLibrary : public ResidentLibrary<Qt5GuiLibrary> {
public:
    std::vector<std::wstring> libraryNames() const override { return {L"libQt5Gui.so.5"}; }
};

class Qt5WidgetsLibrary : public ResidentLibrary<Qt5WidgetsLibrary> {
public:
    std::vector<std::wstring> libraryNames() const override { return {L"libQt5Widgets.so.5"}; }
};

}
