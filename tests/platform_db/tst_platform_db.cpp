// The database service: file under the root, result layout, NULL cells,
// quoted values, key indexes, statement cache, scripts.
#include "qor.h"
#include "sim/qor_sim.h"

#include "VoyantaSql.h"
#include "VoyantaTestRoot.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

#include <cstring>
#include <memory>

namespace {

// Builds a column of type TEXT; a nonzero key asks for an index on it.
qor_db_column_t column(const char* name, char key = 0)
{
    qor_db_column_t c;
    // Zeroes the whole structure first. The copies below write no terminator, so a name or type
    // shorter than its field is ended by these zeros.
    std::memset(&c, 0, sizeof c);
    // Fixed-width fields: a 20-character name fills its field unterminated.
    std::memcpy(c.name, name, strnlen(name, sizeof c.name));
    std::memcpy(c.type, "TEXT", 4);
    c.key = key;
    return c;
}

// The cells of the last read, row 0 the header.
QList<QStringList> table(qor_db_t* db)
{
    // db->result is one flat array of cell pointers. db->row counts data rows without the header,
    // so there are (row + 1) * column cells. With 3 columns, the last cell of the first data row
    // is at 1 * 3 + 2 = 5.
    QList<QStringList> rows;
    for (int r = 0; r <= db->row; ++r) {
        QStringList cells;
        for (int c = 0; c < db->column; ++c) {
            const char* cell = db->result[r * db->column + c];
            // A null pointer gets a text of its own, so a comparison can tell it from an empty
            // cell.
            cells << (cell ? QString::fromUtf8(cell) : QStringLiteral("<null pointer>"));
        }
        rows << cells;
    }
    return rows;
}

// The service takes SQL text only: `values` go in as the plug-in puts them,
// quoted literals for ?1 .. ?n (a null entry as NULL).
QByteArray withLiterals(const char* sql, const char* const* values, int count)
{
    // Entry i of the array stands for ?i+1, so values[0] replaces ?1. The array must hold at least
    // count entries.
    QVariantList params;
    for (int i = 0; i < count; ++i)
        params.append(values[i] ? QVariant(QString::fromUtf8(values[i])) : QVariant());
    return voyantaSqlBind(QString::fromUtf8(sql), params).toUtf8();
}

int writeWith(qor_db_t* db, const char* sql, const char* const* values, int count)
{
    // The temporary byte array lives until the end of this full expression, so the pointer stays
    // valid for the whole call.
    return qor_write_to_db(db, withLiterals(sql, values, count).constData());
}

int readWith(qor_db_t* db, const char* sql, const char* const* values, int count)
{
    // As in writeWith, the text only has to last for the call. The cells are then read from db
    // until the next read replaces them.
    return qor_read_from_db(db, withLiterals(sql, values, count).constData());
}

// Rows changed by the last write, as the plug-in asks for them.
int changes(qor_db_t* db)
{
    // Has to follow the write directly and on the same handle: SQLite counts per connection, and
    // the next insert, update or delete overwrites the number. The query is itself a read, so it
    // also replaces whatever result db held before.
    if (qor_read_from_db(db, "select changes()") != 0 || db->row != 1)
        return -1;
    // One column and one row: cell 0 is the header, cell 1 the number.
    return QByteArray(db->result[1]).toInt();
}

} // namespace

// Lets the enum be stored in a QVariant, which a test data column of this type needs. It must
// stand at global scope, ahead of its first use.
Q_DECLARE_METATYPE(VoyantaSim::Qor::StorageFault)

class TestPlatformDb : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void fileUnderRootWithWalAndFullSync();
    void createInsertReadLayout();
    void emptyResultKeepsHeader();
    void nullCellsReadAsEmptyText();
    void quotedValuesStoredVerbatim_data();
    void quotedValuesStoredVerbatim();
    void keyColumnGetsPlainIndex();
    void tableCreationErrors();
    void statementCacheReusesPreparedText();
    void statementCacheEvictsOldest();
    void failedStatementsReportAndClearResult_data();
    void failedStatementsReportAndClearResult();
    void parametersRefused();
    void changesCountsLastWrite();
    void scriptRunsAsWholeAndRollsBack();
    void dataSurvivesReopen();
    void queriesOfTheMessageManager();
    void largeThenSmallResults();
    void logCopiedIntoDatabaseInBackground();
    void logBoundedUnderSteadyWrites();
    void storageFaultRefusesWritesOnly_data();
    void storageFaultRefusesWritesOnly();

private:
    // Each call makes a separate handle on the same database file. The caller closes and releases
    // it.
    qor_db_t* openDb();
    void createMsgTable(qor_db_t* db);

    std::unique_ptr<VoyantaTestRoot> m_root;
    // Opened by init and ended by cleanup. A test that closes it must put an open handle or null
    // in its place.
    qor_db_t* m_db = nullptr;
};

