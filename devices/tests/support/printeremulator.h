#pragma once

#include <QJsonObject>
#include <QProcess>
#include <QStringList>

// The printer emulator of tools/printer-emulator (ESC/POS or ZPL on
// 127.0.0.1), started for one test. Control commands are answered while the
// event loop runs, so printers living on the test's thread go on working.
class PrinterEmulator
{
public:
    explicit PrinterEmulator(const QString& kind = QStringLiteral("escpos"), const QStringList& extraArgs = {});
    ~PrinterEmulator();
    PrinterEmulator(const PrinterEmulator&) = delete;
    PrinterEmulator& operator=(const PrinterEmulator&) = delete;

    bool isRunning() const { return m_port > 0 && m_controlPort > 0; }
    quint16 port() const { return m_port; }
    // One control command; its JSON answer (empty when none came).
    QJsonObject control(const QString& command, int safetyMs = 30000);
    // The bytes job `id` received.
    QByteArray jobBytes(int id);
    // The decoded lines of job `id`.
    QStringList jobLines(int id);
    // Waits until n jobs have ended.
    bool waitJobs(int n);
    // Waits until n jobs (counted since the last "clear") have ended; the
    // number of the last job accepted, 0 when the wait failed.
    int lastJobAfter(int n);

private:
    QProcess m_process;
    quint16 m_port = 0;
    quint16 m_controlPort = 0;
};
