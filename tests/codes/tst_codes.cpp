// The wire codes as tables, rows and answers carry them: every code of every
// family decodes to its value and encodes back to the same text; every other
// text decodes to Unknown (which the callers refuse, or count as the rule
// they name), and Unknown encodes to "".
#include <QtTest>

#include "VoyantaCodes.h"

using namespace VoyantaCodes;

namespace {

// One family, reached by name from the table rows.
struct Family {
    const char* name;
    int (*decode)(const QString& text);
    QString (*encode)(int value);
};

template <typename E>
Family family(const char* name)
{
    return {name, [](const QString& text) { return int(VoyantaCodes::decode<E>(text)); },
            [](int value) { return VoyantaCodes::encode(E(value)); }};
}

const Family kFamilies[] = {
    family<MsgKind>("MsgKind"),       family<Direction>("Direction"),   family<SendState>("SendState"),
    family<ReadState>("ReadState"),   family<UserType>("UserType"),     family<DisplayTime>("DisplayTime"),
    family<LetterFlag>("LetterFlag"), family<LogoutType>("LogoutType"), family<BindAnswer>("BindAnswer"),
    family<Placement>("Placement"),
};

const Family* familyNamed(const QString& name)
{
    for (const Family& f : kFamilies) {
        if (name == QLatin1String(f.name))
            return &f;
    }
    return nullptr;
}

// Texts no family has: spaces, leading zeros, signs, other digits, a NUL
// after a code, a code repeated far beyond any field.
const QList<QPair<const char*, QString>> kMalformed = {
    {"empty", QString("")},
    {"null", QString()},
    {"space before", QStringLiteral(" 1")},
    {"space after", QStringLiteral("1 ")},
    {"leading zero", QStringLiteral("01")},
    {"zero zero", QStringLiteral("00")},
    {"nine", QStringLiteral("9")},
    {"minus one", QStringLiteral("-1")},
    {"plus one", QStringLiteral("+1")},
    {"decimal", QStringLiteral("1.0")},
    {"NUL after one", QString::fromLatin1("1\0", 2)},
    {"NUL after zero", QString::fromLatin1("0\0", 2)},
    {"NUL alone", QString(QChar(0))},
    {"full-width one", QString(QChar(0xff11))},
    {"overlong", QString(4096, QLatin1Char('1'))},
    {"word", QStringLiteral("true")},
};

} // namespace

class TestCodes : public QObject
{
    Q_OBJECT
private slots:
    void roundTrip_data();
    void roundTrip();
    void unknown_data();
    void unknown();
    void unreadMark_data();
    void unreadMark();
};

void TestCodes::roundTrip_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");

    auto row = [](const char* familyName, const char* text, auto value) {
        QTest::addRow("%s %s", familyName, text) << QString(familyName) << QString(text) << int(value);
    };
    row("MsgKind", "1", MsgKind::Text);
    row("MsgKind", "2", MsgKind::Voice);
    row("MsgKind", "3", MsgKind::Picture);
    row("Direction", "0", Direction::Sent);
    row("Direction", "1", Direction::Received);
    row("SendState", "0", SendState::Delivered);
    row("SendState", "1", SendState::Sending);
    row("SendState", "2", SendState::Failed);
    row("ReadState", "0", ReadState::Read);
    row("ReadState", "1", ReadState::Unread);
    row("UserType", "0", UserType::SectionHeader);
    row("UserType", "1", UserType::Friend);
    row("UserType", "3", UserType::Group);
    row("DisplayTime", "0", DisplayTime::Hidden);
    row("DisplayTime", "1", DisplayTime::Shown);
    row("LetterFlag", "0", LetterFlag::NoLetter);
    row("LetterFlag", "1", LetterFlag::Letter);
    row("LogoutType", "0", LogoutType::Background);
    row("LogoutType", "1", LogoutType::Manual);
    row("LogoutType", "2", LogoutType::Automatic);
    row("BindAnswer", "1", BindAnswer::Done);
    row("Placement", "1", Placement::Placed);
    row("Placement", "Free", Placement::Free);
    row("Placement", "2", Placement::LookupFailed);
}

void TestCodes::roundTrip()
{
    QFETCH(QString, family);
    QFETCH(QString, text);
    QFETCH(int, value);

    const Family* f = familyNamed(family);
    QVERIFY(f);
    QVERIFY(value != 0); // Unknown is never a code
    QCOMPARE(f->decode(text), value);
    QCOMPARE(f->encode(value), text);
}

void TestCodes::unknown_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("text");

    for (const Family& f : kFamilies) {
        for (const auto& malformed : kMalformed)
            QTest::addRow("%s %s", f.name, malformed.first) << QString(f.name) << malformed.second;
    }
    // Codes of a neighbouring family, or next to the family's own.
    const QList<QPair<const char*, const char*>> nearMisses = {
        {"MsgKind", "0"},    {"MsgKind", "4"},      {"Direction", "2"},    {"SendState", "3"},
        {"ReadState", "2"},  {"UserType", "2"},     {"UserType", "4"},     {"DisplayTime", "2"},
        {"LetterFlag", "2"}, {"LogoutType", "3"},   {"BindAnswer", "0"},   {"BindAnswer", "success"},
        {"Placement", "0"},  {"Placement", "free"}, {"Placement", "FREE"}, {"Placement", "Free "},
    };
    for (const auto& miss : nearMisses)
        QTest::addRow("%s near miss \"%s\"", miss.first, miss.second) << QString(miss.first) << QString(miss.second);
}

void TestCodes::unknown()
{
    QFETCH(QString, family);
    QFETCH(QString, text);

    const Family* f = familyNamed(family);
    QVERIFY(f);
    QCOMPARE(f->decode(text), 0);
    // Unknown has no code of its own: nothing readable is written for it.
    QCOMPARE(f->encode(0), QString(""));
}

void TestCodes::unreadMark_data()
{
    QTest::addColumn<QString>("cell");
    QTest::addColumn<int>("state");

    // The conversation list's cell: only "0" is read.
    QTest::newRow("read") << "0" << int(ReadState::Read);
    QTest::newRow("unread") << "1" << int(ReadState::Unread);
    QTest::newRow("a count") << "5" << int(ReadState::Unread);
    QTest::newRow("NULL cell") << "" << int(ReadState::Unread);
    QTest::newRow("zero zero") << "00" << int(ReadState::Unread);
    QTest::newRow("space before zero") << " 0" << int(ReadState::Unread);
    QTest::newRow("NUL after zero") << QString::fromLatin1("0\0", 2) << int(ReadState::Unread);
    QTest::newRow("minus one") << "-1" << int(ReadState::Unread);
}

void TestCodes::unreadMark()
{
    QFETCH(QString, cell);
    QFETCH(int, state);
    QCOMPARE(int(decodeUnreadMark(cell)), state);
}

QTEST_APPLESS_MAIN(TestCodes)
#include "tst_codes.moc"
