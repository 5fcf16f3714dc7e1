// Qt's own texts in Japanese: the buttons of the window's questions and message boxes, the file
// dialog and the edit menu, shown through the real dialogs of the dialog interface. Without the
// translation files everything stays as Qt's English.
#include <functional>

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "app/Dialogs.h"
#include "app/QtJapanese.h"

namespace {

// The caption without its accelerator: "はい(&Y)" reads "はい", "ファイル名(&N):" "ファイル名:", "&Yes" "Yes".
QString Caption(const QString& text)
{
    QString caption = text;
    caption.remove(QRegularExpression(QStringLiteral("\\(&.\\)")));
    return caption.remove(QLatin1Char('&'));
}

// Runs inspect on the modal dialog once it is open, then closes it with close.
void WhenModalOpens(std::function<void(QWidget*)> inspect)
{
    QTimer::singleShot(0, [inspect] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) {
            WhenModalOpens(inspect);
            return;
        }
        inspect(modal);
    });
}

struct QuestionButtons
{
    QString yes;
    QString no;
    QString defaultButton;
};

// Asks a question through the dialog interface, reads its two buttons and answers No by a click.
QuestionButtons AskAndReadButtons(Dialogs& dialogs, bool& answer)
{
    QuestionButtons buttons;
    WhenModalOpens([&buttons](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box)
            return;
        buttons.yes = Caption(box->button(QMessageBox::Yes)->text());
        buttons.no = Caption(box->button(QMessageBox::No)->text());
        buttons.defaultButton = box->defaultButton() ? Caption(box->defaultButton()->text()) : QString();
        box->button(QMessageBox::No)->click();
    });
    answer = dialogs.Question(nullptr, QStringLiteral("中断確認"),
                              QStringLiteral("取得処理を中断します。\nよろしいですか？"), true);
    return buttons;
}

} // namespace

class TestQtJapanese : public QObject
{
    Q_OBJECT
  private slots:
    // Runs first: nothing is installed yet.
    void missingTranslationsLeaveQtInEnglish()
    {
        QTemporaryDir empty;
        QVERIFY(!InstallQtJapanese(*QCoreApplication::instance(), empty.path()));
        QtDialogs real;
        bool answer = true;
        const QuestionButtons buttons = AskAndReadButtons(real, answer);
        QCOMPARE(buttons.yes, QStringLiteral("Yes"));
        QCOMPARE(buttons.no, QStringLiteral("No"));
        QVERIFY(!answer);
    }

    void questionButtonsAreJapanese()
    {
        QVERIFY2(InstallQtJapanese(*QCoreApplication::instance()),
                 qPrintable(QStringLiteral("qtbase_ja.qm not found in ") +
                            QLibraryInfo::path(QLibraryInfo::TranslationsPath) +
                            QStringLiteral(" (scripts/setup.sh installs qt6-translations-l10n)")));
        QtDialogs real;
        bool answer = true;
        const QuestionButtons buttons = AskAndReadButtons(real, answer);
        QCOMPARE(buttons.yes, QStringLiteral("はい"));
        QCOMPARE(buttons.no, QStringLiteral("いいえ"));
        QCOMPARE(buttons.defaultButton, QStringLiteral("いいえ"));
        QVERIFY(!answer);
    }

    void saveDialogAndEditMenuAreJapanese()
    {
        QtDialogs real;
        QString fileNameLabel;
        WhenModalOpens([&fileNameLabel](QWidget* modal) {
            if (auto* label = modal->findChild<QLabel*>(QStringLiteral("fileNameLabel")))
                fileNameLabel = Caption(label->text());
            if (auto* dialog = qobject_cast<QFileDialog*>(modal))
                dialog->reject();
        });
        QTemporaryDir folder;
        const QString chosen =
            real.SaveFileName(nullptr, QStringLiteral("取得情報の保存先を指定してください"), QStringLiteral("a.csv"),
                              QStringLiteral("CSVファイル (*.csv)"), folder.path());
        QVERIFY(chosen.isEmpty());
        QCOMPARE(fileNameLabel, QStringLiteral("ファイル名:"));

        QLineEdit edit;
        std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
        QStringList captions;
        for (QAction* action : menu->actions())
            captions << Caption(action->text().section(QLatin1Char('\t'), 0, 0));
        QVERIFY2(captions.contains(QStringLiteral("すべてを選択")), qPrintable(captions.join(QLatin1Char('|'))));
    }
};

QTEST_MAIN(TestQtJapanese)
#include "TestQtJapanese.moc"
