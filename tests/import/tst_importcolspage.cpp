/*
 * Tests the Columns page of the CSV import wizard by driving a real wizard from inside its own
 * modal loop. ColumnsWizard writes a small file, builds the wizard over it and appends the page;
 * Run then steps to that page and plays the user's part. The results come from the widgets while
 * the wizard is open and from the page's choice, which outlives it. The tests share one temporary
 * folder, one file name and the process-wide settings and terminology, which must exist before the
 * first wizard is built.
 */
#include "../cmn/controls/CmnPageTestHelpers.h"
#include "BioAutomaticOrCustomImportColsPage.h"
#include "BioAutomaticOrCustomImportColsPanel.h"
#include "CmnAppInfo.h"
#include "CmnAppSettings.h"
#include "CmnCSVWizardPages.h"
#include "CmnControls.h"
#include "CmnImportCSVWizard.h"
#include "CmnLabel.h"
#include "CmnSettingsGroup.h"
#include "ImportColumns.h"
#include "Terminology.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

namespace {

// "kind,type,label" of each column, joined with ";".
QString ColumnsText(const ImportColumnSpec& spec)
{
    // The four deduced columns of kFourColumns give "1,3,ID;2,3,Sire;3,3,Dam;4,1,Sex"; a spec
    // without columns gives an empty string.
    QStringList columns;
    // The label is put in last, so a percent sign and digit inside it cannot be mistaken for a
    // place marker.
    for (const ImportColumn& column : spec.columns)
        columns << QStringLiteral("%1,%2,%3").arg(column.kind).arg(column.type).arg(column.label);
    return columns.join(QLatin1Char(';'));
}

// An import wizard over a file with the Columns page after its two pages.
class ColumnsWizard
{
public:
    // The page receives the addresses of choice and of the wizard's headerLabels and dataRows, not
    // their contents, so it sees what later steps leave there. Those objects must therefore stay
    // where they are while the page is in use.
    ColumnsWizard(const QTemporaryDir& dir, const QByteArray& bytes)
    {
        const QString path = dir.filePath(QStringLiteral("herd.csv"));
        QFile file(path);
        // Truncating matters because each ColumnsWizard writes to the same file name: rows of a
        // longer earlier file would otherwise remain behind the new ones.
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(bytes);
        // Closing flushes the buffered bytes to disk, which has to happen before the wizard
        // samples the file.
        file.close();
        wizard.reset(new CCmnImportCSVWizard(path, 0, 28));
        wizard->ReadSample();
        page = new CBioAutomaticOrCustomImportColsPage(&choice, &wizard->headerLabels, &wizard->dataRows,
                                                       wizard.get());
        wizard->AddTrackedPage(page);
    }

    // Runs the wizard, enters the Columns page and calls the action there; the action ends the wizard or
    // leaves it to be rejected.
    int Run(const std::function<void()>& action)
    {
        // The callback is set up before Exec because Exec does not return until the wizard ends. A
        // failed QVERIFY or QCOMPARE inside the action returns from the action only, so the wizard
        // is still closed below and the test function goes on after Run.
        CmnOnNextModal([this, action](QWidget*) {
            // One Next leaves the first page and the second leaves the format page, so the action
            // starts on the Columns page.
            wizard->next();
            wizard->next();
            action();
            // An accepted Finish has already hidden the wizard. In the other cases, such as a
            // refused Finish or an action that only looks, it must be rejected here or Exec would
            // never return.
            if (wizard->isVisible())
                wizard->reject();
        });
        return wizard->Exec();
    }

    CCmnTableWidget* Table() const { return page->Panel()->Table(); }
    // Finds the button by its object name, not its caption. The result is null if there is none,
    // and the callers use it without a check.
    QPushButton* Button(const char* name) const { return page->findChild<QPushButton*>(QLatin1String(name)); }
    QCheckBox* Customize() const
    {
        // The box is found by its caption, with the mnemonic's ampersand removed so that its place
        // in the word does not matter. The result is null if no box matches.
        for (QCheckBox* box : page->findChildren<QCheckBox*>())
            if (box->text().remove(QLatin1Char('&')) == QLatin1String("Customize"))
                return box;
        return nullptr;
    }
    void Finish() const { wizard->button(QWizard::FinishButton)->click(); }
    bool OnColumnsPage() const { return wizard->isVisible() && wizard->currentPage() == page; }

    // Chooses a kind or type as the user does, through the cell's combo (opened on demand if need be).
    void Choose(int row, int column, int value) const
    {
        // Row 0 holds the kinds and row 1 the types; value is the enum number, not a position in
        // the list. The cell must be editable, or no combo can be opened for it.
        CCmnTableWidget* table = Table();
        const QModelIndex index = table->model()->index(row, column);
        auto* combo = qobject_cast<QComboBox*>(table->indexWidget(index));
        // In a wide table only some columns keep their editors open, so the combo may have to be
        // opened first and then looked up again.
        if (!combo) {
            table->edit(index);
            combo = qobject_cast<QComboBox*>(table->indexWidget(index));
        }
        // A failure returns from Choose alone; the calling action carries on with its next step.
        QVERIFY(combo);
        // The search goes by the item's data. It gives -1 when the list does not offer the value,
        // for example a type that the column's kind does not allow.
        const int item = combo->findData(value);
        QVERIFY(item >= 0);
        combo->setCurrentIndex(item);
        // Qt sends activated only for a choice made by the user, not for setCurrentIndex, so it is
        // sent by hand to make the change count as one.
        emit combo->activated(item);
    }

