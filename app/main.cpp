// Process entry of the Lotscope window: one running copy at a time, the main window, and a message
// box for any exception that reaches the event loop.
#include <exception>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

#include "app/Dialogs.h"
#include "app/QtJapanese.h"
#include "app/TFrmMain.h"
#include "desktop/DataFolder.h"
#include "web/Fetch.h"

namespace {

// Shows an exception that escaped an event handler and goes on, as the window's framework would.
class LotscopeApplication : public QApplication
{
  public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& error) {
            QtDialogs::ShowException(QString::fromLocal8Bit(error.what()));
        } catch (...) {
            QtDialogs::ShowException(QString());
        }
        return false;
    }
};

QString LockFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir())
        return runtime;
    return QDir::tempPath();
}

// The name of the running executable file. QLockFile stores the application name and takes a lock
// over when no process of that name holds the recorded ID, so the name must be the file's own.
QString ExecutableName()
{
    const QFileInfo self(QStringLiteral("/proc/self/exe"));
    const QString target = self.symLinkTarget();
    return target.isEmpty() ? QStringLiteral("lotscope") : QFileInfo(target).fileName();
}

} // namespace

int main(int argc, char* argv[])
{
    web::InitNetwork(); // before any thread starts

    QCoreApplication::setApplicationName(ExecutableName());
    QLockFile instanceLock(LockFolder() + QStringLiteral("/Lotscope_Search.lock"));
    // Never stale by age: only a lock whose process is gone is taken over.
    instanceLock.setStaleLockTime(0);
    if (!instanceLock.tryLock(0)) {
        web::ShutdownNetwork();
        return 1;
    }

    int exitCode = 0;
    {
        LotscopeApplication application(argc, argv);
        QApplication::setApplicationDisplayName(QStringLiteral("Lotscope"));
        // Without the translations the program still runs, with Qt's English texts.
        InstallQtJapanese(application);
        try {
            QtDialogs dialogs;
            // db/ beside the program, or in the user's data folder when the program is installed.
            const desktop::BaseFolder base = desktop::PrepareBaseFolder(
                QFile::encodeName(QCoreApplication::applicationDirPath() + QLatin1Char('/')).toStdString(),
                desktop::InstalledStoreRelative(), desktop::CurrentFolderEnvironment());
            if (!base.ok) {
                dialogs.Information(nullptr, QStringLiteral("設定エラー"),
                                    QStringLiteral("データフォルダを準備できませんでした。\n") +
                                        QString::fromLocal8Bit(base.error.c_str()));
                exitCode = 1;
            } else {
                TFrmMain window(dialogs, QFile::decodeName(base.path.c_str()));
                QObject::connect(
                    &window, &TFrmMain::quitRequested, &application, [] { QCoreApplication::exit(0); },
                    Qt::QueuedConnection);
                window.show();
                QApplication::exec();
            }
        } catch (const std::exception& error) {
            QtDialogs::ShowException(QString::fromLocal8Bit(error.what()));
        } catch (...) {
            QtDialogs::ShowException(QString());
        }
    }
    instanceLock.unlock();
    web::ShutdownNetwork();
    return exitCode;
}