void TestPlatformDb::init()
{
    // Logs of a test's size: checkpoints from 250 pages on, the committing
    // connection's own from 1,000.
    qputenv("QOR_DB_CHECKPOINT_PAGES", "250");
    // The root has to exist before the database is opened, since the service places the file under
    // it.
    m_root = std::make_unique<VoyantaTestRoot>();
    QVERIFY(m_root->isValid());
    m_db = openDb();
    QVERIFY(m_db);
}

void TestPlatformDb::cleanup()
{
    // The fault is set for the service as a whole, not for one handle. A test that stops early at
    // a failed check leaves it set, so it is cleared before the close and before the next test.
    VoyantaSim::Qor::setStorageFault(VoyantaSim::Qor::StorageFault::None);
    // Null when init or a reopen within a test has failed; there is nothing to close then.
    if (m_db) {
        // Close ends the connection, release frees the handle, in this order. The root goes last,
        // when the database is no longer in use.
        QCOMPARE(qor_close_db(m_db), 0);
        QCOMPARE(qor_db_release(m_db), 0);
        m_db = nullptr;
    }
    m_root.reset();
}

// The path is given as on the device and the service maps it to a file under the test root.
// Creating the handle and opening the file are separate steps, so a handle that fails to open
// still has to be released.
qor_db_t* TestPlatformDb::openDb()
{
    qor_db_t* db = nullptr;
    if (qor_db_new(&db, "/var/database/voyanta.db") != 0 || !db)
        return nullptr;
    if (qor_open_db(db) != 0) {
        qor_db_release(db);
        return nullptr;
    }
    return db;
}

// The order of the names matters, because the inserts give their values by position and several
// tests compute cell indexes from it: content is column 4, status 10 and displaytime 11. Only
// index_msg is marked as a key. A failed check in here leaves this helper only, not the calling
// test.
void TestPlatformDb::createMsgTable(qor_db_t* db)
{
    const char* names[] = {"index_msg", "id",     "type",   "msgdate",  "content", "filepath",
                           "flag",      "unread", "fromid", "fromicon", "status",  "displaytime"};
    qor_db_column_t columns[12];
    for (int i = 0; i < 12; ++i)
        columns[i] = column(names[i], i == 0 ? 1 : 0);
    QCOMPARE(qor_create_db_table(db, "msgListTable", columns, 12), 0);
}

void TestPlatformDb::fileUnderRootWithWalAndFullSync()
{
    QVERIFY(QFile::exists(m_root->filePath("/var/database/voyanta.db")));
    QCOMPARE(VoyantaSim::Qor::rootPath("/var/database/voyanta.db"), m_root->filePath("/var/database/voyanta.db"));
    QCOMPARE(qor_read_from_db(m_db, "PRAGMA journal_mode"), 0);
    QCOMPARE(QString::fromUtf8(m_db->result[1]), QStringLiteral("wal"));
    QCOMPARE(qor_read_from_db(m_db, "PRAGMA synchronous"), 0);
    QCOMPARE(QString::fromUtf8(m_db->result[1]), QStringLiteral("2")); // FULL
    // Opening again keeps the one connection.
    QCOMPARE(qor_open_db(m_db), 0);
}

void TestPlatformDb::createInsertReadLayout()
{
    // Neither answer yet, so the comparison with 0 shows that the call has written its result.
    int exists = -1;
    // The return value only says that the question could be answered. A missing table is still a
    // success, with the answer in exists.
    QCOMPARE(qor_is_db_table_exist(m_db, 0, "msgListTable", &exists), 0);
    QCOMPARE(exists, 0);
    createMsgTable(m_db);
    QCOMPARE(qor_is_db_table_exist(m_db, 0, "msgListTable", &exists), 0);
    QVERIFY(exists != 0);

    QCOMPARE(qor_write_to_db(m_db,
                             "insert into msgListTable values('2024010112000011001','1001','1','20240101120000',"
                             "'hello',NULL,'1','1','1001','','0','1')"),
             0);
    const char* second[] = {
        "2024010112000531001", "1001", "1", "20240101120005", "world", "", "0", "0", "", "", "1", "0"};
    // Twelve values bring in ?10 to ?12. The replacement has to take the whole number: reading ?10
    // as ?1 followed by a 0 would put the wrong text into the tenth column.
    QCOMPARE(writeWith(m_db, "insert into msgListTable values(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12)", second, 12), 0);

    QCOMPARE(qor_read_from_db(m_db, "select index_msg,content,status from msgListTable order by msgdate"), 0);
    QCOMPARE(m_db->row, 2);
    QCOMPARE(m_db->column, 3);
    const QList<QStringList> rows = table(m_db);
    QCOMPARE(rows.at(0), QStringList({"index_msg", "content", "status"}));
    QCOMPARE(rows.at(1), QStringList({"2024010112000011001", "hello", "0"}));
    QCOMPARE(rows.at(2), QStringList({"2024010112000531001", "world", "1"}));

    // Row i starts at i * column, as the message manager walks it.
    const char* params[] = {"1001"};
    // Now in descending order, so "world", five seconds later than "hello", is row 1.
    QCOMPARE(readWith(m_db, "select * from msgListTable where id=?1 order by msgdate desc", params, 1), 0);
    QCOMPARE(m_db->column, 12);
    // 1 * 12 + 4 = 16: the first data row, column content.
    QCOMPARE(QByteArray(m_db->result[1 * 12 + 4]), QByteArray("world"));
    QCOMPARE(QByteArray(m_db->result[2 * 12 + 4]), QByteArray("hello"));
    QCOMPARE(QByteArray(m_db->result[2 * 12 + 11]), QByteArray("1"));
}

