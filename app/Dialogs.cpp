// The window's dialogs on Qt: message boxes kept on top, file dialogs and the desktop opener.
#include "app/Dialogs.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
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
                                const QString& filter)
{
    // Overwriting is confirmed by the dialog itself (Qt's default).
    return QFileDialog::getSaveFileName(parent, title, proposedName, filter);
}

QString QtDialogs::ExistingDirectory(QWidget* parent, const QString& title)
{
    return QFileDialog::getExistingDirectory(parent, title, QString(), QFileDialog::ShowDirsOnly);
}

void QtDialogs::OpenDocument(const QString& path)
{
    // A failure of the desktop to open the file is not reported.
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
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
