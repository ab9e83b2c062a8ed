/*
 * Checks the date axis in three steps: the text a tick reads, the ticks a range is divided into,
 * and the labels that are left once the scale is drawn. Dates are fractional years, so 2001.5 is
 * the middle of 2001. The engine makes the division and the scale draw turns its ticks into text,
 * so both are built with the same grouping and calendar. The drawing goes to a CTextBoxes device,
 * whose boxes show whether labels overlap.
 */
#include "DateAxisScale.h"

#include "TextBoxes.h"

#include "CmnDate.h"
#include "CmnDateSpan.h"

#include <QPainter>
#include <QtTest>

#include <qwt_scale_div.h>
#include <qwt_text.h>

#include <limits>

namespace {

// The labels of the major ticks of a division.
QStringList MajorLabels(const QwtScaleDiv& division, int grouping)
{
    QStringList labels;
    const CDateAxisScaleDraw draw(grouping, eCmnCalendarGregorian);
    for (double tick : division.ticks(QwtScaleDiv::MajorTick))
        labels << draw.label(tick).text();
    return labels;
}

// The middles of years in a row.
QVector<double> YearMiddles(int first, int count)
{
    QVector<double> middles;
    for (int i = 0; i < count; ++i)
        middles.append(first + i + 0.5);
    return middles;
}

} // namespace

class TestDateAxisScale : public QObject
{
    Q_OBJECT

private slots:
    void labels_data();
    void labels();
    void ticks_data();
    void ticks();
    void crowdedLabelsLeftOut();
};

void TestDateAxisScale::labels_data()
{
    QTest::addColumn<int>("grouping");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    // A tick reads the period it stands in, from its first day up to the next period's first day.
    QTest::newRow("start of a year") << int(eCmnDateGroupingYear) << 2001.0 << "2001";
    QTest::newRow("middle of a year") << int(eCmnDateGroupingYear) << 1999.5 << "1999";
    QTest::newRow("end of a year") << int(eCmnDateGroupingYear) << 2001.9999 << "2001";
    // January has 31 of the 365 days of 2001, so 31 / 365 is the very start of 1 February.
    QTest::newRow("first day of a month") << int(eCmnDateGroupingMonth) << 2001.0 + 31.0 / 365.0 << "Feb 2001";
    // 1 March begins after 31 + 28 = 59 days, so 58.5 is noon on 28 February.
    QTest::newRow("last day of a month") << int(eCmnDateGroupingMonth) << 2001.0 + 58.5 / 365.0 << "Feb 2001";
    QTest::newRow("quarter") << int(eCmnDateGroupingQuarter) << 2001.2 << "Jan-Mar 2001";
    QTest::newRow("half decade") << int(eCmnDateGroupingHalfDecade) << 2007.3 << "2005-9";
    QTest::newRow("decade") << int(eCmnDateGroupingDecade) << 1995.0 << "1990-9";
    QTest::newRow("century") << int(eCmnDateGroupingCentury) << 1950.0 << "1900-99";
    QTest::newRow("not a number") << int(eCmnDateGroupingYear) << std::numeric_limits<double>::quiet_NaN() << "";
}

void TestDateAxisScale::labels()
{
    QFETCH(int, grouping);
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(CDateAxisScaleDraw(grouping, eCmnCalendarGregorian).label(value).text(), text);
}

