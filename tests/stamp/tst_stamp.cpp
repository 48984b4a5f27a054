// The stamp reader must give exactly what Qt's generic parser gives for the
// same text: the fast path for 14 digits may not change a single stored
// message's display or time-stamp rule.
#include <QtTest>

#include "VoyantaStamp.h"

#include <ctime>

class TestStamp : public QObject
{
    Q_OBJECT
private slots:
    void sameAsGenericParser_data();
    void sameAsGenericParser();
    void fields();
    void currentLocalDate();
    void epochAndDisplayWithoutZoneLookups_data();
    void epochAndDisplayWithoutZoneLookups();
};

void TestStamp::sameAsGenericParser_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");

    QTest::newRow("ordinary") << "20240315143007" << true;
    QTest::newRow("midnight") << "20240101000000" << true;
    QTest::newRow("last second of a year") << "20231231235959" << true;
    QTest::newRow("leap day") << "20240229120000" << true;
    QTest::newRow("no leap day") << "20230229120000" << false;
    QTest::newRow("month 13") << "20241301120000" << false;
    QTest::newRow("month 0") << "20240001120000" << false;
    QTest::newRow("day 32") << "20240132120000" << false;
    QTest::newRow("hour 24") << "20240101240000" << false;
    QTest::newRow("minute 60") << "20240101126000" << false;
    QTest::newRow("second 60") << "20240101120060" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("13 digits") << "2024010112000" << false;
    QTest::newRow("15 digits") << "202401011200001" << false;
    QTest::newRow("letter inside") << "2024010112a000" << false;
    QTest::newRow("space inside") << "2024 101120000" << false;
    QTest::newRow("sign") << "+2024010112000" << false;
    QTest::newRow("full-width digits") << QString::fromUtf8("２０２４０１０１１２００００") << false;
    QTest::newRow("sql") << "' or 1=1 --   " << false;
}

void TestStamp::sameAsGenericParser()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    const QDateTime generic = QDateTime::fromString(text, QStringLiteral("yyyyMMddhhmmss"));
    const QDateTime stamp = voyantaStampToDateTime(text);
    QCOMPARE(generic.isValid(), valid);
    QCOMPARE(stamp.isValid(), valid);
    QCOMPARE(stamp, generic);
    QCOMPARE(stamp.timeSpec(), generic.timeSpec());
    if (valid) {
        QVERIFY(stamp.isValid());
        QCOMPARE(stamp.toString(QStringLiteral("yyyyMMddhhmmss")), text);
        QCOMPARE(stamp.toMSecsSinceEpoch(), generic.toMSecsSinceEpoch());
    }
}

void TestStamp::fields()
{
    const QDateTime stamp = voyantaStampToDateTime(QStringLiteral("20240315143007"));
    QCOMPARE(stamp.date(), QDate(2024, 3, 15));
    QCOMPARE(stamp.time(), QTime(14, 30, 7));
    QCOMPARE(stamp.timeSpec(), Qt::LocalTime);
}

void TestStamp::currentLocalDate()
{
    // Reused for at most a second: right after midnight it may still be the
    // day before, never any other day.
    const QDate before = QDate::currentDate();
    const QDate first = voyantaCurrentLocalDate();
    const QDate second = voyantaCurrentLocalDate();
    const QDate after = QDate::currentDate();
    QVERIFY(first.isValid());
    QCOMPARE(second, first);
    QVERIFY2(first == after || (first == before && before.daysTo(after) == 1), qPrintable(first.toString()));
}

QTEST_GUILESS_MAIN(TestStamp)
#include "tst_stamp.moc"

// The reading that skips mktime must agree with Qt's local time wherever it
// answers, and must decline (send the caller to the exact path) where the
// wall-clock time does not exist or Qt treats the year its own way.
void TestStamp::epochAndDisplayWithoutZoneLookups_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("fast");

    QTest::newRow("utc") << QByteArray("UTC") << "20240315143007" << true;
    QTest::newRow("east of utc") << QByteArray("Asia/Shanghai") << "20240315143007" << true;
    QTest::newRow("west of utc") << QByteArray("America/New_York") << "20240704235959" << true;
    QTest::newRow("summer time") << QByteArray("Europe/Berlin") << "20240715120000" << true;
    QTest::newRow("winter time") << QByteArray("Europe/Berlin") << "20240115120000" << true;
    QTest::newRow("just before the gap") << QByteArray("Europe/Berlin") << "20240331015959" << true;
    QTest::newRow("in the gap") << QByteArray("Europe/Berlin") << "20240331023000" << false;
    QTest::newRow("just after the gap") << QByteArray("Europe/Berlin") << "20240331030000" << true;
    QTest::newRow("repeated hour") << QByteArray("Europe/Berlin") << "20241027023000" << true;
    QTest::newRow("first year read directly") << QByteArray("UTC") << "19710101000000" << true;
    QTest::newRow("1970") << QByteArray("UTC") << "19700101000000" << false;
    QTest::newRow("2038") << QByteArray("UTC") << "20380119031408" << false;
    QTest::newRow("invalid day") << QByteArray("UTC") << "20230229120000" << false;
    QTest::newRow("no stamp") << QByteArray("UTC") << "2024031514300" << false;
}

void TestStamp::epochAndDisplayWithoutZoneLookups()
{
    QFETCH(QByteArray, zone);
    QFETCH(QString, text);
    QFETCH(bool, fast);
    const QByteArray oldZone = qgetenv("TZ");
    const bool hadZone = qEnvironmentVariableIsSet("TZ");
    qputenv("TZ", zone);
    tzset();

    qint64 epoch = 0;
    const bool read = voyantaStampToEpoch(text, &epoch);
    const QDateTime generic = QDateTime::fromString(text, QStringLiteral("yyyyMMddhhmmss"));
    QCOMPARE(read, fast);
    if (read) {
        QVERIFY(generic.isValid());
        QCOMPARE(epoch, generic.toSecsSinceEpoch());
    }
    // The display text against three "today"s: the stamp's day, the day
    // after and the day before (a clock set back).
    const QDate day = generic.isValid() ? generic.date() : QDate(2024, 3, 15);
    for (const QDate& today : {day, day.addDays(1), day.addDays(-1)}) {
        QString display;
        QCOMPARE(voyantaStampDisplayText(text, today, &display), fast);
        if (fast) {
            const bool earlier = today.daysTo(generic.date()) < 0;
            QCOMPARE(display,
                     generic.toString(earlier ? QStringLiteral("hh:mm:ss/dd.MM.yyyy") : QStringLiteral("hh:mm")));
        }
    }

    if (hadZone)
        qputenv("TZ", oldZone);
    else
        qunsetenv("TZ");
    tzset();
}
