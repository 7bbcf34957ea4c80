#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QTemporaryDir>

// Device tests run inside a Qt application object (event loops, futures with
// context objects, sockets, images and rich text behave as in the program);
// without a display they use the offscreen platform. Every test process gets
// folders of its own for settings, data and cache.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    if (home.isValid()) {
        qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toLocal8Bit());
        qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toLocal8Bit());
        qputenv("XDG_CACHE_HOME", home.filePath(QStringLiteral("cache")).toLocal8Bit());
    }
    QGuiApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Velmora"));
    QCoreApplication::setApplicationName(QStringLiteral("Velmora Kitchen Device Tests"));
    return RUN_ALL_TESTS();
}
