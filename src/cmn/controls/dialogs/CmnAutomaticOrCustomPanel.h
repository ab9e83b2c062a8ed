#pragma once

#include "CmnPanel.h"

class CCmnCheckBox;
class CCmnGroupBox;
class CCmnRadioButton;
class QButtonGroup;
class QLayout;

// A panel that lets the user accept an automatic choice or set values by hand: an optional
// description, a chooser between automatic and custom, and a group box holding the subclass's custom
// controls, which are enabled only while custom is chosen.
class CCmnAutomaticOrCustomPanel : public CCmnPanel
{
    Q_OBJECT
public:
    enum EStyle : quint32
    {
        GroupBoxChooser = 1, // the chooser is a checkable group box around the custom controls
        RadioChooser = 4,    // the chooser is an Automatic / Custom pair of radio buttons
        // neither: a "Customize" check box
    };

    CCmnAutomaticOrCustomPanel(quint32 style, bool* automatic, QBoxLayout* layout, QObject* parent = nullptr);

    // Builds the chooser and the group box around the custom controls, which the subclass has laid out.
    void BuildPanel(QLayout* customLayout);
    bool IsCustomChecked() const;
    bool ExchangeData(CCmnDataExchange& dx) override;

    virtual void EnableCustomControls(bool enable);

protected:
    virtual void OnCustomChanged(bool /*custom*/) {}

    QString description; // set by a subclass before BuildPanel

protected slots:
    void Slot_toggled_CustomOrAutomatic(bool);

private:
    quint32 style;
    bool* automatic;
    QString automaticCaption;
    QString customCaption;
    bool custom = false;
    CCmnCheckBox* checkBox = nullptr;
    CCmnGroupBox* groupBox = nullptr;
    QButtonGroup* buttonGroup = nullptr;
    CCmnRadioButton* automaticButton = nullptr;
    CCmnRadioButton* customButton = nullptr;
    QLayout* customLayout = nullptr;
};