    // Any negative column clears the selection, which is how the tests reach the state with
    // nothing selected.
    void Select(int column) const
    {
        if (column < 0)
            Table()->clearSelection();
        else
            Table()->selectColumn(column);
    }

    // Declared before the wizard so that it is destroyed after it: the page holds a pointer to it.
    // It also lets the tests read the specs once Run has returned.
    ImportColumnChoice choice;
    std::unique_ptr<CCmnImportCSVWizard> wizard;
    CBioAutomaticOrCustomImportColsPage* page;
};

// One header line and three data rows, with parents only in the last row. The table shows it in 7
// rows: field, type, label, the input header and three rows of input data.
const QByteArray kFourColumns("ID,Sire,Dam,Sex\n1,,,M\n2,,,F\n3,1,2,M\n");

// Counts the combos at any depth below the widget. A column with both its editors open adds two,
// one for the kind and one for the type.
int ComboCount(QWidget* widget)
{
    return widget->findChildren<QComboBox*>().size();
}

} // namespace

// QtTest runs the private slots in the order of declaration, with initTestCase first and
// cleanupTestCase last, and calls a test once for each row of the slot with the same name and
// "_data". Each test builds its own ColumnsWizard, so no choice carries over from one to the next.
class TestImportColsPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void table_data();
    void table();
    void edits_data();
    void edits();
    void kindAndTypeCombos();
    void buttonsFollowTheSelection();
    void duplicateKindKeepsThePage();
    void automaticSpecIsChecked();
    void customFollowsDeduced();
    void formatPageChangesTheDeduction();
    void loadedCustomSpecStays();
    void returnEndsLabelEdit();
    void wideSampleOpensFewEditors();
    void dateFormatFollowsTheDates_data();
    void dateFormatFollowsTheDates();
    void dateWarningFollowsTheEdits();

private:
    // Removed with its contents when the test object is destroyed, after the last test.
    QTemporaryDir dir;
};

void TestImportColsPage::initTestCase()
{
    // A failure in initTestCase makes QtTest skip all the tests, so none of them runs without a
    // folder to write to.
    QVERIFY(dir.isValid());
    SetStartupEditableTermWords();
    CmnCreateAppSettings();
    CmnCreateFileSpecificHiddenSettings();
    CreateGlobalTerminology();
    CmnGetAppInfo()->applicationName = QStringLiteral("Brindlow");
    // The date pattern the user prefers, whatever the machine's locale.
    CmnGetAppSettings()->inputDatePattern = QStringLiteral("[[dd/]mm/]yyyy");
}

// Takes down what initTestCase created in the opposite order: the terminology, then the hidden
// settings, then the application settings.
void TestImportColsPage::cleanupTestCase()
{
    DestroyGlobalTerminology();
    CmnDeleteFileSpecificHiddenSettings();
    CmnDeleteAppSettings();
}

void TestImportColsPage::table_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("rowHeaders");
    QTest::addColumn<QStringList>("lastColumn"); // texts of the header and sample cells of the last column

    const QString data = QStringLiteral("Input Data");
    // The file has six data rows but the table is expected to show only the first four, so the
    // last column ends with the sex of animal 4.
    QTest::newRow("header, six data rows")
        << QByteArray("ID,Sire,Dam,Sex\n1,,,M\n2,,,F\n3,1,2,M\n4,1,2,F\n5,3,4,M\n6,3,4,F\n")
        << QStringList{"Field", "Type", "Label", "Input Header", data, data, data, data}
        << QStringList{"Sex", "M", "F", "M", "F"};
    // With numbers in the first line there is no header to show: the "Input Header" row is absent
    // and the first line appears as data.
    QTest::newRow("no header") << QByteArray("1\t0\t0\n2\t0\t0\n3\t1\t2\n")
                               << QStringList{"Field", "Type", "Label", data, data, data}
                               << QStringList{"0", "0", "2"};
    // The second data row ends after two fields. Its cell under Born must still exist, with an
    // empty text, because the test reads the text of each cell.
    QTest::newRow("rows shorter than the header")
        << QByteArray("ID,Sire,Dam,Born\n1,,,01/02/2001\n2,1\n")
        << QStringList{"Field", "Type", "Label", "Input Header", data, data} << QStringList{"Born", "01/02/2001", ""};
}

