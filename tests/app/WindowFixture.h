// A base folder with a small category store (db/lt_data.db), a window over it, and the helpers the
// window tests share to reach controls by their design names and act like a user.
#pragma once

#include <memory>
#include <string>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include "ScriptedDialogs.h"
#include "app/TFrmMain.h"
#include "category/CategoryStore.h"
#include "web/Text.h"

namespace apptest {

// Top categories: 1 コンピュータ (the tree of the examples), 2 家電、AV、カメラ (three nodes without
// children), 3 本/雑誌 (one node with three children), 4 音楽 (no second level).
//   コンピュータ: 0 パソコン {1 Windows, 2 その他}, 3 周辺機器 {4 マウス, 5 その他}, 6 ソフトウエア
inline bool WriteCategoryStore(const QString& path)
{
    category::CategoryStore store;
    std::string error;
    if (!store.Create(QFile::encodeName(path).toStdString(), error) || !store.CreateTables(error))
        return false;
    using web::Sjis;
    // One transaction: a synced write per row would make every window test slow.
    bool ok = store.Execute("BEGIN", error) && store.InsertTopCategory(0, Sjis("（指定なし）"), "", error) &&
              store.InsertTopCategory(1, Sjis("コンピュータ"), "23336", error) &&
              store.InsertTopCategory(2, Sjis("家電、AV、カメラ"), "23632", error) &&
              store.InsertTopCategory(3, Sjis("本/雑誌"), "21600", error) &&
              store.InsertTopCategory(4, Sjis("音楽"), "22152", error);
    ok = ok && store.InsertSecondCategory(1, 1, Sjis("パソコン"), "2084039759", error) &&
         store.InsertThirdCategory(1, 1, 1, Sjis("Windows"), "2084039760", error) &&
         store.InsertThirdCategory(1, 1, 2, Sjis("その他"), "2084039761", error) &&
         store.InsertSecondCategory(1, 2, Sjis("周辺機器"), "2084039561", error) &&
         store.InsertThirdCategory(1, 2, 1, Sjis("マウス"), "2084039562", error) &&
         store.InsertThirdCategory(1, 2, 2, Sjis("その他"), "2084039563", error) &&
         store.InsertSecondCategory(1, 3, Sjis("ソフトウエア"), "23568", error);
    ok = ok && store.InsertSecondCategory(2, 1, Sjis("テレビ"), "2084019001", error) &&
         store.InsertSecondCategory(2, 2, Sjis("冷蔵庫"), "2084019002", error) &&
         store.InsertSecondCategory(2, 3, Sjis("洗濯機"), "2084019003", error);
    ok = ok && store.InsertSecondCategory(3, 1, Sjis("漫画"), "2084020001", error) &&
         store.InsertThirdCategory(3, 1, 1, Sjis("少年"), "2084020002", error) &&
         store.InsertThirdCategory(3, 1, 2, Sjis("少女"), "2084020003", error) &&
         store.InsertThirdCategory(3, 1, 3, Sjis("青年"), "2084020004", error);
    return ok && store.Execute("COMMIT", error);
}

// The program's folder of one test: base() ends in "/" and holds db/lt_data.db unless told not to.
class BaseFolder
{
  public:
    enum Content
    {
        WithDatabase,
        DbFolderOnly,
        Empty
    };

    explicit BaseFolder(Content content = WithDatabase)
    {
        if (content != Empty)
            QDir(dir.path()).mkpath(QStringLiteral("db"));
        if (content == WithDatabase)
            databaseWritten = WriteCategoryStore(DatabasePath());
    }

    QString Base() const { return dir.path() + QLatin1Char('/'); }
    QString DatabasePath() const { return Base() + QStringLiteral("db/lt_data.db"); }
    QString SettingsPath() const { return Base() + QStringLiteral("db/lt.ini"); }
    QString File(const QString& name) const { return Base() + name; }
    bool Ready() const { return dir.isValid() && databaseWritten; }

  private:
    QTemporaryDir dir;
    bool databaseWritten = false;
};

template <typename Control> Control* Find(QWidget& window, const char* name)
{
    auto* control = window.findChild<Control*>(QLatin1String(name));
    if (!control)
        qFatal("no control named %s", name);
    return control;
}

// What the window does when the user picks an item of a list.
inline void Choose(QComboBox* list, int index)
{
    list->setCurrentIndex(index);
    emit list->activated(index);
}

// The centre of a node's check box, where the tree toggles it on a click.
inline QPoint CheckBoxCentre(QTreeWidget* tree, QTreeWidgetItem* node)
{
    QStyleOptionViewItem option;
    option.initFrom(tree);
    option.rect = tree->visualItemRect(node);
    option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    option.text = node->text(0);
    option.checkState = node->checkState(0);
    option.font = tree->font();
    option.fontMetrics = QFontMetrics(tree->font());
    return tree->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, tree).center();
}

inline void ClickBox(QTreeWidget* tree, QTreeWidgetItem* node)
{
    tree->scrollToItem(node);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, CheckBoxCentre(tree, node));
}

// With LOTSCOPE_SCREENSHOT_DIR set (a run under Xvfb for the documentation), the window as it
// stands is saved there as name.png; otherwise nothing happens.
inline void SaveScreenshot(QWidget& window, const QString& name)
{
    const QString folder = qEnvironmentVariable("LOTSCOPE_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    QCoreApplication::processEvents();
    window.grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

// A node's text of the tree without the leading blank.
inline QString NodeName(QTreeWidgetItem* node)
{
    return node->text(0).mid(1);
}

} // namespace apptest
