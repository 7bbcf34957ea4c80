// The register drivers whose driver library cannot be loaded (a broken
// install: a file of the library's name that is no library, found first on
// LD_LIBRARY_PATH): every call of an Orbek or RR-Electro register fails with
// the reason, nothing is sent, nothing crashes, a document task is not left
// in doubt and the version reads "не подключена". The dynamic linker reads
// LD_LIBRARY_PATH once, at the start of a process: the cases run in a child
// process of this program started with it.

#include "devices/kkt/answercodes.h"
#include "devices/makers/orbek/orbekkktdevice.h"
#include "devices/makers/orbek/rvk10handle.h"
#include "devices/makers/orbek/rvk10library.h"
#include "devices/makers/rrelectro/rrelectrodriver.h"
#include "devices/makers/rrelectro/rrelectrokktdevice.h"
#include "devices/makers/rrelectro/rrelectrolibrary.h"

#include "eventloop.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTcpServer>
#include <QTemporaryDir>

namespace {

// Set (to the folder of the broken files) in the child process.
const char* const BrokenLibrariesVariable = "VL_TEST_BROKEN_DRIVER_LIBRARIES";

bool inBrokenInstall()
{
    return qEnvironmentVariableIsSet(BrokenLibrariesVariable);
}

// A register's address on which nothing may arrive.
class QuietRegister
{
public:
    QuietRegister() { m_server.listen(QHostAddress::LocalHost); }
    int port() const { return m_server.serverPort(); }
    bool dialled() const { return m_server.hasPendingConnections(); }

private:
    QTcpServer m_server;
};

// The cases of the child process.
class DriverLibrariesBroken : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!inBrokenInstall())
            GTEST_SKIP() << "runs in the child process of DriverLibraries.ABrokenInstallFailsEveryRegisterCallWithTheReason";
    }
};

void expectTheReason(const QString& text, const char* fileName)
{
    EXPECT_TRUE(text.contains(QStringLiteral("Библиотека драйвера ККТ не загружена"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QLatin1String(fileName))) << text.toStdString();
}

// The register does not connect, and says why.
void expectAFailedConnection(Kkt::IDevice& device, const char* fileName)
{
    QStringList errors;
    QObject::connect(&device, &Kkt::IDevice::error, [&errors](const QString& text) { errors << text; });
    const QFuture<bool> connected = device.kktConnect();
    ASSERT_TRUE(waitFor(connected));
    EXPECT_FALSE(connected.result());
    EXPECT_FALSE(device.isConnected());
    ASSERT_FALSE(errors.isEmpty());
    expectTheReason(errors.first(), fileName);
}

} // namespace

TEST(DriverLibraries, ABrokenInstallFailsEveryRegisterCallWithTheReason)
{
    if (inBrokenInstall())
        GTEST_SKIP() << "this is the child process";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    for (const char* name : {"librvk10.so", "libvl4rrelectro.so"}) {
        QFile file(folder.filePath(QLatin1String(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a library\n");
    }
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QLatin1String(BrokenLibrariesVariable), folder.path());
    environment.insert(QStringLiteral("LD_LIBRARY_PATH"), folder.path());
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=DriverLibrariesBroken.*")});
    ASSERT_TRUE(child.waitForStarted(10000));
    ASSERT_TRUE(child.waitForFinished(120000)) << "the child process did not end";
    const QByteArray out = child.readAll();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << out.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains("[  PASSED  ] 3 tests")) << out.toStdString();
}

TEST_F(DriverLibrariesBroken, AnOrbekHandleFailsEveryCallAndReadsNoVersion)
{
    EXPECT_FALSE(Kkt::Rvk10Library::instance().isLoaded());
    EXPECT_EQ(Kkt::Rvk10Handle::version(), QStringLiteral("не подключена"));

    QuietRegister quiet;
    Kkt::Rvk10Handle handle;
    EXPECT_FALSE(handle.setSettings(QStringLiteral(R"({"Port": 2, "IPAddress": "127.0.0.1", "IPPort": %1})")
                                        .arg(quiet.port())));
    handle.open();
    EXPECT_FALSE(handle.isOpened());
    const Kkt::Rvk10Handle::JsonResult result = handle.processJson(QStringLiteral(R"({"type": "openShift"})"));
    EXPECT_TRUE(result.answer.isEmpty());
    EXPECT_NE(result.errorCode, 0);
    EXPECT_FALSE(result.shiftOpened);
    expectTheReason(result.error, "librvk10.so");
    handle.close();
    EXPECT_FALSE(quiet.dialled());
}

TEST_F(DriverLibrariesBroken, AnOrbekRegisterSaysWhyItDoesNotConnect)
{
    QuietRegister quiet;
    Orbek::KktDevice device(QJsonObject{{QStringLiteral("Port"), 2},
                                        {QStringLiteral("IPAddress"), QStringLiteral("127.0.0.1")},
                                        {QStringLiteral("IPPort"), QString::number(quiet.port())}});
    expectAFailedConnection(device, "librvk10.so");
    EXPECT_FALSE(quiet.dialled());
}

TEST_F(DriverLibrariesBroken, AnRRElectroRegisterSaysWhyAndLeavesNoDocumentInDoubt)
{
    EXPECT_FALSE(RRElectroLibrary::instance().isLoaded());
    QuietRegister quiet;
    RRElectro::KktDevice device(QJsonObject{{QStringLiteral("IPAddress"), QStringLiteral("127.0.0.1")},
                                            {QStringLiteral("IPPort"), QString::number(quiet.port())}});
    expectAFailedConnection(device, "libvl4rrelectro.so");

    RRElectroDriver driver;
    driver.setIpAddress(QStringLiteral("127.0.0.1"));
    driver.setIpPort(quiet.port());
    const QJsonObject openShift{{QStringLiteral("type"), QStringLiteral("openShift")},
                                {QStringLiteral("operator"), QJsonObject{{QStringLiteral("name"), QStringLiteral("Кассир")}}}};
    const QFuture<RRElectroDriver::RRElectroAnswer> task =
        driver.execTask(QString::fromUtf8(QJsonDocument(openShift).toJson()));
    ASSERT_TRUE(waitFor(task));
    const RRElectroDriver::RRElectroAnswer answer = task.result();
    EXPECT_TRUE(answer.answer.isEmpty());
    EXPECT_EQ(answer.errorCode, Kkt::AnswerCode::NoLibrary);
    expectTheReason(answer.error, "libvl4rrelectro.so");
    // Nothing reached the register: the shift's opening is not in doubt.
    const RRElectroDriver::RRElectroAnswer outcome = RRElectro::KktDevice::outcomeOf(openShift, answer);
    EXPECT_EQ(outcome.errorCode, Kkt::AnswerCode::NoLibrary);
    EXPECT_EQ(outcome.error, answer.error);

    const QFuture<RRElectroDriver::RRElectroAnswer> settled = driver.settleOpenDocument(30, true);
    ASSERT_TRUE(waitFor(settled));
    EXPECT_EQ(settled.result().errorCode, Kkt::AnswerCode::NoLibrary);
    expectTheReason(settled.result().error, "libvl4rrelectro.so");
    EXPECT_FALSE(quiet.dialled());
}