void TestImportColsPage::table()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, rowHeaders);
    QFETCH(QStringList, lastColumn);
    ColumnsWizard columns(dir, bytes);
    columns.Run([&] {
        CCmnTableWidget* table = columns.Table();
        // A reference to the spec that the page deduced on entry; the table is compared with it
        // column by column.
        const QVector<ImportColumn>& spec = columns.choice.automaticSpec.columns;
        QCOMPARE(table->columnCount(), spec.size());
        QStringList headers, rows;
        for (int c = 0; c < table->columnCount(); ++c)
            headers << table->horizontalHeaderItem(c)->text();
        for (int r = 0; r < table->rowCount(); ++r)
            rows << table->verticalHeaderItem(r)->text();
        QCOMPARE(rows, rowHeaders);
        QCOMPARE(headers.first(), QStringLiteral("Col 1"));
        QCOMPARE(headers.last(), QStringLiteral("Col %1").arg(spec.size()));
        QCOMPARE(table->verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
        for (int c = 0; c < spec.size(); ++c) {
            // A cell keeps the enum number in its user role and shows the matching words as its
            // text, so both are checked and neither may lag behind the other.
            QCOMPARE(table->item(0, c)->data(Qt::UserRole).toInt(), spec[c].kind);
            QCOMPARE(table->item(0, c)->text(), ImportColumnKindText(spec[c].kind));
            QCOMPARE(table->item(1, c)->data(Qt::UserRole).toInt(), spec[c].type);
            QCOMPARE(table->item(1, c)->text(), ImportColumnTypeText(spec[c].type));
            // A type can be edited only where the kind allows more than one, and only then is an
            // editor kept open on it. The kind can be changed in every column.
            const bool typeEditable = table->item(1, c)->flags() & Qt::ItemIsEditable;
            QCOMPARE(typeEditable, AllowedImportColumnTypes(spec[c].kind).size() > 1);
            QCOMPARE(table->isPersistentEditorOpen(table->item(1, c)), typeEditable);
            QVERIFY(table->isPersistentEditorOpen(table->item(0, c)));
            // Only a user field has a label of its own. Other kinds show a fixed "N/A", even
            // though the deduced spec holds the heading, such as "Sire", as the label.
            if (spec[c].kind != eImportColumnUserField) {
                QCOMPARE(table->item(2, c)->text(), QStringLiteral("N/A"));
                QVERIFY(!(table->item(2, c)->flags() & Qt::ItemIsEditable));
            }
        }
        const int last = spec.size() - 1;
        QStringList inputs;
        // Rows 0 to 2 are the field, type and label; the sample starts at row 3 with the header
        // line if there is one. Its cells are blue.
        for (int r = 3; r < table->rowCount(); ++r) {
            inputs << table->item(r, last)->text();
            QCOMPARE(table->item(r, last)->foreground().color(), QColor(Qt::blue));
        }
        QCOMPARE(inputs, lastColumn);
        // Automatic: the table and its commands are disabled until "Customize" is checked.
        QVERIFY(!table->isEnabled());
        columns.Customize()->setChecked(true);
        QVERIFY(table->isEnabled());
        QVERIFY(columns.Button("AddCol")->isEnabled());
    });
}

void TestImportColsPage::edits_data()
{
    // A step is a word with its arguments: "kind 3 5" gives column 3 the kind 5, "type 0 1" gives
    // column 0 the type 1, and "select -1" clears the selection. The rows use kinds 1 to 4 for
    // identifier, sire, dam and sex, 5 for date of birth, 12 for user field and 13 for ignore, and
    // types 1 to 4 for text, date, integer and number.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("expected");

    // Deduced from kFourColumns: ID, Sire, Dam, Sex, all Integer identifiers and a Text sex.
    QTest::newRow("no edit") << QStringList{} << "1,3,N/A;2,3,N/A;3,3,N/A;4,1,N/A";
    // The new column goes in behind the selected one, at index 2 here, as a user field (12) of
    // type text (1).
    QTest::newRow("add after the selection") << QStringList{"select 1", "add"}
                                             << "1,3,N/A;2,3,N/A;12,1,New Column;3,3,N/A;4,1,N/A";
    QTest::newRow("add without a selection appends")
        << QStringList{"select -1", "add"} << "1,3,N/A;2,3,N/A;3,3,N/A;4,1,N/A;12,1,New Column";
    QTest::newRow("delete") << QStringList{"select 3", "delete"} << "1,3,N/A;2,3,N/A;3,3,N/A";
    QTest::newRow("delete without a selection") << QStringList{"select -1", "delete"}
                                                << "1,3,N/A;2,3,N/A;3,3,N/A;4,1,N/A";
    QTest::newRow("move left") << QStringList{"select 3", "left"} << "1,3,N/A;2,3,N/A;4,1,N/A;3,3,N/A";
    // The selection has to move with the column: sex goes from index 3 to 2 and then to 1. If the
    // selection stayed at 3, the second step would move the dam column instead.
    QTest::newRow("move left twice follows the column")
        << QStringList{"select 3", "left", "left"} << "1,3,N/A;4,1,N/A;2,3,N/A;3,3,N/A";
    // At the edge the button is disabled, and click does nothing on a disabled button, so the
    // order stays as it was.
    QTest::newRow("move first left") << QStringList{"select 0", "left"} << "1,3,N/A;2,3,N/A;3,3,N/A;4,1,N/A";
    QTest::newRow("move right") << QStringList{"select 0", "right"} << "2,3,N/A;1,3,N/A;3,3,N/A;4,1,N/A";
    QTest::newRow("move last right") << QStringList{"select 3", "right"} << "1,3,N/A;2,3,N/A;3,3,N/A;4,1,N/A";
    QTest::newRow("move without a selection") << QStringList{"select -1", "left", "right"}
                                              << "1,3,N/A;2,3,N/A;3,3,N/A;4,1,N/A";
    QTest::newRow("sex to ignore keeps the type") << QStringList{"kind 3 13"} << "1,3,N/A;2,3,N/A;3,3,N/A;13,1,N/A";
    // A date of birth can only be a date, so the type changes from 1 to 2 along with the kind. The
    // next row goes back to sex, and the type returns to 1 rather than staying a date.
    QTest::newRow("sex to date of birth") << QStringList{"kind 3 5"} << "1,3,N/A;2,3,N/A;3,3,N/A;5,2,N/A";
    QTest::newRow("date of birth back to sex")
        << QStringList{"kind 3 5", "kind 3 4"} << "1,3,N/A;2,3,N/A;3,3,N/A;4,1,N/A";
    QTest::newRow("user field of type number")
        << QStringList{"kind 3 12", "type 3 4"} << "1,3,N/A;2,3,N/A;3,3,N/A;12,4,N/A";
    QTest::newRow("identifiers as text") << QStringList{"type 0 1", "type 1 1", "type 2 1"}
                                         << "1,1,N/A;2,1,N/A;3,1,N/A;4,1,N/A";
    // Shows that a new column becomes the selected one: it is added at index 1, "right" takes it
    // to index 2, and the label is then set there.
    QTest::newRow("added column moved right and renamed")
        << QStringList{"select 0", "add", "right", "label 2 Weight"}
        << "1,3,N/A;2,3,N/A;12,1,Weight;3,3,N/A;4,1,N/A";
}

