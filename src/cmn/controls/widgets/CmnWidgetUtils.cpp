#include "CmnWidgetUtils.h"

#include "CmnLineEdit.h"

#include <QDir>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QStandardPaths>
#include <QWidget>

QString CmnDefaultPicturesFolder()
{
    for (QStandardPaths::StandardLocation location : {QStandardPaths::PicturesLocation, QStandardPaths::DocumentsLocation})
    {
        const QString folder = QStandardPaths::writableLocation(location);
        if (!folder.isEmpty() && QDir(folder).exists())
            return folder;
    }
    return QDir::homePath();
}

int CmnWidthInChars(const QWidget* widget, int chars)
{
    return QFontMetrics(widget->font()).horizontalAdvance(QLatin1Char('x')) * (chars + 2);
}

void CmnSetMinimumWidthInChars(CCmnLineEdit* edit, int chars)
{
    edit->minimumWidthInChars = chars;
    edit->setMinimumWidth(CmnWidthInChars(edit, chars));
}

void CmnSetMaximumWidthInChars(CCmnLineEdit* edit, int chars)
{
    edit->maximumWidthInChars = chars;
    edit->setMaximumWidth(CmnWidthInChars(edit, chars));
}

QList<QWidget*> CmnLayoutWidgets(const QLayout* layout)
{
    QList<QWidget*> widgets;
    if (!layout)
        return widgets;
    for (int i = 0; i < layout->count(); ++i)
    {
        QLayoutItem* item = layout->itemAt(i);
        if (QWidget* widget = item->widget())
            widgets.append(widget);
        else if (QLayout* nested = item->layout())
            widgets.append(CmnLayoutWidgets(nested));
    }
    return widgets;
}

QRect CmnMoveRectInside(QRect rect, const QRect& bounds)
{
    if (rect.right() > bounds.right())
        rect.moveRight(bounds.right());
    else if (rect.left() < bounds.left())
        rect.moveLeft(bounds.left());
    if (rect.bottom() > bounds.bottom())
        rect.moveBottom(bounds.bottom());
    else if (rect.top() < bounds.top())
        rect.moveTop(bounds.top());
    return rect;
}

QSize CmnAvailableDesktopSize()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry().size() : QSize();
}

QString AppendAsciiChar(const QString& text, int code)
{
    return text + QChar(code);
}
