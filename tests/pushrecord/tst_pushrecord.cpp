// Chat push records as the account client hands them over: an array of text
// pointers whose first null ends it. Each record is placed so that its null
// is the last readable pointer before an unreadable page, and each text ends
// at a page end too: a read of a slot past the null, or past a terminator,
// stops the suite with a fault.
#include <QtTest>

#include "VoyantaChatPush.h"
#include "VoyantaGuardedMemory.h"

namespace {

// "~" stands for a null slot: the record ends there.
const QByteArray kEnd("~");

} // namespace

class TestPushRecord : public QObject
{
    Q_OBJECT
private slots:
    void decode_data();
    void decode();
    void nullRecord();
};

void TestPushRecord::decode_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QList<QByteArray>>("slotTexts"); // up to and without the ending null
    QTest::addColumn<bool>("usable");
    QTest::addColumn<bool>("complete");
    QTest::addColumn<int>("present");
    // type, user type, sender, conversation, text, location, clip length
    QTest::addColumn<QStringList>("fields");

    using L = QList<QByteArray>;
    QTest::newRow("friend text") << 0 << L{"10002", "hello"} << true << true << 2
                                 << QStringList{"1", "1", "10002", "10002", "hello", "", ""};
    QTest::newRow("group text") << 1 << L{"10003", "hi all", "", "20001"} << true << true << 4
                                << QStringList{"1", "3", "10003", "20001", "hi all", "", ""};
    QTest::newRow("friend voice") << 2 << L{"10002", "", "/clips/a.amr", "7"} << true << true << 4
                                  << QStringList{"2", "1", "10002", "10002", "", "/clips/a.amr", "7"};
    QTest::newRow("group voice") << 3 << L{"10003", "", "20001", "/clips/b.amr", "12"} << true << true << 5
                                 << QStringList{"2", "3", "10003", "20001", "", "/clips/b.amr", "12"};
    QTest::newRow("friend picture") << 4 << L{"10002", "", "/pics/p.jpg"} << true << true << 3
                                    << QStringList{"3", "1", "10002", "10002", "", "/pics/p.jpg", ""};
    QTest::newRow("group picture") << 5 << L{"10003", "", "20001", "/pics/q.jpg"} << true << true << 4
                                   << QStringList{"3", "3", "10003", "20001", "", "/pics/q.jpg", ""};
    // Padded records: the slots after those the kind reads are never read.
    QTest::newRow("padded friend text") << 0 << L{"10002", "hello", "", "", "", "extra"} << true << true << 2
                                        << QStringList{"1", "1", "10002", "10002", "hello", "", ""};
    // Short records: what lies before the null is taken, nothing after it.
    QTest::newRow("friend text without its text")
        << 0 << L{"10002"} << true << false << 1 << QStringList{"1", "1", "10002", "10002", "", "", ""};
    QTest::newRow("group text without the group")
        << 1 << L{"10003", "hi all", ""} << false << false << 3 << QStringList{"1", "3", "10003", "", "hi all", "", ""};
    QTest::newRow("group voice without its length")
        << 3 << L{"10003", "", "20001", "/clips/b.amr"} << true << false << 4
        << QStringList{"2", "3", "10003", "20001", "", "/clips/b.amr", ""};
    QTest::newRow("group picture ending at once")
        << 5 << L{} << false << false << 0 << QStringList{"3", "3", "", "", "", "", ""};
    QTest::newRow("null in the middle") << 3 << L{"10003", "", kEnd, "/clips/b.amr", "12"} << false << false << 2
                                        << QStringList{"2", "3", "10003", "", "", "", ""};
    QTest::newRow("text not UTF-8") << 0 << L{"10002", "ok \xff end"} << true << true << 2
                                    << QStringList{"1", "1", "10002", "10002", QString::fromUtf8("ok \xef\xbf\xbd end"),
                                                   "",  ""};
    // Not a chat kind: nothing is read at all.
    QTest::newRow("send-to-car id") << 12 << L{"notice"} << false << false << 0
                                    << QStringList{"", "", "", "", "", "", ""};
    QTest::newRow("negative id") << -1 << L{"x"} << false << false << 0 << QStringList{"", "", "", "", "", "", ""};
}

void TestPushRecord::decode()
{
    QFETCH(int, kind);
    QFETCH(QList<QByteArray>, slotTexts);
    QFETCH(bool, usable);
    QFETCH(bool, complete);
    QFETCH(int, present);
    QFETCH(QStringList, fields);

    VoyantaGuardedMemory memory;
    // The texts up to the first "~", then the null as the last pointer.
    int length = slotTexts.indexOf(kEnd);
    if (length < 0)
        length = slotTexts.size();
    const char** record = memory.pushRecord(slotTexts.mid(0, length));
    QVERIFY(record);
    for (int i = 0; i < length; ++i)
        QVERIFY(record[i]);

    const VoyantaChatPush::Record decoded = VoyantaChatPush::decode(kind, record);
    QCOMPARE(decoded.usable, usable);
    QCOMPARE(decoded.complete, complete);
    QCOMPARE(decoded.present, present);
    QCOMPARE(decoded.needed, VoyantaChatPush::slotsNeeded(kind));
    QCOMPARE((QStringList{VoyantaCodes::encode(decoded.kind), VoyantaCodes::encode(decoded.userType), decoded.senderId,
                          decoded.conversationId, decoded.text, decoded.location, decoded.clipLength}),
             fields);
}

void TestPushRecord::nullRecord()
{
    for (int kind = 0; kind <= 5; ++kind) {
        const VoyantaChatPush::Record decoded = VoyantaChatPush::decode(kind, nullptr);
        QVERIFY(!decoded.usable);
        QCOMPARE(decoded.present, 0);
        QVERIFY(decoded.conversationId.isEmpty());
    }
}

QTEST_GUILESS_MAIN(TestPushRecord)
#include "tst_pushrecord.moc"
