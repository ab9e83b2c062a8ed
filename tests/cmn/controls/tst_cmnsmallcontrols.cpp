/*
 * Checks the small shared controls one by one: line edit, push button, table view, header view,
 * help texts, picture label and combo box. Most tests drive the real widget and read back its
 * text, size hint or painted pixels. The helper classes above the test class supply a huge model
 * without stored cells, a delegate that counts measurements and a style that turns header
 * sections.
 */
#include "CmnAppSettings.h"
#include "CmnComboBoxUtils.h"
#include "CmnControls.h"
#include "CmnCtrl.h"
#include "CmnHeaderView.h"
#include "CmnLabel.h"
#include "CmnLineEdit.h"
#include "CmnPushButton.h"
#include "CmnTabOrDialogOrPanelOrPageMixin.h"
#include "CmnTableView.h"

#include <QAction>
#include <QBoxLayout>
#include <QProxyStyle>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStyleFactory>
#include <QStyleOptionHeader>
#include <QStyledItemDelegate>
#include <QValidator>
#include <QtTest>

namespace {

// A model of many rows whose texts are short except for the rows listed as long.
class ManyRowsModel : public QAbstractTableModel
{
public:
    ManyRowsModel(int rows, QList<int> longRows) : rows(rows), longRows(std::move(longRows)) {}
    // A table has no children, so a valid parent gives no rows; columnCount follows the same rule.
    int rowCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : rows; }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : 1; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole)
            return QVariant();
        // Texts are made on request, so a million rows cost no memory. 200 wide letters make a
        // long row stand out clearly from the single x.
        return longRows.contains(index.row()) ? QString(200, QLatin1Char('W')) : QStringLiteral("x");
    }

private:
    int rows;
    QList<int> longRows;
};

class CountingDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        ++calls;
        return QStyledItemDelegate::sizeHint(option, index);
    }
    // Mutable because sizeHint is const. The count shows how many cells a size hint really
    // measured.
    mutable int calls = 0;
};

// Measures header sections as the application's style does: transposed for vertical text.
class VerticalTextStyle : public QProxyStyle
{
public:
    // The proxy style takes ownership of the Fusion style. Naming a fixed base keeps the
    // measurements independent of the platform's own style.
    VerticalTextStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override
    {
        const QSize base = QProxyStyle::sizeFromContents(type, option, size, widget);
        const auto* header = qobject_cast<const CCmnHeaderView*>(widget);
        // Other widgets and other contents keep their size. The cast gives null for a null widget
        // too, so that case falls to the base size.
        return type == CT_HeaderSection && header && header->VerticalText() ? base.transposed() : base;
    }
};

// Counts in column x from y0 up to but not including y1, which gives the height of a red picture
// drawn there.
int RedPixels(const QImage& image, int x, int y0, int y1)
{
    int count = 0;
    for (int y = y0; y < y1; ++y)
        count += image.pixelColor(x, y) == QColor(Qt::red) ? 1 : 0;
    return count;
}

} // namespace

class TestCmnSmallControls : public QObject
{
    Q_OBJECT

private slots:
    void lineEditRestoresInvalidInput_data();
    void lineEditRestoresInvalidInput();
    void pushButtonText_data();
    void pushButtonText();
    void pushButtonFollowsAction();
    void tableViewSizesOverAllCells();
    void tableViewEdgeModels();
    void tableViewBoundsHugeModels();
    void headerViewFlags();
    void ctrlWhatsThis_data();
    void ctrlWhatsThis();
    void labelDrawsScaledPicture();
    void comboCurrentItemInt();
};

// Text is put back only when the flag is set, a validator refuses the text and the user changed
// it; the rows take these conditions away one at a time.
void TestCmnSmallControls::lineEditRestoresInvalidInput_data()
{
    QTest::addColumn<bool>("restore");
    QTest::addColumn<bool>("validated");
    QTest::addColumn<QString>("left");
    QTest::addColumn<bool>("edited");
    QTest::addColumn<QString>("expected");
    QTest::newRow("out of range restored") << true << true << "100" << true << "42";
    QTest::newRow("incomplete restored") << true << true << "" << true << "42";
    QTest::newRow("without the flag kept") << false << true << "100" << true << "100";
    QTest::newRow("valid kept") << true << true << "7" << true << "7";
    QTest::newRow("set by the program kept") << true << true << "100" << false << "100";
    QTest::newRow("without validator kept") << true << false << "100" << true << "100";
}

