// The hardware-event service stand-in: events reach the one monitor on the
// service's own thread, in order, and never after the client detached.
#include <QThread>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "core_hal.h"
#include <sim/hal_sim.h>

namespace {

// Checks the hal_* client calls by injecting events through VoyantaSim::Hal and looking at what
// the registered monitor callbacks leave behind. The callbacks run off the test thread, so they
// report only through a mutex-guarded vector and atomic flags, which the tests poll with the QTRY
// macros. A test attaches first, then registers a monitor, then sends events. The shared state is
// reset before each test and the client detached after it, so no test starts with another's
// monitor or records.
struct Seen {
    int event;
    int kind;
    Qt::HANDLE thread;
    void* data;
};

std::mutex g_mutex;       // std::mutex: visible to ThreadSanitizer, unlike the uninstrumented QMutex
std::vector<Seen> g_seen; // plain containers: every access is seen by ThreadSanitizer
std::atomic<int> g_otherCalls{0};
std::atomic<bool> g_inCallback{false};
std::atomic<bool> g_callbackDone{false};

// The thread id has to be taken here, since only inside the callback does it name the delivering
// thread.
void record(hal_device_status_t status, void* data)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_seen.push_back(Seen{status.event, status.kind, QThread::currentThreadId(), data});
}

void otherMonitor(hal_device_status_t, void*)
{
    ++g_otherCalls;
}

void slowMonitor(hal_device_status_t, void*)
{
    g_inCallback = true;
    // Keeps the callback running long enough for the polling test to notice g_inCallback and
    // detach meanwhile; the done flag follows the sleep, so a detach that did not wait would find
    // it still false.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    g_callbackDone = true;
}

void detachingMonitor(hal_device_status_t, void*)
{
    hal_dettach(); // a client may let go from inside its own callback
    // Reached only if the detach returns, so one that waited for its own callback would leave the
    // flag false and the test would time out.
    g_callbackDone = true;
}

int seenCount()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return int(g_seen.size());
}

// Returns a copy, so the caller can walk it without holding the lock while the service thread may
// append.
std::vector<Seen> seen()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_seen;
}

} // namespace

