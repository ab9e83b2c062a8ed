/*
 * Implements two tabs that edit mating value settings through a pointer given to them. The first
 * offers weights and percent limits in spin boxes, the second a text of weights that can be typed
 * or loaded from a file. Loading a file fills only the text box, and the settings receive the text
 * when ExchangeData next saves. The loaded text is also parsed, but just for the message this may
 * give, and the parsed table is then dropped.
 */
#include "DocumentMatingValuesSettingsTabs.h"

#include "KVWeightTable.h"
#include "MatingValueSettings.h"

#include "CmnAppInfo.h"
#include "CmnControls.h"
#include "CmnDataExchange.h"
#include "CmnExchangeFields.h"
#include "CmnMessageBox.h"
#include "CmnPushButton.h"
#include "CmnViewPresets.h"
#include "CmnWidgetFactories.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>

CDocumentMatingValuesSettingsTab::CDocumentMatingValuesSettingsTab(MatingValueSettings* settings, QWidget* parent)
    : CCmnTab(parent, Qt::Vertical), settings(settings)
{
    helpPageName = QStringLiteral("CDocumentMatingValuesSettingsTab.html");
}

void CDocumentMatingValuesSettingsTab::BuildTab()
{
    // Entry i labels weightBoxes[i], while ExchangeData picks the boxes by the Weight constants,
    // so the labels must stand in the order of those constants. Too few labels would still compile
    // and leave null pointers at the end.
    const char* const weightLabels[WeightCount] = {
        QT_TR_NOOP("Offspring GD delta:"), QT_TR_NOOP("Offspring GV delta:"), QT_TR_NOOP("Offspring inbreeding:"),
        QT_TR_NOOP("Parental MK:"),        QT_TR_NOOP("Parental KV:"),        QT_TR_NOOP("Parental MK delta:"),
        QT_TR_NOOP("Parental GU:"),        QT_TR_NOOP("Parental PU:"),
    };
    auto* weights = new QGridLayout;
    for (int i = 0; i < WeightCount; ++i) {
        auto* box = new CCmnDoubleSpinBox(this);
        box->setRange(0.0, 10.0);
        box->setSingleStep(0.1);
        // One decimal matches the step of 0.1. A Qt double spin box rounds to its decimals, so a
        // finer weight such as 0.25 cannot be shown in full.
        box->setDecimals(1);
        // The weights all go by one name, so it is the index in weightBoxes that tells them apart.
        AddLabelledControl(weights, i, 0, tr(weightLabels[i]), box, QStringLiteral("CompositeWeights"));
        weightBoxes[i] = box;
    }
    auto* limits = new QGridLayout;
    inbreedingLimitBox = CreateCmnPercentSpinBox(0.05, 1, 0.01, 1.0, this);
    AddLabelledControl(limits, 0, 0, tr("Offspring inbreeding limit:"), inbreedingLimitBox,
                       QStringLiteral("CompositeLimits"));
    puLimitBox = CreateCmnPercentSpinBox(0.05, 1, 0.01, 1.0, this);
    AddLabelledControl(limits, 1, 0, tr("PU limit:"), puLimitBox, QStringLiteral("CompositeLimits"));
    auto* row = new QHBoxLayout;
    row->addWidget(CreateCmnGroupBox(weights, tr("Composite Weights"), this), 0, Qt::AlignTop);
    row->addWidget(CreateCmnGroupBox(limits, tr("Composite Limits"), this), 0, Qt::AlignTop);
    // Takes the spare width, so the two groups stay side by side at the left.
    row->addStretch(1);
    MainLayout()->addLayout(row);
    SetInitialFocusWidget(weightBoxes[0]);
    FinishLayout(true);
}

