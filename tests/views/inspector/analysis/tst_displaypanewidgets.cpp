#include "RecordsInspectorTaskEnabledDisplayPaneWidget.h"

#include "ViewTestFixture.h"

#include "RecordSetWorkItemState.h"
#include "RecordSetWorkQueue.h"
#include "RecordSetWorkRequest.h"

#include "RecordSet.h"

#include "CmnLabel.h"
#include "CmnSettingsGroup.h"

#include <QBoxLayout>
#include <QLabel>
#include <QtTest>

namespace {

// Results that tell which request they answer.
class CStandInSourceResults : public CRecordSetExtendedWorkResults
{
public:
    // These three mirror the request's fields. They keep their empty defaults when the step was
    // made without a request.
    QVector<qint32> recordIds;
    qint32 options = 0;
    QMap<QString, QVariant> parameters;
};

class CStandInStep : public CRecordSetWorkItemStep
{
public:
    explicit CStandInStep(const CRecordSetWorkRequestPtr& request) : request(request) {}

    // Uses none of its arguments, so the outcome depends on the request alone. Results are set
    // even for a null request; they are then merely empty, which ShownIds can tell apart from
    // missing ones.
    void Work(CRecordSet*, const std::atomic<bool>*, const std::atomic<bool>*, void*, qint64, quint64*) override
    {
        auto answer = QSharedPointer<CStandInSourceResults>::create();
        if (request) {
            answer->recordIds = request->recordIds;
            answer->options = request->options;
            answer->parameters = request->parameters;
        }
        results = answer;
    }

private:
    CRecordSetWorkRequestPtr request;
};

class CStandInState : public CRecordSetWorkItemState
{
public:
    using CRecordSetWorkItemState::CRecordSetWorkItemState;

    // One kind of step serves whatever task is asked for, which is why the same state can be
    // registered for both tasks below.
    CRecordSetWorkItemStep* CreateStep(ETask, ERecordType, qint32, const CRecordSetWorkRequestPtr& request, int,
                                       int) override
    {
        return new CStandInStep(request);
    }
};

// Has the shape RegisterWorkItemStateCreator expects. The request can be ignored here because
// CreateStep is handed one of its own.
CRecordSetWorkItemState* CreateStandInState(CRecordSet* recordSet, ETask, ERecordType, qint32,
                                            const CRecordSetWorkRequestPtr&)
{
    return new CStandInState(recordSet);
}

// Notes what the frame asks of it; its tasks and status text are the test's to set.
class CStandInAnalysisWidget : public CRecordsInspectorTaskEnabledDisplayPaneWidget
{
public:
    // The defaults give the plainest frame: one request slot, no flags, one content and a filled
    // controls row. With twoContents the frame gets a second label and so a splitter; without
    // controls the row is passed on empty.
    CStandInAnalysisWidget(const QString& name, const QSharedPointer<CRecordSet>& set, int taskCount = 1,
                           int frameFlags = 0, bool twoContents = false, bool controls = true)
        : CRecordsInspectorTaskEnabledDisplayPaneWidget(taskCount, name, RecordTypeIndividual, set, nullptr,
                                                        frameFlags)
    {
        auto* row = new QHBoxLayout;
        if (controls)
            row->addWidget(new QLabel(QStringLiteral("Kind:")));
        content = new QLabel(QStringLiteral("first"));
        secondContent = twoContents ? new QLabel(QStringLiteral("second")) : nullptr;
        // Called from this body because a virtual call made in the base constructor would not
        // reach the overrides below. The single ClearResults counted right after construction
        // therefore stems from here.
        SetFrameLayout(row, content, secondContent);
    }

    using CRecordsInspectorTaskEnabledDisplayPaneWidget::UpdateStatusLine;

    // An error of the base class wins over the test's text, which is how noTagLeftIsAnError gets
    // to see the base's message. Any other base text is replaced. The flag is read right after the
    // base call, so error must not be null.
    QString StatusText(bool* error) const override
    {
        const QString base = CRecordsInspectorTaskEnabledDisplayPaneWidget::StatusText(error);
        if (*error)
            return base;
        *error = statusError;
        return status;
    }

