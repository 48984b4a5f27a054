// The pinyin converter: readings, pass-through, odd input, memory contract.
#include <QtTest>

#include <cstdlib>

#include "hz2py.h"

namespace {

// Runs the converter and returns its strings, freeing them as the contract asks.
QStringList convert(const QByteArray& text, int* count = nullptr)
{
    char** out = reinterpret_cast<char**>(0x1); // must be overwritten
    const int n = hz2py(text.constData(), &out);
    if (count)
        *count = n;
    QStringList strings;
    for (int i = 0; i < n; ++i) {
        strings << QString::fromUtf8(out[i]);
        free(out[i]);
    }
    // An answer of 0 leaves no array to release, as nullInput() expects a null pointer with it.
    // Otherwise the array goes last, because the loop above still reads the string pointers from
    // it.
    if (n > 0)
        free(out);
    return strings;
}

} // namespace

class TestChatPinyin : public QObject
{
    Q_OBJECT
private slots:
    void readings_data();
    void readings();
    void nullInput();
    void malformedUtf8_data();
    void malformedUtf8();
    void longText();
};

void TestChatPinyin::readings_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pinyin");
    QTest::addColumn<QString>("initials");

    QTest::newRow("two characters") << QString::fromUtf8("张伟") << "zhangwei"
                                    << "zw";
    // This character is also read chong, so the converter has to settle on one reading.
    QTest::newRow("customary reading of a polyphone") << QString::fromUtf8("重") << "zhong"
                                                      << "z";
    QTest::newRow("u-umlaut as v") << QString::fromUtf8("绿") << "lv"
                                   << "l";
    // Each run gives one initial with its case kept: Z from Zhang, s from the reading san, and 2
    // after the space.
    QTest::newRow("mixed with Latin and digit") << QString::fromUtf8("Zhang三 2") << "Zhangsan 2"
                                                << "Zs2";
    QTest::newRow("Latin only passes through") << "Anna Schmidt"
                                               << "Anna Schmidt"
                                               << "AS";
    QTest::newRow("digits pass through") << "007"
                                         << "007"
                                         << "0";
    // The apostrophe ends a run, so O and B each give an initial; the semicolon and the dashes
    // give none.
    QTest::newRow("punctuation is kept") << "O'Brien; --"
                                         << "O'Brien; --"
                                         << "OB";
    // The accented letter gives no initial, so the first one is the m behind it.
    QTest::newRow("non-Han letters are copied") << QString::fromUtf8("Émile") << QString::fromUtf8("Émile") << "m";
    QTest::newRow("extension B character") << QString::fromUtf8("\U00020000") << "he"
                                           << "h";
    // Empty text is not null input: it still has to give two strings, both empty.
    QTest::newRow("empty") << ""
                           << ""
                           << "";
}

void TestChatPinyin::readings()
{
    QFETCH(QString, text);
    QFETCH(QString, pinyin);
    QFETCH(QString, initials);
    int count = 0;
    const QStringList strings = convert(text.toUtf8(), &count);
    // Checked before at() below, which must stay inside the list.
    QCOMPARE(count, 2);
    QCOMPARE(strings.at(0), pinyin);
    QCOMPARE(strings.at(1), initials);
}

void TestChatPinyin::nullInput()
{
    char** out = reinterpret_cast<char**>(0x1);
    QCOMPARE(hz2py(nullptr, &out), 0);
    QVERIFY(out == nullptr);
    QCOMPARE(hz2py("abc", nullptr), 0);
}

void TestChatPinyin::malformedUtf8_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("pinyin");

    // The literal is split because a hex escape takes in every hex digit that follows, and b is
    // one.
    QTest::newRow("lone continuation byte") << QByteArray(
        "a\x80"
        "b") << "a?b";
    // One question mark stands for each byte that cannot be decoded, here the two left of a
    // three-byte sequence.
    QTest::newRow("truncated sequence at the end") << QByteArray("x\xe5\xbc") << "x??";
    QTest::newRow("overlong slash") << QByteArray("\xc0\xaf") << "??";
    QTest::newRow("surrogate") << QByteArray("\xed\xa0\x80") << "???";
    QTest::newRow("valid after invalid") << QByteArray("\xff\xe5\xbc\xa0") << "?zhang";
}

void TestChatPinyin::malformedUtf8()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, pinyin);
    const QStringList strings = convert(bytes);
    // value() gives an empty string for a missing entry, so a converter that returns nothing fails
    // the comparison instead of stopping the program.
    QCOMPARE(strings.value(0), pinyin);
}

void TestChatPinyin::longText()
{
    // Far longer than any name field: the output grows as needed.
    QString text;
    for (int i = 0; i < 5000; ++i)
        text += QString::fromUtf8("张a");
    const QStringList strings = convert(text.toUtf8());
    // Each pair gives zhang and a, six characters, so 30000 in all.
    QCOMPARE(strings.value(0).size(), 5000 * 6);
    QVERIFY(strings.value(0).startsWith(QLatin1String("zhangazhanga")));
}

QTEST_APPLESS_MAIN(TestChatPinyin)
#include "tst_chatpinyin.moc"
