/*
 * Lets the user choose a highlight, either from a list of predefined ones or in a dialog with a
 * live sample. The control keeps the current highlight: a list entry replaces it, while the last
 * entry opens the dialog, whose result is taken only on acceptance. In the dialog, ExchangeData
 * moves the highlight between the member and the controls; between load and save, a change in a
 * control only builds a temporary highlight for the sample. The sample widget paints the hatch
 * first, then the pixmap and text centred together.
 */
#include "CmnHighlightCtrl.h"

#include "CmnColorButton.h"
#include "CmnComboBoxUtils.h"
#include "CmnDataExchange.h"
#include "CmnExchangeFields.h"
#include "CmnLabel.h"
#include "CmnPixmapButton.h"
#include "CmnWidgetFactories.h"

#include <QBoxLayout>
#include <QEvent>
#include <QGridLayout>
#include <QPainter>

namespace {

// Pixels between pixmap and text; measuring and drawing must use the same gap or the pair is off
// centre.
const int kPixmapGap = 5;

// Only the pattern styles fill a background; other brush styles need data a highlight cannot carry.
bool IsPatternStyle(int style)
{
    // Lets through the solid fill and the dense, line and cross patterns; NoBrush (0) and the
    // gradients and textures above DiagCrossPattern are refused.
    return style > Qt::NoBrush && style <= Qt::DiagCrossPattern;
}

} // namespace

// An empty text falls back to the translated "Sample", so there is always something to show the
// highlight on.
CCmnHighlightSampleWidget::CCmnHighlightSampleWidget(bool pixmapFirst, const QString& text, QWidget* parent)
    : CCmnFrame(parent), pixmapFirst(pixmapFirst), sampleText(text.isEmpty() ? tr("Sample") : text)
{
    setFrameStyle(QFrame::StyledPanel);
}

void CCmnHighlightSampleWidget::SetHighlight(const CCmnHighlight& newHighlight)
{
    // An equal highlight causes no repaint, so callers may set it as often as they like.
    if (newHighlight == highlight)
        return;
    highlight = newHighlight;
    update();
}

QSize CCmnHighlightSampleWidget::sizeHint() const
{
    const int icon = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
    const QFontMetrics metrics = fontMetrics();
    // Measured in the widget's own font, while the highlight may draw the text bold and wider,
    // hence half the width again: text 40 wide and an icon of 16 give 60 + 14 + 16 = 90.
    return QSize(metrics.horizontalAdvance(sampleText) * 3 / 2 + 14 + icon,
                 qMax(metrics.height() + 4, icon + 4));
}

void CCmnHighlightSampleWidget::paintEvent(QPaintEvent* event)
{
    CCmnFrame::paintEvent(event);
    QPainter painter(this);
    const QRect rect = contentsRect();
    if (IsPatternStyle(highlight.hatchStyle)) {
        // Read before the text colour is set on the pen, so a hatch without a colour gets the
        // painter's default pen colour, not the highlight's text colour.
        const QColor colour = highlight.hatchColour.isValid() ? highlight.hatchColour : painter.pen().color();
        painter.fillRect(rect, QBrush(colour, Qt::BrushStyle(highlight.hatchStyle)));
    }
    // Set before the text is measured below, so that the centring counts the bold or italic width.
    painter.setFont(highlight.ApplyToFont(font()));
    if (highlight.textColour.isValid())
        painter.setPen(highlight.textColour);

    const QPixmap pixmap = CmnLoadMarkerPixmap(highlight.pixmap);
    const QSize textSize = painter.fontMetrics().size(Qt::TextSingleLine, sampleText);
    // Text and pixmap are centred as one block: in a width of 100, text of 40 and a pixmap of 16
    // leave 100 - 40 - 21 = 39, so the block starts 19 from the left. When the block is too wide
    // it starts at the left edge.
    int freeWidth = rect.width() - textSize.width();
    if (!pixmap.isNull())
        freeWidth -= pixmap.width() + kPixmapGap;
    int x = rect.left() + qMax(0, freeWidth / 2);
    const auto pixmapTop = [&] { return rect.top() + qMax(0, (rect.height() - pixmap.height()) / 2); };

    if (!pixmap.isNull() && pixmapFirst) {
        painter.drawPixmap(x, pixmapTop(), pixmap);
        x += pixmap.width() + kPixmapGap;
    }
    // With the pixmap first, x has already moved past it and the gap.
    const QRect textRect(x, rect.top() + (rect.height() - textSize.height()) / 2, textSize.width(), textSize.height());
    painter.drawText(textRect, Qt::AlignCenter, sampleText);
    // QRect::right() is the last pixel inside the rectangle, so 1 is added before the gap.
    if (!pixmap.isNull() && !pixmapFirst)
        painter.drawPixmap(textRect.right() + 1 + kPixmapGap, pixmapTop(), pixmap);
}

