// The launcher-entry D-Bus signal behind the taskbar progress functions.
#include "desktop/TaskbarProgress.h"

#include <algorithm>
#include <atomic>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>
#include <QVariantMap>

namespace {

const char* const kObjectPath = "/com/canonical/unity/launcherentry/lotscope";
const char* const kInterface = "com.canonical.Unity.LauncherEntry";
const char* const kApplicationUri = "application://lotscope.desktop";

// The process-wide taskbar reference: set once the session bus was reached. The bus connection itself
// is kept by QtDBus, which hands out the same shared connection on every sessionBus() call.
std::atomic<bool> taskbarHeld{false};

bool SendUpdate(const QVariantMap& properties)
{
    if (!taskbarHeld)
        return false;
    QDBusMessage update = QDBusMessage::createSignal(kObjectPath, kInterface, QStringLiteral("Update"));
    update << QString::fromLatin1(kApplicationUri) << properties;
    return QDBusConnection::sessionBus().send(update);
}

bool HideProgress()
{
    return SendUpdate({{QStringLiteral("progress"), 0.0}, {QStringLiteral("progress-visible"), false}});
}

// At quit the signal must leave the process before it ends: a round trip to the bus daemon (which
// answers only after it has taken every earlier message of this connection) makes sure of that.
void HideProgressAtQuit()
{
    if (!HideProgress())
        return;
    const QDBusMessage roundTrip =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                       QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId"));
    QDBusConnection::sessionBus().call(roundTrip, QDBus::Block, 1000);
}

} // namespace

bool InitializeTaskbarAPI()
{
    if (taskbarHeld)
        return true;
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr || !QDBusConnection::sessionBus().isConnected())
        return false;
    taskbarHeld = true;
    HideProgress();
    QObject::connect(application, &QCoreApplication::aboutToQuit, application, &HideProgressAtQuit);
    return true;
}

bool SetTaskbarProgressState(TTaskBarProgressState state)
{
    switch (state) {
    case tbpsIndeterminate:
    case tbpsNormal:
    case tbpsError:
    case tbpsPaused:
        return SendUpdate({{QStringLiteral("progress-visible"), true}});
    case tbpsNone:
    default:
        return HideProgress();
    }
}

bool SetTaskbarProgressValue(std::int64_t completed, std::int64_t total)
{
    if (!taskbarHeld || total <= 0)
        return false;
    const double fraction = std::clamp(static_cast<double>(completed) / static_cast<double>(total), 0.0, 1.0);
    return SendUpdate({{QStringLiteral("progress"), fraction}, {QStringLiteral("progress-visible"), true}});
}

bool SetTaskbarOverlayIcon(std::string_view /*iconName*/, std::string_view /*description*/)
{
    return false;
}