void TestImportColsPage::edits()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, expected);
    ColumnsWizard columns(dir, kFourColumns);
    CmnMessageRecorder recorder;
    columns.Run([&] {
        columns.Customize()->setChecked(true);
        for (const QString& step : steps) {
            // The words are split at spaces, so a label in a step can be only one word. A step
            // with an unknown first word is passed over without an error.
            const QStringList words = step.split(QLatin1Char(' '));
            if (words[0] == QLatin1String("select"))
                columns.Select(words[1].toInt());
            else if (words[0] == QLatin1String("add"))
                columns.Button("AddCol")->click();
            else if (words[0] == QLatin1String("delete"))
                columns.Button("DeleteCol")->click();
            else if (words[0] == QLatin1String("left"))
                columns.Button("LeftCol")->click();
            else if (words[0] == QLatin1String("right"))
                columns.Button("RightCol")->click();
            else if (words[0] == QLatin1String("kind"))
                columns.Choose(0, words[1].toInt(), words[2].toInt());
            else if (words[0] == QLatin1String("type"))
                columns.Choose(1, words[1].toInt(), words[2].toInt());
            else if (words[0] == QLatin1String("label"))
                columns.Table()->item(2, words[1].toInt())->setText(words[2]);
        }
        // Unchecking "Customize" keeps the table in the custom spec.
        columns.Customize()->setChecked(false);
    });
    // Read after the wizard was rejected: the edits reach the custom spec when "Customize" is
    // unchecked, not when the wizard finishes. The deduced spec must keep its columns and headings
    // whatever was edited.
    QCOMPARE(ColumnsText(columns.choice.customSpec), expected);
    QCOMPARE(ColumnsText(columns.choice.automaticSpec), QStringLiteral("1,3,ID;2,3,Sire;3,3,Dam;4,1,Sex"));
}

void TestImportColsPage::kindAndTypeCombos()
{
    ColumnsWizard columns(dir, kFourColumns);
    columns.Run([&] {
        columns.Customize()->setChecked(true);
        CCmnTableWidget* table = columns.Table();
        columns.Choose(0, 3, eImportColumnDateOfBirth);
        QCOMPARE(table->item(0, 3)->text(), ImportColumnKindText(eImportColumnDateOfBirth));
        QCOMPARE(table->item(1, 3)->text(), QStringLiteral("Date"));
        // With a single type to choose from, the cell loses both its editable flag and its open
        // combo; the change back to sex below must restore them.
        QVERIFY(!(table->item(1, 3)->flags() & Qt::ItemIsEditable));
        QVERIFY(!table->isPersistentEditorOpen(table->item(1, 3)));
        columns.Choose(0, 3, eImportColumnSex);
        QCOMPARE(table->item(1, 3)->text(), QStringLiteral("Text"));
        QVERIFY(table->isPersistentEditorOpen(table->item(1, 3)));
        // An integer sex is chosen first so that the next step can show that Ignore leaves a type
        // other than the default alone.
        columns.Choose(1, 3, eImportColumnInteger);
        columns.Choose(0, 3, eImportColumnIgnore);
        QCOMPARE(table->item(1, 3)->text(), QStringLiteral("Integer"));
        // The combo is fetched again after the kind has changed. It must offer all four types and
        // already show the one that was kept.
        auto* typeCombo = qobject_cast<QComboBox*>(table->indexWidget(table->model()->index(1, 3)));
        QVERIFY(typeCombo);
        QCOMPARE(typeCombo->count(), 4);
        QCOMPARE(typeCombo->currentText(), QStringLiteral("Integer"));
        // A column changed to User Field shows an editable "N/A" label.
        columns.Choose(0, 3, eImportColumnUserField);
        QCOMPARE(table->item(2, 3)->text(), QStringLiteral("N/A"));
        QVERIFY(table->item(2, 3)->flags() & Qt::ItemIsEditable);
        auto* kindCombo = qobject_cast<QComboBox*>(table->indexWidget(table->model()->index(0, 0)));
        QCOMPARE(kindCombo->count(), kImportColumnKindCount);
        // The list opens at full length, so no kind is hidden behind a scroll bar.
        QCOMPARE(kindCombo->maxVisibleItems(), kImportColumnKindCount);
    });
}

