// Dialogs for window tests: questions and file dialogs are answered from a script, and everything
// the window showed is recorded.
#pragma once

#include <deque>
#include <functional>
#include <utility>
#include <vector>

#include <QString>
#include <QStringList>

#include "app/Dialogs.h"

struct ShownDialog
{
    QString kind; // "information", "question", "save", "folder"
    QString caption;
    QString text;
    bool noIsDefault = false;
    QString filter; // save dialogs
    QString folder; // save and folder dialogs: the folder they open at
};

class ScriptedDialogs : public Dialogs
{
  public:
    std::deque<bool> answers;    // the next questions' answers; No once the script is used up
    std::deque<QString> choices; // the next save or folder dialogs' choices; cancel once used up
    std::vector<ShownDialog> shown;
    QStringList opened;
    QStringList openedAddresses;
    bool openerMissing = false; // no program takes the files handed to the desktop
    // Runs inside the next information box, as if events arrived while it is open.
    std::function<void()> duringNextInformation;
    // Runs inside the next question, before its answer is given.
    std::function<void()> duringNextQuestion;

    void SetNextAnswer(bool yes) { answers.push_back(yes); }

    void Information(QWidget*, const QString& caption, const QString& text) override
    {
        shown.push_back({QStringLiteral("information"), caption, text, false, {}, {}});
        if (auto during = std::exchange(duringNextInformation, nullptr))
            during();
    }
    bool Question(QWidget*, const QString& caption, const QString& text, bool noIsDefault) override
    {
        shown.push_back({QStringLiteral("question"), caption, text, noIsDefault, {}, {}});
        if (auto during = std::exchange(duringNextQuestion, nullptr))
            during();
        if (answers.empty())
            return false;
        const bool yes = answers.front();
        answers.pop_front();
        return yes;
    }
    QString SaveFileName(QWidget*, const QString& title, const QString& proposedName, const QString& filter,
                         const QString& startFolder) override
    {
        shown.push_back({QStringLiteral("save"), title, proposedName, false, filter, startFolder});
        return NextChoice();
    }
    QString ExistingDirectory(QWidget*, const QString& title, const QString& startFolder) override
    {
        shown.push_back({QStringLiteral("folder"), title, {}, false, {}, startFolder});
        return NextChoice();
    }
    void OpenAddress(const QString& address) override { openedAddresses << address; }
    bool OpenDocument(const QString& path) override
    {
        if (openerMissing)
            return false;
        opened << path;
        return true;
    }

    // The text of the last box of the given kind, or an empty text.
    QString Last(const QString& kind) const
    {
        for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
            if (it->kind == kind)
                return it->text;
        }
        return {};
    }
    int Count(const QString& kind) const
    {
        int count = 0;
        for (const ShownDialog& dialog : shown)
            count += dialog.kind == kind ? 1 : 0;
        return count;
    }

  private:
    QString NextChoice()
    {
        if (choices.empty())
            return {};
        QString choice = choices.front();
        choices.pop_front();
        return choice;
    }
};