// Without a matching row the result still holds the column names, so row is 0, column is 2 and the
// result array is not null. A failed read differs from this in all but row.
void TestPlatformDb::emptyResultKeepsHeader()
{
    createMsgTable(m_db);
    QCOMPARE(qor_read_from_db(m_db, "select id, content from msgListTable where id='none'"), 0);
    QCOMPARE(m_db->row, 0);
    QCOMPARE(m_db->column, 2);
    QVERIFY(m_db->result);
    QCOMPARE(table(m_db), QList<QStringList>({{"id", "content"}}));
}

// Readers of a result need no null check: a NULL cell comes back as a pointer to an empty text.
// The distinction exists only in the database, which is why the first query counts the NULLs in
// SQL.
void TestPlatformDb::nullCellsReadAsEmptyText()
{
    createMsgTable(m_db);
    const char* values[] = {"k1", "1", "3", "20240101000000", nullptr, nullptr, "1", "1", "9", nullptr, "0", "1"};
    QCOMPARE(writeWith(m_db, "insert into msgListTable values(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12)", values, 12), 0);
    // Stored as SQL NULL, not as a text.
    QCOMPARE(qor_read_from_db(m_db, "select count(*) from msgListTable where content is null and filepath is null"), 0);
    QCOMPARE(QByteArray(m_db->result[1]), QByteArray("1"));
    QCOMPARE(qor_read_from_db(m_db, "select content, filepath, fromicon, id from msgListTable"), 0);
    QCOMPARE(m_db->row, 1);
    // The first three columns queried are the ones written as NULL. The fourth, id, shows that the
    // cells after them keep their places.
    for (int c = 0; c < 3; ++c) {
        QVERIFY(m_db->result[m_db->column + c] != nullptr);
        QCOMPARE(m_db->result[m_db->column + c][0], '\0');
    }
    QCOMPARE(QByteArray(m_db->result[m_db->column + 3]), QByteArray("1"));
}

void TestPlatformDb::quotedValuesStoredVerbatim_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::newRow("single quote") << QByteArray("O'Brien's");
    QTest::newRow("sql injection") << QByteArray("x'); DROP TABLE msgListTable; --");
    QTest::newRow("double quotes") << QByteArray("say \"hi\"");
    // The test looks the value up with =, for which % and _ are ordinary characters. Only LIKE
    // gives them a meaning.
    QTest::newRow("like wildcards") << QByteArray("100%_done");
    QTest::newRow("chinese") << QByteArray("你好，世界");
    QTest::newRow("empty") << QByteArray("");
    QTest::newRow("long") << QByteArray(5000, 'z');
}

// The value becomes a literal twice, in the insert and in the where clause. The row is found only
// if both literals stand for exactly the same text.
void TestPlatformDb::quotedValuesStoredVerbatim()
{
    QFETCH(QByteArray, value);
    createMsgTable(m_db);
    const char* values[] = {"k", "7", "1", "20240101000000", value.constData(), "", "0", "0", "", "", "0", "0"};
    QCOMPARE(writeWith(m_db, "insert into msgListTable values(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12)", values, 12), 0);
    const char* where[] = {value.constData()};
    QCOMPARE(readWith(m_db, "select content from msgListTable where content=?1", where, 1), 0);
    QCOMPARE(m_db->row, 1);
    QCOMPARE(QByteArray(m_db->result[1]), value);
    int exists = 0;
    QCOMPARE(qor_is_db_table_exist(m_db, 0, "msgListTable", &exists), 0);
    // Matters for the value that contains a DROP TABLE: it must have been stored as text and not
    // run.
    QVERIFY(exists);
}

