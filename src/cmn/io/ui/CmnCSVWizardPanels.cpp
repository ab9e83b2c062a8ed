/*
 * Builds the controls for a text encoding and for a CSV format, and moves values between these
 * controls and an automatic-or-custom choice. The two base panels create their widgets in the
 * constructor, fill them in LoadControls and read them back in SaveControls; controls left out by
 * the flags are skipped in both directions. The import panels add calls to the wizard around this:
 * a deduction in BeforeLoad, and in AfterSave a new decoding or splitting of the sample. They
 * point into the wizard's data, so the wizard has to outlive them.
 */
#include "CmnCSVWizardPanels.h"

#include "CmnControls.h"
#include "CmnExchangeFields.h"
#include "CmnImportCSVWizard.h"
#include "CmnLabel.h"
#include "CmnLineEdit.h"
#include "CmnTextEncodingCombos.h"
#include "CmnWidgetUtils.h"

#include <QGridLayout>

namespace {

CCmnLabel* BuddyLabel(const QString& text, QWidget* buddy)
{
    auto* label = new CCmnLabel(text);
    label->setBuddy(buddy);
    return label;
}

// Selects the item whose data is the value; a codec may also be listed under its display name (the
// locale's own codec carries "LOCALE"), and a value no item carries selects the fallback data.
void SelectItem(CCmnComboBox* combo, const QString& value, const QString& fallback)
{
    int index = combo->findData(value);
    // On a UTF-8 locale, "UTF-8" may be the text of the item whose data is "LOCALE"; the search by
    // data then misses it and this one finds it.
    if (index < 0)
        index = combo->findData(CmnCodecDisplayName(value), Qt::DisplayRole);
    if (index < 0)
        index = combo->findData(fallback);
    // If even the fallback is not listed, the index is -1 and nothing is selected; SaveControls
    // then finds empty data and keeps the old value.
    combo->setCurrentIndex(index);
}

} // namespace

CCmnImportExportTextEncodingBasePanel::CCmnImportExportTextEncodingBasePanel(
    const QString& description, const QString& helpPage, quint32 flags,
    CmnAutomaticOrCustomValue<CmnTextEncoding>* choice, QBoxLayout* layout, QObject* parent)
    : TCmnAutomaticOrCustomValuePanel(flags, choice, layout, parent)
{
    // The parameter hides the member of the same name, hence this->.
    this->description = description;
    SetHelpPageName(helpPage);
    codecCombo = CreateCmnTextCodecCombo(nullptr);
    codecCombo->setObjectName(QStringLiteral("Codec"));
    lineEndingCombo = CreateCmnLineEndingCombo(nullptr);
    lineEndingCombo->setObjectName(QStringLiteral("LineEnding"));
    byteOrderMarkCheck = new CCmnCheckBox(QStringLiteral("UTF byte order marker (BOM)"));
    byteOrderMarkCheck->setObjectName(QStringLiteral("SkipBOM"));

    auto* grid = new QGridLayout;
    grid->addWidget(BuddyLabel(QStringLiteral("Character set:"), codecCombo), 0, 0);
    grid->addWidget(codecCombo, 0, 1);
    grid->addWidget(BuddyLabel(QStringLiteral("Line endings:"), lineEndingCombo), 1, 0);
    grid->addWidget(lineEndingCombo, 1, 1);
    grid->addWidget(byteOrderMarkCheck, 2, 0, 1, 2);
    // Column 2 and row 3 hold no control and take the spare space, which keeps the controls
    // together at the top left.
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(3, 1);
    // The object names serve as keys for the help texts, so they have to be set before this loop,
    // and renaming a control changes its key. The casts give the list a single element type.
    for (QWidget* control : {static_cast<QWidget*>(codecCombo), static_cast<QWidget*>(lineEndingCombo),
                             static_cast<QWidget*>(byteOrderMarkCheck)})
        ApplyWhatsThis(control, control->objectName());
    SetInitialFocusWidget(codecCombo);
    BuildPanel(grid);
}

void CCmnImportExportTextEncodingBasePanel::LoadControls(const CmnTextEncoding& value)
{
    // Held until the function returns, over all the changes to the controls below.
    CCmnSignalsLock lock(this);
    SelectItem(codecCombo, value.codec, QStringLiteral("LOCALE"));
    // The stored line end may be in any case, but the search in the combo box is exact, so it is
    // put in upper case first.
    SelectItem(lineEndingCombo, value.lineEnd.toUpper(), QStringLiteral("LOCALE"));
    byteOrderMarkCheck->setChecked(value.byteOrderMark);
}