void TestImportColsPage::buttonsFollowTheSelection()
{
    ColumnsWizard columns(dir, kFourColumns);
    columns.Run([&] {
        columns.Customize()->setChecked(true);
        // Gives one digit for each button in the order add, delete, left, right: "1101" means that
        // all but left are enabled, as the first column cannot move further left.
        auto enabled = [&] {
            QString states;
            for (const char* name : {"AddCol", "DeleteCol", "LeftCol", "RightCol"})
                states += columns.Button(name)->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
            return states;
        };
        QCOMPARE(enabled(), QStringLiteral("1101")); // column 0 is selected on entry
        columns.Select(2);
        QCOMPARE(enabled(), QStringLiteral("1111"));
        columns.Select(3);
        QCOMPARE(enabled(), QStringLiteral("1110"));
        columns.Select(-1);
        // Without a selection only adding makes sense, since a new column can go at the end.
        QCOMPARE(enabled(), QStringLiteral("1000"));
        // Add is enabled in all the custom states above, so finding it disabled here shows that
        // automatic mode overrides the selection.
        columns.Customize()->setChecked(false);
        QVERIFY(!columns.Button("AddCol")->isEnabled());
    });
}

void TestImportColsPage::duplicateKindKeepsThePage()
{
    ColumnsWizard columns(dir, kFourColumns);
    CmnMessageRecorder recorder;
    bool stayed = false;
    bool tableFocused = false;
    columns.Run([&] {
        columns.Customize()->setChecked(true);
        columns.Select(-1);
        columns.Button("AddCol")->click();
        // The column added at index 4 becomes a second sex column beside the deduced one at index
        // 3.
        columns.Choose(0, 4, eImportColumnSex);
        columns.Finish();
        // The state is kept in locals because Run closes the wizard as soon as the action returns,
        // and the page would no longer be visible then.
        stayed = columns.OnColumnsPage();
        // Asking the wizard for its focus widget works even if the window is not the active one.
        // An open cell editor may hold the focus in place of the table, so descendants count too.
        QWidget* focus = columns.wizard->focusWidget();
        tableFocused = focus && (focus == columns.Table() || columns.Table()->isAncestorOf(focus));
    });
    QVERIFY(stayed);
    QVERIFY(tableFocused);
    QCOMPARE(recorder.texts.size(), 1);
    // The word for sex comes from the terminology, so the expected message follows the term in use
    // and not a fixed English word.
    const QString sex = TermWord(TermSex);
    QVERIFY2(recorder.texts.first().contains(
                 QStringLiteral("The '%1' column appears more than once. You can only have one '%1' column.").arg(sex)),
             qPrintable(recorder.texts.first()));
}

void TestImportColsPage::automaticSpecIsChecked()
{
    // Without sire and dam headings the deduced spec cannot be imported; Finish says so and stays.
    ColumnsWizard columns(dir, "ID,Name,Sex\n1,Ann,F\n2,Bob,M\n");
    CmnMessageRecorder recorder;
    bool stayed = false;
    columns.Run([&] {
        columns.Finish();
        stayed = columns.OnColumnsPage();
    });
    QVERIFY(stayed);
    QCOMPARE(recorder.texts.size(), 1);
    // The message has to name the missing sire column and point to "Customize", where the user can
    // put it right.
    QVERIFY2(recorder.texts.first().contains(ImportColumnKindText(eImportColumnSireId)), qPrintable(recorder.texts.first()));
    QVERIFY(recorder.texts.first().contains(QLatin1String("Customize")));
    QVERIFY(columns.choice.automatic);

    // A deduced spec that the import can use finishes at once.
    ColumnsWizard good(dir, kFourColumns);
    QCOMPARE(good.Run([&] { good.Finish(); }), int(QDialog::Accepted));
    // The recorder is still in place, so a count of 1 means that the second wizard finished
    // without a message of its own.
    QCOMPARE(recorder.texts.size(), 1);
    QVERIFY(good.choice.automatic);
}