void TestCmnSmallControls::lineEditRestoresInvalidInput()
{
    QFETCH(bool, restore);
    QFETCH(bool, validated);
    QFETCH(QString, left);
    QFETCH(bool, edited);
    QFETCH(QString, expected);

    QWidget window;
    auto* edit = new CCmnLineEdit(QStringLiteral("42"));
    auto* other = new CCmnLineEdit;
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(edit);
    layout->addWidget(other);
    edit->restoreOnInvalidInput = restore;
    if (validated)
        edit->setValidator(new QIntValidator(1, 99, edit));
    window.show();
    window.activateWindow();
    // Focus moves only within an active window, and the restoring happens when the edit loses
    // focus.
    QVERIFY(QTest::qWaitForWindowActive(&window));

    edit->setFocus();
    QCOMPARE(QApplication::focusWidget(), edit);
    // Empty text is incomplete rather than refused, so it can be typed: from the end, two
    // backspaces remove the two digits of 42.
    if (edited && left.isEmpty()) {
        QTest::keyClick(edit, Qt::Key_End);
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClick(edit, Qt::Key_Backspace);
    } else {
        edit->setText(left); // typing cannot reach text the validator refuses
        // Must follow setText, which clears the modified flag. The flag is what tells the user's
        // input from text set by the program.
        edit->setModified(edited);
    }
    QCOMPARE(edit->text(), left);
    // The second edit exists to take the focus away, which triggers the check of the first one.
    other->setFocus();
    QCOMPARE(QApplication::focusWidget(), other);
    QCOMPARE(edit->text(), expected);
}

// Dots at the end are dropped from the action's text, but the & of the shortcut stays. An override
// is used in place of the action's text.
void TestCmnSmallControls::pushButtonText_data()
{
    QTest::addColumn<QString>("actionText");
    QTest::addColumn<QString>("textOverride");
    QTest::addColumn<QString>("expected");
    QTest::newRow("trailing dots dropped") << "&Export..." << "" << "&Export";
    QTest::newRow("plain text") << "Tag" << "" << "Tag";
    QTest::newRow("inner dots kept") << "a...b" << "" << "a...b";
    QTest::newRow("override") << "Save As..." << "Store" << "Store";
}

void TestCmnSmallControls::pushButtonText()
{
    QFETCH(QString, actionText);
    QFETCH(QString, textOverride);
    QFETCH(QString, expected);
    QAction action(actionText, nullptr);
    CCmnPushButton button;
    button.SetTextOverride(textOverride);
    button.SetAction(&action);
    QCOMPARE(button.text(), expected);
}

// Follows one button through changes of its action, a lock, a second action and none. The trigger
// counts show that each click reaches at most the action bound at that time.
void TestCmnSmallControls::pushButtonFollowsAction()
{
    QAction action(QStringLiteral("Print..."), nullptr);
    action.setToolTip(QStringLiteral("Print the list"));
    QSignalSpy triggered(&action, &QAction::triggered);
    CCmnPushButton button(QStringLiteral("before"));
    button.SetAction(&action);
    QCOMPARE(button.text(), QStringLiteral("Print"));
    QCOMPARE(button.toolTip(), QStringLiteral("Print the list"));

    button.click();
    QCOMPARE(triggered.count(), 1);

    action.setEnabled(false);
    QVERIFY(!button.isEnabled());
    button.setEnabled(true); // a disabled action is not triggered even by an enabled button
    button.click();
    QCOMPARE(triggered.count(), 1);
    action.setEnabled(true);
    QVERIFY(button.isEnabled());

    action.setText(QStringLiteral("Print Preview..."));
    action.setToolTip(QStringLiteral("Preview"));
    QCOMPARE(button.text(), QStringLiteral("Print Preview"));
    QCOMPARE(button.toolTip(), QStringLiteral("Preview"));

    {
        // While the lock lives, neither the action's change reaches the button nor the click the
        // action. Nothing is made up for afterwards: the text is still the old one below.
        CCmnSignalsLock lock(&button);
        action.setText(QStringLiteral("Locked"));
        button.click();
    }
    QCOMPARE(button.text(), QStringLiteral("Print Preview"));
    QCOMPARE(triggered.count(), 1);

    QAction other(QStringLiteral("Other"), nullptr);
    // Binding a second action must cut the first one off in both directions: its new text no
    // longer arrives, and a click no longer triggers it.
    button.SetAction(&other);
    QSignalSpy otherTriggered(&other, &QAction::triggered);
    action.setText(QStringLiteral("Unbound"));
    QCOMPARE(button.text(), QStringLiteral("Other"));
    button.click();
    QCOMPARE(triggered.count(), 1);
    QCOMPARE(otherTriggered.count(), 1); // one trigger per click, however often an action was bound

    button.SetAction(nullptr);
    button.click();
    QCOMPARE(otherTriggered.count(), 1);
}

