#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

// Test executables run inside a Qt application object, so that event loops,
// futures with context objects and the SQL and network modules behave as in
// the program; without a display they use the offscreen platform.
//
// Every test process gets folders of its own for settings, data and cache:
// CTest runs the cases as parallel processes, and a QSettings file or a store
// in the user's folders would otherwise be shared between them.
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
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Velmora"));
    QCoreApplication::setApplicationName(QStringLiteral("Velmora Kitchen Tests"));
    return RUN_ALL_TESTS();
}
