/*
 * Builds ready-configured controls and layouts, so that callers get a finished object from one
 * call. Icons pass through one loader that first registers the built-in resources, and the tool
 * button factory uses that loader. Where a factory takes no parent, as for the plain spin box, the
 * tool button and the box layout, the result has none until the caller places it.
 */
#include "CmnWidgetFactories.h"

#include "CmnControls.h"
#include "CmnHighlight.h"

#include <QBoxLayout>

CCmnSpinBox* CreateCmnSpinBox(int minimum, int maximum)
{
    auto* spinBox = new CCmnSpinBox;
    spinBox->setRange(minimum, maximum);
    spinBox->setSingleStep(1);
    return spinBox;
}

CCmnDoubleSpinBox* CreateCmnPercentSpinBox(double step, int decimals, double minimum, double maximum, QWidget* parent)
{
    auto* spinBox = new CCmnDoubleSpinBox(parent);
    spinBox->setDecimals(decimals);
    // The box itself works in percent: a range of 0.05 to 1 with a step of 0.01 becomes 5 to 100
    // with a step of 1.
    spinBox->setRange(minimum * 100, maximum * 100);
    spinBox->setSingleStep(step * 100);
    spinBox->setSuffix(QStringLiteral("%"));
    return spinBox;
}

// Outside any namespace, as the resource initialiser requires.
static void InitCmnResources()
{
    Q_INIT_RESOURCE(cmn);
}

void CmnInitControlsResources()
{
    // A local static is initialised once, even with several threads; the comma expression gives
    // the void call a value to store.
    static const bool done = (InitCmnResources(), true);
    Q_UNUSED(done);
}

QIcon CmnLoadToolButtonIcon(const QString& base)
{
    CmnInitControlsResources();
    QIcon icon;
    icon.addFile(base + QStringLiteral("-24.png"), QSize(24, 24), QIcon::Normal, QIcon::Off);
    icon.addFile(base + QStringLiteral("-32.png"), QSize(32, 32), QIcon::Normal, QIcon::Off);
    return icon;
}

CCmnToolButton* CreateCmnToolButton(const QString& iconBase, const QSize& iconSize, const QString& toolTip,
                                    bool checkable, bool autoRepeat)
{
    auto* button = new CCmnToolButton;
    button->setToolTip(toolTip);
    button->setCheckable(checkable);
    button->setIcon(CmnLoadToolButtonIcon(iconBase));
    button->setIconSize(iconSize);
    if (autoRepeat)
    {
        button->setAutoRepeat(true);
        button->setAutoRepeatInterval(200);
        button->setAutoRepeatDelay(200);
    }
    return button;
}

CCmnComboBox* CreateCmnHatchStyleCombo(QWidget* parent)
{
    auto* combo = new CCmnComboBox(parent);
    // Styles are added from 0 without gaps, so an item's index equals its style; all 15 fit in the
    // list without scrolling.
    for (int style = 0; style <= 14; ++style)
        combo->addItem(CmnHatchStyleText(style), style);
    combo->setMaxVisibleItems(15);
    return combo;
}

CCmnGroupBox* CreateCmnGroupBox(QLayout* layout, const QString& title, QWidget* parent)
{
    auto* box = new CCmnGroupBox(title, parent);
    box->setLayout(layout);
    return box;
}

QBoxLayout* CmnBuildBoxLayout(unsigned flags, std::initializer_list<CmnBoxLayoutItem> items)
{
    // The casts give both branches one type.
    QBoxLayout* layout = (flags & CmnBoxVertical) ? static_cast<QBoxLayout*>(new QVBoxLayout)
                                                  : static_cast<QBoxLayout*>(new QHBoxLayout);
    for (const CmnBoxLayoutItem& item : items)
    {
        if (item.widget)
            layout->addWidget(item.widget);
        else if (item.layout)
            layout->addLayout(item.layout);
    }
    // Items have stretch 0, so this last stretch of 1 takes the spare room.
    if (flags & CmnBoxTrailingStretch)
        layout->addStretch(1);
    if (flags & CmnBoxNoMargins)
        layout->setContentsMargins(0, 0, 0, 0);
    return layout;
}