void TestPlatformDb::keyColumnGetsPlainIndex()
{
    createMsgTable(m_db);
    // Two messages of one conversation in the same second share the key.
    const char* values[] = {"2024010112000011001", "1001", "1", "20240101120000", "a", "", "0", "0", "", "", "0", "0"};
    const char* insert = "insert into msgListTable values(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12)";
    QCOMPARE(writeWith(m_db, insert, values, 12), 0);
    // Only the content changes and index_msg stays the same. A unique index would refuse this
    // second insert.
    values[4] = "b";
    QCOMPARE(writeWith(m_db, insert, values, 12), 0);
    QCOMPARE(qor_read_from_db(m_db, "select content from msgListTable where index_msg='2024010112000011001'"), 0);
    QCOMPARE(m_db->row, 2);

    // The column name is put in double quotes because unique is a keyword in SQL.
    QCOMPARE(qor_read_from_db(m_db, "select name, \"unique\" from pragma_index_list('msgListTable')"), 0);
    // The index is named after the table and the column with _idx at the end. The 0 says that it
    // admits equal keys.
    QCOMPARE(table(m_db), QList<QStringList>({{"name", "unique"}, {"msgListTable_index_msg_idx", "0"}}));
    QCOMPARE(qor_read_from_db(m_db, "select name from pragma_index_info('msgListTable_index_msg_idx')"), 0);
    QCOMPARE(table(m_db), QList<QStringList>({{"name"}, {"index_msg"}}));
    // Every column is TEXT.
    QCOMPARE(qor_read_from_db(m_db, "select distinct type from pragma_table_info('msgListTable')"), 0);
    QCOMPARE(table(m_db), QList<QStringList>({{"type"}, {"TEXT"}}));
}

// Creation either succeeds whole or leaves nothing. The failing calls all use the name "t", so one
// question at the end shows whether any of them left a table behind.
void TestPlatformDb::tableCreationErrors()
{
    createMsgTable(m_db);
    qor_db_column_t one = column("id", 1);
    // Already there: not created again, and nothing half-made is left.
    QVERIFY(qor_create_db_table(m_db, "msgListTable", &one, 1) != 0);
    QVERIFY(qor_create_db_table(m_db, "t", nullptr, 1) != 0);
    QVERIFY(qor_create_db_table(m_db, "t", &one, 0) != 0);
    qor_db_column_t badType = column("x");
    // Eight characters copied over the type. Placed unchecked into the create statement, they
    // would close the column list and turn the rest into a comment, so the type's text has to be
    // checked.
    std::memcpy(badType.type, "TEXT);--", 8);
    QVERIFY(qor_create_db_table(m_db, "t", &badType, 1) != 0);
    // Starts as 1, so the expected 0 must come from the call.
    int exists = 1;
    QCOMPARE(qor_is_db_table_exist(m_db, 0, "t", &exists), 0);
    QCOMPARE(exists, 0);

    // A 20-character name fills its field without a terminator.
    qor_db_column_t full = column("abcdefghijklmnopqrst", 1);
    // A table name may hold spaces and double quotes, so the service has to quote it as an
    // identifier. The key column makes it do the same for the index.
    QCOMPARE(qor_create_db_table(m_db, "odd \"table\"", &full, 1), 0);
    QCOMPARE(qor_read_from_db(m_db, "select name from pragma_table_info('odd \"table\"')"), 0);
    QCOMPARE(table(m_db), QList<QStringList>({{"name"}, {"abcdefghijklmnopqrst"}}));
}

void TestPlatformDb::statementCacheReusesPreparedText()
{
    createMsgTable(m_db);
    const char* sql = "select count(*) from msgListTable where unread='1'";
    // Opening the database and creating the table have already used statements, so only the
    // differences from here on are compared.
    const auto before = VoyantaSim::Qor::statementStats(m_db);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(qor_read_from_db(m_db, sql), 0);
    const auto after = VoyantaSim::Qor::statementStats(m_db);
    // Three runs of one text: the first prepares it, the other two find it in the cache.
    QCOMPARE(after.prepared - before.prepared, 1);
    QCOMPARE(after.reused - before.reused, 2);

    // A cached statement is reset after each use: the same write runs again.
    const char* insert = "insert into msgListTable(index_msg, content) values('a', 'one')";
    QCOMPARE(qor_write_to_db(m_db, insert), 0);
    QCOMPARE(qor_write_to_db(m_db, insert), 0);
    QCOMPARE(qor_read_from_db(m_db, "select count(*) from msgListTable where index_msg='a'"), 0);
    // Two rows with key 'a' show that the second write really ran and did not just return the
    // outcome of the first.
    QCOMPARE(QByteArray(m_db->result[1]), QByteArray("2"));
}

void TestPlatformDb::statementCacheEvictsOldest()
{
    // Many distinct texts (as a text-only caller with literals makes): the
    // cache stays bounded and every statement still runs.
    createMsgTable(m_db);
    for (int i = 0; i < 300; ++i) {
        // The number is part of the text, so each of the 300 statements is a new one to the cache.
        const QByteArray sql = "insert into msgListTable(index_msg) values('" + QByteArray::number(i) + "')";
        QCOMPARE(qor_write_to_db(m_db, sql.constData()), 0);
    }
    const auto stats = VoyantaSim::Qor::statementStats(m_db);
    QVERIFY(stats.cached > 0);
    // With 300 different texts and at most 64 kept, earlier ones must have been dropped. The row
    // count below shows that dropping them lost no write.
    QVERIFY(stats.cached <= 64);
    QCOMPARE(qor_read_from_db(m_db, "select count(*) from msgListTable"), 0);
    QCOMPARE(QByteArray(m_db->result[1]), QByteArray("300"));
}