bool CCmnImportExportTextEncodingBasePanel::SaveControls(const CCmnDataExchange&, CmnTextEncoding& value)
{
    const QString codec = codecCombo->currentData().toString();
    // Keep the name the value had when the user left the codec as it was ("UTF-8" stays "UTF-8" rather
    // than becoming the locale's codec).
    if (!codec.isEmpty() && CmnCodecDisplayName(codec) != CmnCodecDisplayName(value.codec))
        value.codec = codec;
    const QString lineEnd = lineEndingCombo->currentData().toString();
    // Compared in upper case, so a stored "lf" keeps its spelling when the selected item is "LF".
    if (!lineEnd.isEmpty() && lineEnd != value.lineEnd.toUpper())
        value.lineEnd = lineEnd;
    value.byteOrderMark = byteOrderMarkCheck->isChecked();
    return true;
}

CCmnImportExportCSVFormatBasePanel::CCmnImportExportCSVFormatBasePanel(
    const QString& description, const QString& helpPage, quint32 flags,
    CmnAutomaticOrCustomValue<CmnCsvFormat>* choice, QBoxLayout* layout, QObject* parent)
    : TCmnAutomaticOrCustomValuePanel(flags, choice, layout, parent)
{
    this->description = description;
    SetHelpPageName(helpPage);
    auto* grid = new QGridLayout;
    // The last call for each grid row moves the counter on, so optional rows that are left out
    // leave no gap.
    int row = 0;
    QList<QWidget*> controls;

    separatorEdit = new CCmnLineEdit;
    separatorEdit->setObjectName(QStringLiteral("Separator"));
    // Two characters leave room for typing a tab as "\t".
    separatorEdit->setMaxLength(2);
    CmnSetMaximumWidthInChars(separatorEdit, 4);
    grid->addWidget(BuddyLabel(QStringLiteral("Separator:"), separatorEdit), row, 0);
    grid->addWidget(separatorEdit, row, 1);
    grid->addWidget(new CCmnLabel(QStringLiteral("use \\t for TAB")), row++, 2);
    controls << separatorEdit;

    quoteEdit = new CCmnLineEdit;
    quoteEdit->setObjectName(QStringLiteral("QuoteCharacter"));
    quoteEdit->setMaxLength(1);
    CmnSetMaximumWidthInChars(quoteEdit, 4);
    grid->addWidget(BuddyLabel(QStringLiteral("Quote character:"), quoteEdit), row, 0);
    grid->addWidget(quoteEdit, row, 1);
    grid->addWidget(new CCmnLabel(QStringLiteral("e.g. ' or \"")), row++, 2);
    controls << quoteEdit;

    doubledButton = new CCmnRadioButton(QStringLiteral("Doubled"));
    escapedButton = new CCmnRadioButton(QStringLiteral("Escaped with \\"));
    // The two buttons show one setting, so they share a name and with it the key of their help
    // text.
    doubledButton->setObjectName(QStringLiteral("EmbeddedQuotes"));
    escapedButton->setObjectName(QStringLiteral("EmbeddedQuotes"));
    auto* quotes = new QHBoxLayout;
    quotes->addWidget(doubledButton);
    quotes->addWidget(escapedButton);
    quotes->addStretch(1);
    grid->addWidget(new CCmnLabel(QStringLiteral("Embedded quotes: ")), row, 0);
    grid->addLayout(quotes, row++, 1, 1, 2);
    controls << doubledButton << escapedButton;

    // LoadControls and SaveControls test the pointer, not the flag, to learn whether this field
    // exists; the same goes for the strip spaces box.
    if (flags & CmnCSVPanelComment) {
        commentEdit = new CCmnLineEdit;
        commentEdit->setObjectName(QStringLiteral("Comment"));
        commentEdit->setMaxLength(2);
        CmnSetMaximumWidthInChars(commentEdit, 4);
        grid->addWidget(BuddyLabel(QStringLiteral("Comment:"), commentEdit), row, 0);
        grid->addWidget(commentEdit, row++, 1);
        controls << commentEdit;
    }

    headerCheck = new CCmnCheckBox((flags & CmnCSVPanelImport) ? QStringLiteral("Has header line (column labels)")
                                                               : QStringLiteral("Write header line (column labels)"));
    headerCheck->setObjectName(QStringLiteral("HeaderLine"));
    grid->addWidget(headerCheck, row++, 0, 1, 3);
    controls << headerCheck;

    if (flags & CmnCSVPanelStripSpaces) {
        stripSpacesCheck = new CCmnCheckBox(QStringLiteral("Strip spaces"));
        stripSpacesCheck->setObjectName(QStringLiteral("StripSpaces"));
        grid->addWidget(stripSpacesCheck, row++, 0, 1, 3);
        controls << stripSpacesCheck;
    }
    // The counter now stands at the first free row, which takes the spare height whichever
    // optional rows were added.
    grid->setRowStretch(row, 1);
    grid->setColumnStretch(3, 1);
    for (QWidget* control : qAsConst(controls))
        ApplyWhatsThis(control, control->objectName());
    SetInitialFocusWidget(separatorEdit);
    BuildPanel(grid);
}

