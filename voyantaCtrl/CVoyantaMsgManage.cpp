#include "CVoyantaMsgManage.h"

#include <QByteArray>
#include <QLocale>
#include <QStringList>
#include <QTimer>
#include <cstring>
#include <vector>

#include "CListModel.h"
#include "CVoyantaContactsDiaMsg.h"
#include "CVoyantaMsg.h"
#include "CVoyantaMyList.h"
#include "VoyantaItems.h"
#include "VoyantaLog.h"
#include "VoyantaSql.h"
#include "VoyantaStamp.h"

namespace {

struct TableLayout {
    const char* name;
    std::vector<const char*> columns;
    const char* keyColumn; // nullptr: no key column
    const char* missingLine;
    const char* failedLine;
};

// Creation order matters: a failure stops the tables after it.
const std::vector<TableLayout>& tableLayouts()
{
    static const std::vector<TableLayout> layouts = {
        {"iconListTable",
         {"id", "name", "nick", "iconPath", "usertype", "nicksx", "isletter"},
         "id",
         "CVoyantaMyListManage::createMyListTable()-->>there is no iconListTable",
         "CVoyantaMyListManage::createMyListTable()-->>creat iconListTable false"},
        {"msgListTable",
         {"index_msg", "id", "type", "msgdate", "content", "filepath", "flag", "unread", "fromid", "fromicon", "status",
          "displaytime"},
         "index_msg",
         "CVoyantaMsgManage::creatMsgTableIfNoHave()-->>there is no msgListTable",
         "CVoyantaMsgManage::creatMsgTableIfNoHave()-->>creat msgListTable false"},
        {"contactsListTable",
         {"id", "uid", "name", "phone", "userid", "isuser", "pinyin", "isletter"},
         "phone",
         "CVoyantaMsgManage::creatMsgTableIfNoHave()-->>there is no contactsListTable",
         "CVoyantaMsgManage::creatMsgTableIfNoHave()-->>creat contactsListTable false"},
        {"contactsMsgListTable",
         {"userid", "name", "phone", "date", "content", "status"},
         nullptr,
         "CVoyantaMsgManage::creatMsgTableIfNoHave()-->>there is no contactsMsgListTable",
         "CVoyantaMsgManage::creatMsgTableIfNoHave()-->>creat contactsMsgListTable false"},
    };
    return layouts;
}

// The schema this code writes, kept in the file's PRAGMA user_version.
// Version 0 is a file made before the schema had a version (with all, some
// or none of its tables, its summary there, stale or missing) or an empty one.
const int kSchemaVersion = 1;

// Indexes for the statements that run on every push and every list read
// (the newest message of a conversation and its unread rows) and at start.
const char* const kMsgIndexes[] = {
    "create index if not exists msgListTable_id_msgdate on msgListTable(id, msgdate)",
    "create index if not exists msgListTable_id_unread on msgListTable(id, unread)",
    // Only the messages still being sent: the start marks those failed
    // without reading the whole history, and a stored message costs nothing.
    "create index if not exists msgListTable_sending on msgListTable(flag) where status='1'",
};

// The conversation list's summary: per conversation its newest row (the
// rowid of the row that `order by msgdate desc, rowid desc` puts first) and
// the number of its unread rows. Triggers keep it in step with every write
// to msgListTable, from this connection or any other, inside the writing
// statement's own transaction; so the list reads one short table and does
// not walk the history, however long it is.
const char* const kSummaryTriggers[] = {
    "msgListSummary_insert",
    "msgListSummary_delete",
    "msgListSummary_read",
    "msgListSummary_move",
};

// Each conversation of the history, found by seeking past the one before it
// in the (id, msgdate) index.
#define VOYANTA_CONVERSATIONS \
    "with recursive ids(id) as (select min(id) from msgListTable union all " \
    "select (select min(m.id) from msgListTable m where m.id>ids.id) from ids where ids.id is not null) "

#define VOYANTA_NEWEST_ROW(conversation) \
    "(select m.rowid from msgListTable m where m.id=" conversation " order by m.msgdate desc,m.rowid desc limit 1)"

#define VOYANTA_UNREAD_ROWS(conversation) \
    "(select count(*) from msgListTable u where u.id=" conversation " and u.unread='1')"

// Only an unread row or the newest one changes the summary; a conversation
// whose last row went is no longer listed.
const char kSummaryDeleteTrigger[] =
    "create trigger msgListSummary_delete after delete on msgListTable when old.id is not null and "
    "(old.unread is '1' or old.rowid=(select lastrow from msgListSummary where id=old.id)) begin "
    "update msgListSummary set unread=unread-(old.unread is '1'),lastrow=case when lastrow=old.rowid then "
    VOYANTA_NEWEST_ROW("old.id") " else lastrow end where id=old.id; "
    "delete from msgListSummary where id=old.id and lastrow is null; end";

const char* const kSummarySetup[] = {
    "drop trigger if exists msgListSummary_insert",
    "drop trigger if exists msgListSummary_delete",
    "drop trigger if exists msgListSummary_read",
    "drop trigger if exists msgListSummary_move",
    "drop table if exists msgListSummary",
    "create table msgListSummary(id text primary key, lastrow integer, unread integer not null)",
    // A new row is the newest unless an older stamp came late: the index says.
    "create trigger msgListSummary_insert after insert on msgListTable when new.id is not null begin "
    "insert or replace into msgListSummary(id,lastrow,unread) values(new.id," VOYANTA_NEWEST_ROW("new.id") ","
    "coalesce((select unread from msgListSummary where id=new.id),0)+(new.unread is '1')); end",
    kSummaryDeleteTrigger,
    "create trigger msgListSummary_read after update of unread on msgListTable when old.id is not null and "
    "old.id is new.id and old.msgdate is new.msgdate and (old.unread is '1')<>(new.unread is '1') begin "
    "update msgListSummary set unread=unread+(new.unread is '1')-(old.unread is '1') where id=old.id; end",
    // A row moved to another conversation or another time: both
    // conversations are counted again.
    "create trigger msgListSummary_move after update of id,msgdate on msgListTable when old.id is not new.id "
    "or old.msgdate is not new.msgdate begin "
    "delete from msgListSummary where id=old.id or id=new.id; "
    "insert into msgListSummary(id,lastrow,unread) select d.id," VOYANTA_NEWEST_ROW("d.id") ","
    VOYANTA_UNREAD_ROWS("d.id") " from "
    "(select old.id as id union select new.id) d where d.id is not null and "
    "exists(select 1 from msgListTable e where e.id=d.id); end",
    // The history as it stands.
    "insert into msgListSummary(id,lastrow,unread) " VOYANTA_CONVERSATIONS
    "select ids.id," VOYANTA_NEWEST_ROW("ids.id") "," VOYANTA_UNREAD_ROWS("ids.id") " from ids where ids.id is not null",
};

// Rows of the summary that the history contradicts, and conversations of
// the history that it lacks: both 0 when it is true. SQLite does not
// promise to keep rowids across a VACUUM, and a tool may have changed the
// file with a trigger dropped: the start checks instead of trusting.
const char kSummaryCheck[] = VOYANTA_CONVERSATIONS
    "select (select count(*) from msgListSummary s where s.lastrow is not " VOYANTA_NEWEST_ROW("s.id")
    " or s.unread<>" VOYANTA_UNREAD_ROWS("s.id") "),"
    "(select count(*) from ids where ids.id is not null)-(select count(*) from msgListSummary)";

// The conversation list: the newest row of each conversation (ties on the
// second go to the row stored last), its partner and whether any of its rows
// is unread. A conversation without a partner row or without a dated row is
// not listed. The summary names the rows; without it the (id, msgdate) index
// is walked once per conversation.
const char kConversationList[] =
    "select a.*, c.nick,c.iconPath,c.usertype,s.unread>0 from msgListSummary s "
    "inner join msgListTable a on a.rowid=s.lastrow and a.id=s.id inner join iconListTable c on c.id=s.id "
    "where a.msgdate is not null order by a.msgdate desc, a.rowid desc";
const char kConversationListFromHistory[] = VOYANTA_CONVERSATIONS
    "select a.*, c.nick,c.iconPath,c.usertype,exists(select 1 from msgListTable u where u.id=a.id and u.unread='1') "
    "from ids inner join msgListTable a on a.rowid=" VOYANTA_NEWEST_ROW(
        "ids.id") " inner join iconListTable c on c.id=a.id where a.msgdate is not null order by a.msgdate desc, a.rowid desc";

#undef VOYANTA_UNREAD_ROWS
#undef VOYANTA_NEWEST_ROW
#undef VOYANTA_CONVERSATIONS

// The summary, its triggers and its rows made anew from the history.
QStringList summarySetup()
{
    QStringList setup;
    for (const char* statement : kSummarySetup)
        setup << QString::fromLatin1(statement);
    return setup;
}

} // namespace

