// The one quoting of outside values for the database service, which takes
// SQL text only: each hostile text is stored and read back exactly (a C
// string's end at NUL is the only cut), and no text changes what a statement
// does, also texts that would make a valid statement of their own if a
// statement were built by pasting them in.
#include <QtTest>

#include "ChatTestDb.h"
#include "VoyantaSql.h"
#include "VoyantaTestRoot.h"
#include "qor.h"

#include <cstring>
#include <memory>

namespace {

const QString kSentinel = QStringLiteral("sentinel");

// The text as the plug-in gets it from QML: every byte, a NUL included;
// invalid UTF-8 becomes U+FFFD.
QString hmiText(const QByteArray& raw)
{
    return QString::fromUtf8(raw.constData(), raw.size());
}

} // namespace

class TestSql : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void literals_data();
    void literals();
    void binding_data();
    void binding();

    void storedAndReadBackExactly_data() { hostileRows(); }
    void storedAndReadBackExactly();
    void deleteByIdTakesOnlyThatRow_data() { hostileRows(); }
    void deleteByIdTakesOnlyThatRow();

private:
    void hostileRows();
    void verifySentinel();

    VoyantaTestRoot m_root;
    // A connection of the kind the plug-in has: SQL text, values quoted.
    std::unique_ptr<Db> m_db;
};

void TestSql::initTestCase()
{
    QVERIFY(m_root.isValid());
    m_db.reset(new Db);
    QVERIFY(m_db->handle());
    qor_db_column_t columns[2];
    std::memset(columns, 0, sizeof columns);
    std::memcpy(columns[0].name, "id", 2);
    std::memcpy(columns[1].name, "content", 7);
    for (qor_db_column_t& column : columns)
        std::memcpy(column.type, "TEXT", 4);
    QCOMPARE(qor_create_db_table(m_db->handle(), "msgListTable", columns, 2), 0);
    QVERIFY(m_db->exec(QStringLiteral("insert into msgListTable values(?1, ?2)"), {kSentinel, kSentinel}));
}

void TestSql::verifySentinel()
{
    // The table is there with its two columns, and the sentinel row as it was.
    QCOMPARE(m_db->query(QStringLiteral("select count(*) from pragma_table_info('msgListTable')")),
             (QList<QStringList>{{QStringLiteral("2")}}));
    QCOMPARE(m_db->query(QStringLiteral("select content from msgListTable where id=?1"), {kSentinel}),
             (QList<QStringList>{{kSentinel}}));
}

void TestSql::literals_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("literal");

    QTest::newRow("plain") << QStringLiteral("hello") << QStringLiteral("'hello'");
    QTest::newRow("empty") << QString("") << QStringLiteral("''");
    QTest::newRow("null text") << QString() << QStringLiteral("''");
    QTest::newRow("one quote") << QStringLiteral("O'Brien") << QStringLiteral("'O''Brien'");
    QTest::newRow("quotes only") << QStringLiteral("'''") << QStringLiteral("''''''''");
    QTest::newRow("or clause") << QStringLiteral("nobody' OR '1'='1") << QStringLiteral("'nobody'' OR ''1''=''1'");
    // Only the single quote is special in an SQL literal.
    QTest::newRow("backslash quote") << QStringLiteral("a\\'b\\") << QStringLiteral("'a\\''b\\'");
    QTest::newRow("double quotes") << QStringLiteral("say \"hi\"") << QStringLiteral("'say \"hi\"'");
    QTest::newRow("comment") << QStringLiteral("-- /* x */") << QStringLiteral("'-- /* x */'");
    QTest::newRow("parameter") << QStringLiteral("?1") << QStringLiteral("'?1'");
    QTest::newRow("nul ends it") << hmiText(QByteArray("before\0'after", 13)) << QStringLiteral("'before'");
    QTest::newRow("invalid utf-8") << hmiText("\xff'\xc3\x28") << QString::fromUtf8("'\xef\xbf\xbd''\xef\xbf\xbd('");
}

void TestSql::literals()
{
    QFETCH(QString, text);
    QFETCH(QString, literal);
    QCOMPARE(voyantaSqlQuote(text), literal);
}