    // The source records each delivered results were made for, per slot.
    QVector<qint32> ShownIds(int slot) const
    {
        const auto answer = Results(slot).dynamicCast<CStandInSourceResults>();
        // A cast of null results gives null too. The answer is then {-1} rather than an empty
        // list, so "nothing delivered" cannot pass for "delivered for no records".
        return answer ? answer->recordIds : QVector<qint32>{-1};
    }

    // Slot 1 stays without a task until a test gives it one. The array has two entries, so a
    // widget must not be built with a taskCount above 2.
    ETask tasks[2] = {TaskRelationshipMatrices, TaskNone};
    QString status;
    bool statusError = false;
    // Both count calls of the overrides below. Building the frame already clears once, so tests
    // compare cleared with an earlier value or expect that first call.
    int shown = 0;
    int cleared = 0;
    QLabel* content = nullptr;
    QLabel* secondContent = nullptr;

protected:
    // Reads the array anew at each call, so a test can change a task on a living widget; the
    // change takes effect when the widget is next given a source or a current record.
    ETask TaskCode(int slot) const override { return tasks[slot]; }
    QMap<QString, QVariant> TaskParameters() const override { return {{QStringLiteral("GENERATIONS"), 3}}; }
    void ShowResults() override { ++shown; }
    void ClearResults() override { ++cleared; }
};

} // namespace

class TestDisplayPaneWidgets : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void requestsAndShowsTheSource();
    void switchingTheSourceRemovesTheOldWork();
    void taskNoneReleasesTheRequest();
    void noSourceRecordNoRequest();
    void widgetsOfOtherNamesKeepTheirWork();
    void destroyedWidgetGetsNoCall();
    void twoRequestsArriveInTheirSlots();
    void ignoresOtherCompletions();
    void noTagLeftIsAnError();
    void statusLines_data();
    void statusLines();
    void statusTextIsNeverMarkup();
    void frameLayout();
    void splitterStateRoundTrips();
    void markerPixmapsFollowThePreferences();

private:
    // Dereferences the current set, so it can be used only between init and cleanup.
    CRecordSetWorkQueue& Queue() { return *WorkQueueOf(*set); }
    // Completions arrive as queued calls and need the event loop to be delivered. The second pass
    // gives a turn to events that were posted while the first was handled.
    static void Settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    QSharedPointer<CRecordSet> set;
};

void TestDisplayPaneWidgets::initTestCase()
{
    // Qt can queue a call only when its meta-type system knows the argument types, and the
    // completion slot takes the project's own types.
    RegisterWorkMetaTypes();
    RegisterWorkItemStateCreator(TaskRelationshipMatrices, &CreateStandInState);
    RegisterWorkItemStateCreator(TaskMateRecommendations, &CreateStandInState);
    // splitterStateRoundTrips dereferences the hidden settings without a check, so they must exist
    // before it runs.
    CmnCreatePreferenceHiddenSettings();
}

