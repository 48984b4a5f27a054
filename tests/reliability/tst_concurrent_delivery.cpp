// Many platform threads deliver chat pushes at the same moment while the HMI
// keeps working (sending messages, re-reading lists): every push is stored
// exactly once, no thread deadlocks, and the HMI thread's event loop keeps
// turning between the deliveries.
//
// The pushes enter through the exported trampoline, as the account client
// calls it, from threads of this test; the account client stand-in delivers
// pushes and send results from its own thread at the same time.
//
// The root lies in RAM (/dev/shm) when the machine has one: every push waits
// for its database sync by design, and what is measured here is the delivery
// path and the HMI thread's own work, not the latency of a disk shared with
// whatever else runs (tst_powercut covers the syncs). VOYANTA_CONCURRENT_DISK=1
// keeps the root on the temporary folder's disk.
#include <QtTest>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QQmlContext>
#include <QQmlEngine>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "CVoyantaCtrl.h"
#include "CVoyantaLib.h"
#include "SqliteReader.h"
#include "VoyantaControllerSuite.h"
#include "VoyantaTestHost.h"
#include "VoyantaTestRoot.h"
#include "sim/app_net_sim.h"
#include "sim/qor_sim.h"

namespace Net = VoyantaSim::Net;

namespace {

const char kChatListDialog[] = "ChatInteraction";
// The friend the HMI writes to while the pushes arrive (default world).
const char kOpenFriend[] = "10002";

// Longer runs: VOYANTA_CONCURRENT_THREADS and VOYANTA_CONCURRENT_PUSHES.
int setting(const char* name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : fallback;
}

QString senderOf(int thread)
{
    return QStringLiteral("9%1").arg(thread, 4, 10, QLatin1Char('0'));
}

QString textOf(int thread, int n)
{
    return QStringLiteral("t%1-%2").arg(thread).arg(n);
}

} // namespace

// The folder the root is made in: RAM when there is some, unless
// VOYANTA_CONCURRENT_DISK asks for the disk.
QString rootFolder()
{
    const QFileInfo ram(QStringLiteral("/dev/shm"));
    if (!qEnvironmentVariableIsSet("VOYANTA_CONCURRENT_DISK") && ram.isDir() && ram.isWritable())
        return ram.filePath();
    return QString();
}

class tst_ConcurrentDelivery : public VoyantaControllerSuite
{
    Q_OBJECT
public:
    tst_ConcurrentDelivery() : VoyantaControllerSuite(rootFolder()) {}

private slots:
    void initTestCase();
    void parallelPushesAreStoredOnce();
};

void tst_ConcurrentDelivery::initTestCase()
{
    QVERIFY(prepareSuite());
    qInfo("root %s", qPrintable(m_root.path()));
    VoyantaSim::Qor::setProcRunning(QStringLiteral("app-net"), true);
    QVERIFY(publishController());
    QVERIFY(Net::signIn(QStringLiteral("zhangwei")));
    Net::setLatencyMs(0);
}

