// A developer button that rebuilds part of the category store from the site, its progress on the
// window's status label and its messages in the window's boxes. One subclass per button.
#pragma once

#include <string>

#include <QObject>

#include "category/CategoryBuilder.h"
#include "category/CategoryStore.h"

class Dialogs;
class QLabel;
class QPushButton;
class QWidget;

class RebuildButton : public QObject
{
    Q_OBJECT

  public:
    // pagePath is the builder's page file (UTF-8 file name).
    RebuildButton(QPushButton* button, QWidget* window, QLabel* status, Dialogs& dialogs,
                  category::CategoryStore& store, std::string pagePath);

  protected:
    virtual void Rebuild(category::CategoryStore& store, const category::BuilderSettings& settings,
                         const category::BuilderCallbacks& callbacks) = 0;

  private:
    void Clicked();

    QWidget* window_;
    QLabel* status_;
    Dialogs& dialogs_;
    category::CategoryStore& store_;
    std::string pagePath_;
};