CVoyantaMsgManage* CVoyantaMsgManage::s_instance = nullptr;

CVoyantaMsgManage* CVoyantaMsgManage::instance()
{
    if (!s_instance)
        s_instance = new CVoyantaMsgManage();
    return s_instance;
}

void CVoyantaMsgManage::destroyInstance()
{
    delete s_instance;
    s_instance = nullptr;
}

CVoyantaMsgManage::CVoyantaMsgManage() : QObject(nullptr)
{
    m_storageRetry = new QTimer(this);
    m_storageRetry->setSingleShot(true);
    connect(m_storageRetry, &QTimer::timeout, this, &CVoyantaMsgManage::retryStorage);
    // The manager works with whatever tables exist; failures are logged, and
    // a database that cannot be opened is tried again from the timer.
    if (!creatMsgTableIfNoHave())
        setStorageFailing(true);
    failUnfinishedSends();
}

CVoyantaMsgManage::~CVoyantaMsgManage()
{
    releaseDatabase();
    qDeleteAll(m_myList);
    m_myList.clear();
    qDeleteAll(m_MsgListOfSelLast);
    m_MsgListOfSelLast.clear();
    qDeleteAll(m_MsgListOfUserId);
    m_MsgListOfUserId.clear();
}

bool CVoyantaMsgManage::creatMsgTableIfNoHave()
{
    qCDebug(lcMsg).noquote() << "CVoyantaMsgManage::creatMsgTableIfNoHave()-------------start>>";
    m_tablesReady = false;
    if (!databaseUsable())
        openDatabase();
    // The four tables at every start, before the steps that build on them:
    // another writer of the file may have dropped one.
    if (!createMissingTables())
        return false;
    // A step not made now is made at the next open, or before the kept
    // writes go in; this run's writes do not wait for it.
    m_schemaCurrent = upgradeSchema();
    // Other writers share the file whatever its version: the summary is
    // checked against the history at every start.
    m_summaryReady = ensureConversationSummary();
    m_tablesReady = true;
    return true;
}