class TstNetHal : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_seen.clear();
        g_otherCalls = 0;
        g_inCallback = false;
        g_callbackDone = false;
    }
    // A failing QCOMPARE leaves the test function at once, so the detach belongs here and not at
    // the end of each test.
    void cleanup() { hal_dettach(); }

    void monitorNeedsAttachAndCallback()
    {
        QCOMPARE(hal_device_monitor(record, nullptr), -1); // not attached
        QCOMPARE(hal_attach(), 0);
        QCOMPARE(hal_device_monitor(nullptr, nullptr), -1);
        QVERIFY(!VoyantaSim::Hal::isMonitoring());
        QCOMPARE(hal_device_monitor(record, nullptr), 0);
        QVERIFY(VoyantaSim::Hal::isMonitoring());
    }

    void eventsInOrderOnServiceThread_data()
    {
        QTest::addColumn<QList<int>>("events"); // event, kind pairs
        QTest::newRow("attach") << QList<int>{0, 5};
        QTest::newRow("attach and detach, other TBox kind") << QList<int>{0, 6, 1, 6};
        QTest::newRow("unrelated kinds are delivered too") << QList<int>{0, 7, 1, 2, 0, 5};
        QTest::newRow("unknown event word") << QList<int>{3, 5};
    }
    void eventsInOrderOnServiceThread()
    {
        QFETCH(QList<int>, events);
        int token = 0;
        QCOMPARE(hal_attach(), 0);
        QCOMPARE(hal_device_monitor(record, &token), 0);
        const quint64 before = VoyantaSim::Hal::deliveredEvents();
        for (int i = 0; i < events.size(); i += 2)
            VoyantaSim::Hal::deviceEvent(events.at(i), events.at(i + 1));
        // The service counts an event once its callback has returned, after
        // the callback saw it: wait for the count.
        QTRY_COMPARE(VoyantaSim::Hal::deliveredEvents(), before + events.size() / 2);
        QCOMPARE(seenCount(), int(events.size() / 2));
        const std::vector<Seen> got = seen();
        for (int i = 0; i < int(got.size()); ++i) {
            QCOMPARE(got.at(i).event, events.at(2 * i));
            QCOMPARE(got.at(i).kind, events.at(2 * i + 1));
            QCOMPARE(got.at(i).data, static_cast<void*>(&token));
            QVERIFY(got.at(i).thread != QThread::currentThreadId());
            QCOMPARE(got.at(i).thread, VoyantaSim::Hal::serviceThread());
        }
    }

    void tboxHelpersSendAttachAndDetach()
    {
        hal_attach();
        hal_device_monitor(record, nullptr);
        VoyantaSim::Hal::tboxAttach();
        VoyantaSim::Hal::tboxDetach(VoyantaSim::Hal::TBoxKindAlt);
        QTRY_COMPARE(seenCount(), 2);
        QCOMPARE(seen().at(0).event, 0);
        QCOMPARE(seen().at(0).kind, 5);
        QCOMPARE(seen().at(1).event, 1);
        QCOMPARE(seen().at(1).kind, 6);
    }

    void secondMonitorReplacesFirst()
    {
        hal_attach();
        hal_device_monitor(record, nullptr);
        QCOMPARE(hal_attach(), 0); // attaching again keeps the service running
        hal_device_monitor(otherMonitor, nullptr);
        VoyantaSim::Hal::tboxAttach();
        // Waiting for the replacement's call first gives the zero below its meaning: the event has
        // been delivered by then, and not to record.
        QTRY_COMPARE(g_otherCalls.load(), 1);
        QCOMPARE(seenCount(), 0);
    }

    void eventsWithoutMonitorAreDropped()
    {
        const quint64 dropped = VoyantaSim::Hal::droppedEvents();
        VoyantaSim::Hal::tboxAttach(); // not attached at all
        hal_attach();
        VoyantaSim::Hal::tboxAttach(); // attached, nobody monitors
        QCOMPARE(VoyantaSim::Hal::droppedEvents(), dropped + 2);
        hal_device_monitor(record, nullptr);
        // Dropped events are not replayed later: the next event is the first
        // the monitor sees (the service delivers in order).
        VoyantaSim::Hal::deviceEvent(0, 9);
        QTRY_COMPARE(seenCount(), 1);
        QCOMPARE(seen().at(0).kind, 9);
    }

    void detachWaitsForCallbackInFlight()
    {
        hal_attach();
        hal_device_monitor(slowMonitor, nullptr);
        VoyantaSim::Hal::tboxAttach();
        QTRY_VERIFY(g_inCallback.load());
        hal_dettach();
        QVERIFY(g_callbackDone.load());
        QVERIFY(!VoyantaSim::Hal::isMonitoring());
        // Nobody is called any more: the next event is dropped at once.
        const quint64 delivered = VoyantaSim::Hal::deliveredEvents();
        const quint64 dropped = VoyantaSim::Hal::droppedEvents();
        VoyantaSim::Hal::tboxAttach();
        QCOMPARE(VoyantaSim::Hal::droppedEvents(), dropped + 1);
        QCOMPARE(VoyantaSim::Hal::deliveredEvents(), delivered);
    }

    void detachFromInsideCallback()
    {
        hal_attach();
        hal_device_monitor(detachingMonitor, nullptr);
        VoyantaSim::Hal::tboxAttach();
        QTRY_VERIFY(g_callbackDone.load());
        QVERIFY(!VoyantaSim::Hal::isMonitoring());
        // The service can be attached again afterwards.
        QCOMPARE(hal_attach(), 0);
        QCOMPARE(hal_device_monitor(record, nullptr), 0);
        VoyantaSim::Hal::tboxDetach();
        QTRY_COMPARE(seenCount(), 1);
    }
};

QTEST_GUILESS_MAIN(TstNetHal)
#include "tst_nethal.moc"
