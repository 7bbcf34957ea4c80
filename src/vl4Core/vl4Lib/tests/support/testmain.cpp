#include <gtest/gtest.h>

#include <QApplication>

// Test executables run inside a Qt application object, so that event loops,
// futures with context objects and the SQL and network modules behave as in
// the program; without a display they use the offscreen platform.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Velmora"));
    QCoreApplication::setApplicationName(QStringLiteral("Velmora Kitchen Tests"));
    return RUN_ALL_TESTS();
}