void CCmnHighlightSampleWidget::changeEvent(QEvent* event)
{
    // The size hint depends on the font, so the layout has to ask for it again as well as the
    // widget being repainted.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::ApplicationFontChange) {
        updateGeometry();
        update();
    }
    CCmnFrame::changeEvent(event);
}

// Builds the rows, then names the controls, then connects them. The constructor only stores the
// highlight; the controls take its values when ExchangeData loads.
CCmnHighlightDialog::CCmnHighlightDialog(const QString& sampleText, const CCmnHighlight& highlight,
                                         bool pixmapFirst, QWidget* parent)
    : CCmnDialogEx(parent), highlight(highlight)
{
    setWindowTitle(tr("Highlighting"));
    helpPageName = QStringLiteral("CCmnHighlightDialog.html");

    boldCheck = new CCmnCheckBox(tr("Bold"));
    italicCheck = new CCmnCheckBox(tr("Italic"));
    underlineCheck = new CCmnCheckBox(tr("Underline"));
    textColorButton = new CCmnColorButton(CmnNamedColorItems(), CCmnColorButton::StartOnDefault, QString(), this);
    hatchStyleCombo = CreateCmnHatchStyleCombo(this);
    hatchColorButton =
        new CCmnColorButton(CmnBackgroundColorItems(), CCmnColorButton::StartOnDefault, QString(), this);
    decorationButton =
        new CCmnPixmapButton(CmnMarkerPixmapItems(), CCmnPixmapButton::StartOnDefault, QString(), this);
    sample = new CCmnHighlightSampleWidget(pixmapFirst, sampleText, this);

    auto* grid = new QGridLayout;
    int row = 0;
    // Adds one labelled row. When a row holds several controls they come as a layout, and control
    // is then just the one the label's shortcut key focuses. The label is returned for rows that
    // must enable or disable it later.
    const auto addRow = [&](const QString& text, QWidget* control, QLayout* controls = nullptr) {
        auto* label = new CCmnLabel(text);
        label->setBuddy(control);
        grid->addWidget(label, row, 0);
        if (controls)
            grid->addLayout(controls, row, 1);
        else
            grid->addWidget(control, row, 1);
        ++row;
        return label;
    };
    addRow(tr("Text style:"), boldCheck,
           CmnBuildBoxLayout(CmnBoxTrailingStretch | CmnBoxNoMargins, {boldCheck, italicCheck, underlineCheck}));
    addRow(tr("Text %1:").arg(CmnColourWord()), textColorButton);
    addRow(tr("Hatch style:"), hatchStyleCombo);
    hatchColorLabel = addRow(tr("Hatch %1:").arg(CmnColourWord()), hatchColorButton);
    addRow(tr("Decoration:"), decorationButton);
    // The sample takes the row after the last labelled one and spans both columns.
    grid->addWidget(sample, row, 0, 1, 2);
    MainLayout()->addLayout(grid);
    const std::pair<QWidget*, const char*> named[] = {
        {boldCheck, "Bold"},               {italicCheck, "Italic"},           {underlineCheck, "Underline"},
        {textColorButton, "TextColor"},    {hatchStyleCombo, "HatchStyle"},   {hatchColorButton, "HatchColor"},
        {decorationButton, "Decoration"},  {sample, "Sample"}};
    // One word serves as both the object name and the What's-This key, so renaming an entry also
    // changes which help text it finds.
    for (const auto& entry : named) {
        entry.first->setObjectName(QLatin1String(entry.second));
        ApplyWhatsThis(entry.first, QLatin1String(entry.second));
    }

    connect(boldCheck, &QCheckBox::stateChanged, this, &CCmnHighlightDialog::Slot_stateChanged_CheckBox_Bold);
    connect(italicCheck, &QCheckBox::stateChanged, this, &CCmnHighlightDialog::Slot_stateChanged_CheckBox_Italic);
    connect(underlineCheck, &QCheckBox::stateChanged, this,
            &CCmnHighlightDialog::Slot_stateChanged_CheckBox_Underline);
    connect(textColorButton, &CCmnColorButton::valueChanged, this,
            &CCmnHighlightDialog::Slot_valueChanged_ColorButton_TextColor);
    connect(hatchStyleCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CCmnHighlightDialog::Slot_currentIndexChanged_ComboBox_HatchStyle);
    connect(hatchColorButton, &CCmnColorButton::valueChanged, this,
            &CCmnHighlightDialog::Slot_valueChanged_ColorButton_HatchColor);
    connect(decorationButton, &CCmnPixmapButton::valueChanged, this,
            &CCmnHighlightDialog::Slot_valueChanged_PixmapButton_Decoration);
}

