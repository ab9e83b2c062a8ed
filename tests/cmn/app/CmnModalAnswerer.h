#pragma once

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>

// Answers modal windows in headless tests: each window that becomes modal is handed to the next answer
// in turn; with no answer left it is rejected. The class names of the windows seen are kept.
class CmnModalAnswerer : public QObject
{
public:
    using Answer = std::function<void(QWidget*)>;

    explicit CmnModalAnswerer(QList<Answer> answers = {}) : answers(std::move(answers))
    {
        connect(&timer, &QTimer::timeout, this, &CmnModalAnswerer::Check);
        timer.start(10);
    }

    QStringList seen;

private:
    void Check()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == last)
            return;
        last = modal;
        seen.append(QString::fromLatin1(modal->metaObject()->className()));
        if (!answers.isEmpty())
            answers.takeFirst()(modal);
        else if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
    }

    QList<Answer> answers;
    QTimer timer;
    QPointer<QWidget> last;
};