void CCmnImportExportCSVFormatBasePanel::LoadControls(const CmnCsvFormat& value)
{
    CCmnSignalsLock lock(this);
    CCmnDataExchange dx(false);
    // The exchange functions work in both directions and so take pointers to values they may
    // change; the copy lets them be used with a const value.
    CmnCsvFormat copy = value;
    // The tab flag is passed here as well as in SaveControls, so that both directions treat the
    // separator alike.
    CmnExchangeCharEdit(dx, separatorEdit, &copy.separator, CmnDxEscapeTab);
    CmnExchangeCharEdit(dx, quoteEdit, &copy.quote, 0);
    CmnExchangeRadioPair(dx, doubledButton, escapedButton, &copy.backslashEscaped);
    if (commentEdit)
        CmnExchangeCharEdit(dx, commentEdit, &copy.comment, 0);
    CmnExchangeCheckBox(dx, headerCheck, &copy.headerLine);
    if (stripSpacesCheck)
        CmnExchangeCheckBox(dx, stripSpacesCheck, &copy.stripSpaces);
}

bool CCmnImportExportCSVFormatBasePanel::SaveControls(const CCmnDataExchange& dx, CmnCsvFormat& value)
{
    // The chain stops at the first field that fails, so the order decides which error comes first,
    // and value may already hold the fields before it when false is returned. Only the separator
    // is required. Quote and comment are passed with the trim flag instead, and an absent optional
    // control counts as success.
    return CmnExchangeCharEdit(dx, separatorEdit, &value.separator, CmnDxEscapeTab | CmnDxRequired,
                               QStringLiteral("Separator"))
        && CmnExchangeCharEdit(dx, quoteEdit, &value.quote, CmnDxTrim, QStringLiteral("Quote character"))
        && CmnExchangeRadioPair(dx, doubledButton, escapedButton, &value.backslashEscaped)
        && (!commentEdit || CmnExchangeCharEdit(dx, commentEdit, &value.comment, CmnDxTrim, QStringLiteral("Comment")))
        && CmnExchangeCheckBox(dx, headerCheck, &value.headerLine)
        && (!stripSpacesCheck || CmnExchangeCheckBox(dx, stripSpacesCheck, &value.stripSpaces));
}

CCmnImportTextEncodingPanel::CCmnImportTextEncodingPanel(const QString& description, const QString& helpPage,
                                                         quint32 flags, CCmnImportCSVWizard* wizard,
                                                         QBoxLayout* layout, QObject* parent)
    : CCmnImportExportTextEncodingBasePanel(description, helpPage, flags, &wizard->encodingChoice, layout, parent),
      wizard(wizard)
{
}

void CCmnImportTextEncodingPanel::BeforeLoad()
{
    // The deduction belongs before the controls are filled, since the page describes the values
    // shown as deduced from the input file.
    wizard->DeduceEncoding();
}

void CCmnImportTextEncodingPanel::AfterSave()
{
    // The text of the sample depends on the encoding, so it is decoded again once the choice has
    // been saved.
    wizard->DecodeSample();
}

CCmnImportCSVFormatPanel::CCmnImportCSVFormatPanel(const QString& description, const QString& helpPage,
                                                   quint32 flags, CCmnImportCSVWizard* wizard, QBoxLayout* layout,
                                                   QObject* parent)
    : CCmnImportExportCSVFormatBasePanel(description, helpPage, flags, &wizard->formatChoice, layout, parent),
      wizard(wizard)
{
}

void CCmnImportCSVFormatPanel::BeforeLoad()
{
    // Works like the encoding panel, but for the column format: the wizard deduces it before the
    // controls show it.
    wizard->DeduceFormat();
}

void CCmnImportCSVFormatPanel::AfterSave()
{
    // A different separator or quote character divides the sample into other columns, so it is
    // split again after saving.
    wizard->SplitSample();
}