bool CCmnHighlightDialog::ExchangeData(CCmnDataExchange& dx)
{
    // Only a load names the dialog to be locked: its controls change one by one, and the slots
    // would otherwise show half-loaded highlights in the sample.
    CCmnSignalsLock lock(dx.save ? nullptr : this);
    // The chain stops at the first field that fails, and the dialog's data is then not marked as
    // loaded.
    if (!CmnExchangeCheckBox(dx, boldCheck, &highlight.bold) || !CmnExchangeCheckBox(dx, italicCheck, &highlight.italic)
        || !CmnExchangeCheckBox(dx, underlineCheck, &highlight.underline)
        || !CmnExchangeColorButton(dx, textColorButton, &highlight.textColour)
        || !CmnExchangeComboItemData(dx, hatchStyleCombo, &highlight.hatchStyle)
        || !CmnExchangeColorButton(dx, hatchColorButton, &highlight.hatchColour)
        || !CmnExchangePixmapButton(dx, decorationButton, &highlight.pixmap))
        return false;
    // The slots did nothing during the load, so the sample and the hatch colour's state are
    // brought up to date here, once.
    if (!dx.save) {
        sample->SetHighlight(highlight);
        EnableHatchColor(highlight.hatchStyle);
    }
    return FinishExchange(dx);
}

// Reads the controls into a new highlight and leaves the member alone, so trying things out
// changes nothing until a save.
CCmnHighlight CCmnHighlightDialog::ControlsHighlight() const
{
    CCmnHighlight shown;
    shown.bold = boldCheck->isChecked();
    shown.italic = italicCheck->isChecked();
    shown.underline = underlineCheck->isChecked();
    shown.textColour = textColorButton->Color();
    shown.hatchStyle = CmnComboCurrentItemInt(hatchStyleCombo);
    shown.hatchColour = hatchColorButton->Color();
    shown.pixmap = decorationButton->Filename();
    return shown;
}

void CCmnHighlightDialog::ShowControlsHighlight()
{
    // Skipped during a load, when some controls still show their earlier values.
    if (!SignalsLocked())
        sample->SetHighlight(ControlsHighlight());
}

void CCmnHighlightDialog::EnableHatchColor(int hatchStyle)
{
    // Style 0 is Qt::NoBrush, which has no use for a colour. The button is only disabled: its
    // colour is kept and still goes into the highlight.
    hatchColorButton->setEnabled(hatchStyle != 0);
    hatchColorLabel->setEnabled(hatchStyle != 0);
}

void CCmnHighlightDialog::Slot_stateChanged_CheckBox_Bold(int)
{
    ShowControlsHighlight();
}

void CCmnHighlightDialog::Slot_stateChanged_CheckBox_Italic(int)
{
    ShowControlsHighlight();
}

void CCmnHighlightDialog::Slot_stateChanged_CheckBox_Underline(int)
{
    ShowControlsHighlight();
}

void CCmnHighlightDialog::Slot_valueChanged_ColorButton_TextColor(QColor)
{
    ShowControlsHighlight();
}