void TestDisplayPaneWidgets::init()
{
    QString error;
    // When this fails, Qt Test skips the test function, so no test works on a set that could not
    // be built.
    set = ViewTestRecordSet(&error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void TestDisplayPaneWidgets::cleanup()
{
    // The widgets are locals of the tests or deleted by them, so none of them is left when the set
    // is let go.
    set.reset();
}

void TestDisplayPaneWidgets::requestsAndShowsTheSource()
{
    CStandInAnalysisWidget widget(QStringLiteral("matrices"), set);
    QVERIFY(widget.RequesterTag() > 0);
    QCOMPARE(widget.cleared, 1); // by the frame
    // The third argument is the source's record type and the fourth the listing's marker, with 0
    // for none. For relationship matrices neither finds its way into the request's options.
    widget.SetSourceRecords(QStringLiteral("Tagged Record(s)"), {1, 2, 5}, 3, 0);
    QCOMPARE(widget.CurrentTask(0), TaskRelationshipMatrices);
    QCOMPARE(widget.Request(0)->recordIds, (QVector<qint32>{1, 2, 5}));
    QCOMPARE(widget.Request(0)->options, 0);
    QCOMPARE(widget.Request(0)->parameters.value("GENERATIONS").toInt(), 3);
    QVERIFY(!widget.Results(0));
    // ShowResults already runs when the request is made, with Results still null, and once more on
    // delivery, which makes the 2 further down. An override must therefore cope with missing
    // results.
    QCOMPARE(widget.shown, 1);
    const CRecordSetWorkPriorityHintPtr hint = widget.PriorityHint();
    QVERIFY(hint);
    QCOMPARE(hint->Receiver(), &widget);
    QCOMPARE(hint->SlotName(), QByteArray("Slot_WorkCompleted"));
    QCOMPARE(hint->RecordType(), RecordTypeIndividual);
    // The work is filed under the pair {0, 0}, not under the source records, which travel in the
    // request. Completions for this widget accordingly carry record 0.
    QCOMPARE(hint->IdPairs(), (QVector<CWorkIdPair>{{0, 0}}));
    QCOMPARE(hint->Tasks(), QVector<ETask>{TaskRelationshipMatrices});
    QVERIFY(Queue().RunQueuedWork() > 0);
    Settle();
    QCOMPARE(widget.ShownIds(0), (QVector<qint32>{1, 2, 5}));
    QCOMPARE(widget.shown, 2);
    // Asked again for the same source, the cache answers at once.
    widget.SetCurrentRecord(5);
    QCOMPARE(widget.ShownIds(0), (QVector<qint32>{1, 2, 5}));
    // Had the cache been missed, the repeated request would now wait in the queue.
    QCOMPARE(Queue().OutstandingWorkUnits(), 0);
    // Mate recommendations carry the listing's marker as the ancestor whose kinships they report; without a
    // marker none, whatever the source's record type (which would name record 1 for animals).
    widget.tasks[0] = TaskMateRecommendations;
    widget.SetSourceRecords(QString(), {9}, RecordTypeIndividual, 0);
    QCOMPARE(widget.Request(0)->options, 0);
    widget.SetSourceRecords(QString(), {9}, RecordTypeIndividual, 4);
    QCOMPARE(widget.Request(0)->options, 4);
    QCOMPARE(widget.MarkedRecord(), 4);
}

void TestDisplayPaneWidgets::switchingTheSourceRemovesTheOldWork()
{
    CStandInAnalysisWidget widget(QStringLiteral("matrices"), set);
    widget.SetSourceRecords(QString(), {1, 2}, 0, 0);
    // How many units a request takes is the queue's affair, so the tests compare with a measured
    // amount instead of a fixed number.
    const qint64 oneRequest = Queue().OutstandingWorkUnits();
    QVERIFY(oneRequest > 0);
    widget.SetSourceRecords(QString(), {3, 4}, 0, 0);
    // Equal to one request, not two: the units for {1, 2} left the queue when those for {3, 4}
    // entered it.
    QCOMPARE(Queue().OutstandingWorkUnits(), oneRequest);
    QVERIFY(Queue().RunQueuedWork() > 0);
    Settle();
    QCOMPARE(widget.ShownIds(0), (QVector<qint32>{3, 4}));
    // The old source's results were never made.
    auto old = QSharedPointer<CRecordSetWorkRequest>::create(*widget.Request(0));
    // Changing a copy leaves the widget's own request as it is. Apart from the records the two are
    // the same, so only the old source can make the difference in the cache.
    old->recordIds = {1, 2};
    QVERIFY(!Queue().RequestWork(quint8(widget.RequesterTag()), RecordTypeIndividual, TaskRelationshipMatrices, old,
                                 0, {}));
}

void TestDisplayPaneWidgets::taskNoneReleasesTheRequest()
{
    CStandInAnalysisWidget widget(QStringLiteral("matrices"), set);
    widget.SetSourceRecords(QString(), {1, 2}, 0, 0);
    QVERIFY(Queue().OutstandingWorkUnits() > 0);
    // Taken after the source was set, so that the comparison below counts just the call caused by
    // dropping the task.
    const int cleared = widget.cleared;
    widget.tasks[0] = TaskNone;
    // Writing to tasks goes unnoticed by itself; this call makes the widget ask for its task
    // again.
    widget.SetCurrentRecord(1);
    QCOMPARE(widget.CurrentTask(0), TaskNone);
    QVERIFY(!widget.Request(0));
    QVERIFY(!widget.PriorityHint());
    QCOMPARE(widget.cleared, cleared + 1);
    QCOMPARE(Queue().OutstandingWorkUnits(), 0);
    QCOMPARE(Queue().RunQueuedWork(), 0);
}

void TestDisplayPaneWidgets::noSourceRecordNoRequest()
{
    CStandInAnalysisWidget widget(QStringLiteral("matrices"), set);
    widget.SetSourceRecords(QString(), {1, 2}, 0, 0);
    // An empty source is not a request for nothing: it withdraws the one for {1, 2}. ShowResults
    // is not called for it, so shown keeps the 1 from the first source.
    widget.SetSourceRecords(QString(), {}, 0, 0);
    QVERIFY(!widget.Request(0));
    QVERIFY(!widget.PriorityHint());
    QCOMPARE(Queue().OutstandingWorkUnits(), 0);
    QCOMPARE(widget.shown, 1);
    // A completion that was on its way is ignored.
    widget.Slot_WorkCompleted(RecordTypeIndividual, 0, TaskRelationshipMatrices, 0);
    QCOMPARE(Queue().OutstandingWorkUnits(), 0);
    QCOMPARE(widget.shown, 1);
}

void TestDisplayPaneWidgets::widgetsOfOtherNamesKeepTheirWork()
{
    CStandInAnalysisWidget first(QStringLiteral("first"), set);
    CStandInAnalysisWidget second(QStringLiteral("second"), set);
    // The tag is what the queue tells requesters apart by; two widgets sharing one would replace
    // each other's work.
    QVERIFY(first.RequesterTag() != second.RequesterTag());
    first.SetSourceRecords(QString(), {1}, 0, 0);
    const qint64 one = Queue().OutstandingWorkUnits();
    second.SetSourceRecords(QString(), {2}, 0, 0);
    second.SetSourceRecords(QString(), {3}, 0, 0);
    // Three requests were made but two remain: {1} of the first widget and {3} of the second. The
    // second's {2} was replaced without touching the first's.
    QCOMPARE(Queue().OutstandingWorkUnits(), 2 * one);
    second.tasks[0] = TaskNone;
    second.SetCurrentRecord(3);
    QCOMPARE(Queue().OutstandingWorkUnits(), one);
    QVERIFY(Queue().RunQueuedWork() > 0);
    Settle();
    QCOMPARE(first.ShownIds(0), QVector<qint32>{1});
}

void TestDisplayPaneWidgets::destroyedWidgetGetsNoCall()
{
    // Made on the heap so that it can be destroyed while the survivor and the queue live on.
    auto* doomed = new CStandInAnalysisWidget(QStringLiteral("doomed"), set);
    CStandInAnalysisWidget survivor(QStringLiteral("survivor"), set);
    doomed->SetSourceRecords(QString(), {1, 2}, 0, 0);
    survivor.SetSourceRecords(QString(), {1, 2, 3}, 0, 0);
    const qint64 both = Queue().OutstandingWorkUnits();
    delete doomed;
    // Destroying the widget withdraws its waiting work. The survivor's units must stay, which the
    // run below confirms.
    QVERIFY(Queue().OutstandingWorkUnits() < both);
    QVERIFY(Queue().RunQueuedWork() > 0);
    Settle();
    QCOMPARE(survivor.ShownIds(0), (QVector<qint32>{1, 2, 3}));
    // Work finished but not yet delivered: the queued call dies with its receiver.
    auto* late = new CStandInAnalysisWidget(QStringLiteral("late"), set);
    late->SetSourceRecords(QString(), {4}, 0, 0);
    QVERIFY(Queue().RunQueuedWork() > 0);
    // The order matters: after the run a completion is waiting in the event loop, and Settle would
    // deliver it to a deleted object if Qt did not discard the events of destroyed receivers.
    // Nothing is compared; getting through Settle is the test.
    delete late;
    Settle();
}

void TestDisplayPaneWidgets::twoRequestsArriveInTheirSlots()
{
    // Two slots under one requester tag, so replacing old work has to take place once per source
    // and not once per slot.
    CStandInAnalysisWidget widget(QStringLiteral("graph"), set, 2);
    widget.tasks[1] = TaskMateRecommendations;
    widget.SetSourceRecords(QString(), {5, 6}, RecordTypeIndividual, 2);
    QCOMPARE(widget.PriorityHint()->Tasks(), (QVector<ETask>{TaskRelationshipMatrices, TaskMateRecommendations}));
    QCOMPARE(widget.Request(1)->options, 2);
    const qint64 both = Queue().OutstandingWorkUnits();
    // The second request must not drop the first.
    widget.SetSourceRecords(QString(), {5, 7}, RecordTypeIndividual, 2);
    QCOMPARE(Queue().OutstandingWorkUnits(), both);
    QVERIFY(Queue().RunQueuedWork() > 0);
    Settle();
    QCOMPARE(widget.ShownIds(0), (QVector<qint32>{5, 7}));
    QCOMPARE(widget.ShownIds(1), (QVector<qint32>{5, 7}));
    // The marker shows that the slots were not mixed up: slot 1 holds the mate recommendations,
    // whose options are the marked record 2.
    QCOMPARE(widget.Results(1).dynamicCast<CStandInSourceResults>()->options, 2);
}

void TestDisplayPaneWidgets::ignoresOtherCompletions()
{
    CStandInAnalysisWidget widget(QStringLiteral("matrices"), set);
    widget.SetSourceRecords(QString(), {1}, 0, 0);
    QVERIFY(Queue().RunQueuedWork() > 0);
    // The work is done but its completion has not been delivered, so the slot is waiting and a
    // wrongly accepted call would show up as another ShowResults.
    const int shown = widget.shown;
    // Before the queued call arrives: completions of another kind, record or task change nothing.
    widget.Slot_WorkCompleted(RecordTypeFamily, 0, TaskRelationshipMatrices, 0);
    widget.Slot_WorkCompleted(RecordTypeIndividual, 4, TaskRelationshipMatrices, 0);
    widget.Slot_WorkCompleted(RecordTypeIndividual, 0, TaskMateRecommendations, 0);
    QCOMPARE(widget.shown, shown);
    QVERIFY(!widget.Results(0));
    Settle();
    // The true completion still counts after the three strangers, so ignoring them did not spoil
    // the waiting request.
    QCOMPARE(widget.shown, shown + 1);
    // A repeated delivery for a slot that holds results.
    widget.Slot_WorkCompleted(RecordTypeIndividual, 0, TaskRelationshipMatrices, 0);
    QCOMPARE(widget.shown, shown + 1);
}

void TestDisplayPaneWidgets::noTagLeftIsAnError()
{
    // The tag count goes into the name, so each registration is made under a new name. The loop
    // ends with the first negative answer, when no tag is left.
    while (set->RegisterRequesterTag(QStringLiteral("filler %1").arg(set->RequesterTagCount())) >= 0) {
    }
    CStandInAnalysisWidget widget(QStringLiteral("one too many"), set);
    QCOMPARE(widget.RequesterTag(), -1);
    widget.SetSourceRecords(QString(), {1, 2}, 0, 0);
    QVERIFY(!widget.Request(0));
    // Without a tag nothing can be requested, and ShowResults is not called either.
    QCOMPARE(widget.shown, 0);
    QCOMPARE(Queue().OutstandingWorkUnits(), 0);
    widget.UpdateStatusLine();
    QVERIFY(widget.StatusLabel()->text().startsWith(QStringLiteral("<font color='red'>No more views")));
}

void TestDisplayPaneWidgets::statusLines_data()
{
    QTest::addColumn<int>("frameFlags");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("error");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");

    // A set lowest bit in frameFlags brings the second status line. The text is then cut at its
    // first semicolon, and later ones become commas: "N=5;2 founders;1 generation" gives "N=5" and
    // "2 founders, 1 generation". On one line each semicolon becomes a comma.
    QTest::newRow("one line") << 0 << "N=5;2 founders;1 generation" << false << "N=5, 2 founders, 1 generation"
                              << QString();
    QTest::newRow("two lines") << 1 << "N=5;2 founders;1 generation" << false << "N=5"
                               << "2 founders, 1 generation";
    QTest::newRow("two lines, one part") << 1 << "N=5" << false << "N=5" << "";
    // The parts are "", "" and "x". The first line gets the first, and joining the other two gives
    // ", x".
    QTest::newRow("empty parts kept") << 1 << ";;x" << false << "" << ", x";
    QTest::newRow("one line in red") << 2 << "Failed;try again;later" << true
                                     << "<font color='red'>Failed, try again, later</font>" << QString();
    QTest::newRow("two lines in red") << 3 << "Failed;try again;later" << true << "<font color='red'>Failed</font>"
                                      << "<font color='red'>try again, later</font>";
}

void TestDisplayPaneWidgets::statusLines()
{
    QFETCH(int, frameFlags);
    QFETCH(QString, text);
    QFETCH(bool, error);
    QFETCH(QString, first);
    QFETCH(QString, second);
    CStandInAnalysisWidget widget(QStringLiteral("status"), set, 1, frameFlags);
    widget.status = text;
    widget.statusError = error;
    widget.UpdateStatusLine();
    QCOMPARE(widget.StatusLabel()->text(), first);
    // Red needs markup, so errors are rich text; other texts stay plain and are shown as written.
    QCOMPARE(widget.StatusLabel()->textFormat(), error ? Qt::RichText : Qt::PlainText);
    QCOMPARE(bool(widget.SecondStatusLabel()),
             bool(frameFlags & CRecordsInspectorDisplayPaneWidget::FrameSecondStatusLine));
    // With a single line there is no second label, and the row's null string is not compared.
    if (widget.SecondStatusLabel())
        QCOMPARE(widget.SecondStatusLabel()->text(), second);
}

void TestDisplayPaneWidgets::statusTextIsNeverMarkup()
{
    CStandInAnalysisWidget widget(QStringLiteral("status"), set);
    widget.status = QStringLiteral("<b>Rex</b> & co");
    widget.UpdateStatusLine();
    QCOMPARE(widget.StatusLabel()->textFormat(), Qt::PlainText);
    // Now the same text must be escaped, because the red font tag turns the label into rich text.
    // Unescaped, the "<b>" would vanish into formatting.
    widget.statusError = true;
    widget.UpdateStatusLine();
    QCOMPARE(widget.StatusLabel()->text(), QStringLiteral("<font color='red'>&lt;b&gt;Rex&lt;/b&gt; &amp; co</font>"));
}

void TestDisplayPaneWidgets::frameLayout()
{
    // The status line at the right end of the controls row, or on a row of its own.
    for (int flags : {0, int(CRecordsInspectorDisplayPaneWidget::FrameStatusOnOwnRow)}) {
        CStandInAnalysisWidget widget(QStringLiteral("frame"), set, 1, flags);
        widget.status = QStringLiteral("ready");
        widget.UpdateStatusLine();
        widget.resize(400, 300);
        widget.show();
        // Geometry is settled by the layouts only once the window is shown, so the rectangles are
        // read after this.
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        const QRect status = widget.StatusLabel()->geometry();
        const QRect content = widget.content->geometry();
        QVERIFY(status.bottom() < content.top());
        if (flags)
            QCOMPARE(status.left(), 0);
        else
            QVERIFY(status.left() > widget.width() / 2);
        // The content takes the rest of the height.
        QVERIFY(content.height() > widget.height() / 2);
    }
    // Without controls the status line has its own row.
    CStandInAnalysisWidget bare(QStringLiteral("bare"), set, 1, 0, false, false);
    bare.resize(400, 300);
    bare.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bare));
    QCOMPARE(bare.StatusLabel()->geometry().left(), 0);
    // One content needs no splitter.
    QVERIFY(!bare.Splitter());
}

