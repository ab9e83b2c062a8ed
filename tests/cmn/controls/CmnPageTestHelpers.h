#pragma once

// Headless answers for the modal windows of page, dialog and wizard tests. Message boxes are answered
// through the message box responder; dialogs and wizards by a timer that acts on the next modal window.

#include "CmnAppSettings.h"
#include "CmnMessageBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

// Records the text of every message box and answers it with the button (Ok for messages).
class CmnMessageRecorder
{
public:
    explicit CmnMessageRecorder(QMessageBox::StandardButton answer = QMessageBox::Ok)
    {
        CmnSetMessageBoxResponder([this, answer](CCmnMessageBoxEx* box) {
            texts.append(box->text());
            titles.append(box->windowTitle());
            QAbstractButton* button = box->button(answer);
            if (!button)
                button = box->button(QMessageBox::Ok);
            if (button)
                button->click();
            else
                box->close();
        });
    }
    ~CmnMessageRecorder() { CmnSetMessageBoxResponder({}); }
    CmnMessageRecorder(const CmnMessageRecorder&) = delete;
    CmnMessageRecorder& operator=(const CmnMessageRecorder&) = delete;

    QStringList texts;
    QStringList titles;
};

// Records the help pages the program shows, on a desktop that opens none.
class CmnHelpRecorder
{
public:
    CmnHelpRecorder()
    {
        CmnSetUrlOpener([](const QUrl&) { return false; });
        CmnSetHelpPageViewer([this](const QString& page) { pages.append(page); });
    }
    ~CmnHelpRecorder()
    {
        CmnSetUrlOpener({});
        CmnSetHelpPageViewer({});
    }
    CmnHelpRecorder(const CmnHelpRecorder&) = delete;
    CmnHelpRecorder& operator=(const CmnHelpRecorder&) = delete;

    QStringList pages;
};

// Runs the action on the next modal window other than the one active now, once it runs modally. A window
// that never comes is given up after a while, and a window the action leaves open is rejected then, so
// that no test can hang.
inline void CmnOnNextModal(const std::function<void(QWidget*)>& action)
{
    QPointer<QWidget> before = QApplication::activeModalWidget();
    auto* timer = new QTimer;
    auto ticks = std::make_shared<int>(0);
    auto acted = std::make_shared<QPointer<QWidget>>();
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [=] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!*acted && modal && modal != before) {
            *acted = modal;
            action(modal);
        }
        if (*acted && !(*acted)->isVisible()) {
            timer->stop();
            timer->deleteLater();
            return;
        }
        if (++*ticks > 1000) {
            if (modal && modal != before)
                QMetaObject::invokeMethod(modal, "reject", Qt::QueuedConnection);
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}
