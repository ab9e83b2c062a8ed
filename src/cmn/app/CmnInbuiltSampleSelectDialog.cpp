/*
 * Lets the user pick one of the samples described in a folder. ReadFolder reads each ".info" file
 * into a sample and an optional config.txt into the dialog's texts and size, then sorts the
 * samples. The constructor fills the list in that order, so a list row is also an index into
 * samples, and both the description pane and ExchangeData rely on this. The result is the path of
 * the chosen sample's data file.
 */
#include "CmnInbuiltSampleSelectDialog.h"

#include "CmnControls.h"
#include "CmnDataExchange.h"
#include "CmnLabel.h"
#include "CmnTextFiles.h"
#include "CmnWidgetUtils.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

namespace {

// Text that is not a number converts to 0 and so becomes 10; 250 becomes 100, and 75 stays as it
// is.
int Percent(const QString& value)
{
    return qBound(10, value.toInt(), 100);
}

} // namespace

// Splits the lines into three headers and a description. Returns false when the name or the data
// file is missing, since such a sample could not be listed or opened.
bool CCmnInbuiltSampleSelectDialog::ParseSample(const QStringList& lines, CmnInbuiltSample* sample)
{
    *sample = CmnInbuiltSample();
    struct Header
    {
        // Five characters with the trailing space, to match the left(5) taken from each line:
        // "name Horses" gives the name "Horses", while "NAMED x" stays in the description.
        QLatin1String word;
        QString* value;
        bool taken;
    } headers[] = {{QLatin1String("NAME "), &sample->name, false},
                   {QLatin1String("DATA "), &sample->dataFileName, false},
                   {QLatin1String("SORT "), &sample->sortKey, false}};
    QStringList description;
    for (const QString& line : lines) {
        const QString head = line.left(5).toUpper();
        // Only the first line of each header counts; a repeat belongs to the description.
        auto header = std::find_if(std::begin(headers), std::end(headers),
                                   [&head](const Header& h) { return !h.taken && head == h.word; });
        if (header == std::end(headers)) {
            description.append(line);
            continue;
        }
        *header->value = line.mid(5).trimmed();
        header->taken = true;
    }
    sample->description = description.join(QLatin1Char('\n'));
    // Samples without a sort key of their own are sorted by name.
    if (sample->sortKey.isEmpty())
        sample->sortKey = sample->name;
    return !sample->name.isEmpty() && !sample->dataFileName.isEmpty();
}

// Overwrites just the settings it finds, so the caller's defaults survive for the others. Unknown
// keys are ignored and a repeated key takes its last value.
void CCmnInbuiltSampleSelectDialog::ParseConfig(const QStringList& lines, CmnInbuiltSampleConfig* config)
{
    for (const QString& line : lines) {
        // Splitting at the first "=" lets a value contain more of them: "Title=A=B" gives "A=B".
        const int equals = line.indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;
        const QString key = line.left(equals).trimmed().toUpper();
        const QString value = line.mid(equals + 1).trimmed();
        if (key == QLatin1String("TITLE"))
            config->title = value;
        else if (key == QLatin1String("LABEL"))
            config->label = value;
        else if (key == QLatin1String("WIDTHPERCENT"))
            config->widthPercent = Percent(value);
        else if (key == QLatin1String("HEIGHTPERCENT"))
            config->heightPercent = Percent(value);
    }
}