// The long text in row 150 and the six-line text in column 40 both lie outside the 200 x 150 view,
// so they count only when the view measures every cell.
void TestCmnSmallControls::tableViewSizesOverAllCells()
{
    QStandardItemModel model(200, 50);
    for (int row = 0; row < model.rowCount(); ++row)
        for (int column = 0; column < model.columnCount(); ++column)
            model.setItem(row, column, new QStandardItem(QStringLiteral("x")));
    const QString longText(80, QLatin1Char('W'));
    model.item(150, 0)->setText(longText);
    model.item(0, 40)->setText(QStringLiteral("1\n2\n3\n4\n5\n6"));
    CCmnTableView view;
    view.setModel(&model);
    view.resize(200, 150);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    // With the headers told so, only the cells in view count by default; the flags still measure all.
    view.verticalHeader()->setResizeContentsPrecision(0);
    view.horizontalHeader()->setResizeContentsPrecision(0);
    const int textWidth = view.fontMetrics().horizontalAdvance(longText);
    QVERIFY(view.sizeHintForColumn(0) < textWidth);
    const int shownRowHeight = view.sizeHintForRow(0);

    view.SetSizeColumnsOverAllRows(true);
    const int columnWidth = view.sizeHintForColumn(0);
    QVERIFY2(columnWidth >= textWidth, qPrintable(QString::number(columnWidth)));
    view.setShowGrid(false);
    // The column hint includes one pixel for the grid line, which goes away with the grid.
    QCOMPARE(view.sizeHintForColumn(0), columnWidth - 1);
    view.setShowGrid(true);

    // The flag for columns must not affect the rows, whose hint is still that of the one-line
    // cells in view.
    QCOMPARE(view.sizeHintForRow(0), shownRowHeight);
    view.SetSizeRowsOverAllColumns(true);
    // Six lines are five more than one; asking for four leaves room for rounding in the font's
    // line spacing.
    QVERIFY(view.sizeHintForRow(0) >= shownRowHeight + 4 * view.fontMetrics().lineSpacing());
}

void TestCmnSmallControls::tableViewEdgeModels()
{
    CCmnTableView view;
    view.SetSizeColumnsOverAllRows(true);
    view.SetSizeRowsOverAllColumns(true);
    // Without a model the hint is -1, meaning no hint, while an empty model gives 0.
    QCOMPARE(view.sizeHintForColumn(0), -1);
    QCOMPARE(view.sizeHintForRow(0), -1);
    QStandardItemModel empty(0, 0);
    view.setModel(&empty);
    QCOMPARE(view.sizeHintForColumn(0), 0);
    QCOMPARE(view.sizeHintForRow(0), 0);
}

// With a million rows the view measures a sample: rows spread evenly over the model plus those in
// view. The one long row lies outside the spread, so it counts only once it is scrolled into view.
void TestCmnSmallControls::tableViewBoundsHugeModels()
{
    const int rows = 1000000;
    const int scrolledTo = 500001; // between the rows of the even spread
    ManyRowsModel model(rows, {scrolledTo});
    CCmnTableView view;
    CountingDelegate delegate;
    view.setItemDelegate(&delegate);
    view.setModel(&model);
    view.SetSizeColumnsOverAllRows(true);
    view.resize(200, 150);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const int shortWidth = view.sizeHintForColumn(0);

    view.scrollTo(model.index(scrolledTo, 0), QAbstractItemView::PositionAtTop);
    // Showing and scrolling may ask the delegate for sizes as well, so the count restarts just
    // before the call to be measured.
    delegate.calls = 0;
    const int width = view.sizeHintForColumn(0);
    QVERIFY(width > shortWidth + 100);
    // Allows the limit once for the spread and once for the visible rows, plus one more cell.
    QVERIFY2(delegate.calls <= 2 * CCmnTableView::kMaxMeasuredCells + 1, qPrintable(QString::number(delegate.calls)));
}

void TestCmnSmallControls::headerViewFlags()
{
    // Declared before the view because setStyle does not take ownership, so the style has to
    // outlive the header that uses it.
    VerticalTextStyle style;
    QStandardItemModel model(2, 3);
    model.setHorizontalHeaderLabels({QStringLiteral("A long heading"), QStringLiteral("B"), QStringLiteral("C")});
    QTableView view;
    auto* header = new CCmnHeaderView(Qt::Horizontal);
    header->setStyle(&style);
    view.setHorizontalHeader(header);
    view.setModel(&model);
    QVERIFY(!header->VerticalText());
    QVERIFY(!header->RightAlignment());
    const QSize across = header->sizeHint();

    QSignalSpy geometries(header, &QHeaderView::geometriesChanged);
    header->SetVerticalText(true);
    QVERIFY(header->VerticalText());
    QCOMPARE(geometries.count(), 1);
    // Turned sections are as high as their text is long, so "A long heading" makes the header
    // higher than it was with level text.
    QVERIFY2(header->sizeHint().height() > across.height(), qPrintable(QString::number(header->sizeHint().height())));
    header->SetVerticalText(false);
    QCOMPARE(header->sizeHint(), across);

    header->SetRightAlignment(true);
    QVERIFY(header->RightAlignment());
    // The two signals came from switching vertical text on and off; alignment adds none.
    QCOMPARE(geometries.count(), 2); // alignment leaves the sizes alone
}

