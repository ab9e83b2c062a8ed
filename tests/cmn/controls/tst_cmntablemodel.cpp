/*
 * Checks that the table model base keeps a separate shown-in-full bit for each cell, and that the
 * bit can be changed through a const pointer, which is how a painting delegate sees its model.
 */
#include "CmnTableModel.h"

#include <QtTest>

namespace {

class GridModel : public CCmnTableModel
{
public:
    int rowCount(const QModelIndex& = {}) const override { return 3; }
    int columnCount(const QModelIndex& = {}) const override { return 2; }
    QVariant data(const QModelIndex&, int) const override { return {}; }
};

} // namespace

class TestCmnTableModel : public QObject
{
    Q_OBJECT

private slots:
    void keepsShownInFullPerCell();
};

void TestCmnTableModel::keepsShownInFullPerCell()
{
    GridModel model;
    const QAbstractItemModel* painted = &model;
    const auto* base = qobject_cast<const CCmnTableModel*>(painted);
    QVERIFY(base);
    const QModelIndex cell = model.index(2, 1);
    QVERIFY(!base->IsShownInFull(cell));
    base->SetShownInFull(cell, true);
    QVERIFY(base->IsShownInFull(cell));
    QVERIFY(!base->IsShownInFull(model.index(1, 1)));
    QVERIFY(!base->IsShownInFull(model.index(2, 0)));
    base->SetShownInFull(cell, false);
    QVERIFY(!base->IsShownInFull(cell));
    // An invalid index counts as shown in full, the opposite of a real cell whose bit was never
    // set.
    QVERIFY(base->IsShownInFull(QModelIndex()));
}

QTEST_GUILESS_MAIN(TestCmnTableModel)
#include "tst_cmntablemodel.moc"