void TestImportColsPage::customFollowsDeduced()
{
    ColumnsWizard columns(dir, kFourColumns);
    // Collects in order: 4 columns in automatic mode after the edit, 5 back in custom mode with
    // the added column, 4 after leaving and returning, 0 for "Customize" found unchecked, and 4
    // for the custom spec replaced by the new deduction.
    QList<int> counts;
    columns.Run([&] {
        columns.Customize()->setChecked(true);
        columns.Select(-1);
        columns.Button("AddCol")->click();
        columns.Customize()->setChecked(false);
        counts << columns.Table()->columnCount();
        columns.Customize()->setChecked(true);
        counts << columns.Table()->columnCount();
        // Going back and returning deduces afresh and, while the custom spec follows, replaces it.
        columns.wizard->back();
        columns.wizard->next();
        counts << columns.Table()->columnCount();
        // The page was left without Next, so the switch to custom was not saved either.
        counts << int(columns.Customize()->isChecked());
        columns.Customize()->setChecked(true);
        counts << columns.Table()->columnCount();
        // Finishing in custom mode is what stores the switch, so choice.automatic is false
        // afterwards.
        columns.Finish();
    });
    QCOMPARE(counts, (QList<int>{4, 5, 4, 0, 4}));
    QVERIFY(!columns.choice.automatic);
    QCOMPARE(columns.choice.customSpec.columns.size(), 4);
}

void TestImportColsPage::formatPageChangesTheDeduction()
{
    // Every entry deduces from the rows as the format page left them: without a header line the first
    // line is data, and the columns are told by their values.
    ColumnsWizard columns(dir, kFourColumns);
    QStringList before, after;
    columns.Run([&] {
        for (int r = 0; r < columns.Table()->rowCount(); ++r)
            before << columns.Table()->verticalHeaderItem(r)->text();
        // Back leads to the format page, where the header line is switched off; Next then enters
        // the Columns page again with the new rows.
        columns.wizard->back();
        for (QGroupBox* box : columns.wizard->formatPage->findChildren<QGroupBox*>())
            if (box->isCheckable())
                box->setChecked(true); // "Customize"
        columns.wizard->formatPage->findChild<QCheckBox*>(QStringLiteral("HeaderLine"))->setChecked(false);
        columns.wizard->next();
        for (int r = 0; r < columns.Table()->rowCount(); ++r)
            after << columns.Table()->verticalHeaderItem(r)->text();
    });
    QCOMPARE(before.size(), 7);
    QCOMPARE(before.at(3), QStringLiteral("Input Header"));
    // The number of rows stays 7 for a different reason: before, 3 rows for the spec, 1 header and
    // 3 data rows; after, 3 for the spec and 4 data rows. The title of row 3 is what tells the two
    // apart.
    QCOMPARE(after.size(), 7);
    QCOMPARE(after.at(3), QStringLiteral("Input Data"));
    QCOMPARE(columns.wizard->dataRows.size(), 4);
    QVERIFY(columns.wizard->headerLabels.isEmpty());
}

void TestImportColsPage::loadedCustomSpecStays()
{
    ColumnsWizard columns(dir, kFourColumns);
    // The choice is filled before Run because the page takes it up on entry. Each column is
    // written as position, kind, type and label: "5:12,4,Weight" is a fifth column, a user field
    // of type number. The null identifier, sexes and date format follow.
    QVERIFY(ReadImportColumnSpec(columns.choice.customSpec,
                                 QStringLiteral("0;1:1,1,N/A;2:2,1,N/A;3:3,1,N/A;4:13,1,N/A;5:12,4,Weight;"
                                                "cs:1;nullid:NA;male:M;female:F;dateformat:yyyy")));
    columns.choice.automatic = false;
    // This flag keeps the loaded spec when the page is entered again. While the custom spec
    // follows the deduced one, going back and returning would replace these five columns with the
    // four from the file.
    columns.choice.customFollowsDeduced = false;
    QStringList shown;
    const int result = columns.Run([&] {
        shown << QString::number(columns.Table()->columnCount()) << columns.Table()->item(2, 4)->text();
        columns.wizard->back();
        columns.wizard->next();
        shown << QString::number(columns.Table()->columnCount())
              << columns.page->findChild<QLineEdit*>(QStringLiteral("NullID"))->text()
              << columns.page->findChild<QComboBox*>(QStringLiteral("DateFormat"))->currentData().toString();
        columns.Finish();
    });
    QCOMPARE(result, int(QDialog::Accepted));
    QCOMPARE(shown, (QStringList{"5", "Weight", "5", "NA", "yyyy"}));
    // The spec must come back exactly as it was loaded, including the settings outside the table,
    // after two visits to the page and Finish.
    QCOMPARE(WriteImportColumnSpec(columns.choice.customSpec),
             QStringLiteral("0;1:1,1,N/A;2:2,1,N/A;3:3,1,N/A;4:13,1,N/A;5:12,4,Weight;"
                            "cs:1;nullid:NA;male:M;female:F;dateformat:yyyy"));
    // The deduction still runs beside a loaded custom spec and finds the file's own four columns.
    QCOMPARE(columns.choice.automaticSpec.columns.size(), 4);
}