// The key is the page name, a colon, the prefix and the name, so "Font" as prefix alone or as name
// alone finds the same entry. With both empty, or without an owner to name the page, there is no
// text.
void TestCmnSmallControls::ctrlWhatsThis_data()
{
    QTest::addColumn<bool>("owned");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("prefix and name") << true << "Font" << "Family" << "Family of the font.";
    QTest::newRow("name only") << true << "" << "Font" << "The font.";
    QTest::newRow("prefix only") << true << "Font" << "" << "The font.";
    QTest::newRow("both empty") << true << "" << "" << "";
    QTest::newRow("no owner") << false << "Font" << "Family" << "";
}

void TestCmnSmallControls::ctrlWhatsThis()
{
    QFETCH(bool, owned);
    QFETCH(QString, prefix);
    QFETCH(QString, name);
    QFETCH(QString, expected);
    CmnWhatsThisDefinitions().insert(QStringLiteral("Prefs.html:FontFamily"), QStringLiteral("Family of the font."));
    CmnWhatsThisDefinitions().insert(QStringLiteral("Prefs.html:Font"), QStringLiteral("The font."));
    CCmnTabOrDialogOrPanelOrPageMixin owner;
    owner.SetHelpPageName(QStringLiteral("Prefs.html"));
    CCmnCtrl ctrl(nullptr, owned ? &owner : nullptr, prefix);
    QWidget child;
    ctrl.ApplyWhatsThis(&child, name);
    if (expected.isEmpty())
        QVERIFY(child.whatsThis().isEmpty());
    else
        QVERIFY2(child.whatsThis().contains(expected), qPrintable(child.whatsThis()));
    // The definitions are shared by the whole process, so they are emptied again for the rows and
    // tests that follow.
    CmnWhatsThisDefinitions().clear();
}

void TestCmnSmallControls::labelDrawsScaledPicture()
{
    QPixmap red(10, 10);
    red.fill(Qt::red);
    CCmnLabel label;
    label.resize(100, 50);
    QCOMPARE(RedPixels(label.grab().toImage(), 50, 0, 50), 0);

    // Grown until it touches the nearer sides, centred: 50 x 50 at (25, 0).
    label.SetScaledPicture(red);
    QImage image = label.grab().toImage();
    // 100 x 50 allows a scale of 5, so the red square fills the full height and covers columns 25
    // to 74. The checks at 24 and 75 lie just outside it.
    QCOMPARE(RedPixels(image, 50, 0, 50), 50);
    QCOMPARE(image.pixelColor(25, 25), QColor(Qt::red));
    QVERIFY(image.pixelColor(24, 25) != QColor(Qt::red));
    QVERIFY(image.pixelColor(75, 25) != QColor(Qt::red));

    // Too wide for a narrower label: shrunk to its width, 40 x 40 at (0, 30).
    label.resize(40, 100);
    image = label.grab().toImage();
    // Width 40 allows a scale of 4, so 40 of the 100 rows are red, beginning at (100 - 40) / 2 =
    // 30.
    QCOMPARE(RedPixels(image, 20, 0, 100), 40);
    QCOMPARE(image.pixelColor(20, 30), QColor(Qt::red));
    QVERIFY(image.pixelColor(20, 29) != QColor(Qt::red));

    label.SetScaledPicture(QPixmap());
    // A null pixmap takes the picture away again.
    QCOMPARE(RedPixels(label.grab().toImage(), 20, 0, 100), 0);
}

// The result is the data of the current item as a number, not its index: index 1 gives 9. No item
// at all and an item without data both give 0, so 0 does not tell them apart from a stored 0.
void TestCmnSmallControls::comboCurrentItemInt()
{
    CCmnComboBox combo;
    QCOMPARE(CmnComboCurrentItemInt(&combo), 0);
    combo.addItem(QStringLiteral("seven"), 7);
    combo.addItem(QStringLiteral("nine"), 9);
    combo.addItem(QStringLiteral("none"));
    combo.setCurrentIndex(1);
    QCOMPARE(CmnComboCurrentItemInt(&combo), 9);
    combo.setCurrentIndex(2);
    QCOMPARE(CmnComboCurrentItemInt(&combo), 0);
}

QTEST_MAIN(TestCmnSmallControls)
#include "tst_cmnsmallcontrols.moc"
