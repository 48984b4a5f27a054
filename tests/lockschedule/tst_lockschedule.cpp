// The failure lock's schedule: the count after a failure, the length it
// locks, the hours its prompt shows, and the bound on any lock end.
#include <QtTest>

#include "VoyantaLockSchedule.h"

namespace Lock = VoyantaLockSchedule;

// Rows go straight into the schedule functions, with no controller, configuration file or database
// behind them. The bound receives its "now" as an argument, so a fixed date works and no result
// depends on when the test runs.
class tst_LockSchedule : public QObject
{
    Q_OBJECT
private slots:
    void schedule_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("after");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("hours"); // "" keeps the previous value
        QTest::newRow("first") << 0 << 1 << 0 << "";
        QTest::newRow("second") << 1 << 2 << 0 << "";
        QTest::newRow("third") << 2 << 3 << 1800 << "0.5";
        QTest::newRow("fourth") << 3 << 4 << 3600 << "1";
        QTest::newRow("fifth") << 4 << 5 << 7200 << "2";
        QTest::newRow("sixth") << 5 << 6 << 14400 << "4";
        QTest::newRow("seventh") << 6 << 7 << 28800 << "8";
        QTest::newRow("eighth") << 7 << 8 << 57600 << "16";
        QTest::newRow("ninth") << 8 << 9 << 86400 << "24";
        QTest::newRow("tenth") << 9 << 10 << 86400 << "24";
        // After 10 the count returns to 9 and then climbs to 10 again. Both lock for 86400
        // seconds, so further failures keep the longest lock without the count growing.
        QTest::newRow("eleventh swings back to 9") << 10 << 9 << 86400 << "24";
        QTest::newRow("a damaged count far above") << 500 << 9 << 86400 << "24";
        // Counting starts from the stored number even below zero: -4 becomes -3, which is under 3
        // and locks nothing.
        QTest::newRow("a negative count") << -4 << -3 << 0 << "";
    }

    void schedule()
    {
        QFETCH(int, before);
        QFETCH(int, after);
        QFETCH(int, seconds);
        QFETCH(QString, hours);
        QCOMPARE(Lock::nextFailCount(before), after);
        QCOMPARE(Lock::lockSeconds(after), seconds);
        // No row expects 7.25, so seeing it again proves that a count without a lock passes the
        // previous hours through.
        const float previous = 7.25f;
        const float shown = Lock::lockHours(after, previous);
        QCOMPARE(QString::number(double(shown), 'g'), hours.isEmpty() ? QStringLiteral("7.25") : hours);
        QVERIFY(Lock::lockSeconds(after) <= Lock::kMaxLockSeconds);
    }

    void bound_data()
    {
        QTest::addColumn<qint64>("aheadSeconds");
        QTest::addColumn<qint64>("boundedSeconds");
        QTest::newRow("in the past") << qint64(-600) << qint64(-600);
        QTest::newRow("now") << qint64(0) << qint64(0);
        QTest::newRow("half an hour") << qint64(1800) << qint64(1800);
        QTest::newRow("a day") << qint64(86400) << qint64(86400);
        // The limit itself is allowed: 86400 stays as it is, 86401 is cut by one second.
        QTest::newRow("a day and a second") << qint64(86401) << qint64(86400);
        QTest::newRow("a year (clock set back)") << qint64(86400) * 365 << qint64(86400);
        // The product is 2302128000, more than a 32-bit int holds, so the first factor must
        // already be qint64.
        QTest::newRow("2099 (damaged file)") << qint64(86400) * 365 * 73 << qint64(86400);
    }

    void bound()
    {
        QFETCH(qint64, aheadSeconds);
        QFETCH(qint64, boundedSeconds);
        const QDateTime now = QDateTime::fromString(QStringLiteral("20261225120000"), QStringLiteral("yyyyMMddhhmmss"));
        QCOMPARE(now.secsTo(Lock::boundedLockEnd(now.addSecs(aheadSeconds), now)), boundedSeconds);
        // An invalid end stays invalid instead of being turned into a lock of a day.
        QVERIFY(!Lock::boundedLockEnd(QDateTime(), now).isValid());
    }
};

QTEST_GUILESS_MAIN(tst_LockSchedule)
#include "tst_lockschedule.moc"