bool CVoyantaMsgManage::createMissingTables()
{
    for (const TableLayout& table : tableLayouts()) {
        int exists = 0;
        qor_is_db_table_exist(mDB, 0, table.name, &exists);
        if (exists)
            continue;
        qCDebug(lcMsg).noquote() << table.missingLine;
        std::vector<qor_db_column_t> columns(table.columns.size());
        for (size_t i = 0; i < table.columns.size(); ++i) {
            qor_db_column_t& column = columns[i];
            memset(&column, 0, sizeof(column));
            qstrncpy(column.name, table.columns[i], sizeof(column.name));
            qstrncpy(column.type, "TEXT", sizeof(column.type));
            column.key = (table.keyColumn && qstrcmp(table.keyColumn, table.columns[i]) == 0) ? 1 : 0;
        }
        if (qor_create_db_table(mDB, table.name, columns.data(), int(columns.size())) != 0) {
            qCDebug(lcMsg).noquote() << table.failedLine;
            return false;
        }
    }
    for (const char* statement : kMsgIndexes) {
        if (dbWrite(QString::fromLatin1(statement)) != 0)
            qCDebug(lcMsg).noquote() << "CVoyantaMsgManage::creatMsgTableIfNoHave()-->>create index false" << statement;
    }
    return true;
}

