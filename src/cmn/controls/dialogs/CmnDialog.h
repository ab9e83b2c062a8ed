#pragma once

#include "CmnLockSignalsMixin.h"

#include <QDialog>
#include <QSize>
#include <QString>

// The base of the program's dialogs: it remembers its size or geometry between runs under a settings
// key, opens links clicked in What's-This texts, shows help on the help key (F1) and enters What's-This mode on
// Shift+F1.
class CCmnDialog : public QDialog, public CCmnLockSignalsMixin
{
    Q_OBJECT
public:
    explicit CCmnDialog(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    // Writes the size or geometry under the key, whatever the dialog's result.
    ~CCmnDialog() override;

    // Remembers the size only (key + "/size") or the whole geometry (key + "/geometry"). Without a
    // stored value, and when both fractions are at least 0.1, the dialog opens at those fractions of
    // the available desktop. A stored size that does not fit strictly inside the desktop is ignored.
    void InitGeometry(const QString& key, bool rememberSize, double widthFraction, double heightFraction);

    bool IsSizePending() const { return sizePending; }
    QSize PendingSize() const { return pendingSize; }

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

protected slots:
    // The help key, and the Help button of the dialogs that have one; the help contents here.
    virtual void Slot_HelpRequested();

private:
    QString geometryKey;
    bool rememberSize = false;
    bool sizePending = false;
    QSize pendingSize{0, 0};
};

// QDialog::exec with the busy cursor suspended, so that a modal window never shows the wait cursor.
int CmnExecModal(QDialog* dialog);
