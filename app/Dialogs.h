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
    // File-save dialog that confirms overwriting, opened in startFolder (the current folder when
    // empty) with proposedName; empty when cancelled.
    virtual QString SaveFileName(QWidget* parent, const QString& title, const QString& proposedName,
                                 const QString& filter, const QString& startFolder) = 0;
    // Folder chooser, folders only, opened at startFolder when it exists; empty when cancelled.
    virtual QString ExistingDirectory(QWidget* parent, const QString& title, const QString& startFolder) = 0;
    // Hands a file to the desktop's program for its type; false when nothing took it.
    virtual bool OpenDocument(const QString& path) = 0;
    // Hands a web address (an item's page) to the desktop's browser.
    virtual void OpenAddress(const QString& address) = 0;
};

// The real dialogs: topmost message boxes, Qt file dialogs, QDesktopServices.
class QtDialogs : public Dialogs
{
  public:
    void Information(QWidget* parent, const QString& caption, const QString& text) override;
    bool Question(QWidget* parent, const QString& caption, const QString& text, bool noIsDefault) override;
    QString SaveFileName(QWidget* parent, const QString& title, const QString& proposedName, const QString& filter,
                         const QString& startFolder) override;
    QString ExistingDirectory(QWidget* parent, const QString& title, const QString& startFolder) override;
    bool OpenDocument(const QString& path) override;
    void OpenAddress(const QString& address) override;

    // The box for an exception that reached the event loop or the process entry.
    static void ShowException(const QString& message);
};
