#include "utils/gui_library.h"

namespace Rvk10::Utils {

void GUILibrary::loadMethods()
{
    m_showProperties = loadMethod<ShowProperties>("librvk_gui_show_properties");
}

int GUILibrary::showProperties(void *handle, int flags, void *parent, const std::string &settings)
{
    return m_showProperties(handle, flags, parent, settings.c_str());
}

}