void TestImportColsPage::returnEndsLabelEdit()
{
    ColumnsWizard columns(dir, kFourColumns);
    bool stayed = false;
    QString label;
    columns.Run([&] {
        columns.Customize()->setChecked(true);
        columns.Select(-1);
        columns.Button("AddCol")->click();
        CCmnTableWidget* table = columns.Table();
        table->setFocus();
        // Return would also press a dialog's default button. The test checks that inside a label
        // it ends the edit only and does not finish the wizard.
        table->editItem(table->item(2, 4));
        auto* edit = qobject_cast<QLineEdit*>(table->indexWidget(table->model()->index(2, 4)));
        QVERIFY(edit);
        // The cell starts with "New Column"; selecting it all makes the typed text replace it and
        // not add to it.
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("Weight"));
        QTest::keyClick(edit, Qt::Key_Return);
        // Lets the work that the key press has queued run before the page and the label are looked
        // at.
        QCoreApplication::processEvents();
        stayed = columns.OnColumnsPage();
        label = table->item(2, 4)->text();
    });
    QVERIFY(stayed);
    QCOMPARE(label, QStringLiteral("Weight"));
}

void TestImportColsPage::wideSampleOpensFewEditors()
{
    // A genotype matrix: an identifier and 4,999 marker columns.
    QStringList header{QStringLiteral("ID")}, row{QStringLiteral("1")};
    // The loop adds 4,999 headings to the "ID" already there, which makes 5,000 columns, with
    // values that cycle through 0, 1 and 2.
    for (int i = 1; i < 5000; ++i) {
        header << QStringLiteral("SNP%1").arg(i);
        row << QString::number(i % 3);
    }
    const QByteArray bytes = (header.join(QLatin1Char(',')) + QLatin1Char('\n') + row.join(QLatin1Char(','))
                              + QLatin1Char('\n')).toLatin1();
    ColumnsWizard columns(dir, bytes);
    // The starting value of -1 fails the lower limit below, so an action that never ran cannot
    // pass for one that found few combos.
    int combos = -1;
    int tableColumns = 0;
    bool farEditor = false;
    columns.Run([&] {
        CCmnTableWidget* table = columns.Table();
        tableColumns = table->columnCount();
        combos = ComboCount(table);
        columns.Customize()->setChecked(true);
        // Column 4500 lies far beyond the editors opened at the start, so this shows that a combo
        // can still be opened there on demand.
        table->editItem(table->item(0, 4500));
        farEditor = qobject_cast<QComboBox*>(table->indexWidget(table->model()->index(0, 4500))) != nullptr;
    });
    QCOMPARE(columns.choice.automaticSpec.columns.size(), 5000);
    QCOMPARE(tableColumns, 5000);
    // Each column with open editors has a kind combo and at most one type combo. The count must
    // therefore lie between one and two for each of the MaxOpenEditorColumns columns, not near the
    // 10,000 that the whole table would need.
    QVERIFY2(combos <= 2 * CBioAutomaticOrCustomImportColsPanel::MaxOpenEditorColumns, qPrintable(QString::number(combos)));
    QVERIFY(combos >= CBioAutomaticOrCustomImportColsPanel::MaxOpenEditorColumns);
    QVERIFY(farEditor);
}

void TestImportColsPage::dateFormatFollowsTheDates_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("format");  // the date format combo's pattern
    QTest::addColumn<QString>("shown");   // how its text starts
    QTest::addColumn<QString>("warning"); // the text under the table; empty when it is hidden

    // Parts in brackets are optional, so "2001-03" fits the same pattern as the full dates and
    // causes no warning.
    QTest::newRow("ISO") << QByteArray("ID,Sire,Dam,DOB\n1,,,2001-02-10\n2,,,2001-03\n3,1,2,2004-12-31\n")
                         << "yyyy[-mm[-dd]]" << "yyyy-mm-dd E.g." << "";
    QTest::newRow("year first, slashes") << QByteArray("ID,Sire,Dam,DOB\n1,,,2001/02/10\n2,1,,2002/11/30\n")
                                         << "yyyy[/mm[/dd]]" << "yyyy/mm/dd E.g." << "";
    // The dots pattern must also take a day without a leading zero, as in 3.11.2002, and a month
    // with a year, as in 05.2004.
    QTest::newRow("dots") << QByteArray("ID;Sire;Dam;Born\n1;;;10.02.2001\n2;;;3.11.2002\n3;1;2;05.2004\n")
                          << "[[dd.]mm.]yyyy" << "dd.mm.yyyy E.g." << "";
    // 10/02/2001 could be read with the day or the month first. The pattern set in initTestCase
    // decides, so the result does not depend on the machine.
    QTest::newRow("slashes, day first as before") << QByteArray("ID,Sire,Dam,DOB\n1,,,10/02/2001\n2,,,2002\n")
                                                  << "[[dd/]mm/]yyyy" << "dd/mm/yyyy E.g." << "";
    // The empty date in the fourth row is not counted, which leaves three values. "2001-02-10" and
    // "soon" do not fit the slash pattern, hence 2 of 3, and the first of them is quoted.
    QTest::newRow("dates no pattern reads")
        << QByteArray("ID,Sire,Dam,DOB\n1,,,10/02/2001\n2,,,2001-02-10\n3,1,2,soon\n4,1,2,\n")
        << "[[dd/]mm/]yyyy" << "dd/mm/yyyy E.g."
        << "Column 4 (" + ImportColumnKindText(eImportColumnDateOfBirth)
               + "): 2 of 3 sampled values (the first \"2001-02-10\") are not dates in the format [[dd/]mm/]yyyy and "
                 "would be left empty.";
}

