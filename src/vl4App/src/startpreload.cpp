#include "startpreload.h"

#include "graphicschoice.h"

#include <QImageReader>
#include <QOpenGLContext>
#include <QSslSocket>

StartPreload::StartPreload()
{
    m_libraries = std::thread([] {
        QSslSocket::supportsSsl();
        QImageReader::supportedImageFormats();
    });
    // A context made and dropped at once: making it loads the driver, which
    // stays loaded for the window's own contexts.
    if (GraphicsChoice::drawsWithOpenGL()) {
        m_graphics = std::thread([] {
            QOpenGLContext context;
            context.create();
        });
    }
}

StartPreload::~StartPreload()
{
    waitForGraphics();
    if (m_libraries.joinable())
        m_libraries.join();
}

void StartPreload::waitForGraphics()
{
    if (m_graphics.joinable())
        m_graphics.join();
}