QVector<CmnInbuiltSample> CCmnInbuiltSampleSelectDialog::ReadFolder(const QString& folder,
                                                                   CmnInbuiltSampleConfig* config)
{
    // Set before the folder is read, so that config.txt can replace them wherever it comes in the
    // listing.
    config->title = tr("Examples");
    config->label = tr("Select an example");
    QVector<CmnInbuiltSample> samples;
    const QDir dir(folder);
    for (const QString& child : dir.entryList(QDir::Files)) {
        const QString path = dir.filePath(child);
        if (child.toLower() == QLatin1String("config.txt")) {
            ParseConfig(CmnReadTextFileLines(path), config);
        } else if (QFileInfo(child).suffix().toLower() == QLatin1String("info")) {
            CmnInbuiltSample sample;
            if (ParseSample(CmnReadTextFileLines(path), &sample))
                samples.append(sample);
        }
    }
    // The comparison is case-sensitive, so "Zebra" comes before "ant"; samples with equal keys
    // come in no guaranteed order.
    std::sort(samples.begin(), samples.end(),
              [](const CmnInbuiltSample& a, const CmnInbuiltSample& b) { return a.sortKey < b.sortKey; });
    return samples;
}

CCmnInbuiltSampleSelectDialog::CCmnInbuiltSampleSelectDialog(const QString& folder, QWidget* parent)
    : CCmnDialogEx(parent), folder(folder), listWidget(new CCmnListWidget), descriptionPane(new CCmnTextEdit)
{
    CmnInbuiltSampleConfig config;
    samples = ReadFolder(folder, &config);
    SetHelpPageName(QStringLiteral("CCmnInbuiltSampleSelectDialog.html"));
    // The object names are set first because the ApplyWhatsThis calls below read them back.
    listWidget->setObjectName(QStringLiteral("SampleList"));
    descriptionPane->setObjectName(QStringLiteral("Description"));
    ApplyWhatsThis(listWidget, listWidget->objectName());
    ApplyWhatsThis(descriptionPane, descriptionPane->objectName());

    auto* grid = new QGridLayout;
    grid->addWidget(new CCmnLabel(tr("%1:").arg(config.label)), 0, 0);
    grid->addWidget(listWidget, 1, 0);
    grid->addWidget(descriptionPane, 1, 1);
    grid->setColumnStretch(1, 1);
    MainLayout()->addLayout(grid);

    descriptionPane->setReadOnly(true);
    descriptionPane->setWordWrapMode(QTextOption::WordWrap);
    for (const CmnInbuiltSample& sample : qAsConst(samples))
        listWidget->addItem(sample.name);
    // Connected before setCurrentRow below, so that selecting the first row can already fill the
    // description pane.
    connect(listWidget, &QListWidget::currentRowChanged, this,
            &CCmnInbuiltSampleSelectDialog::Slot_currentRowChanged_ListWidget);
    connect(listWidget, &QListWidget::itemDoubleClicked, this,
            &CCmnInbuiltSampleSelectDialog::Slot_itemDoubleClicked_ListWidget);

    setWindowTitle(config.title);
    listWidget->setCurrentRow(0);
    const QSize desktop = CmnAvailableDesktopSize();
    // Multiplying before dividing keeps the integer arithmetic from dropping the fraction: 1920 *
    // 50 / 100 is 960, whereas 50 / 100 would be 0.
    resize(desktop.width() * config.widthPercent / 100, desktop.height() * config.heightPercent / 100);
}

bool CCmnInbuiltSampleSelectDialog::ExchangeData(CCmnDataExchange& dx)
{
    if (dx.save) {
        // The row is -1 when nothing is selected, as with an empty folder; the path is then empty.
        const int row = listWidget->currentRow();
        selectedFilePath = row >= 0 && row < samples.size() ? folder + QLatin1Char('/') + samples.at(row).dataFileName
                                                            : QString();
    }
    return CCmnDialogEx::ExchangeData(dx);
}

void CCmnInbuiltSampleSelectDialog::Slot_currentRowChanged_ListWidget(int row)
{
    if (SignalsLocked())
        return;
    // A row outside the list (a cleared list) leaves the pane empty rather than showing a stale text.
    descriptionPane->setHtml(row >= 0 && row < samples.size() ? samples.at(row).description : QString());
}

void CCmnInbuiltSampleSelectDialog::Slot_itemDoubleClicked_ListWidget(QListWidgetItem*)
{
    if (!SignalsLocked())
        accept();
}