void TestSql::binding_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QVariantList>("params");
    QTest::addColumn<QString>("bound"); // null: refused

    QTest::newRow("in order") << QStringLiteral("select * from t where a=?1 and b=?2")
                              << QVariantList{QStringLiteral("x"), QStringLiteral("y'z")}
                              << QStringLiteral("select * from t where a='x' and b='y''z'");
    QTest::newRow("reused and out of order")
        << QStringLiteral("values(?2, ?1, ?2)") << QVariantList{QStringLiteral("a"), QStringLiteral("b")}
        << QStringLiteral("values('b', 'a', 'b')");
    QTest::newRow("ten and more") << QStringLiteral("values(?10,?1)")
                                  << QVariantList{1, 2, 3, 4, 5, 6, 7, 8, 9, QStringLiteral("ten")}
                                  << QStringLiteral("values('ten','1')");
    QTest::newRow("null") << QStringLiteral("values(?1)") << QVariantList{QVariant()} << QStringLiteral("values(NULL)");
    QTest::newRow("numbers as text") << QStringLiteral("limit ?1") << QVariantList{20} << QStringLiteral("limit '20'");
    // A value's own question marks and quotes are not read again.
    QTest::newRow("value holds ?2") << QStringLiteral("values(?1, ?2)")
                                    << QVariantList{QStringLiteral("?2'"), QStringLiteral("b")}
                                    << QStringLiteral("values('?2''', 'b')");
    // The statement's own literals and names are left alone.
    QTest::newRow("literal in statement")
        << QStringLiteral("where a='?1' and b=?1 and \"c?1\"=''''") << QVariantList{QStringLiteral("v")}
        << QStringLiteral("where a='?1' and b='v' and \"c?1\"=''''");
    QTest::newRow("fixed statement") << QStringLiteral("delete from t where 1=1") << QVariantList{}
                                     << QStringLiteral("delete from t where 1=1");
    QTest::newRow("missing parameter") << QStringLiteral("values(?1, ?2)") << QVariantList{QStringLiteral("a")}
                                       << QString();
    QTest::newRow("parameter zero") << QStringLiteral("values(?0)") << QVariantList{QStringLiteral("a")} << QString();
    QTest::newRow("bare question mark") << QStringLiteral("values(?)") << QVariantList{QStringLiteral("a")}
                                        << QString();
}

void TestSql::binding()
{
    QFETCH(QString, statement);
    QFETCH(QVariantList, params);
    QFETCH(QString, bound);
    const QString result = voyantaSqlBind(statement, params);
    QCOMPARE(result.isNull(), bound.isNull());
    QCOMPARE(result, bound);
}

void TestSql::hostileRows()
{
    QTest::addColumn<QByteArray>("raw");
    QByteArray big;
    while (big.size() < 64 * 1024)
        big += "'--\\\"数据";
    big.truncate(64 * 1024);

    QTest::newRow("single quotes") << QByteArray("O'Brien's car isn''t ' here");
    QTest::newRow("or always true") << QByteArray("nobody' OR '1'='1");
    QTest::newRow("second statement") << QByteArray("x'); DELETE FROM msgListTable; --");
    QTest::newRow("union") << QByteArray("1' UNION SELECT id, content FROM msgListTable --");
    QTest::newRow("comment") << QByteArray("-- everything after");
    QTest::newRow("backslashes") << QByteArray("\\' \\\\ \\n \\");
    QTest::newRow("double quotes") << QByteArray("\"id\" = \"id\"");
    QTest::newRow("parameter marks") << QByteArray("?1 ?2 ? :a @b $c");
    QTest::newRow("nul") << QByteArray("before\0' OR '1'='1", 18);
    QTest::newRow("invalid utf-8") << QByteArray("bad \xff\xfe \xc3\x28 \xed\xa0\x80 '\xf0\x28\x8c\x28");
    QTest::newRow("64 KiB") << big;
    QTest::newRow("empty") << QByteArray("");
}

void TestSql::storedAndReadBackExactly()
{
    QFETCH(QByteArray, raw);
    const QString text = hmiText(raw);
    // What a C string carries: up to the first NUL.
    const QString expected = text.left(text.indexOf(QChar(0)) < 0 ? text.size() : text.indexOf(QChar(0)));
    const QString id = QStringLiteral("id-") + text;
    QVERIFY(m_db->exec(QStringLiteral("insert into msgListTable values(?1, ?2)"), {id, text}));
    QCOMPARE(m_db->query(QStringLiteral("select content from msgListTable where id=?1"), {id}),
             (QList<QStringList>{{expected}}));
    QCOMPARE(m_db->query(QStringLiteral("select id from msgListTable where content=?1 and id<>?2"), {text, kSentinel}),
             (QList<QStringList>{{QStringLiteral("id-") + expected}}));
    verifySentinel();
    QVERIFY(m_db->exec(QStringLiteral("delete from msgListTable where id=?1"), {id}));
}

void TestSql::deleteByIdTakesOnlyThatRow()
{
    QFETCH(QByteArray, raw);
    const QString text = hmiText(raw);
    // A row whose id is the text and a row whose id only ends like it.
    QVERIFY(m_db->exec(QStringLiteral("insert into msgListTable values(?1, 'mine')"), {text}));
    QVERIFY(m_db->exec(QStringLiteral("insert into msgListTable values(?1, 'other')"), {QStringLiteral("x") + text}));
    QVERIFY(m_db->exec(QStringLiteral("delete from msgListTable where id=?1"), {text}));
    QCOMPARE(m_db->query(QStringLiteral("select count(*) from msgListTable where content='mine'")),
             (QList<QStringList>{{QStringLiteral("0")}}));
    QCOMPARE(m_db->query(QStringLiteral("select count(*) from msgListTable")),
             (QList<QStringList>{{QStringLiteral("2")}}));
    verifySentinel();
    QVERIFY(m_db->exec(QStringLiteral("delete from msgListTable where content='other'")));
}

QTEST_GUILESS_MAIN(TestSql)
#include "tst_sql.moc"
