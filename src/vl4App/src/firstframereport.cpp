#include "firstframereport.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QQuickWindow>
#include <QVariant>

#include <atomic>
#include <cstdio>
#include <memory>

namespace FirstFrameReport {

namespace {

struct Probe
{
    // Written on the GUI thread before a synchronisation, read during it.
    std::atomic_bool pageWhole{false};
    // Render thread only: the frame being drawn shows the page whole.
    bool frameWhole = false;
    bool reported = false;
};

bool isPageWhole(const QQuickWindow* window)
{
    const QVariant whole = window->property("isSignInPageWhole");
    return !whole.isValid() || whole.toBool();
}

} // namespace

void watch(QQuickWindow* window, Then then)
{
    auto probe = std::make_shared<Probe>();
    QObject::connect(
        window, &QQuickWindow::afterAnimating, window,
        [window, probe] { probe->pageWhole.store(isPageWhole(window)); }, Qt::DirectConnection);
    QObject::connect(
        window, &QQuickWindow::afterSynchronizing, window, [probe] { probe->frameWhole = probe->pageWhole.load(); },
        Qt::DirectConnection);
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [probe, then] {
            if (!probe->frameWhole || probe->reported)
                return;
            probe->reported = true;
            std::fputs(Line, stdout);
            std::fputc('\n', stdout);
            std::fflush(stdout);
            if (then == Then::Quit)
                QMetaObject::invokeMethod(QCoreApplication::instance(), [] { QCoreApplication::exit(0); },
                                          Qt::QueuedConnection);
        },
        Qt::DirectConnection);
}

} // namespace FirstFrameReport
