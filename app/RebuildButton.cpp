/*
 * Wires one button to a rebuild of the category store: each click builds fresh settings from the
 * page path and three callbacks, then hands them to the subclass's Rebuild. The callbacks write
 * status text to the label, show messages in an information box owned by the window, and pump the
 * event loop.
 */
#include "app/RebuildButton.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>

#include "app/Dialogs.h"

RebuildButton::RebuildButton(QPushButton* button, QWidget* window, QLabel* status, Dialogs& dialogs,
                             category::CategoryStore& store, std::string pagePath)
    : QObject(window), window_(window), status_(status), dialogs_(dialogs), store_(store),
      pagePath_(std::move(pagePath))
{
    // The RebuildButton is a child of window, so this connection ends with the window.
    connect(button, &QPushButton::clicked, this, &RebuildButton::Clicked);
}

void RebuildButton::Clicked()
{
    category::BuilderSettings settings;
    settings.pagePath = pagePath_;
    category::BuilderCallbacks callbacks;
    QLabel* status = status_;
    callbacks.showStatus = [status](const std::string& text) {
        status->setText(QString::fromStdString(text));
        // The rebuild runs inside the click handler, so the label is painted at once instead of
        // waiting for the event loop.
        status->repaint();
    };
    callbacks.showMessage = [this](const std::string& message) {
        dialogs_.Information(window_, QStringLiteral("Lotscope"), QString::fromStdString(message));
    };
    callbacks.processEvents = [] { QCoreApplication::processEvents(); };
    Rebuild(store_, settings, callbacks);
}
