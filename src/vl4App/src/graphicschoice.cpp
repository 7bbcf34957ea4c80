#include "graphicschoice.h"

#include "utils/logmessage.h"

#include <QDir>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <unistd.h>

namespace GraphicsChoice {

bool wantsSoftwareRenderer(const QProcessEnvironment& env, const QString& driFolder)
{
    // Named by the user, it is chosen here as well: what asks which graphics
    // interface the windows use (the start's preloading of OpenGL) learns it
    // only from the choice made in code, not from the variable.
    if (env.value(QStringLiteral("QT_QUICK_BACKEND")) == QLatin1String("software"))
        return true;
    if (!env.value(QStringLiteral("QT_QUICK_BACKEND")).isEmpty() ||
        !env.value(QStringLiteral("QSG_RHI_BACKEND")).isEmpty())
        return false;
    const QStringList nodes = QDir(driFolder).entryList({QStringLiteral("renderD*")}, QDir::System | QDir::Files);
    for (const QString& node : nodes) {
        const QByteArray path = QFile::encodeName(QDir(driFolder).filePath(node));
        if (::access(path.constData(), R_OK | W_OK) == 0)
            return false;
    }
    return true;
}

bool apply()
{
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!wantsSoftwareRenderer(env, QStringLiteral("/dev/dri"))) {
        // Logged as well: a start that draws through the graphics interface
        // (a render thread, and the OpenGL driver's threads) is told apart in
        // the log from one that draws in software.
        if (!env.value(QStringLiteral("QT_QUICK_BACKEND")).isEmpty() ||
            !env.value(QStringLiteral("QSG_RHI_BACKEND")).isEmpty())
            VL_LOG_INFO("[MAIN] op=choose-renderer status=ok renderer=rhi msg=named by QT_QUICK_BACKEND or QSG_RHI_BACKEND");
        else
            VL_LOG_INFO("[MAIN] op=choose-renderer status=ok renderer=rhi msg=a graphics processor can be opened");
        return false;
    }
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    // Nothing else makes an OpenGL context either (a stray QOpenGLContext or
    // QOffscreenSurface, a widget window that asks whether it may draw
    // through OpenGL): the X11 platform loads no OpenGL integration, so the
    // OpenGL driver (Mesa's GLX library and its software rasteriser, with its
    // threads) stays out of the process. Set before the application object
    // exists, which reads it. A value the user set stays.
    if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
    if (env.value(QStringLiteral("QT_QUICK_BACKEND")) == QLatin1String("software"))
        VL_LOG_INFO("[MAIN] op=choose-renderer status=ok renderer=software msg=named by QT_QUICK_BACKEND");
    else
        VL_LOG_INFO("[MAIN] op=choose-renderer status=ok renderer=software msg=no graphics processor can be opened");
    return true;
}

void settleBackend()
{
    // A window made and dropped before any other thread of Qt Quick runs:
    // making it resolves the backend and makes the render loop for it. It
    // is never shown, so nothing is drawn.
    QQuickWindow window;
    const QString backend = QQuickWindow::sceneGraphBackend();
    VL_LOG_INFO("[MAIN] op=settle-renderer status=ok backend=", backend.isEmpty() ? QStringLiteral("rhi") : backend);
}

bool drawsWithOpenGL()
{
    if (QQuickWindow::sceneGraphBackend() == QLatin1String("software"))
        return false;
    return QQuickWindow::graphicsApi() == QSGRendererInterface::OpenGL;
}

} // namespace GraphicsChoice