void TestDisplayPaneWidgets::splitterStateRoundTrips()
{
    QHash<QString, QVariant>& hidden = *CmnGetPreferenceHiddenSettings();
    const QString key = CRecordsInspectorDisplayPaneWidget::SplitterStateKey(QStringLiteral("split"));
    QCOMPARE(key, QStringLiteral("split_splitterstate"));
    // An entry left from elsewhere would let the check for a stored state pass without the widget
    // having stored one.
    hidden.remove(key);
    QList<int> sizes;
    {
        CStandInAnalysisWidget widget(QStringLiteral("split"), set, 1, 0, true);
        QVERIFY(widget.Splitter());
        widget.resize(600, 300);
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        widget.Splitter()->setSizes({150, 450});
        // Read back rather than assumed, since QSplitter fits the wanted sizes to the space it has
        // beside its handle.
        sizes = widget.Splitter()->sizes();
    }
    // The block above has ended, so the widget is destroyed and its state must have been stored by
    // now.
    QVERIFY(!hidden.value(key).toByteArray().isEmpty());
    {
        // The same name leads to the same key, and the same window size keeps the restored sizes
        // comparable.
        CStandInAnalysisWidget again(QStringLiteral("split"), set, 1, 0, true);
        again.resize(600, 300);
        again.show();
        QVERIFY(QTest::qWaitForWindowExposed(&again));
        QCOMPARE(again.Splitter()->sizes(), sizes);
    }
    // A single content stores nothing.
    const QString singleKey = CRecordsInspectorDisplayPaneWidget::SplitterStateKey(QStringLiteral("single"));
    {
        CStandInAnalysisWidget single(QStringLiteral("single"), set);
        QVERIFY(!single.Splitter());
    }
    QVERIFY(!hidden.contains(singleKey));
}