void TestImportColsPage::dateFormatFollowsTheDates()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, format);
    QFETCH(QString, shown);
    QFETCH(QString, warning);
    ColumnsWizard columns(dir, bytes);
    QString data, text, label;
    bool labelShown = false;
    const int result = columns.Run([&] {
        auto* combo = columns.page->findChild<QComboBox*>(QStringLiteral("DateFormat"));
        data = combo->currentData().toString();
        text = combo->currentText();
        // Read before Finish, since a label in a closed wizard is no longer visible.
        labelShown = columns.page->Panel()->DateWarning()->isVisible();
        label = columns.page->Panel()->DateWarning()->text();
        // The warning leaves the choice to the user: Finish still takes the columns.
        columns.Finish();
    });
    QCOMPARE(data, format);
    QVERIFY2(text.startsWith(shown), qPrintable(text));
    // An empty expected warning means that the label must be hidden; its text is compared only
    // when it is shown.
    QVERIFY2(labelShown == !warning.isEmpty(), qPrintable(QStringLiteral("warning shown: %1").arg(labelShown)));
    if (labelShown)
        QCOMPARE(label, warning);
    QCOMPARE(result, int(QDialog::Accepted));
    QCOMPARE(columns.choice.automaticSpec.dateFormat, format);
}

void TestImportColsPage::dateWarningFollowsTheEdits()
{
    // The Born column has three dates with dots and the Note column has two texts and an empty
    // field, so the counts expected below are 3 of 3 and 2 of 2.
    ColumnsWizard columns(dir, "ID;Sire;Dam;Born;Note\n1;;;10.02.2001;a\n2;;;11.03.2001;\n3;1;2;12.04.2001;b\n");
    QStringList warnings;
    columns.Run([&] {
        CCmnLabel* shown = columns.page->Panel()->DateWarning();
        // A hidden label may still hold a text, so it is recorded as "(none)" to keep the two
        // cases apart.
        auto record = [&] { warnings << (shown->isVisible() ? shown->text() : QStringLiteral("(none)")); };
        record();
        columns.Customize()->setChecked(true);
        // The user picks the slash pattern from the list with the keyboard, then makes the notes dates of death.
        auto* combo = columns.page->findChild<QComboBox*>(QStringLiteral("DateFormat"));
        combo->setFocus();
        const int slashes = combo->findData(QStringLiteral("[[dd/]mm/]yyyy"));
        QVERIFY(slashes >= 0);
        // Presses the arrow keys one item at a time towards the slash pattern, so the choice
        // arrives as the user's own. The check against the last item ends the loop there.
        while (combo->currentIndex() != slashes && combo->currentIndex() < combo->count() - 1)
            QTest::keyClick(combo, combo->currentIndex() < slashes ? Qt::Key_Down : Qt::Key_Up);
        record();
        columns.Choose(0, 4, eImportColumnDateOfDeath);
        record();
        // Deletes the date of birth, so the date of death moves from column 5 to column 4. Its
        // warning must change from the notes' "a" to the first birth date.
        columns.Select(3);
        columns.Button("DeleteCol")->click();
        record();
    });
    const QString born = ImportColumnKindText(eImportColumnDateOfBirth);
    const QString died = ImportColumnKindText(eImportColumnDateOfDeath);
    const QString bornLine = "Column 4 (" + born
                             + "): 3 of 3 sampled values (the first \"10.02.2001\") are not dates in the format "
                               "[[dd/]mm/]yyyy and would be left empty.";
    // One entry for each call of record: on entry, after the change of pattern, after the second
    // date column and after the deletion. Two faulty columns give two lines in table order.
    QCOMPARE(warnings, (QStringList{
                           "(none)",
                           bornLine,
                           bornLine + "\nColumn 5 (" + died
                               + "): 2 of 2 sampled values (the first \"a\") are not dates in the format [[dd/]mm/]yyyy "
                                 "and would be left empty.",
                           // The columns read the file's fields in order: the dates of death now read the births.
                           "Column 4 (" + died
                               + "): 3 of 3 sampled values (the first \"10.02.2001\") are not dates in the format "
                                 "[[dd/]mm/]yyyy and would be left empty.",
                       }));
}

// QTEST_MAIN supplies the main function with the application object that widgets need. The moc
// file is included after it because the class with Q_OBJECT is declared in a source file and not
// in a header.
QTEST_MAIN(TestImportColsPage)
#include "tst_importcolspage.moc"
