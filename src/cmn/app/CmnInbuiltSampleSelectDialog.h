#pragma once

#include "CmnDialogEx.h"

#include <QString>
#include <QVector>

class CCmnListWidget;
class CCmnTextEdit;
class QListWidgetItem;

// One sample of a resource folder, read from its description file.
struct CmnInbuiltSample
{
    QString sortKey;
    QString name;
    QString dataFileName;
    QString description;
};

// The optional "config.txt" of a sample folder.
struct CmnInbuiltSampleConfig
{
    QString title;
    QString label;
    int widthPercent = 50;  // of the available desktop, 10 to 100
    int heightPercent = 50;
};

// Lists the samples of a resource folder (one ".info" description file each) by name, shows the chosen
// sample's description beside the list, and gives the resource path of its data file.
class CCmnInbuiltSampleSelectDialog : public CCmnDialogEx
{
    Q_OBJECT
public:
    explicit CCmnInbuiltSampleSelectDialog(const QString& folder, QWidget* parent = nullptr);

    // Folder + "/" + the data file name of the sample chosen when the dialog was accepted; else empty.
    const QString& SelectedFilePath() const { return selectedFilePath; }
    const QVector<CmnInbuiltSample>& Samples() const { return samples; }
    CCmnListWidget* ListWidget() const { return listWidget; }
    CCmnTextEdit* DescriptionPane() const { return descriptionPane; }

    bool ExchangeData(CCmnDataExchange& dx) override;

    // A description file's sample; false when it names no sample or no data file.
    static bool ParseSample(const QStringList& lines, CmnInbuiltSample* sample);
    // Applies "key=value" lines to the configuration.
    static void ParseConfig(const QStringList& lines, CmnInbuiltSampleConfig* config);
    // The folder's samples in sort-key order and its configuration.
    static QVector<CmnInbuiltSample> ReadFolder(const QString& folder, CmnInbuiltSampleConfig* config);

protected slots:
    void Slot_currentRowChanged_ListWidget(int row);
    void Slot_itemDoubleClicked_ListWidget(QListWidgetItem* item);

private:
    QString folder;
    QString selectedFilePath;
    QVector<CmnInbuiltSample> samples;
    CCmnListWidget* listWidget;
    CCmnTextEdit* descriptionPane;
};
