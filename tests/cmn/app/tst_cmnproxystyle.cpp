#include "CmnHeaderView.h"
#include "CmnProxyStyleEx.h"

#include <QStandardItemModel>
#include <QStyleFactory>
#include <QTableView>
#include <QtTest>

class TestCmnProxyStyle : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void labelPlacement_data();
    void labelPlacement();
};

namespace {

// The box around the label's dark pixels in a header section.
QRect InkBox(const QImage& image)
{
    QRect box;
    const QRgb background = image.pixel(2, 2);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < qGray(background) - 80)
                box |= QRect(x, y, 1, 1);
    return box;
}

} // namespace

void TestCmnProxyStyle::initTestCase()
{
    QApplication::setStyle(new CCmnProxyStyleEx(QStyleFactory::create(QStringLiteral("Fusion"))));
}

void TestCmnProxyStyle::labelPlacement_data()
{
    QTest::addColumn<bool>("vertical");
    QTest::addColumn<bool>("right");
    QTest::newRow("left") << false << false;
    QTest::newRow("right") << false << true;
    QTest::newRow("vertical") << true << false;
}

void TestCmnProxyStyle::labelPlacement()
{
    QFETCH(bool, vertical);
    QFETCH(bool, right);
    QStandardItemModel model(1, 1);
    model.setHorizontalHeaderLabels({QStringLiteral("Inbreeding")});
    QTableView view;
    auto* header = new CCmnHeaderView(Qt::Horizontal, &view);
    view.setHorizontalHeader(header);
    view.setModel(&model);
    const int plainHeight = header->sizeHint().height();
    header->SetVerticalText(vertical);
    header->SetRightAlignment(right);
    header->resizeSection(0, 300);
    view.resize(400, 400);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    const QImage image = header->grab(QRect(0, 0, header->sectionSize(0), header->height())).toImage();
    const QRect ink = InkBox(image);
    QVERIFY(!ink.isEmpty());
    if (vertical) {
        // Measured transposed: the section is as tall as the text is long, and the text runs downwards.
        QVERIFY(header->height() > 2 * plainHeight);
        QVERIFY2(ink.height() > 2 * ink.width(), qPrintable(QStringLiteral("ink %1x%2").arg(ink.width()).arg(ink.height())));
    } else {
        QCOMPARE(header->height(), plainHeight);
        const int middle = image.width() / 2;
        QVERIFY(right ? ink.left() > middle : ink.right() < middle);
    }
}

QTEST_MAIN(TestCmnProxyStyle)
#include "tst_cmnproxystyle.moc"
