#pragma once

// Answers the next save file dialog that runs modally, as a user would: notes what it offers as it opens, chooses
// the filter of the given index with the arrow keys, types the name and presses Enter; an empty name cancels.
// The dialog is found by polling the active modal widget while the caller's code runs it.

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

class SaveFileDialogAnswer
{
public:
    SaveFileDialogAnswer(int filterIndex, const QString& typedName)
    {
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [this, filterIndex, typedName] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            poll.stop();
            auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            seen = true;
            folder = dialog->directory().absolutePath();
            filter = dialog->selectedNameFilter();
            name = edit ? edit->text() : QString();
            if (typedName.isEmpty() || !edit || !types) {
                dialog->reject();
                return;
            }
            while (types->currentIndex() < filterIndex)
                QTest::keyClick(types, Qt::Key_Down);
            while (types->currentIndex() > filterIndex)
                QTest::keyClick(types, Qt::Key_Up);
            edit->clear();
            QTest::keyClicks(edit, typedName);
            QTest::keyClick(edit, Qt::Key_Return);
        });
        poll.start();
    }

    // Whether a dialog ran, and the folder (absolute), filter and name it offered.
    bool seen = false;
    QString folder;
    QString filter;
    QString name;

private:
    QTimer poll;
};