// ---- schema versions ---------------------------------------------------------

bool CVoyantaMsgManage::readSchemaVersion(int* version)
{
    if (dbRead(QStringLiteral("PRAGMA user_version")) != 0 || dbRows() != 1 || dbColumns() != 1)
        return false;
    bool ok = false;
    *version = cellText(mDB->result, 1).toInt(&ok);
    return ok;
}

bool CVoyantaMsgManage::upgradeSchema()
{
    int version = 0;
    if (!readSchemaVersion(&version)) {
        qCDebug(lcMsg).noquote() << "CVoyantaMsgManage::creatMsgTableIfNoHave()-->>schema version cannot be read,"
                                 << "tried again at the next open false!!!";
        return false;
    }
    if (version < 0 || version > kSchemaVersion) {
        // Written by a later version of this code (an update taken back):
        // nothing of it is undone, so its rows stay and so does what its own
        // steps made, for when it comes back.
        qCDebug(lcMsg).noquote() << QStringLiteral(
                                        "CVoyantaMsgManage::creatMsgTableIfNoHave()-->>schema version %1 "
                                        "is not one this code knows (its own is %2), opened as it is")
                                        .arg(version)
                                        .arg(kSchemaVersion);
        return true;
    }
    // Each step from the stored version on, in turn. A new version adds its
    // step as the case of the version before it and raises kSchemaVersion.
    switch (version) {
    case 0:
        if (!upgradeToVersion1())
            return false;
        Q_FALLTHROUGH();
    case kSchemaVersion: break;
    }
    return true;
}

bool CVoyantaMsgManage::runSchemaStep(int version, const QStringList& statements)
{
    if (writeInTransaction(statements + QStringList{QStringLiteral("PRAGMA user_version=%1").arg(version)}) != 0) {
        qCDebug(lcMsg).noquote() << QStringLiteral(
                                        "CVoyantaMsgManage::creatMsgTableIfNoHave()-->>schema not brought "
                                        "to version %1, tried again at the next open false!!!")
                                        .arg(version);
        return false;
    }
    qCDebug(lcMsg).noquote() << "CVoyantaMsgManage::creatMsgTableIfNoHave()-->>schema brought to version" << version;
    return true;
}

// Version 1: the schema as it stood before it had a version. Its tables and
// indexes are there already (made at every start); the conversation summary,
// made anew from the history, completes it.
bool CVoyantaMsgManage::upgradeToVersion1()
{
    return runSchemaStep(1, summarySetup());
}

QStringList CVoyantaMsgManage::wholeHistoryDeletion(const QString& statement) const
{
    if (!m_summaryReady)
        return {statement};
    // A row trigger on a million rows would take seconds, and it would keep
    // SQLite from dropping the table's pages at once: the summary is emptied
    // with the history instead, in the same transaction.
    return {QStringLiteral("drop trigger if exists msgListSummary_delete"), statement,
            QStringLiteral("delete from msgListSummary"), QString::fromLatin1(kSummaryDeleteTrigger)};
}

const char* CVoyantaMsgManage::conversationListStatement() const
{
    return m_summaryReady ? kConversationList : kConversationListFromHistory;
}

