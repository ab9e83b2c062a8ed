#pragma once

// The inspector's pedigree chart on a herdbook: what the user waits for when the selected animal's
// 6-generation chart with repeat ancestors highlighted is drawn (the ancestor walk, the colours and the
// scene of 126 boxes, as the screen shows it). Needs a QApplication.

#include "RecordsInspectorPedigreePane.h"

#include "CmnControls.h"
#include "DocumentSettings.h"
#include "RecordSet.h"

#include <QElapsedTimer>
#include <QSharedPointer>

#include <algorithm>
#include <cstdio>

// Prints pedigree_chart_6g_populate_ms: the slowest of several charts of the herdbook's youngest animals (whose
// pedigrees are the deepest), after one chart that pays the fonts' first use. --quick draws fewer.
inline void ReportPedigreeChartFigures(const QSharedPointer<CRecordSet>& set, bool quick)
{
    const qint32 count = set->IndividualCount();
    if (count < 1)
        return;
    CRecordsInspectorPedigreePane pane(QStringLiteral("bench_pedigree"), RecordTypeIndividual, set,
                                       DocumentGeneralSettings());
    pane.resize(1000, 700);
    pane.show();
    pane.GenerationsCombo()->setCurrentIndex(pane.GenerationsCombo()->findData(6));
    pane.HighlightCombo()->setCurrentIndex(pane.HighlightCombo()->findData(1));
    pane.SetSourceRecords(QStringLiteral("Selected Record"), {count}, 0);

    const int charts = quick ? 3 : 10;
    double slowest = 0.0;
    for (int i = 1; i <= charts && i < count; ++i) {
        QElapsedTimer timer;
        timer.start();
        pane.SetSourceRecords(QStringLiteral("Selected Record"), {count - i}, 0);
        slowest = std::max(slowest, timer.nsecsElapsed() / 1e6);
    }
    std::printf("pedigree_chart_6g_populate_ms=%.2f\n", slowest);
}
