// Starts as the program does (the renderer chosen, then the application
// object on the X display named by DISPLAY), then makes what any part of a
// program might make beside its windows: an offscreen surface and an OpenGL
// context on it. Prints what that gave and which OpenGL driver files the
// process holds mapped then:
//   PROBE software=<0|1> context=<0|1> driver=<file,file,...>
#include "graphicschoice.h"

#include <QFile>
#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <cstdio>

int main(int argc, char* argv[])
{
    const bool software = GraphicsChoice::apply();
    QGuiApplication app(argc, argv);
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext context;
    const bool made = context.create();
    if (made && context.makeCurrent(&surface))
        context.doneCurrent();

    QFile maps(QStringLiteral("/proc/self/maps"));
    QSet<QString> driver;
    if (maps.open(QIODevice::ReadOnly)) {
        static const QRegularExpression file(QStringLiteral("[^/ ]*(GLX_mesa|EGL_mesa|_dri\\.so|gallium|llvmpipe)[^/ ]*$"));
        for (const QByteArray& line : maps.readAll().split('\n')) {
            const QRegularExpressionMatch match = file.match(QString::fromLocal8Bit(line).trimmed());
            if (match.hasMatch())
                driver.insert(match.captured(0));
        }
    }
    QStringList names(driver.begin(), driver.end());
    names.sort();
    std::printf("PROBE software=%d context=%d driver=%s\n", int(software), int(made), qPrintable(names.join(u',')));
    return 0;
}
