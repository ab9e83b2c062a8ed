#pragma once

#include "CmnControls.h"
#include "CmnCtrl.h"
#include "CmnDialogEx.h"
#include "CmnHighlight.h"

class CCmnColorButton;
class CCmnDataExchange;
class CCmnLabel;
class CCmnPixmapButton;

// Previews a highlight on a sample text: hatched background, styled and coloured text, and the marker
// pixmap before or after the text.
class CCmnHighlightSampleWidget : public CCmnFrame
{
    Q_OBJECT
public:
    // An empty sample text shows "Sample".
    CCmnHighlightSampleWidget(bool pixmapFirst, const QString& sampleText, QWidget* parent = nullptr);

    // Repaints when the highlight differs from the one shown.
    void SetHighlight(const CCmnHighlight& newHighlight);
    const CCmnHighlight& Highlight() const { return highlight; }
    const QString& SampleText() const { return sampleText; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool pixmapFirst;
    QString sampleText;
    CCmnHighlight highlight;
};

// Edits every field of one highlight, with a live sample.
class CCmnHighlightDialog : public CCmnDialogEx
{
    Q_OBJECT
public:
    CCmnHighlightDialog(const QString& sampleText, const CCmnHighlight& highlight, bool pixmapFirst,
                        QWidget* parent = nullptr);

    // The highlight as loaded, or as saved on Ok.
    const CCmnHighlight& Highlight() const { return highlight; }
    bool ExchangeData(CCmnDataExchange& dx) override;

    CCmnCheckBox* BoldCheckBox() const { return boldCheck; }
    CCmnCheckBox* ItalicCheckBox() const { return italicCheck; }
    CCmnCheckBox* UnderlineCheckBox() const { return underlineCheck; }
    CCmnColorButton* TextColorButton() const { return textColorButton; }
    CCmnComboBox* HatchStyleComboBox() const { return hatchStyleCombo; }
    CCmnColorButton* HatchColorButton() const { return hatchColorButton; }
    CCmnLabel* HatchColorLabel() const { return hatchColorLabel; }
    CCmnPixmapButton* DecorationButton() const { return decorationButton; }
    CCmnHighlightSampleWidget* SampleWidget() const { return sample; }

private slots:
    void Slot_stateChanged_CheckBox_Bold(int state);
    void Slot_stateChanged_CheckBox_Italic(int state);
    void Slot_stateChanged_CheckBox_Underline(int state);
    void Slot_valueChanged_ColorButton_TextColor(QColor color);
    void Slot_currentIndexChanged_ComboBox_HatchStyle(int index);
    void Slot_valueChanged_ColorButton_HatchColor(QColor color);
    void Slot_valueChanged_PixmapButton_Decoration(QString fileName);

private:
    // The highlight the controls show now.
    CCmnHighlight ControlsHighlight() const;
    void ShowControlsHighlight();
    void EnableHatchColor(int hatchStyle);

    CCmnHighlight highlight;
    CCmnCheckBox* boldCheck;
    CCmnCheckBox* italicCheck;
    CCmnCheckBox* underlineCheck;
    CCmnColorButton* textColorButton;
    CCmnComboBox* hatchStyleCombo;
    CCmnColorButton* hatchColorButton;
    CCmnLabel* hatchColorLabel;
    CCmnPixmapButton* decorationButton;
    CCmnHighlightSampleWidget* sample;
};

// A combo of the predefined highlights and "Custom...", which opens the highlight dialog; the combo's
// line names the current highlight. An optional label and sample follow it.
class CCmnHighlightCtrl : public CCmnCtrl
{
    Q_OBJECT
public:
    enum EOptions : unsigned
    {
        PixmapFirst = 1, // the sample shows the marker pixmap before the text
    };

    CCmnHighlightCtrl(QObject* parent, CCmnTabOrDialogOrPanelOrPageMixin* owner, const QString& whatsThisPrefix,
                      const QString& labelText, const QString& sampleText, unsigned options, bool showSample);

    const CCmnHighlight& Highlight() const { return highlight; }
    // Shows the highlight in the combo's line and the sample.
    void SetHighlight(const CCmnHighlight& newHighlight);

    CCmnComboBox* ComboBox() const { return combo; }
    CCmnHighlightSampleWidget* SampleWidget() const { return sample; }

private slots:
    void Slot_activated_ComboBox(int index);

private:
    QString sampleText;
    unsigned options;
    CCmnComboBox* combo;
    CCmnHighlightSampleWidget* sample = nullptr;
    CCmnHighlight highlight;
};

// Loading shows the highlight in the control, saving copies the control's highlight back.
bool CmnExchangeHighlightCtrl(const CCmnDataExchange& dx, CCmnHighlightCtrl* ctrl, CCmnHighlight* highlight);