bool CVoyantaMsgManage::ensureConversationSummary()
{
    QStringList triggers;
    for (const char* name : kSummaryTriggers)
        triggers << voyantaSqlQuote(QString::fromLatin1(name));
    const QString present = QStringLiteral(
                                "select count(*) from sqlite_master where (type='table' and name='msgListSummary') or "
                                "(type='trigger' and tbl_name='msgListTable' and name in (%1))")
                                .arg(triggers.join(QLatin1Char(',')));
    if (dbRead(present) == 0 && dbRows() == 1 && cellText(mDB->result, dbColumns()).toInt() == triggers.size() + 1) {
        if (dbRead(QString::fromLatin1(kSummaryCheck)) == 0 && dbRows() == 1 && dbColumns() == 2
            && cellText(mDB->result, 2) == QLatin1String("0") && cellText(mDB->result, 3) == QLatin1String("0"))
            return true;
        qCDebug(lcMsg).noquote() << "CVoyantaMsgManage::creatMsgTableIfNoHave()-->>msgListSummary differs from"
                                 << "the history, made again";
    }
    // Missing, incomplete (dropped by another writer, a half-made set) or
    // untrue: made again whole from the history, in one transaction.
    if (writeInTransaction(summarySetup()) != 0) {
        qCDebug(lcMsg).noquote() << "CVoyantaMsgManage::creatMsgTableIfNoHave()-->>create msgListSummary false!!!"
                                 << "the conversation list reads the history";
        return false;
    }
    return true;
}

// ---- statements ------------------------------------------------------------

// The database service takes statements as text: the values go in as quoted
// literals (VoyantaSql), so no value can change what a statement does. A
// statement whose parameters do not match is logged and comes back empty.
QString CVoyantaMsgManage::sqlText(const QString& statement, const QVariantList& params)
{
    if (params.isEmpty())
        return statement;
    const QString bound = voyantaSqlBind(statement, params);
    if (bound.isNull())
        qCDebug(lcMsg).noquote() << "CVoyantaMsgManage::sqlText-->>parameters do not match" << statement << "false!!!";
    return bound;
}

int CVoyantaMsgManage::dbRead(const QString& statement, const QVariantList& params)
{
    if (!mDB)
        return -1;
    // While a cleaning (or a user switch) waits for the database, the rows
    // it removes are no one's any more: nothing of them is read, shown or
    // sent again.
    if (m_cleaningPending && readsUserTables(statement)) {
        qCDebug(lcMsg).noquote()
            << "CVoyantaMsgManage::dbRead-->>user tables wait for their cleaning, not read false!!!";
        return -1;
    }
    const QString text = sqlText(statement, params);
    return text.isEmpty() ? -1 : qor_read_from_db(mDB, text.toUtf8().constData());
}

bool CVoyantaMsgManage::readsUserTables(const QString& statement)
{
    for (const char* table : {"msgListTable", "iconListTable", "contactsListTable", "contactsMsgListTable"}) {
        if (statement.contains(QLatin1String(table)))
            return true;
    }
    return false;
}

int CVoyantaMsgManage::dbWrite(const QString& statement, const QVariantList& params)
{
    if (!mDB)
        return -1;
    const QString text = sqlText(statement, params);
    return text.isEmpty() ? -1 : qor_write_to_db(mDB, text.toUtf8().constData());
}

int CVoyantaMsgManage::dbRows() const
{
    if (!mDB || !mDB->result || mDB->row < 0 || mDB->column <= 0)
        return 0;
    return mDB->row;
}

int CVoyantaMsgManage::dbColumns() const
{
    if (!mDB || !mDB->result || mDB->column < 0)
        return 0;
    return mDB->column;
}

QString CVoyantaMsgManage::cellText(char** result, int index)
{
    if (!result || index < 0)
        return QString("");
    const char* cell = result[index];
    if (!cell)
        return QString("");
    return QString::fromUtf8(cell);
}

QString CVoyantaMsgManage::statementForLog(const QString& statement, const QVariantList& params)
{
    if (params.isEmpty())
        return statement;
    QStringList values;
    for (const QVariant& param : params)
        values << (param.isValid() ? QLatin1Char('\'') + param.toString() + QLatin1Char('\'') : QStringLiteral("NULL"));
    return statement + QStringLiteral(" <- ") + values.join(QStringLiteral(", "));
}