void TestPlatformDb::failedStatementsReportAndClearResult_data()
{
    QTest::addColumn<QByteArray>("sql");
    QTest::newRow("syntax") << QByteArray("selec * from msgListTable");
    QTest::newRow("missing table") << QByteArray("select * from noSuchTable");
    // SQLite accepts blank text without an error but yields no statement to run. The service has
    // to report this as a failure.
    QTest::newRow("empty") << QByteArray("   ");
    // A read takes one statement only, since there is one result to hand back.
    QTest::newRow("two statements") << QByteArray("select 1; select 2");
}

void TestPlatformDb::failedStatementsReportAndClearResult()
{
    QFETCH(QByteArray, sql);
    createMsgTable(m_db);
    // A successful read first, so the handle holds a result that the failed read must then clear.
    // Otherwise the checks below would pass without any clearing.
    QCOMPARE(qor_read_from_db(m_db, "select id from msgListTable"), 0);
    QVERIFY(m_db->result);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^qor_(db|read_from_db): .*"));
    QVERIFY(qor_read_from_db(m_db, sql.constData()) != 0);
    // Readers go on with the row count after a failed read.
    QCOMPARE(m_db->row, 0);
    QCOMPARE(m_db->column, 0);
    QVERIFY(!m_db->result);
    // A write accepts several statements, as scriptRunsAsWholeAndRollsBack shows, so that row is
    // left out here. The other three must fail as a write too.
    if (sql != "select 1; select 2") {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^qor_db: .*"));
        QVERIFY(qor_write_to_db(m_db, sql.constData()) != 0);
    }
}

void TestPlatformDb::parametersRefused()
{
    // The service binds nothing: a statement that names a parameter is
    // refused and changes nothing.
    createMsgTable(m_db);
    // The warning is compared in full here, including the number of parameters and the statement's
    // text.
    QTest::ignoreMessage(
        QtWarningMsg,
        "qor_db: statement takes 2 parameters, the service binds none, in insert into msgListTable(index_msg, id) values(?1, ?2)");
    QVERIFY(qor_write_to_db(m_db, "insert into msgListTable(index_msg, id) values(?1, ?2)") != 0);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^qor_db: statement takes 1 parameters.*"));
    QVERIFY(qor_read_from_db(m_db, "select * from msgListTable where id=?1") != 0);
    // The count of 0 proves that the refused insert did not run with NULL in place of its
    // parameters.
    QCOMPARE(qor_read_from_db(m_db, "select count(*) from msgListTable"), 0);
    QCOMPARE(QByteArray(m_db->result[1]), QByteArray("0"));
    // A question mark inside a literal is text.
    QCOMPARE(qor_write_to_db(m_db, "insert into msgListTable(index_msg) values('why?1')"), 0);
    QVERIFY(qor_read_from_db(nullptr, "select 1") != 0);
    QVERIFY(qor_write_to_db(m_db, nullptr) != 0);
}

// Counts the rows matched by each write: three inserted, then the two with unread '1', then none.
// The last step matters most: a delete that matches nothing must give 0 and not repeat the 2
// before it.
void TestPlatformDb::changesCountsLastWrite()
{
    createMsgTable(m_db);
    QCOMPARE(qor_write_to_db(m_db, "insert into msgListTable(index_msg, unread) values('a','1'),('b','1'),('c','0')"),
             0);
    QCOMPARE(changes(m_db), 3);
    QCOMPARE(qor_write_to_db(m_db, "update msgListTable set unread='0' where unread='1'"), 0);
    QCOMPARE(changes(m_db), 2);
    QCOMPARE(qor_write_to_db(m_db, "delete from msgListTable where index_msg='none'"), 0);
    QCOMPARE(changes(m_db), 0);
}

