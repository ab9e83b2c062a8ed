// Streams a table of 1,000,000 rows of 10 columns through the delimited text, HTML and spreadsheet
// controllers, writes the same spreadsheet elements with a bare QXmlStreamWriter loop for comparison,
// and builds and prints a rich-text document of 10,000 rows. --quick uses small sizes.
#include "CmnExportErrorReporter.h"
#include "CmnExportTableController_CSV.h"
#include "CmnExportTableController_HTML.h"
#include "CmnExportTableController_TextDocument.h"
#include "CmnExportTableController_XLSXML.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QXmlStreamWriter>

#include <cstdio>
#include <unistd.h>
#include <functional>

namespace {

// Must equal the number of entries in the column list, in raw and in display inside MakeColumns,
// because the loop there indexes all three up to kColumns - 1.
constexpr int kColumns = 10;
constexpr int kPool = 997; // texts per column, taken in turn so that rows differ without a table in memory

// raw and display run in parallel: entry i of both belongs to the same generated row, and
// MakeColumns fills each with kPool entries. An empty raw text stands for an absent value and goes
// with an empty display text.
struct Column
{
    QString label;
    CmnExportCellFormat format;
    QStringList raw;
    QStringList display;
};

QVector<Column> MakeColumns()
{
    using F = CmnExportCellFormat;
    auto format = [](int type, bool percentage = false) {
        F f;
        f.valueType = type;
        f.percentage = percentage;
        return f;
    };
    QVector<Column> columns = {
        {"Identifier", format(F::String), {}, {}},   {"Name", format(F::String), {}, {}},
        {"Sire", format(F::String), {}, {}},         {"Date of birth", format(F::Date), {}, {}},
        {"Date of death", format(F::Date), {}, {}},  {"Litter size", format(F::Int32), {}, {}},
        {"Generations", format(F::Int16), {}, {}},   {"COI", format(F::Float, true), {}, {}},
        {"Weight", format(F::Double), {}, {}},       {"Absent", format(F::Double), {}, {}},
    };
    // Everything derives from i, so each run gets the same table. For i = 3 the birth date is
    // 2000-01-22 and, 3 being divisible by 3, the death date is 2011-01-22; for i = 4 there is no
    // death date.
    for (int i = 0; i < kPool; ++i) {
        const QDate born = QDate(2000, 1, 1).addDays(i * 7);
        // Runs from 0 to 49 / 400 = 0.1225. The raw text keeps the fraction while the display text
        // multiplies by 100, so 0.1225 is shown as 12.25%.
        const double coi = (i % 50) / 400.0;
        const double weight = 8 + (i % 300) / 7.0;
        // The order must follow the column list above, since texts are matched to columns by
        // position alone. Dates carry a midnight time here and are in day/month/year form in the
        // display texts.
        const QStringList raw = {
            QStringLiteral("BRW-%1").arg(100000 + i * 13),
            QStringLiteral("Ravenhill Duchess %1").arg(i),
            QStringLiteral("Ch. Oakmoor Bramble %1").arg(i % 97),
            born.toString(Qt::ISODate) + QStringLiteral("T00:00:00.000"),
            i % 3 ? QString() : born.addYears(11).toString(Qt::ISODate) + QStringLiteral("T00:00:00.000"),
            QString::number(1 + i % 9),
            QString::number(i % 23),
            QString::number(coi, 'g', 9),
            QString::number(weight, 'g', 12),
            QString(),
        };
        const QStringList display = {
            raw[0], raw[1], raw[2], born.toString(QStringLiteral("dd/MM/yyyy")),
            raw[4].isEmpty() ? QString() : born.addYears(11).toString(QStringLiteral("dd/MM/yyyy")),
            raw[5], raw[6], QString::number(coi * 100, 'f', 2) + QLatin1Char('%'), QString::number(weight, 'f', 6),
            QString(),
        };
        for (int c = 0; c < kColumns; ++c) {
            columns[c].raw.append(raw[c]);
            columns[c].display.append(display[c]);
        }
    }
    return columns;
}

// The table walker's calling order, with the row's ordinal as row header.
void Walk(CCmnExportTableController& controller, const QVector<Column>& columns, int rows, bool rowHeaders)
{
    // The prepass hands over formats alone, no texts: first one call for each column, then one for
    // each cell of the data rows. It has to finish before BeginDocument.
    if (controller.NeedsPrepass()) {
        for (const Column& column : columns)
            controller.PrepareColumn(column.format);
        for (int r = 0; r < rows && controller.error.isEmpty(); ++r)
            for (const Column& column : columns)
                controller.PrepareCell(column.format);
    }
    // The column count leaves out the row header, which is announced by the separate flag.
    controller.BeginDocument(rowHeaders, rows, columns.size());
    controller.BeginHeaderRow();
    // An empty corner cell keeps the headings aligned with the data cells, which follow a row
    // header in every data row.
    if (rowHeaders)
        controller.SetRowHeader(QString());
    for (const Column& column : columns)
        controller.AddHeaderCell(column.format, column.label);
    controller.EndHeaderRow();
    controller.AfterHeaderRows();
    // An error ends the rows early, so a failed run doesn't go through the remaining rows; the
    // closing calls below are still made.
    for (int r = 0; r < rows && controller.error.isEmpty(); ++r) {
        controller.BeginDataRow();
        if (rowHeaders)
            controller.SetRowHeader(QString::number(r + 1));
        // Rows past the pool start over: row 997 takes entry 0 again and row 1000 takes entry 3.
        // The row header still counts on from r.
        const int i = r % kPool;
        for (const Column& column : columns)
            controller.AddDataCell(column.format, column.raw[i], column.display[i]);
        controller.EndDataRow();
    }
    controller.AfterDataRows();
    controller.EndDocument();
}

// The rows and cells that the spreadsheet controller writes (a row header, typed data, an empty cell
// for an absent value), with nothing but the writer.
QString WriteBareXml(const QString& path, const QVector<Column>& columns, int rows)
{
    QFile file(path);
    // The result is an error text, and an empty one means success, which is the form Check
    // expects.
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    QXmlStreamWriter xml(&file);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("Workbook"));
    xml.writeStartElement(QStringLiteral("Table"));
    // The attribute has to be written before the characters, because the writer accepts attributes
    // only while the start tag is open. The two end calls close Data and then Cell.
    auto cell = [&](const QString& type, const QString& text) {
        xml.writeStartElement(QStringLiteral("Cell"));
        xml.writeStartElement(QStringLiteral("Data"));
        xml.writeAttribute(QStringLiteral("ss:Type"), type);
        xml.writeCharacters(text);
        xml.writeEndElement();
        xml.writeEndElement();
    };
    for (int r = 0; r < rows; ++r) {
        xml.writeStartElement(QStringLiteral("Row"));
        cell(QStringLiteral("String"), QString::number(r + 1));
        const int i = r % kPool;
        for (const Column& column : columns) {
            const QString& text = column.raw[i];
            // The empty test comes first, so an absent number or date gets no type and no Data
            // element. Whatever is neither text nor number is written as DateTime.
            if (text.isEmpty())
                xml.writeEmptyElement(QStringLiteral("Cell"));
            else
                cell(column.format.IsText()     ? QStringLiteral("String")
                     : column.format.IsNumber() ? QStringLiteral("Number")
                                                : QStringLiteral("DateTime"),
                     text);
        }
        xml.writeEndElement();
    }
    // Also closes the Table and Workbook elements, which are still open here.
    xml.writeEndDocument();
    return xml.hasError() ? QStringLiteral("write error") : QString();
}

