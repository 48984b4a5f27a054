// The account list as the controller keeps it: ten slots, the latest login
// first, whole names in parts a 20-byte read gives back.
#include <QtTest>

#include "VoyantaAccountList.h"

namespace List = VoyantaAccountList;

namespace {

// Runs the list functions over tables of names and compares whole results, for the order of the
// slots and for the cutting of a name into parts. Qt Test calls a slot ending in _data first, then
// the slot of the same name once per row, where QFETCH takes the columns by name. The tables spell
// out just the names that matter; this helper pads them to kSlots entries, so {"P", "Q"} becomes
// P, Q and eight empty texts. The slots of the class share no changing state and can run in any
// order.
QStringList ten(QStringList names)
{
    // A list of kSlots names or more passes through unchanged. The padding is empty rather than
    // null, which QString's == does not tell apart.
    while (names.size() < List::kSlots)
        names.append(QString(QLatin1String("")));
    return names;
}

// Fills all the slots, so putting one more name in front has to push n9 out.
const QStringList kFull{"n0", "n1", "n2", "n3", "n4", "n5", "n6", "n7", "n8", "n9"};

} // namespace

class tst_AccountList : public QObject
{
    Q_OBJECT
private slots:
    // The "after" lists may be short as well, since the test pads both sides.
    void movedToFront_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("after");