// ---- dates -------------------------------------------------------------------

bool CVoyantaMsgManage::compareDate(QString& date)
{
    qCDebug(lcMsg).noquote() << "CVoyantaMsgManage :: compareDate---------------------------->>start------>>";
    const QDateTime stored = voyantaStampToDateTime(date);
    if (!stored.isValid())
        return false;
    return voyantaCurrentLocalDate().daysTo(stored.date()) < 0;
}

QString CVoyantaMsgManage::timeFormatSwith(QString date, int type)
{
    const QDateTime stored = voyantaStampToDateTime(date);
    switch (type) {
    case 0: return stored.isValid() ? stored.toString(QStringLiteral("hh:mm")) : QString("");
    case 1: return stored.isValid() ? stored.toString(QStringLiteral("hh:mm:ss/dd.MM.yyyy")) : QString("");
    default:
        qCDebug(lcMsg).noquote()
            << "CVoyantaMsgManage :: timeFormatSwith ----------->>type error !!!!!!!!!!!!!!!!!!!!!";
        return QStringLiteral("00:00:00");
    }
}

QString CVoyantaMsgManage::displayDate(QString date)
{
    // Every row of a list read comes here: the stamp's own digits give the
    // text without a local-time conversion; anything unusual (a zone gap,
    // a far year, a locale with other digits) takes the generic path.
    QString display;
    if (QLocale::system().zeroDigit() == QLatin1Char('0')
        && voyantaStampDisplayText(date, voyantaCurrentLocalDate(), &display)) {
        qCDebug(lcMsg).noquote() << "CVoyantaMsgManage :: compareDate---------------------------->>start------>>";
        return display;
    }
    return timeFormatSwith(date, compareDate(date) ? 1 : 0);
}

// ---- row decoders ----------------------------------------------------------------

CVoyantaMsg* CVoyantaMsgManage::decodeMsgRow(char** result, int start)
{
    auto* msg = new CVoyantaMsg();
    // msgdate holds digits only.
    const char* dateCell = (result && start >= 0) ? result[start + 3] : nullptr;
    const QString date = dateCell ? QString::fromLatin1(dateCell) : QString("");
    msg->setFulltime(date);
    msg->setMsg_date(displayDate(date));
    msg->setIndex(cellText(result, start + 0));
    msg->setUser_id(cellText(result, start + 1));
    msg->setMsg_type(cellText(result, start + 2));
    msg->setMsg_content(cellText(result, start + 4));
    msg->setFile_path(cellText(result, start + 5));
    msg->setSndOrRcv(cellText(result, start + 6));
    msg->setUnread(cellText(result, start + 7));
    return msg;
}

QString CVoyantaMsgManage::shownSendStatus(const QString& status, const QString& flag) const
{
    // A message of ours that an earlier run left sending has failed, also
    // while the table cannot be told so yet.
    using VoyantaCodes::decode;
    if (decode<VoyantaCodes::SendState>(status) == VoyantaCodes::SendState::Sending
        && decode<VoyantaCodes::Direction>(flag) == VoyantaCodes::Direction::Sent && unfinishedSendsKept()
        && !m_readShowsKept)
        return VoyantaCodes::encode(VoyantaCodes::SendState::Failed);
    return status;
}

CVoyantaMsg* CVoyantaMsgManage::getMsgFromSqlResult(char** result, int start)
{
    CVoyantaMsg* msg = decodeMsgRow(result, start);
    msg->setDisplaytime(cellText(result, start + 11));
    msg->setUser_name(cellText(result, start + 12));
    msg->setIcon_path(cellText(result, start + 13));
    msg->setUser_Type(cellText(result, start + 14));
    return msg;
}