void TestDateAxisScale::ticks_data()
{
    QTest::addColumn<int>("grouping");
    QTest::addColumn<QVector<double>>("points");
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");
    QTest::addColumn<QStringList>("labels");
    // Few enough to label: a tick on each point.
    QTest::newRow("three years") << int(eCmnDateGroupingYear) << QVector<double>{2001.5, 2005.5, 2010.5} << 2001.0
                                 << 2011.0 << QStringList{"2001", "2005", "2010"};
    QTest::newRow("one year") << int(eCmnDateGroupingYear) << QVector<double>{2001.5} << 2001.0 << 2002.0
                              << QStringList{"2001"};
    // Too many, or none given: ticks on the periods that begin round steps, every 20 years of 121, every 2 months
    // of 14.
    QTest::newRow("121 years") << int(eCmnDateGroupingYear) << YearMiddles(1900, 121) << 1900.0 << 2021.0
                               << QStringList{"1900", "1920", "1940", "1960", "1980", "2000", "2020"};
    // 305 of the 366 days of 2000 come before 1 November, so the range holds the 14 months from
    // Nov 2000 to Dec 2001. Jan 2002 begins just at the upper bound and is not expected, like
    // Jan-Mar 2004 and 2100-9 in the rows below.
    QTest::newRow("14 months") << int(eCmnDateGroupingMonth) << QVector<double>() << 2000.0 + 305.0 / 366.0
                               << 2002.0
                               << QStringList{"Nov 2000", "Jan 2001", "Mar 2001", "May 2001", "Jul 2001", "Sep 2001",
                                              "Nov 2001"};
    QTest::newRow("quarters of 3 years") << int(eCmnDateGroupingQuarter) << QVector<double>() << 2001.0 << 2004.0
                                         << QStringList{"Jan-Mar 2001", "Jul-Sep 2001", "Jan-Mar 2002", "Jul-Sep 2002",
                                                        "Jan-Mar 2003", "Jul-Sep 2003"};
    QTest::newRow("decades") << int(eCmnDateGroupingDecade) << QVector<double>() << 1600.0 << 2100.0
                             << QStringList{"1600-9", "1700-9", "1800-9", "1900-9", "2000-9"};
}

void TestDateAxisScale::ticks()
{
    QFETCH(int, grouping);
    QFETCH(QVector<double>, points);
    QFETCH(double, low);
    QFETCH(double, high);
    QFETCH(QStringList, labels);
    const CDateAxisScaleEngine engine(grouping, eCmnCalendarGregorian, points);
    const QwtScaleDiv division = engine.divideScale(low, high, 8, 5);
    QCOMPARE(MajorLabels(division, grouping), labels);
    // The division has to keep the bounds it was asked for and not widen them to round ticks.
    QCOMPARE(division.lowerBound(), low);
    QCOMPARE(division.upperBound(), high);
    // The tick types are consecutive values, so this takes in the minor, medium and major ticks.
    for (int type = QwtScaleDiv::MinorTick; type <= QwtScaleDiv::MajorTick; ++type) {
        for (double tick : division.ticks(type))
            QVERIFY2(tick >= low && tick <= high, qPrintable(QString::number(tick, 'f', 4)));
    }
}

void TestDateAxisScale::crowdedLabelsLeftOut()
{
    // Every month of a year labelled on a scale too short for them all.
    CDateAxisScaleDraw draw(eCmnDateGroupingMonth, eCmnCalendarGregorian);
    draw.setScaleDiv(CDateAxisScaleEngine(eCmnDateGroupingMonth, eCmnCalendarGregorian, {})
                         .divideScale(2000.0, 2001.0, 12, 0));
    // With all 12 ticks in the division, a label missing below was left out by the drawing and not
    // by the engine.
    QCOMPARE(draw.scaleDiv().ticks(QwtScaleDiv::MajorTick).size(), 12);
    draw.move(0, 0);
    draw.setLength(250);
    CTextBoxes boxes;
    QPainter painter(&boxes);
    draw.draw(&painter, QPalette());
    painter.end();
    // Two labels are the least that give the loop below a pair to compare; 12 would mean that none
    // was left out.
    QVERIFY2(boxes.texts.size() >= 2 && boxes.texts.size() < 12, qPrintable(QString::number(boxes.texts.size())));
    QCOMPARE(boxes.texts.first().first, QStringLiteral("Jan 2000"));
    for (int i = 1; i < boxes.texts.size(); ++i) {
        // Labels are drawn from left to right, so comparing each box with the one before it covers
        // the whole row.
        QVERIFY2(boxes.texts.at(i).second.left() > boxes.texts.at(i - 1).second.right(),
                 qPrintable(boxes.texts.at(i).first + QStringLiteral(" runs into ") + boxes.texts.at(i - 1).first));
    }
}

QTEST_MAIN(TestDateAxisScale)
#include "tst_dateaxisscale.moc"