bool CDocumentMatingValuesSettingsTab::ExchangeData(CCmnDataExchange& dx)
{
    MatingValueSettings& s = *settings;
    // The chain stops at the first exchange that fails, and FinishExchange is reached only when
    // all of them succeeded. The boxes are picked by constant, so the order here need not be that
    // on screen.
    const bool ok = CmnExchangePercentSpinBox(dx, inbreedingLimitBox, &s.offspringInbreedingLimit, -1)
                    && CmnExchangePercentSpinBox(dx, puLimitBox, &s.puLimit, -1)
                    && CmnExchangeDoubleSpinBox(dx, weightBoxes[WeightParentalMK], &s.parentalMKWeight, -1)
                    && CmnExchangeDoubleSpinBox(dx, weightBoxes[WeightParentalKV], &s.parentalKVWeight, -1)
                    && CmnExchangeDoubleSpinBox(dx, weightBoxes[WeightParentalMKDelta], &s.parentalMKDeltaWeight, -1)
                    && CmnExchangeDoubleSpinBox(dx, weightBoxes[WeightOffspringGDDelta], &s.offspringGDDeltaWeight, -1)
                    && CmnExchangeDoubleSpinBox(dx, weightBoxes[WeightOffspringGVDelta], &s.offspringGVDeltaWeight, -1)
                    && CmnExchangeDoubleSpinBox(dx, weightBoxes[WeightParentalGU], &s.parentalGUWeight, -1)
                    && CmnExchangeDoubleSpinBox(dx, weightBoxes[WeightParentalPU], &s.parentalPUWeight, -1)
                    && CmnExchangeDoubleSpinBox(dx, weightBoxes[WeightOffspringInbreeding],
                                                &s.offspringInbreedingWeight, -1);
    return ok && FinishExchange(dx);
}

CDocumentKVWeightsSettingsTab::CDocumentKVWeightsSettingsTab(MatingValueSettings* settings, QWidget* parent)
    : CCmnTab(parent, Qt::Vertical), settings(settings)
{
    helpPageName = QStringLiteral("CDocumentKVWeightsSettingsTab.html");
}

void CDocumentKVWeightsSettingsTab::BuildTab()
{
    textEdit = new CCmnTextEdit(this);
    textEdit->setObjectName(QStringLiteral("KVWeightings"));
    // Pasted text loses its formatting, so the box holds plain lines like those of a loaded file.
    textEdit->setAcceptRichText(false);
    CmnSetFixedHeightInLines(textEdit, 20);
    ApplyWhatsThis(textEdit, textEdit->objectName());
    loadButton = new CCmnPushButton(tr("Load..."), this);
    loadButton->setObjectName(QStringLiteral("LoadKVWeights"));
    ApplyWhatsThis(loadButton, loadButton->objectName());
    connect(loadButton, &QPushButton::clicked, this, &CDocumentKVWeightsSettingsTab::Slot_clicked_LoadKVWeights);
    auto* row = new QHBoxLayout;
    // The text box has the only stretch in this row and takes the extra width; the button keeps
    // its own.
    row->addWidget(textEdit, 1);
    row->addWidget(loadButton, 0, Qt::AlignTop);
    MainLayout()->addLayout(row);
    SetInitialFocusWidget(textEdit);
    FinishLayout(true);
}

// The text is exchanged trimmed and is not parsed here; FinishExchange runs only if that exchange
// succeeded.
bool CDocumentKVWeightsSettingsTab::ExchangeData(CCmnDataExchange& dx)
{
    return CmnExchangeTextEdit(dx, textEdit, &settings->kvWeightsText, CmnDxTrim) && FinishExchange(dx);
}

void CDocumentKVWeightsSettingsTab::Slot_clicked_LoadKVWeights(bool)
{
    const QString path =
        QFileDialog::getOpenFileName(this, tr("Load KV Weightings File"), QString(), tr("Text files (*.txt)"));
    // Qt returns an empty path when the user cancels the file dialog.
    if (!path.isEmpty())
        LoadKVWeightsFile(path);
}

// Takes a path, so it can also run without the file dialog. The settings are not touched here.
void CDocumentKVWeightsSettingsTab::LoadKVWeightsFile(const QString& path)
{
    bool ok = false;
    QString error;
    // Failure is told by ok and not by an empty list. A read that succeeds without giving lines
    // returns silently below and keeps the text now in the box.
    const QStringList lines = ReadKVWeightingsFileLines(path, &ok, &error);
    if (!ok) {
        // Escaped so that an angle bracket or ampersand in the error is shown as it stands and not
        // read as markup.
        ShowMessageDontAskAgain(true, this, CmnGetAppInfo()->applicationName, error.toHtmlEscaped(), nullptr);
        return;
    }
    if (lines.isEmpty())
        return;
    const QString text = lines.join(QLatin1Char('\n'));
    textEdit->setPlainText(text);
    // The text stays in the box either way: the user may mend it there.
    KVWeightTable table;
    // Checks the same joined text that was just put in the box. Parse answers with a message, and
    // an empty one means there is nothing to report.
    const QString problem = table.Parse(text, true);
    if (!problem.isEmpty())
        ShowMessageDontAskAgain(true, this, CmnGetAppInfo()->applicationName, problem, nullptr);
}