// A text with several statements runs as one script. When a statement in it fails, the service has
// to end the transaction that the script began, because the script's own COMMIT is never reached.
void TestPlatformDb::scriptRunsAsWholeAndRollsBack()
{
    createMsgTable(m_db);
    QCOMPARE(qor_write_to_db(m_db,
                             "BEGIN; insert into msgListTable(index_msg) values('a');"
                             " insert into msgListTable(index_msg) values('b'); COMMIT;"),
             0);
    QCOMPARE(qor_read_from_db(m_db, "select count(*) from msgListTable"), 0);
    QCOMPARE(QByteArray(m_db->result[1]), QByteArray("2"));
    // A failing script leaves no open transaction and none of its rows.
    QVERIFY(qor_write_to_db(m_db,
                            "BEGIN; insert into msgListTable(index_msg) values('c');"
                            " insert into noSuchTable values(1); COMMIT;")
            != 0);
    QCOMPARE(qor_write_to_db(m_db, "insert into msgListTable(index_msg) values('d')"), 0);
    QCOMPARE(qor_read_from_db(m_db, "select index_msg from msgListTable order by index_msg"), 0);
    // Row 'c' was inserted before its script failed and must be gone. Had the transaction stayed
    // open, this same connection would still see it. mid(1) drops the header.
    QCOMPARE(table(m_db).mid(1), QList<QStringList>({{"a"}, {"b"}, {"d"}}));
}

void TestPlatformDb::dataSurvivesReopen()
{
    createMsgTable(m_db);
    QCOMPARE(qor_write_to_db(m_db, "insert into msgListTable(index_msg, content) values('k','kept')"), 0);
    QCOMPARE(qor_close_db(m_db), 0);
    // Between close and release the handle still exists but has no connection. A read on it must
    // return an error.
    QVERIFY(qor_read_from_db(m_db, "select 1") != 0); // closed
    QCOMPARE(qor_db_release(m_db), 0);
    // The new handle takes the old one's place, so cleanup closes this one. If the open fails,
    // m_db is null and cleanup skips it.
    m_db = openDb();
    QVERIFY(m_db);
    int exists = 0;
    QCOMPARE(qor_is_db_table_exist(m_db, 0, "msgListTable", &exists), 0);
    QVERIFY(exists);
    QCOMPARE(qor_read_from_db(m_db, "select content from msgListTable where index_msg='k'"), 0);
    QCOMPARE(QByteArray(m_db->result[1]), QByteArray("kept"));
}

void TestPlatformDb::queriesOfTheMessageManager()
{
    // The shapes the chat lists use: join, grouping with max(), nested
    // select, like, limit with offset.
    createMsgTable(m_db);
    qor_db_column_t icon[] = {column("id", 1),    column("name"),   column("nick"),    column("iconPath"),
                              column("usertype"), column("nicksx"), column("isletter")};
    QCOMPARE(qor_create_db_table(m_db, "iconListTable", icon, 7), 0);
    QCOMPARE(qor_write_to_db(m_db,
                             "insert into iconListTable values('1001','Li','Lee','/i/1.png','1','lee','1'),"
                             "('2002','Wang','Wong','/i/2.png','1','wong','1')"),
             0);
    // Messages 0 to 2 go to 1001, 3 and 4 to 2002. The number is also the last digit of the date,
    // so the newest of each are m2 and m4.
    for (int i = 0; i < 5; ++i) {
        const QByteArray id = i < 3 ? "1001" : "2002";
        const QByteArray date = "2024010112000" + QByteArray::number(i);
        const QByteArray sql = "insert into msgListTable values('" + date + "1" + id + "','" + id + "','1','" + date
                               + "','m" + QByteArray::number(i) + "',NULL,'1','1','" + id + "','','0','1')";
        QCOMPARE(qor_write_to_db(m_db, sql.constData()), 0);
    }
    QCOMPARE(
        qor_read_from_db(m_db,
                         "select a.*, b.nick, b.iconPath, b.usertype from msgListTable a inner join iconListTable b"
                         " on a.id=b.id where a.msgdate in (select max(msgdate) from msgListTable group by id)"
                         " order by a.msgdate desc"),
        0);
    QCOMPARE(m_db->row, 2);
    // a.* gives the 12 columns of the message table, and the three named columns of the other
    // table follow.
    QCOMPARE(m_db->column, 15);
    // Row 1 starts at 15 and row 2 at 30. The newest message, m4, comes first; its nick is column
    // 12, the first one after a.*.
    QCOMPARE(QByteArray(m_db->result[15 + 4]), QByteArray("m4"));
    QCOMPARE(QByteArray(m_db->result[15 + 12]), QByteArray("Wong"));
    QCOMPARE(QByteArray(m_db->result[30 + 4]), QByteArray("m2"));

    // The offset comes first in this form: skip 1 row, then take 2. Of m0, m1 and m2 the last two
    // remain.
    QCOMPARE(qor_read_from_db(m_db, "select content from msgListTable where id='1001' order by msgdate limit 1,2"), 0);
    QCOMPARE(table(m_db).mid(1), QList<QStringList>({{"m1"}, {"m2"}}));
    // The match is on nicksx, where "wong" holds a w and "lee" does not, while the result shows
    // name.
    QCOMPARE(qor_read_from_db(m_db, "select name from iconListTable where nicksx like '%w%' and isletter='1'"), 0);
    QCOMPARE(table(m_db).mid(1), QList<QStringList>({{"Wang"}}));
}