void tst_ConcurrentDelivery::parallelPushesAreStoredOnce()
{
    const int threadCount = setting("VOYANTA_CONCURRENT_THREADS", 8);
    const int perThread = setting("VOYANTA_CONCURRENT_PUSHES", 10000);
    const int clientPushes = perThread / 10; // from the stand-in's own thread

    // The conversation list is on screen: every push also updates it.
    m_ctrl->setCurrentDialogId(QString::fromLatin1(kChatListDialog));
    m_ctrl->setCurrentUseId(QString::fromLatin1(kOpenFriend));
    m_ctrl->setCurrentDialogtype(QStringLiteral("1"));

    // HMI side: a precise 1 ms timer measures the longest gap of the event
    // loop; each handled push is timed against the one before. Both are
    // printed; how long a push may hold the HMI thread is the benchmark's
    // bound (bench/: push_hmi_max, push_hmi_p99), a figure of the machine's
    // pace. Here the loop must keep turning while the pushes come: the
    // HMI's own sends go on meanwhile.
    QElapsedTimer clock;
    clock.start();
    qint64 lastTick = 0;
    qint64 longestTick = 0;
    qint64 lastPush = -1;
    qint64 longestBetweenPushes = 0;
    int handledOnScreen = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    connect(&ticker, &QTimer::timeout, this, [&] {
        const qint64 now = clock.elapsed();
        longestTick = std::max(longestTick, now - lastTick);
        lastTick = now;
    });
    connect(m_ctrl, &CVoyantaCtrl::sigAutoGroupMsgListReceiveUpdate, this, [&] {
        const qint64 now = clock.elapsed();
        if (lastPush >= 0)
            longestBetweenPushes = std::max(longestBetweenPushes, now - lastPush);
        lastPush = now;
        ++handledOnScreen;
    });

    std::atomic<bool> go{false};
    std::atomic<int> running{threadCount};
    std::atomic<int> returned{0};

    // Meanwhile the HMI sends into the open conversation and re-reads the
    // list, so HMI calls into the client cross the deliveries coming back.
    int sent = 0;
    int sentWhilePushing = 0;
    QTimer sender;
    sender.setInterval(20);
    connect(&sender, &QTimer::timeout, this, [&] {
        if (running.load() > 0)
            ++sentWhilePushing;
        m_ctrl->appSendMsgText_Request(QStringLiteral("hmi-%1").arg(sent++));
        m_ctrl->getAutoGroupListForUpdate();
    });

    std::vector<std::thread> threads;
    threads.reserve(size_t(threadCount));
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([&, t] {
            const QByteArray senderId = senderOf(t).toUtf8();
            while (!go.load())
                std::this_thread::yield();
            for (int n = 0; n < perThread; ++n) {
                const QByteArray text = textOf(t, n).toUtf8();
                // The chat push layout: five slots, unused ones empty.
                const char* record[] = {senderId.constData(), text.constData(), "", "", "", nullptr};
                hmiVoyantaCallBackForMqtt(APP_NET_MQTT_FRIEND_TEXT, record);
                returned.fetch_add(1);
            }
            running.fetch_sub(1);
        });
    }

    ticker.start();
    sender.start();
    lastTick = clock.elapsed();
    go.store(true);
    for (int n = 0; n < clientPushes; ++n)
        Net::push(APP_NET_MQTT_FRIEND_TEXT, {senderOf(threadCount), textOf(threadCount, n)});

    // Deadlock guard: the run ends by itself or the test fails.
    const qint64 deadlineMs = VoyantaTestHost::scaledMs(280000);
    QEventLoop loop;
    QTimer watch;
    watch.setInterval(20);
    connect(&watch, &QTimer::timeout, &loop, [&] {
        if ((running.load() == 0 && Net::pendingCount() == 0) || clock.elapsed() > deadlineMs)
            loop.quit();
        else if (running.load() == 0)
            sender.stop(); // the HMI stops writing once the threads are done
    });
    watch.start();
    loop.exec();
    ticker.stop();
    sender.stop();
    const qint64 elapsed = clock.elapsed();

    const bool finished = running.load() == 0;
    if (!finished) {
        // Let the stuck threads go so that the process can report.
        for (std::thread& thread : threads)
            thread.detach();
        QFAIL(qPrintable(QStringLiteral("deadlock: %1 of %2 pushes returned after %3 ms")
                             .arg(returned.load())
                             .arg(threadCount * perThread)
                             .arg(elapsed)));
    }
    for (std::thread& thread : threads)
        thread.join();
    // The send results still on their way.
    QVERIFY(VoyantaTestHost::settle(10000));

    const int total = threadCount * perThread + clientPushes;
    qInfo(
        "%d threads x %d pushes + %d client pushes in %lld ms; %d sends; HMI loop gap max %lld ms, "
        "between pushes max %lld ms",
        threadCount, perThread, clientPushes, elapsed, sent, longestTick, longestBetweenPushes);
    QCOMPARE(returned.load(), threadCount * perThread);
    QCOMPARE(handledOnScreen, total);

    SqliteReader db(m_root.filePath(QStringLiteral("/var/database/voyanta.db")));
    QVERIFY2(db.isOpen(), qPrintable(db.error()));
    // Each push exactly once, each in its own sender's conversation.
    QCOMPARE(db.value(QStringLiteral("select count(*) from msgListTable where flag='1'")), QString::number(total));
    QCOMPARE(db.value(QStringLiteral("select count(*) from (select content from msgListTable where flag='1' "
                                     "group by content having count(*) > 1)")),
             QStringLiteral("0"));
    for (int t = 0; t <= threadCount; ++t) {
        const int expected = t < threadCount ? perThread : clientPushes;
        QCOMPARE(db.value(QStringLiteral("select count(distinct content) from msgListTable where id=?1 "
                                         "and flag='1' and content like ?2"),
                          {senderOf(t), QStringLiteral("t%1-%").arg(t)}),
                 QString::number(expected));
    }
    // The HMI loop turned while the threads pushed, and every message the
    // HMI sent is stored once, and its result arrived.
    QVERIFY2(sentWhilePushing > 0, qPrintable(QStringLiteral("%1 sends, none while the pushes came").arg(sent)));
    QCOMPARE(db.value(QStringLiteral("select count(*) from msgListTable where flag='0' and id=?1"),
                      {QString::fromLatin1(kOpenFriend)}),
             QString::number(sent));
    QCOMPARE(db.value(QStringLiteral("select count(*) from msgListTable where flag='0' and status!='0'")),
             QStringLiteral("0"));
    QCOMPARE(db.value(QStringLiteral("pragma integrity_check")), QStringLiteral("ok"));
}

QTEST_MAIN(tst_ConcurrentDelivery)
#include "tst_concurrent_delivery.moc"
