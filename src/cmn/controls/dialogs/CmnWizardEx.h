#pragma once

#include "CmnLockSignalsMixin.h"

#include <QStringList>
#include <QVector>
#include <QWizard>

class CCmnWizardPageEx;

// A wizard whose tracked pages follow the page contract. Each tracked page backs up the data it edits
// the first time it is entered; when the wizard is accepted, pages that were entered but are not on the
// final path restore their backups, so that choices made on an abandoned branch do not survive.
// A wizard can also read a companion settings file of "key:value" lines beside its data file. The help key (F1)
// does what the Help button does; Shift+F1 enters What's-This mode.
class CCmnWizardEx : public QWizard, public CCmnLockSignalsMixin
{
    Q_OBJECT
public:
    explicit CCmnWizardEx(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    // Pages added the plain QWizard way are not tracked.
    int AddTrackedPage(CCmnWizardPageEx* page);

    // The rest of the first settings line that starts with key + ":" (case-sensitive, not trimmed);
    // empty when none does.
    QString SettingValue(const QString& key) const;
    // Reads "<data file without extension>-<companion word>.txt": "#" lines are comments, a line starting
    // with "+" continues the line before it. A missing or unreadable file gives no lines. Then
    // ApplySettings runs.
    void LoadSettingsFile(const QString& dataFilePath);
    const QStringList& SettingsLines() const { return settingsLines; }

    // Runs the wizard; on acceptance, pages off the final path restore their data.
    int Exec();

    void initializePage(int id) override;

protected:
    // Interprets the settings lines; the wizards that read companion files implement it.
    virtual void ApplySettings() {}
    bool event(QEvent* event) override;

protected slots:
    void Slot_helpRequested_this();

private:
    CCmnWizardPageEx* TrackedPage(int id) const;

    QVector<int> trackedIds;
    QVector<int> initialisedIds;
    QStringList settingsLines;
};