void TestPlatformDb::largeThenSmallResults()
{
    // The result buffers are reused from read to read: every cell of each
    // result must be its own, whatever the size of the one before.
    QCOMPARE(qor_write_to_db(m_db, "create table t (a, b)"), 0);
    // The recursive query counts from 1 to 30000 and fills the table in a single commit. The
    // padded numbers give each cell its own recognisable text.
    QCOMPARE(qor_write_to_db(m_db,
                             "with recursive n(i) as (select 1 union all select i+1 from n where i<30000) "
                             "insert into t select i, printf('cell %06d of a long result', i) from n"),
             0);
    QCOMPARE(qor_read_from_db(m_db, "select a, b from t order by a"), 0);
    QCOMPARE(m_db->row, 30000);
    QCOMPARE(QByteArray(m_db->result[0]), QByteArray("a"));
    // Cells from the first and the last row are both checked. If the buffer moves while it grows,
    // pointers kept from the start of the read would no longer fit.
    QCOMPARE(QByteArray(m_db->result[2 * 1 + 1]), QByteArray("cell 000001 of a long result"));
    QCOMPARE(QByteArray(m_db->result[2 * 30000 + 0]), QByteArray("30000"));
    QCOMPARE(QByteArray(m_db->result[2 * 30000 + 1]), QByteArray("cell 030000 of a long result"));
    // One row after 30,000: the NULL cell must be empty and show no text left from the large
    // result.
    QCOMPARE(qor_read_from_db(m_db, "select b, NULL as c from t where a=7"), 0);
    QCOMPARE(m_db->row, 1);
    QCOMPARE(table(m_db), (QList<QStringList>{{"b", "c"}, {"cell 000007 of a long result", ""}}));
    QCOMPARE(qor_read_from_db(m_db, "select a from t where a=0"), 0);
    QCOMPARE(table(m_db), (QList<QStringList>{{"a"}}));
}

