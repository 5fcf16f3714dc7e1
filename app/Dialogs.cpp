// The window's dialogs on Qt: message boxes kept on top, file dialogs and the desktop opener.
#include "app/Dialogs.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace {

QMessageBox::StandardButton ShowBox(QWidget* parent, QMessageBox::Icon icon, const QString& caption,
                                    const QString& text, QMessageBox::StandardButtons buttons,
                                    QMessageBox::StandardButton defaultButton)
{
    QMessageBox box(icon, caption, text, buttons, parent);
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    box.setDefaultButton(defaultButton);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

} // namespace

void QtDialogs::Information(QWidget* parent, const QString& caption, const QString& text)
{
    ShowBox(parent, QMessageBox::Information, caption, text, QMessageBox::Ok, QMessageBox::Ok);
}

bool QtDialogs::Question(QWidget* parent, const QString& caption, const QString& text, bool noIsDefault)
{
    return ShowBox(parent, QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No,
                   noIsDefault ? QMessageBox::No : QMessageBox::Yes) == QMessageBox::Yes;
}

QString QtDialogs::SaveFileName(QWidget* parent, const QString& title, const QString& proposedName,
                                const QString& filter, const QString& startFolder)
{
    // Overwriting is confirmed by the dialog itself (Qt's default).
    const QString start = startFolder.isEmpty() || !QFileInfo(startFolder).isDir()
                              ? proposedName
                              : QDir(startFolder).filePath(proposedName);
    return QFileDialog::getSaveFileName(parent, title, start, filter);
}

QString QtDialogs::ExistingDirectory(QWidget* parent, const QString& title, const QString& startFolder)
{
    const QString start = QFileInfo(startFolder).isDir() ? startFolder : QString();
    return QFileDialog::getExistingDirectory(parent, title, start, QFileDialog::ShowDirsOnly);
}

// The desktop's opener (xdg-open) is asked and given a few seconds: an opener that ends with an
// error, or none at all, means no program took the file. One that is still busy (some start the
// program in the foreground) is left to run and counts as opened.
bool QtDialogs::OpenDocument(const QString& path)
{
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty())
        return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    auto* process = new QProcess(qApp);
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    process->setProgram(opener);
    process->setArguments({path});
    process->setStandardInputFile(QProcess::nullDevice());
    process->start();
    if (!process->waitForStarted(3000)) {
        process->deleteLater();
        return false;
    }
    if (!process->waitForFinished(3000))
        return true;
    return process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
}

void QtDialogs::OpenAddress(const QString& address)
{
    QDesktopServices::openUrl(QUrl(address, QUrl::StrictMode));
}

void QtDialogs::ShowException(const QString& message)
{
    ShowBox(nullptr, QMessageBox::Critical, QApplication::applicationDisplayName(), message, QMessageBox::Ok,
            QMessageBox::Ok);
}