void TestDisplayPaneWidgets::markerPixmapsFollowThePreferences()
{
    CStandInAnalysisWidget widget(QStringLiteral("markers"), set);
    // Default settings have a pixmap for the marked record and none for the error field, and a new
    // widget starts out the same way.
    PreferenceAndHighlightSettings settings;
    QVERIFY(!settings.highlights[HighlightMarkedRecord].pixmap.isEmpty());
    QVERIFY(!widget.MarkerPixmap(HighlightMarkedRecord).isNull());
    QVERIFY(widget.MarkerPixmap(HighlightErrorField).isNull());
    // The pixmap must be copied before the next line clears it. After the swap each of the two
    // markers has changed sides, so a widget that kept its old pixmaps fails both checks.
    settings.highlights[HighlightErrorField].pixmap = settings.Highlight(HighlightMarkedRecord).pixmap;
    settings.highlights[HighlightMarkedRecord].pixmap.clear();
    widget.ApplyPreferences(settings);
    QVERIFY(widget.MarkerPixmap(HighlightMarkedRecord).isNull());
    QVERIFY(!widget.MarkerPixmap(HighlightErrorField).isNull());
    QCOMPARE(widget.Preferences(), settings);
}

// The class with Q_OBJECT is defined in this source file, so its moc output has to be included
// after it.
QTEST_MAIN(TestDisplayPaneWidgets)
#include "tst_displaypanewidgets.moc"