void CCmnHighlightDialog::Slot_currentIndexChanged_ComboBox_HatchStyle(int)
{
    // A load sets the hatch colour's state itself when all fields are in.
    if (SignalsLocked())
        return;
    EnableHatchColor(CmnComboCurrentItemInt(hatchStyleCombo));
    ShowControlsHighlight();
}

void CCmnHighlightDialog::Slot_valueChanged_ColorButton_HatchColor(QColor)
{
    ShowControlsHighlight();
}

void CCmnHighlightDialog::Slot_valueChanged_PixmapButton_Decoration(QString)
{
    ShowControlsHighlight();
}

// Builds the combo and, when showSample is set, a sample beside it. The label text is used only
// together with the sample.
CCmnHighlightCtrl::CCmnHighlightCtrl(QObject* parent, CCmnTabOrDialogOrPanelOrPageMixin* owner,
                                     const QString& whatsThisPrefix, const QString& labelText,
                                     const QString& sampleText, unsigned options, bool showSample)
    : CCmnCtrl(parent, owner, whatsThisPrefix), sampleText(sampleText), options(options)
{
    combo = new CCmnComboBox;
    combo->setMaxVisibleItems(30);
    combo->setMinimumContentsLength(15);
    CmnMakeComboReadOnlyEditable(combo);
    for (int i = 0; i < CmnPredefinedHighlightCount(); ++i)
        combo->addItem(CmnHighlightName(CmnPredefinedHighlight(i)));
    // Must stay the last entry: its index equals the number of predefined highlights, which is how
    // the slot tells it from them. With 5 predefined ones, they have indexes 0 to 4 and this has
    // 5.
    combo->addItem(tr("Custom..."));
    // The edit text can name a highlight that is no entry of the list, such as one made in the
    // dialog.
    combo->setEditText(CmnHighlightName(highlight));
    // activated comes only from the user and also when the same entry is picked again, so
    // "Custom..." can reopen the dialog and SetHighlight sets off no slot.
    connect(combo, QOverload<int>::of(&QComboBox::activated), this, &CCmnHighlightCtrl::Slot_activated_ComboBox);
    ApplyWhatsThis(combo, QString());

    CCmnLabel* label = nullptr;
    if (showSample) {
        if (!labelText.isEmpty()) {
            label = new CCmnLabel(labelText);
            label->setBuddy(combo);
        }
        sample = new CCmnHighlightSampleWidget(options & PixmapFirst, sampleText);
        sample->setEnabled(false);
    }
    // The label and the sample are null here when they were not made.
    SetContainer(CmnBuildBoxLayout(CmnBoxNoMargins, {label, combo, sample}));
}

// Keeps the stored highlight, the name in the combo and the sample in step; a change should go
// through here, not straight to the member.
void CCmnHighlightCtrl::SetHighlight(const CCmnHighlight& newHighlight)
{
    highlight = newHighlight;
    combo->setEditText(CmnHighlightName(highlight));
    if (sample)
        sample->SetHighlight(highlight);
}

void CCmnHighlightCtrl::Slot_activated_ComboBox(int index)
{
    if (index >= 0 && index < CmnPredefinedHighlightCount()) {
        highlight = CmnPredefinedHighlight(index);
    } else {
        // The dialog starts from the current highlight, so a predefined one can be picked first
        // and then refined. Cancelling leaves the highlight as it was.
        CCmnHighlightDialog dialog(sampleText, highlight, options & PixmapFirst, combo->window());
        if (dialog.Exec() == QDialog::Accepted)
            highlight = dialog.Highlight();
    }
    // Needed after a cancel too: picking the entry has put "Custom..." in the edit field, and this
    // brings back the highlight's name.
    SetHighlight(highlight);
}

// Copies the whole highlight in the direction of the exchange; there is nothing to validate, so
// the result is always true.
bool CmnExchangeHighlightCtrl(const CCmnDataExchange& dx, CCmnHighlightCtrl* ctrl, CCmnHighlight* highlight)
{
    if (dx.save)
        *highlight = ctrl->Highlight();
    else
        ctrl->SetHighlight(*highlight);
    return true;
}
