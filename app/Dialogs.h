// Every message box, file dialog and desktop hand-off of the main window goes through this interface,
// so tests can answer questions and record what the window showed.
#pragma once

#include <QString>

class QWidget;

class Dialogs
{
  public:
    virtual ~Dialogs() = default;

    // OK box with the information icon.
    virtual void Information(QWidget* parent, const QString& caption, const QString& text) = 0;
    // Yes/No box with the question icon; true for Yes.
    virtual bool Question(QWidget* parent, const QString& caption, const QString& text, bool noIsDefault) = 0;
    // File-save dialog that confirms overwriting; empty when cancelled.
    virtual QString SaveFileName(QWidget* parent, const QString& title, const QString& proposedName,
                                 const QString& filter) = 0;
    // Folder chooser, folders only; empty when cancelled.
    virtual QString ExistingDirectory(QWidget* parent, const QString& title) = 0;
    // Hands a file to the desktop's program for its type.
    virtual void OpenDocument(const QString& path) = 0;
    // Hands a web address (an item's page) to the desktop's browser.
    virtual void OpenAddress(const QString& address) = 0;
};

// The real dialogs: topmost message boxes, Qt file dialogs, QDesktopServices.
class QtDialogs : public Dialogs
{
  public:
    void Information(QWidget* parent, const QString& caption, const QString& text) override;
    bool Question(QWidget* parent, const QString& caption, const QString& text, bool noIsDefault) override;
    QString SaveFileName(QWidget* parent, const QString& title, const QString& proposedName,
                         const QString& filter) override;
    QString ExistingDirectory(QWidget* parent, const QString& title) override;
    void OpenDocument(const QString& path) override;
    void OpenAddress(const QString& address) override;

    // The box for an exception that reached the event loop or the process entry.
    static void ShowException(const QString& message);
};