CVoyantaMsg* CVoyantaMsgManage::getMsgforFriendFromSqlResult(char** result, int start)
{
    CVoyantaMsg* msg = decodeMsgRow(result, start);
    msg->setSendStatus(shownSendStatus(cellText(result, start + 10), msg->getSndOrRcv()));
    msg->setDisplaytime(cellText(result, start + 11));
    msg->setUser_name(cellText(result, start + 12));
    msg->setIcon_path(cellText(result, start + 13));
    return msg;
}

CVoyantaMsg* CVoyantaMsgManage::getMsgforGroupFromSqlResult(char** result, int start)
{
    CVoyantaMsg* msg = decodeMsgRow(result, start);
    msg->setSendStatus(shownSendStatus(cellText(result, start + 10), msg->getSndOrRcv()));
    msg->setDisplaytime(cellText(result, start + 11));
    msg->setUser_name(QString(""));
    msg->setIcon_path(cellText(result, start + 9));
    return msg;
}

// ---- transactions ------------------------------------------------------------------

int CVoyantaMsgManage::writeInTransaction(const QStringList& statements)
{
    if (dbWrite(QStringLiteral("BEGIN IMMEDIATE")) != 0) {
        qCDebug(lcMsg).noquote() << "CVoyantaMsgManage::writeInTransaction-->>begin false!!!";
        return kNotTaken;
    }
    for (int i = 0; i < statements.size(); ++i) {
        if (dbWrite(statements.at(i)) != 0) {
            // The statement may carry user data: only its place is logged.
            qCDebug(lcMsg).noquote() << "CVoyantaMsgManage::writeInTransaction-->>statement" << i << "of"
                                     << statements.size() << "false!!!";
            if (dbWrite(QStringLiteral("ROLLBACK")) != 0)
                qCDebug(lcMsg).noquote() << "CVoyantaMsgManage::writeInTransaction-->>rollback false!!!";
            return 1;
        }
    }
    if (dbWrite(QStringLiteral("COMMIT")) != 0) {
        qCDebug(lcMsg).noquote() << "CVoyantaMsgManage::writeInTransaction-->>commit false!!!";
        dbWrite(QStringLiteral("ROLLBACK"));
        return kNotTaken;
    }
    return 0;
}

// ---- one user's data ------------------------------------------------------------------

int CVoyantaMsgManage::cleanUserTables()
{
    // All or nothing: a half-emptied set of tables would show the next user
    // the rest.
    const int rc = writeInTransaction(wholeHistoryDeletion(QStringLiteral("delete from msgListTable"))
                                      + QStringList{QStringLiteral("delete from iconListTable"),
                                                    QStringLiteral("delete from contactsListTable"),
                                                    QStringLiteral("delete from contactsMsgListTable")});
    if (rc != 0)
        qCDebug(lcMsg).noquote() << "CVoyantaMsgManage::cleanUserTables-->>delete user tables false!!!";
    return rc;
}

void CVoyantaMsgManage::forgetUserLists()
{
    releaseListItems(m_MsgListOfSelLast);
    releaseListItems(m_MsgListOfUserId);
    m_pageCursor = PageCursor();
    releaseListItems(m_myList);
    releaseListItems(m_ContactsDiaMsgList);
    if (m_phoneListModel && m_phoneListModel->rowCount() != 0)
        m_phoneListModel->removeAll();
    if (m_contactsMsgListModel && m_contactsMsgListModel->rowCount() != 0)
        m_contactsMsgListModel->removeAll();
    for (int& row : m_contactsSectionRow)
        row = -1;
    m_selMsgIndex.clear();
    m_selMsgListIndex = 0;
    m_currentUserId.clear();
    m_currentUserName.clear();
    m_currentUserType.clear();
    m_currentDialogId.clear();
    m_forwardMsg.clear();
    m_forwardType.clear();
    m_forwardPlayTime.clear();
    m_currentPhoneNum.clear();
    m_currentContactUserId.clear();
    // Nothing of the previous user is chosen, pending or awaited any more.
    m_selMsg.clear();
    m_selMsgArmed = false;
    m_pendingGroups.clear();
    m_groupsPending = false;
    m_awaitedKeys.clear();
}
