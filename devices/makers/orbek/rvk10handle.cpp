#include "devices/makers/orbek/rvk10handle.h"

#include <QObject>

#ifdef VL_HAVE_RVK10
extern "C" {
int librvk_create(void** handle);
void librvk_destroy(void** handle);
const char* librvk_get_version_string();
}
#endif

namespace Kkt {

Rvk10Handle::Rvk10Handle()
{
#ifdef VL_HAVE_RVK10
    librvk_create(&m_handle);
#endif
}

Rvk10Handle::~Rvk10Handle()
{
#ifdef VL_HAVE_RVK10
    librvk_destroy(&m_handle);
#endif
}

QString Rvk10Handle::version()
{
#ifdef VL_HAVE_RVK10
    return QString::fromUtf8(librvk_get_version_string());
#else
    return QObject::tr("не подключена");
#endif
}

} // namespace Kkt