        QTest::newRow("empty list") << QStringList{} << "P" << QStringList{"P"};
        QTest::newRow("last of three") << QStringList{"P", "Q", "R"} << "R" << QStringList{"R", "P", "Q"};
        QTest::newRow("middle") << QStringList{"R", "P", "Q"} << "P" << QStringList{"P", "R", "Q"};
        QTest::newRow("front stays") << QStringList{"P", "Q"} << "P" << QStringList{"P", "Q"};
        QTest::newRow("full list drops the tenth")
            << kFull << "new" << QStringList{"new", "n0", "n1", "n2", "n3", "n4", "n5", "n6", "n7", "n8"};
        QTest::newRow("tenth of a full list")
            << kFull << "n9" << QStringList{"n9", "n0", "n1", "n2", "n3", "n4", "n5", "n6", "n7", "n8"};
        QTest::newRow("letter case is another account") << QStringList{"anna"} << "Anna" << QStringList{"Anna", "anna"};
        QTest::newRow("a gap stays behind the moved names")
            << QStringList{"P", "", "Q"} << "Q" << QStringList{"Q", "P", ""};
        // The first 19 bytes of both are "familyaccount.drive"; the names part at byte 22.
        // Matching on the first part alone would make one account of them and lose the older
        // entry.
        QTest::newRow("names sharing 19 bytes are two")
            << QStringList{"familyaccount.driver.one"} << "familyaccount.driver.two"
            << QStringList{"familyaccount.driver.two", "familyaccount.driver.one"};
        // The old entry is exactly the 19 bytes that the new name's first part holds, so it counts
        // as the same account. Kept, the account would stand in the list twice.
        QTest::newRow("the name's cut form from before goes")
            << QStringList{"P", "familyaccount.drive", "Q"} << "familyaccount.driver.one"
            << QStringList{"familyaccount.driver.one", "P", "Q"};
        // This entry has 18 bytes. One-byte characters fill a part to 19, so it can't be this
        // name's cut form and is an account of its own.
        QTest::newRow("a name that only starts like it stays")
            << QStringList{"familyaccount.driv"} << "familyaccount.driver.one"
            << QStringList{"familyaccount.driver.one", "familyaccount.driv"};
        // Here 18 bytes are the cut form: six characters of three bytes fit, and a seventh would
        // make 21.
        QTest::newRow("Chinese cut form from before goes")
            << QStringList{"张伟张伟张伟"} << "张伟张伟张伟张伟x" << QStringList{"张伟张伟张伟张伟x"};
    }

    void movedToFront()
    {
        QFETCH(QStringList, before);
        QFETCH(QString, name);
        QFETCH(QStringList, after);
        // Compares complete lists, so the result must have kSlots entries with the empty ones at
        // the end counted.
        QCOMPARE(List::movedToFront(ten(before), name), ten(after));
        // A list read with fewer slots counts as padded.
        QCOMPARE(List::movedToFront(before, name), ten(after));
    }

    void withoutFront_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("three") << QStringList{"Q", "R", "P"} << QStringList{"R", "P"};
        // The nine names left move up one slot and the tenth becomes empty.
        QTest::newRow("full") << kFull << QStringList{"n1", "n2", "n3", "n4", "n5", "n6", "n7", "n8", "n9"};
        QTest::newRow("empty") << QStringList{} << QStringList{};
        // Just the front goes. The gap becomes the new front and is not closed up.
        QTest::newRow("gap moves up") << QStringList{"P", "", "Q"} << QStringList{"", "Q"};
    }

    void withoutFront()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        QCOMPARE(List::withoutFront(ten(before)), ten(after));
    }

    void parts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QList<QByteArray>>("parts");
        // An empty name still has one part, an empty one, so a reader finds a first part.
        QTest::newRow("empty") << "" << QList<QByteArray>{""};
        QTest::newRow("short") << "zhangwei" << QList<QByteArray>{"zhangwei"};
        QTest::newRow("19 bytes, one part") << "ABCDEFGHIJKLMNOPQRS" << QList<QByteArray>{"ABCDEFGHIJKLMNOPQRS"};
        QTest::newRow("20 bytes") << "ABCDEFGHIJKLMNOPQRST" << QList<QByteArray>{"ABCDEFGHIJKLMNOPQRS", "T"};
        // 6 characters of 3 bytes fit 18; the seventh would pass 19.
        QTest::newRow("Chinese, cut at a character")
            << "张伟张伟张伟张伟x"
            << QList<QByteArray>{QStringLiteral("张伟张伟张伟").toUtf8(), QStringLiteral("张伟x").toUtf8()};
        // Four characters take 16 bytes and the fifth would make 20, so it starts the second part.
        QTest::newRow("four-byte characters")
            << QString::fromUtf8("\xF0\x9F\x9A\x97\xF0\x9F\x9A\x97\xF0\x9F\x9A\x97\xF0\x9F\x9A\x97\xF0\x9F\x9A\x97")
            << QList<QByteArray>{"\xF0\x9F\x9A\x97\xF0\x9F\x9A\x97\xF0\x9F\x9A\x97\xF0\x9F\x9A\x97",
                                 "\xF0\x9F\x9A\x97"};
        QTest::newRow("64 bytes") << QString(64, QLatin1Char('a'))
                                  << QList<QByteArray>{QByteArray(19, 'a'), QByteArray(19, 'a'), QByteArray(19, 'a'),
                                                       QByteArray(7, 'a')};
    }

    void parts()
    {
        QFETCH(QString, name);
        QFETCH(QList<QByteArray>, parts);
        const QList<QByteArray> got = List::parts(name);
        QCOMPARE(got, parts);
        // Read back part after part, as the controller does: the whole name.
        QByteArray joined;
        // A reader learns from the part at hand whether to ask for another. An 18-byte part cut
        // before a three-byte character must therefore count as one that may continue, or the loop
        // ends early and the name comes out short.
        for (const QByteArray& part : got) {
            QVERIFY(part.size() <= List::kPartBytes);
            joined += part;
            if (!List::mayContinue(part))
                break;
        }
        QCOMPARE(QString::fromUtf8(joined), name);
    }

    // Every name up to the limit comes back whole from the parts a reader
    // takes; the limit is what kMaxParts parts always hold.
    void fitsMeansWhole_data()
    {
        QTest::addColumn<QString>("unit");
        QTest::newRow("1-byte characters") << "a";
        QTest::newRow("2-byte characters") << "ß";
        QTest::newRow("3-byte characters") << "王";
        QTest::newRow("4-byte characters") << QString::fromUtf8("\xF0\x9F\x9A\x97");
        QTest::newRow("mixed") << QString::fromUtf8("a王ß\xF0\x9F\x9A\x97");
    }

    void fitsMeansWhole()
    {
        QFETCH(QString, unit);
        // Grows the name by one unit at a time, to eight bytes past the limit, so the lengths
        // around the limit are met with characters of each width.
        for (QString name = unit; name.toUtf8().size() <= List::kMaxNameBytes + 8; name += unit) {
            const QList<QByteArray> got = List::parts(name);
            if (!List::fits(name))
                continue;
            QVERIFY2(got.size() <= List::kMaxParts, qPrintable(name));
            for (int i = 0; i + 1 < got.size(); ++i)
                QVERIFY2(List::mayContinue(got.at(i)), qPrintable(name));
        }
        // A part that is followed by another holds 16 to 19 bytes, because the character that did
        // not fit has at most four. Four parts therefore hold 64 bytes at the least.
        QVERIFY(List::fits(QString(64, QLatin1Char('a'))));
        QVERIFY(!List::fits(QString(65, QLatin1Char('a'))));
    }

    void partKeys()
    {
        // The first part uses the plain slot key without a suffix; later parts add their index, so
        // "name3.2" is the third part of the fourth slot.
        QCOMPARE(List::partKey(0, 0), QByteArray("name0"));
        QCOMPARE(List::partKey(9, 0), QByteArray("name9"));
        QCOMPARE(List::partKey(3, 2), QByteArray("name3.2"));
    }
};

QTEST_GUILESS_MAIN(tst_AccountList)
#include "tst_accountlist.moc"