void TestPlatformDb::logCopiedIntoDatabaseInBackground()
{
    // The service's own connection never checkpoints inside a commit...
    QCOMPARE(qor_read_from_db(m_db, "PRAGMA wal_autocheckpoint"), 0);
    QCOMPARE(QByteArray(m_db->result[1]), QByteArray("0"));
    QCOMPARE(qor_write_to_db(m_db, "create table t (a, b)"), 0);
    // Each insert commits on its own and adds at least one page to the log, so 1,500 of them go
    // far beyond the 250 pages set in init.
    for (int i = 0; i < 1500; ++i) {
        const QByteArray insert = "insert into t values(" + QByteArray::number(i) + ", '" + QByteArray(200, 'x') + "')";
        QCOMPARE(qor_write_to_db(m_db, insert.constData()), 0);
    }
    // ...yet the log reaches the database file: a copy of that file alone
    // (without its log) holds the rows.
    QTemporaryDir copies;
    QVERIFY(copies.isValid());
    const QString main = m_root->filePath("/var/database/voyanta.db");
    int copied = 0;
    // The copying runs in the background, so the test tries up to 100 times with 50 ms between
    // tries, about 5 seconds of waiting at most.
    for (int attempt = 0; attempt < 100 && copied == 0; ++attempt) {
        // A new name for each try, because QFile::copy does not overwrite an existing file.
        const QString copy = copies.filePath(QString::number(attempt) + ".db");
        QVERIFY(QFile::copy(main, copy));
        sqlite3* db = nullptr;
        sqlite3_stmt* count = nullptr;
        // A copy may be taken while pages are being written, or before the table has arrived. Any
        // step that fails leaves copied at 0, and the next try takes a fresh copy.
        if (sqlite3_open_v2(QFile::encodeName(copy).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK
            && sqlite3_prepare_v2(db, "select count(*) from t", -1, &count, nullptr) == SQLITE_OK
            && sqlite3_step(count) == SQLITE_ROW)
            copied = sqlite3_column_int(count, 0);
        // Both calls accept null, so they fit after any failure above. The statement goes first,
        // since sqlite3_close refuses while one is still open.
        sqlite3_finalize(count);
        sqlite3_close(db);
        if (copied == 0)
            QTest::qWait(50);
    }
    // The latest rows may still be only in the log, so a third of the 1,500 is enough.
    QVERIFY2(copied >= 500, qPrintable(QString::number(copied)));
}

void TestPlatformDb::logBoundedUnderSteadyWrites()
{
    // Commits without a pause: the background checkpointer may never see the
    // log complete, so the log must still stop growing (a small file system
    // would otherwise fill up).
    QCOMPARE(qor_write_to_db(m_db, "create table t (a, b)"), 0);
    const QByteArray filler(1000, 'y');
    // Each commit logs at least one page. With SQLite's default pages of 4,096 bytes, 4,000
    // commits would bring a log that is never restarted to about 16 MB, twice the limit below.
    for (int i = 0; i < 4000; ++i) {
        const QByteArray insert = "insert into t values(" + QByteArray::number(i) + ", '" + filler + "')";
        QCOMPARE(qor_write_to_db(m_db, insert.constData()), 0);
    }
    // A restarted log is overwritten from its beginning and the file keeps its length, so unless
    // it is truncated the size at the end also shows how far it had grown before.
    const qint64 log = QFileInfo(m_root->filePath("/var/database/voyanta.db-wal")).size();
    QVERIFY2(log < 8 * 1024 * 1024, qPrintable(QString::number(log)));
    QCOMPARE(qor_read_from_db(m_db, "select count(*) from t"), 0);
    QCOMPARE(QByteArray(m_db->result[1]), QByteArray("4000"));
}

// On a full disk an empty file can still be created and only its content finds no room. On a
// read-only one not even the file appears.
void TestPlatformDb::storageFaultRefusesWritesOnly_data()
{
    QTest::addColumn<VoyantaSim::Qor::StorageFault>("fault");
    QTest::addColumn<bool>("newFileMade"); // a database file that did not exist
    QTest::newRow("full") << VoyantaSim::Qor::StorageFault::Full << true;
    QTest::newRow("read-only") << VoyantaSim::Qor::StorageFault::ReadOnly << false;
}

void TestPlatformDb::storageFaultRefusesWritesOnly()
{
    QFETCH(VoyantaSim::Qor::StorageFault, fault);
    QFETCH(bool, newFileMade);
    // The table and one row are written before the fault is set, so the reads have something to
    // find and the refused writes something to spoil.
    createMsgTable(m_db);
    QCOMPARE(qor_write_to_db(m_db, "insert into msgListTable(index_msg, content) values('a','before')"), 0);

    VoyantaSim::Qor::setStorageFault(fault);
    QCOMPARE(VoyantaSim::Qor::storageFault(), fault);
    // Single statements and scripts fail whole, and leave no transaction open.
    QVERIFY(qor_write_to_db(m_db, "insert into msgListTable(index_msg, content) values('b','during')") != 0);
    // The delete comes before the statement that could fail, so the row 'a' read below shows that
    // the whole script was undone.
    QVERIFY(qor_write_to_db(m_db,
                            "BEGIN; delete from msgListTable; insert into msgListTable(index_msg) values('c'); COMMIT;")
            != 0);
    QVERIFY(qor_write_to_db(m_db, "update msgListTable set content='changed'") != 0);
    // Reads go on, on this connection and on another one of the service.
    QCOMPARE(qor_read_from_db(m_db, "select index_msg, content from msgListTable"), 0);
    QCOMPARE(table(m_db).mid(1), QList<QStringList>({{"a", "before"}}));
    // This handle is opened while the fault is active: opening an existing database must work even
    // when nothing can be written.
    qor_db_t* other = openDb();
    QVERIFY(other);
    QCOMPARE(qor_read_from_db(other, "select count(*) from msgListTable"), 0);
    QCOMPARE(QByteArray(other->result[1]), QByteArray("1"));
    // A database that does not exist yet.
    qor_db_t* fresh = nullptr;
    // Creating the handle does not touch the file yet, so it succeeds under either fault.
    QCOMPARE(qor_db_new(&fresh, "/var/database/fresh.db"), 0);
    const bool opened = qor_open_db(fresh) == 0;
    // The failure may come at the open or at the first write, depending on the fault. Only both
    // succeeding is wrong.
    QCOMPARE(opened && qor_write_to_db(fresh, "create table t(x)") == 0, false);
    QCOMPARE(QFile::exists(m_root->filePath("/var/database/fresh.db")), newFileMade);

    VoyantaSim::Qor::setStorageFault(VoyantaSim::Qor::StorageFault::None);
    // The same handle writes again without being reopened, so the refused writes must have left no
    // lock or transaction behind.
    QCOMPARE(qor_write_to_db(m_db, "insert into msgListTable(index_msg, content) values('b','after')"), 0);
    // Read through the handle that was opened during the fault: it must see the row that the other
    // connection has just committed.
    QCOMPARE(qor_read_from_db(other, "select index_msg, content from msgListTable order by index_msg"), 0);
    QCOMPARE(table(other).mid(1), QList<QStringList>({{"a", "before"}, {"b", "after"}}));
    QCOMPARE(qor_read_from_db(m_db, "pragma integrity_check"), 0);
    QCOMPARE(QByteArray(m_db->result[1]), QByteArray("ok"));
    // The results are not compared, because fresh may never have been opened. m_db is left to
    // cleanup.
    for (qor_db_t* db : {other, fresh}) {
        qor_close_db(db);
        qor_db_release(db);
    }
}

// No window is needed, so the tests run with a QCoreApplication alone.
QTEST_GUILESS_MAIN(TestPlatformDb)
#include "tst_platform_db.moc"