// Reads the process's peak resident size from the kernel's status text, where it is given in kB: a
// value of 2048 returns 2097152. Returns 0 when the file can't be opened or has no such line,
// which leaves the caller's maximum unchanged.
quint64 PeakResidentBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toULongLong() * 1024;
    return 0;
}

// Writing 5 to clear_refs makes Linux reset the peak resident size to the current one. If the file
// can't be opened nothing happens, and the next reading still includes earlier peaks.
void ResetPeakResident()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

double Seconds(const std::function<void()>& run)
{
    QElapsedTimer timer;
    timer.start();
    run();
    return timer.nsecsElapsed() / 1e9;
}

// Once set it stays set, so one failing run gives exit code 1 while the later runs still go ahead.
bool failed = false;

void Check(const QString& what, const QString& error)
{
    if (!error.isEmpty()) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(what), qPrintable(error));
        failed = true;
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Has to come before the application object, which picks its platform plugin while being
    // constructed. No display is needed then.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const bool quick = application.arguments().contains(QStringLiteral("--quick"));
    const int rows = quick ? 20000 : 1000000;
    const int documentRows = quick ? 1000 : 10000;
    const QString scale = quick ? QStringLiteral("2e4") : QStringLiteral("1e6");
    const QString documentScale = quick ? QStringLiteral("1e3") : QStringLiteral("1e4");
    // Sends reported export errors to Check, so that they reach stderr and the exit code.
    CmnSetExportErrorReporter([](QWidget*, const QString& error) { Check(QStringLiteral("export"), error); });

    QTemporaryDir dir;
    const QVector<Column> columns = MakeColumns();
    quint64 peak = 0;
    // The controllers live inside the run function, so their destruction counts in the time. Peak
    // memory is read before the clean-up, and deleting the output keeps just one run's files on
    // disk at a time.
    auto streamed = [&](const QString& name, const std::function<void()>& run) {
        ResetPeakResident();
        const double seconds = Seconds(run);
        peak = qMax(peak, PeakResidentBytes());
        std::printf("%s=%.3f\n", qPrintable(name), seconds);
        std::fflush(stdout);
        for (const QString& file : QDir(dir.path()).entryList(QDir::Files))
            QFile::remove(dir.filePath(file));
        // Each run starts without the previous one's pages still being written back.
        ::sync();
    };

    streamed(QStringLiteral("controller_csv_%1_seconds").arg(scale), [&] {
        CCmnExportTableController_CSV controller(QStringLiteral("Export"), nullptr);
        CmnAutomaticOrCustomValue<CmnTextEncoding> encoding;
        CmnAutomaticOrCustomValue<CmnCsvFormat> format;
        CmnCsvFormat comma;
        comma.SetCommaSeparated(true);
        format.SetAutomaticValue(comma);
        // When opening fails the walk is skipped, but a time is still printed for the run.
        if (controller.Open(dir.filePath(QStringLiteral("table.csv")), encoding, format))
            Walk(controller, columns, rows, false);
    });
    streamed(QStringLiteral("controller_html_%1_seconds").arg(scale), [&] {
        CCmnExportTableController_HTML controller(QStringLiteral("Export"), nullptr);
        CmnAutomaticOrCustomValue<CmnTextEncoding> encoding;
        encoding.automaticValue.codec = QStringLiteral("UTF-8");
        if (controller.Open(dir.filePath(QStringLiteral("table.html")), encoding))
            Walk(controller, columns, rows, true);
    });
    streamed(QStringLiteral("controller_xml_%1_seconds").arg(scale), [&] {
        CCmnExportTableController_XLSXML controller(QStringLiteral("Export"), nullptr);
        if (controller.Open(dir.filePath(QStringLiteral("table.xml"))))
            Walk(controller, columns, rows, true);
    });
    streamed(QStringLiteral("xml_writer_bare_%1_seconds").arg(scale), [&] {
        Check(QStringLiteral("bare writer"), WriteBareXml(dir.filePath(QStringLiteral("bare.xml")), columns, rows));
    });
    std::printf("controller_stream_peak_rss_bytes=%llu\n", static_cast<unsigned long long>(peak));

    // Built after the peak has been printed, so the document's memory is not part of that figure.
    // It is declared outside the timed function because the PDF step below prints the same
    // document.
    CCmnExportTableController_TextDocument document(QStringLiteral("Export"), nullptr);
    std::printf("controller_textdoc_%s_seconds=%.3f\n", qPrintable(documentScale),
                Seconds([&] { Walk(document, columns, documentRows, true); }));
    std::fflush(stdout);
    // The writer is created and destroyed inside the timed function, so finishing the PDF is part
    // of the time.
    std::printf("textdoc_pdf_%s_seconds=%.3f\n", qPrintable(documentScale), Seconds([&] {
                    QPdfWriter pdf(dir.filePath(QStringLiteral("table.pdf")));
                    document.Document()->print(&pdf);
                }));
    return failed ? 1 : 0;
}
