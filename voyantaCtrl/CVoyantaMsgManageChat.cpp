// Chat side of the message manager: the conversation list, the open
// conversation, incoming messages and sending.
#include "CVoyantaMsgManage.h"

#include "CVoyantaMsg.h"
#include "VoyantaItems.h"
#include "VoyantaChatPush.h"
#include "VoyantaCodes.h"
#include "VoyantaLog.h"
#include "VoyantaSettings.h"
#include "VoyantaStamp.h"

#include <QSet>
#include <QTimer>

using VoyantaCodes::decode;
using VoyantaCodes::Direction;
using VoyantaCodes::DisplayTime;
using VoyantaCodes::encode;
using VoyantaCodes::MsgKind;
using VoyantaCodes::Placement;
using VoyantaCodes::ReadState;
using VoyantaCodes::SendState;
using VoyantaCodes::UserType;

namespace {

// Fourteen digits with the largest unit first, so sorting msgdate as text in SQL sorts by time.
// The fixed width also matters to message keys: resendMsg takes the user type from position 14 and
// keyConversationId the id from position 15, so another format would break both.
const char kDateFormat[] = "yyyyMMddhhmmss";
// When m_currentDialogId holds this value, listUpdate puts an incoming message into the
// conversation list instead of an open conversation.
const char kChatListDialog[] = "ChatInteraction";
// The gap must be greater than this before a message shows its time: 300 seconds still hides it,
// 301 shows it.
const int kDisplayTimeSeconds = 300;
// A key after the first of its second: the key, this, and its number.
const char kKeySeparator = '#';
// Bounds the search loop in uniqueMsgKey, so it ends even if every candidate looks taken.
const int kMaxKeysPerSecond = 1000000;

// Columns each decoder reads: 12 of msgListTable, then the joined ones.
const int kSelLastColumns = 15;
// The least number of columns a friend row must have: 12 of the message table plus name and icon
// path. The paging columns that follow are not counted here, because movePageCursor finds them
// from the end of the row.
const int kFriendColumns = 14;
const int kGroupColumns = 12;

// The order of the twelve parameters is shared by MsgRecv, sendToOpenConversation,
// sendMsgforRequest_Forward and resendMsg, which overwrites entries 0, 3, 10 and 11 by position. A
// change of columns here has to be made in all four.
const char kInsertMsg[] =
    "insert into msgListTable (index_msg,id,type,msgdate,content,filepath,flag,unread,fromid,"
    "fromicon,status,displaytime) values(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12)";

QDateTime parseDate(const QString& text)
{
    return voyantaStampToDateTime(text);
}

// Seconds from the stored stamp `earlier` to `later`, as QDateTime::secsTo
// counts them; the stamp is read without a time-zone look-up when it can be.
qint64 secondsFromStamp(const QString& earlier, const QDateTime& later)
{
    qint64 epoch = 0;
    // Works in milliseconds and drops the fraction: a stamp of 10:00:00 against 10:05:00.900 gives
    // 300900 / 1000 = 300, which is not yet over the display limit. The result is negative when
    // the clock was set back in between.
    if (later.isValid() && voyantaStampToEpoch(earlier, &epoch))
        return (later.toMSecsSinceEpoch() - epoch * 1000) / 1000;
    // Reached when the stamp gives no epoch or the later time is invalid. QDateTime::secsTo
    // returns 0 if either side is invalid, so such a pair counts as no gap at all.
    return parseDate(earlier).secsTo(later);
}

// Two stored stamps compared. The later one is turned into an instant first so that
// secondsFromStamp can do the rest; giving it as UTC does not shift the result, since only the
// milliseconds since the epoch are used.
qint64 secondsBetweenStamps(const QString& earlier, const QString& later)
{
    qint64 epoch = 0;
    if (voyantaStampToEpoch(later, &epoch))
        return secondsFromStamp(earlier, QDateTime::fromSecsSinceEpoch(epoch, Qt::UTC));
    return parseDate(earlier).secsTo(parseDate(later));
}

// One send request by the message's kind; the caller gives each text in the
// encoding its request takes. -1 for an unknown kind.
int sendRequest(app_net_t* net, int kind, int target, MsgKind msgKind, const QByteArray& text, const QByteArray& path,
                int seconds, const QByteArray& key)
{
    // Each kind reads only its own arguments: text ignores path and seconds, a picture ignores
    // text and seconds, a clip ignores text. The pointers come from the callers' byte arrays and
    // stay valid only as long as those arrays do.
    switch (msgKind) {
    case MsgKind::Text: return app_net_send_text_message(net, kind, target, text.constData(), key.constData());
    case MsgKind::Voice:
        return app_net_send_music_message(net, kind, target, path.constData(), seconds, key.constData());
    case MsgKind::Picture: return app_net_send_picture_message(net, kind, target, path.constData(), key.constData());
    case MsgKind::Unknown: break;
    }
    // Callers take any result other than 0 as a refusal, so an unknown kind ends up on the same
    // path as a request the client turned down.
    return -1;
}

} // namespace

// ---- conversation list and open conversation -----------------------------------

QList<QObject*> CVoyantaMsgManage::selMsgFromDB()
{
    // The list owns its items, so the ones from the last read are released before new ones are
    // created. Pointers taken from an earlier result must not be used after this call.
    releaseListItems(m_MsgListOfSelLast);
    writeKeptBeforeRead();

    const int rc = dbRead(QString::fromLatin1(conversationListStatement()));
    if (rc != 0)
        qCDebug(lcMsg).noquote() << "CVoyantaMsgManage::selMsgFromDB-->>read msg from db false!!!";
    // A failed read counts as no rows, so the method then returns an empty list rather than the
    // previous one.
    const int rows = rc == 0 ? dbRows() : 0;
    qCDebug(lcMsg).noquote() << QString::asprintf("CVoyantaMsgManage::selMsgFromDB-->>mDB->row = %d", rows);
    // The decoder takes columns 0 to 14 and the unread mark is column 15, hence at least 16. With
    // fewer, the cell arithmetic below would run into the next row.
    if (rows > 0 && dbColumns() < kSelLastColumns + 1) {
        qCDebug(lcMsg).noquote() << "CVoyantaMsgManage::selMsgFromDB-->>unexpected column count" << dbColumns()
                                 << "false!!!";
    } else {
        // A partner id stored twice in the directory gives two rows; the
        // list shows each conversation once.
        const int columns = dbColumns();
        QSet<QString> listed;
        // The result is one flat array whose first row holds the column names, so data starts at
        // row 1 and a cell is at row * columns + column. With 16 columns, the id of row 2 is cell
        // 2 * 16 + 1 = 33.
        for (int i = 1; i <= rows; ++i) {
            const QString id = cellText(mDB->result, i * columns + 1);
            // A conversation deleted while the database took no write is
            // gone for the user already.
            if (listed.contains(id) || keptDeleteRemoves(id))
                continue;
            listed.insert(id);
            CVoyantaMsg* msg = getMsgFromSqlResult(mDB->result, i * columns);
            const QString unread = cellText(mDB->result, i * columns + kSelLastColumns);
            qCDebug(lcMsg).noquote() << "--------------unread number---------------" << unread;
            // The mark is decoded and encoded again, so the item carries one of the texts that
            // encode produces for a read state, whatever form the query returned.
            msg->setUnread(encode(VoyantaCodes::decodeUnreadMark(unread)));
            m_MsgListOfSelLast.append(msg);
        }
        dropConversationsEmptiedByKeptDeletes();
    }
    return m_MsgListOfSelLast;
}

// Common body of selMsgFromDBforFriend and selMsgFromDBforGroup; friends get their name and icon
// from the joined directory table. It does not set m_currentUserId, yet loadMoreMsg pages by that
// member, so the caller has to set the same id through setCurrentUseId. Returns 0 on success and 1
// on failure; after a failure the list is empty and no change signal is sent.
int CVoyantaMsgManage::openConversation(const QString& id, bool friendConversation)
{
    qCDebug(lcMsg).noquote() << (friendConversation
                                     ? "CVoyantaMsgManage:: selMsgFromDBforId-------------------start----->>"
                                     : "CVoyantaMsgManage:: selMsgFromDBforGroup-------------------start----->>")
                             << id;
    releaseListItems(m_MsgListOfUserId);
    // The cursor belongs to the list just released. Left in place, it would make loadMoreMsg page
    // from a position in the previous conversation.
    m_pageCursor = PageCursor();
    writeKeptBeforeRead();

    // The newest five, shown oldest first; rowid keeps messages of one
    // second in the order they were stored.
    const QString statement =
        friendConversation
            ? QStringLiteral(
                "select * from (select a.*,c.nick,c.iconPath,a.rowid as rid,a.msgdate is null from msgListTable a "
                "inner join iconListTable c on a.id=c.id where a.id=?1 and c.id=?1 "
                "order by a.msgdate desc,a.rowid desc limit 5) order by msgdate asc,rid asc")
            : QStringLiteral(
                "select * from (select a.*,a.rowid as rid,a.msgdate is null from msgListTable a where a.id=?1 "
                "order by a.msgdate desc,a.rowid desc limit 5) order by msgdate asc,rid asc");
    // Both statements use ?1 for the id, so a single value fills each place where it appears. The
    // inner query sorts downwards to pick the newest five and the outer one turns them round.
    // SQLite sorts null as the smallest value, so rows without a time count as the oldest in both
    // directions.
    const QVariantList params{id};
    qCDebug(lcMsg).noquote() << "CVoyantaMsgManage:: selMsgFromDBforId-----sql-----"
                             << statementForLog(statement, params);
    if (readMessages(statement, params, id) != 0) {
        qCDebug(lcMsg).noquote() << "CVoyantaMsgManage::selMsgFromDBforId-->>read msg from db false!!!";
        return 1;
    }
    const int rows = dbRows();
    qCDebug(lcMsg).noquote() << QString::asprintf("CVoyantaMsgManage::selMsgFromDBforId-->>mDB->row = %d", rows);
    const int needed = friendConversation ? kFriendColumns : kGroupColumns;
    if (rows > 0 && dbColumns() < needed) {
        qCDebug(lcMsg).noquote() << "CVoyantaMsgManage::selMsgFromDBforId-->>unexpected column count" << dbColumns()
                                 << "false!!!";
        return 1;
    }
    const int columns = dbColumns();
    for (int i = 1; i <= rows; ++i) {
        m_MsgListOfUserId.append(friendConversation ? getMsgforFriendFromSqlResult(mDB->result, i * columns)
                                                    : getMsgforGroupFromSqlResult(mDB->result, i * columns));
    }
    // With no rows the cursor stays unset, and a later loadMoreMsg then reads from the newest
    // message without a lower bound.
    if (rows > 0)
        movePageCursor(1); // the oldest comes first
    emit sigAutoGrpMsgListForIdChanged();
    return 0;
}

// Remembers one row of the current result as the oldest message shown. The query must end with the
// rowid and the null test of msgdate, and no other read may come in between, since the cells are
// taken from mDB->result. With 16 columns and row 1, the date is cell 19, the rowid cell 30 and
// the null flag cell 31.
void CVoyantaMsgManage::movePageCursor(int row)
{
    const int columns = dbColumns();
    m_pageCursor.set = true;
    m_pageCursor.date = cellText(mDB->result, row * columns + 3);
    m_pageCursor.rowid = cellText(mDB->result, row * columns + columns - 2);
    // A separate flag is needed because a missing time cannot be compared in SQL: a condition such
    // as msgdate<?2 is never true for null, so loadMoreMsg uses another condition for an undated
    // cursor.
    m_pageCursor.undated = cellText(mDB->result, row * columns + columns - 1) == QLatin1String("1");
}

// Every message that joins the open conversation after it was read has to come through here. Its
// key is noted so that loadMoreMsg leaves it out; otherwise it would appear twice when the cursor
// is unset or the clock was set back and its row sorts below the cursor. The list owns the item
// from here on.
void CVoyantaMsgManage::addedToOpenConversation(CVoyantaMsg* msg)
{
    m_MsgListOfUserId.append(msg);
    m_pageCursor.added.append(msg->getIndex());
}

int CVoyantaMsgManage::selMsgFromDBforFriend(QString id)
{
    return openConversation(id, true);
}

int CVoyantaMsgManage::selMsgFromDBforGroup(QString id)
{
    return openConversation(id, false);
}

// Reads the next older messages of m_currentUserId and puts them in front of those shown. Returns
// 0 also when nothing older is left, in which case list and cursor stay as they were; on failure
// it returns 1 without a signal.
int CVoyantaMsgManage::loadMoreMsg(bool friendConversation)
{
    writeKeptBeforeRead();
    // As many more as are shown and five, below the cursor (rows without a
    // time come last).
    QString statement = friendConversation
                            ? QStringLiteral(
                                "select a.*,c.name,c.iconPath,a.rowid,a.msgdate is null from msgListTable a inner join "
                                "iconListTable c on a.id=c.id where a.id=?1 and c.id=?1")
                            : QStringLiteral("select a.*,a.rowid,a.msgdate is null from msgListTable a where a.id=?1");
    QVariantList params{m_currentUserId};
    if (m_pageCursor.set) {
        // Below a dated cursor come earlier times, then rows of the same second with a smaller
        // rowid, then all undated rows. With rowid 40 as cursor, row 39 of the same second is read
        // and row 41 is not. Once the cursor itself is undated, only undated rows with a smaller
        // rowid are left.
        statement += m_pageCursor.undated
                         ? QStringLiteral(" and a.msgdate is null and a.rowid<?3")
                         : QStringLiteral(" and (a.msgdate<?2 or (a.msgdate=?2 and a.rowid<?3) or a.msgdate is null)");
        // Both values are bound even for an undated cursor, whose condition does not use ?2, so
        // that the rowid is still parameter 3.
        params << m_pageCursor.date << m_pageCursor.rowid;
    }
    if (!m_pageCursor.added.isEmpty()) {
        // Each placeholder takes the size of the parameter list after its key was appended, so it
        // matches the key's position: the first key is ?4 when the cursor is set and ?2 when it is
        // not.
        QStringList added;
        for (const QString& key : qAsConst(m_pageCursor.added)) {
            params << key;
            added << QStringLiteral("?%1").arg(params.size());
        }
        statement += QStringLiteral(" and a.index_msg not in (%1)").arg(added.join(QLatin1Char(',')));
    }
    // Paging numbers are our own integers, not outside values.
    statement += QStringLiteral(" order by a.msgdate desc,a.rowid desc limit %1").arg(m_MsgListOfUserId.count() + 5);
    // The limit grows with the list: five shown ask for 10 more, and the 15 then shown ask for 20.
    qCDebug(lcMsg).noquote() << "CVoyantaMsgManage :: loadMoreMsgforId---------cmdsql--------->>"
                             << statementForLog(statement, params);
    if (readMessages(statement, params, m_currentUserId) != 0) {
        qCDebug(lcMsg).noquote() << "CVoyantaMsgManage::loadMoreMsgforId-->>read more msg from db false!!!";
        return 1;
    }
    const int rows = dbRows();
    qCDebug(lcMsg).noquote() << QString::asprintf("CVoyantaMsgManage::loadMoreMsgforId-->>mDB->row = %d", rows);
    const int needed = friendConversation ? kFriendColumns : kGroupColumns;
    if (rows > 0 && dbColumns() < needed) {
        qCDebug(lcMsg).noquote() << "CVoyantaMsgManage::loadMoreMsgforId-->>unexpected column count" << dbColumns()
                                 << "false!!!";
        return 1;
    }
    const int columns = dbColumns();
    // The rows arrive newest first and each goes in at the front, so the oldest ends up at
    // position 0 and the list stays in order of time.
    for (int i = 1; i <= rows; ++i) {
        m_MsgListOfUserId.insert(0, friendConversation ? getMsgforFriendFromSqlResult(mDB->result, i * columns)
                                                       : getMsgforGroupFromSqlResult(mDB->result, i * columns));
    }
    if (rows > 0)
        movePageCursor(rows); // the oldest comes last
    emit sigAutoGrpMsgListForIdChanged();
    return 0;
}

int CVoyantaMsgManage::loadMoreMsgforFriend()
{
    return loadMoreMsg(true);
}

int CVoyantaMsgManage::loadMoreMsgforGroup()
{
    return loadMoreMsg(false);
}

// Only the table is changed: items already in the two lists keep the unread mark they were created
// with. There is no result to check, since a refused update is kept for later.
void CVoyantaMsgManage::updateMsgTblforReaded(QString id)
{
    // Only the unread rows: rewriting every row of a long history costs a
    // page write per row and grows the log on each opening.
    const QString statement = QStringLiteral("update msgListTable set unread='0' where id=?1 and unread='1'");
    const QVariantList params{id};
    qCDebug(lcMsg).noquote() << "CVoyantaMsgManage ::updateMsgTblforReaded--------sql------------->>"
                             << statementForLog(statement, params);
    if (!storeOrKeep(statement, params))
        qCDebug(lcMsg).noquote() << "CVoyantaMsgManage::updateMsgTblforReaded-->>update  msg from db false!!!"
                                 << "kept in memory";
}

// Deletes the messages of all conversations. This method does not itself change the conversation
// list or the open conversation, so the caller has to have them read again or cleared. Returns 1
// when the deletion was neither done nor kept.
int CVoyantaMsgManage::cleanAllMessage()
{
    qCDebug(lcMsg).noquote() << "CVoyantaMsgManage :: cleanAllMessage-----------start---------------->>";
    const QString statement = QStringLiteral(" delete from msgListTable where 1=1 ");
    qCDebug(lcMsg).noquote() << "CVoyantaMsgManage :: cleanAllMessage------------------delsql-------->>" << statement;
    // Kept as one statement: the summary's triggers follow it.
    PendingWrite all;
    all.statement = statement;
    all.deletesAll = true;
    if (deleteNowOrKeep(all, wholeHistoryDeletion(statement)) != 0) {
        qCDebug(lcMsg).noquote() << "CVoyantaMsgManage::cleanAllMessage-->>delete msg from db false!!!";
        return 1;
    }
    return 0;
}

// Deletes a conversation's messages and then its entry in the list. The index is only a hint. When
// the deletion fails the entry stays and the result is 1; when no entry matches, the result is
// still 0, since the rows were dealt with.
int CVoyantaMsgManage::deleteMsgListForId(int index, QString id)
{
    PendingWrite conversation;
    conversation.statement = QStringLiteral("delete from msgListTable where id=?1");
    conversation.params = QVariantList{id};
    conversation.deletesConversation = id;
    if (deleteNowOrKeep(conversation) != 0) {
        qCDebug(lcMsg).noquote() << "CVoyantaMsgManage::deleteMsgListForId-->>delete msg from db false!!!";
        return 1;
    }
    // The entry goes by its conversation, not by a position the list may
    // have moved on from (a push puts its conversation first).
    auto entryFor = [this, &id](int at) {
        return at >= 0 && at < m_MsgListOfSelLast.count()
               && static_cast<CVoyantaMsg*>(m_MsgListOfSelLast.at(at))->getUser_id() == id;
    };
    // The hinted position is tried first. If another conversation stands there now, or the index
    // is out of range, the list is searched from the front until an entry with this id is found.
    int at = index;
    if (!entryFor(at)) {
        at = -1;
        for (int i = 0; i < m_MsgListOfSelLast.count() && at < 0; ++i)
            at = entryFor(i) ? i : -1;
    }
    // deleteLater rather than delete, because QML may still be using the item until control
    // returns to the event loop.
    if (at >= 0)
        m_MsgListOfSelLast.takeAt(at)->deleteLater();
    return 0;
}

// Finds an item of the open conversation by key, with listIndex as a first guess that counts only
// if the key there matches. The search runs from the newest item back, so of two items with one
// key the later one is returned. A negative index skips the guess. The list keeps ownership, and
// null means the key is not shown.
CVoyantaMsg* CVoyantaMsgManage::openMessage(const QString& dbIndex, int listIndex) const
{
    if (listIndex >= 0 && listIndex < m_MsgListOfUserId.count()) {
        auto* msg = static_cast<CVoyantaMsg*>(m_MsgListOfUserId.at(listIndex));
        if (msg->getIndex() == dbIndex)
            return msg;
    }
    for (int i = m_MsgListOfUserId.count() - 1; i >= 0; --i) {
        auto* msg = static_cast<CVoyantaMsg*>(m_MsgListOfUserId.at(i));
        if (msg->getIndex() == dbIndex)
            return msg;
    }
    return nullptr;
}

// Deletes one message from the table and then from the open conversation. A new pair of key and
// position selects the message first, while the pair already selected keeps its remembered item.
// Returns 0 only when the deletion was done or kept; otherwise the screen stays as it is.
int CVoyantaMsgManage::deleteMsgListForOne(QString dbIndex, int listIndex)
{
    // The message chosen is remembered by identity: paging in older
    // messages moves its position, and once deleted it is gone for good
    // (a second confirmation deletes nothing more).
    if (dbIndex != m_selMsgIndex || listIndex != m_selMsgListIndex)
        setMsglistOfUseridIndex(dbIndex, listIndex);
    // The flag is set by setMsglistOfUseridIndex and cleared once the deletion went through.
    // Without it, a repeated call would look up the key again and could delete another row that
    // shares it.
    if (!m_selMsgArmed) {
        qCDebug(lcMsg).noquote() << "CVoyantaMsgManage::deleteMsgListForOne-->>already deleted, nothing to delete";
        return 1;
    }
    CVoyantaMsg* shown = m_selMsg.data();
    // The remembered item may no longer belong to the list, for instance after the conversation
    // was read again, so it is used only if the list still holds it.
    if (shown && !m_MsgListOfUserId.contains(shown))
        shown = nullptr;
    if (!shown) // the list was read again since: the message by its key
        shown = openMessage(dbIndex, -1);

    // Rows of one second may share a key (stored before keys were made
    // unique): the one shown is told apart by its direction and by what it
    // holds, which is what its row holds.
    const QString pick = shown ? QStringLiteral(
                             "select rowid from msgListTable where index_msg=?1 and flag=?2 and "
                             "ifnull(content,'')=?3 and ifnull(filepath,'')=?4 order by rowid limit 1")
                               : QStringLiteral(
                                   "select rowid from msgListTable where index_msg=?1 order by rowid limit 1");
    // The order must match ?1 to ?4 of the longer look-up. There ifnull turns a missing content or
    // path into empty text, so a row that stores null for one of them can still match an empty
    // text.
    const QVariantList pickParams = shown ? QVariantList{dbIndex, shown->getSndOrRcv(), shown->getMsg_content(),
                                                         shown->getFile_path()}
                                          : QVariantList{dbIndex};
    const bool read = dbRead(pick, pickParams) == 0;
    // Three cases follow from here: the row is in the table, the row is still waiting in memory,
    // or there is nothing to delete. The middle one needs an item on screen, because only then is
    // it clear which message is meant.
    const bool stored = read && dbRows() > 0 && dbColumns() > 0;
    // A message whose row waits in memory is deleted after it is stored.
    const bool waiting = !stored && shown && messageInsertKept(dbIndex);
    if (!stored && !waiting) {
        if (!read) {
            qCDebug(lcMsg).noquote() << "CVoyantaMsgManage::deleteMsgListForOne-->>delete msg from db false!!!";
        } else {
            // Nothing stored to delete: the screen keeps what it shows.
            qCDebug(lcMsg).noquote() << "CVoyantaMsgManage::deleteMsgListForOne-->>no message" << dbIndex
                                     << ", nothing to delete false!!!";
            // Neither a row nor an item is left, so the selection is used up. While an item is
            // still shown the selection stays armed and the deletion can be tried again.
            if (!shown)
                m_selMsgArmed = false;
        }
        return 1;
    }
    // By the row found now (kept, when the database takes no write now, it
    // is still that row's turn first), or (behind kept writes) by the same
    // look-up when its turn comes.
    PendingWrite one;
    // With no writes waiting, the row number just read is final and is taken from cell
    // dbColumns(), the first cell of the first data row. Behind waiting writes the look-up becomes
    // a subquery instead, so it runs against the table as those writes leave it.
    if (!writesKept()) {
        one.statement = QStringLiteral("delete from msgListTable where rowid=?1");
        one.params = QVariantList{cellText(mDB->result, dbColumns())};
    } else {
        one.statement = QStringLiteral("delete from msgListTable where rowid=(") + pick + QLatin1Char(')');
        one.params = pickParams;
    }
    one.deletesFromConversation = keyConversationId(dbIndex);
    // The item is removed only after this succeeds, so a failed deletion leaves message and
    // selection untouched for another try.
    if (deleteNowOrKeep(one) != 0) {
        qCDebug(lcMsg).noquote() << "CVoyantaMsgManage::deleteMsgListForOne-->>delete msg from db false!!!";
        return 1;
    }
    m_selMsgArmed = false;
    if (shown) {
        m_MsgListOfUserId.removeOne(shown);
        shown->deleteLater();
    }
    return 0;
}

// Empties the open conversation but leaves m_currentUserId as it is. With the cursor reset and the
// list empty, a following loadMoreMsg starts again with the newest five.
void CVoyantaMsgManage::cleanMsgListOfUserId()
{
    releaseListItems(m_MsgListOfUserId);
    m_pageCursor = PageCursor();
    emit sigAutoGrpMsgListForIdChanged();
}

int CVoyantaMsgManage::getMsgListOfSelLastCount()
{
    return m_MsgListOfSelLast.count();
}

// Returns the items held in memory without reading the database; selMsgFromDBforFriend or
// selMsgFromDBforGroup has to fill them first. The manager keeps ownership.
QList<QObject*> CVoyantaMsgManage::getMsgFromDBfoId()
{
    return m_MsgListOfUserId;
}

int CVoyantaMsgManage::getMsgFromDBfoId_count()
{
    return m_MsgListOfUserId.count();
}

// Selects the message that deleteMsgListForOne is to delete and arms that deletion. The item is
// looked up now, while key and position still belong together; m_selMsg is null when the key is
// not shown. Selecting the same message again arms it again.
void CVoyantaMsgManage::setMsglistOfUseridIndex(QString dbIndex, int listIndex)
{
    m_selMsgIndex = dbIndex;
    m_selMsgListIndex = listIndex;
    m_selMsg = openMessage(dbIndex, listIndex);
    m_selMsgArmed = true;
}

void CVoyantaMsgManage::getMsglistOfUseridIndex(QString& dbIndex, int& listIndex)
{
    dbIndex = m_selMsgIndex;
    listIndex = m_selMsgListIndex;
}

// The conversation that paging, sending and send results work on. It is separate from
// m_currentDialogId, which decides where incoming messages go and whether they count as read, so
// both have to be kept up to date when a conversation is opened.
void CVoyantaMsgManage::setCurrentUseId(QString id)
{
    m_currentUserId = id;
}

QString CVoyantaMsgManage::getCurrentUserId()
{
    return m_currentUserId;
}

void CVoyantaMsgManage::setCurrentUsername(QString name)
{
    if (m_currentUserName != name)
        m_currentUserName = name;
}

QString CVoyantaMsgManage::getCurrentUsername()
{
    return m_currentUserName;
}

// The encoded user type of the open conversation. targetKind decides from it whether a message
// goes to a friend or a group, and it becomes part of every key made by sendToOpenConversation.
void CVoyantaMsgManage::setCurrentUsertype(QString type)
{
    m_currentUserType = type;
}

QString CVoyantaMsgManage::getCurrentUsertype()
{
    return m_currentUserType;
}

// ---- incoming messages ------------------------------------------------------------

QString CVoyantaMsgManage::chatPushConversationId(app_net_mqtt_callback_message_id id, const void* data)
{
    // Uses the same decoder as MsgRecv, so both arrive at the same conversation for a given
    // record. Nothing is stored or shown here.
    return VoyantaChatPush::decode(int(id), data).conversationId;
}

// Takes one pushed chat message through decoding, key, time flag, storing and display. The row is
// written, or kept for later, whichever dialog is open; the item made alongside it survives only
// if listUpdate finds a list for it.
void CVoyantaMsgManage::MsgRecv(app_net_mqtt_callback_message_id id, void* data)
{
    // Checked before decoding, because data has no type of its own and the decoder relies on the
    // id to know how to read it.
    if (id < APP_NET_MQTT_FRIEND_TEXT || id > APP_NET_MQTT_GROUP_PICTURE) {
        qCDebug(lcMsg).noquote() << "CVoyantaMsgManage::MsgRecv-->>not a chat message" << int(id);
        return;
    }
    const VoyantaChatPush::Record record = VoyantaChatPush::decode(int(id), data);
    if (!record.complete)
        qCDebug(lcMsg).noquote() << QString::asprintf(
            "CVoyantaMsgManage::MsgRecv-->>record of message %d ends after %d of its %d slots", int(id), record.present,
            record.needed);
    // An incomplete record is only logged above and still goes on. What cannot be done without is
    // a conversation, since key, row and placement all depend on it.
    if (!record.usable) {
        qCDebug(lcMsg).noquote() << "CVoyantaMsgManage::MsgRecv-->>record names no conversation, message" << int(id)
                                 << "dropped false!!!";
        return;
    }

    auto* msg = new CVoyantaMsg();
    // The time of arrival on this device is what is stored, not a time from the record. Taking it
    // once keeps the key, the msgdate column and the gap to the previous message on the same
    // second.
    const QDateTime receipt = QDateTime::currentDateTime();
    const QString receiptText = receipt.toString(QString::fromLatin1(kDateFormat));

    const QString& senderId = record.senderId;
    const QString& text = record.text;
    const QString& location = record.location;
    const QString& clipLength = record.clipLength;
    const MsgKind kind = record.kind;
    const QString userType = encode(record.userType);
    const QString& conversationId = record.conversationId;
    // This switch only writes log lines; the handling below depends on the decoded kind.
    switch (id) {
    case APP_NET_MQTT_FRIEND_TEXT: qCDebug(lcMsg).noquote() << "111111111111111111111111111:" << senderId; break;
    case APP_NET_MQTT_GROUP_TEXT:
        qCDebug(lcMsg).noquote() << "Text Msg from group--------------->" << conversationId;
        qCDebug(lcMsg).noquote() << "group text sig emit";
        break;
    case APP_NET_MQTT_FRIEND_VOICE: qCDebug(lcMsg).noquote() << "Music from friend--------------->" << senderId; break;
    case APP_NET_MQTT_GROUP_VOICE:
        qCDebug(lcMsg).noquote() << "Music from group--------------->" << conversationId;
        break;
    case APP_NET_MQTT_FRIEND_PICTURE:
        qCDebug(lcMsg).noquote() << "Photo from friend--------------->" << senderId;
        break;
    case APP_NET_MQTT_GROUP_PICTURE:
        qCDebug(lcMsg).noquote() << "Photo from group--------------->" << conversationId;
        break;
    default: break;
    }

    const QString key = uniqueMsgKey(receipt, userType, conversationId);
    // Compared with the previous message, so computed before storing.
    const QString displayFlag = displayTimeUpdate(conversationId, receipt);
    // Only a message for the conversation now open is stored as read. With the conversation list
    // open the dialog id is a different text, so the message counts as unread.
    const QString unread = encode(m_currentDialogId == conversationId ? ReadState::Read : ReadState::Unread);

    // Columns that do not apply stay null: a text has no path and a picture no content. A clip
    // uses both, with its length as content and its location as path.
    QVariant content;
    QVariant filepath;
    if (kind == MsgKind::Text) {
        content = text;
    } else if (kind == MsgKind::Voice) {
        content = clipLength;
        filepath = location;
    } else {
        filepath = location;
    }
    const QVariantList params{key,
                              conversationId,
                              encode(kind),
                              receiptText,
                              content,
                              filepath,
                              encode(Direction::Received),
                              unread,
                              senderId,
                              QString(""),
                              encode(SendState::Delivered),
                              displayFlag};
    if (kind == MsgKind::Text)
        qCDebug(lcMsg).noquote() << "222222222222222222222222222 tmpMsgType == 1:" << conversationId;
    else if (kind == MsgKind::Voice)
        qCDebug(lcMsg).noquote() << "222222222222222222222222222 tmpMsgType == 2:" << conversationId;
    else
        qCDebug(lcMsg).noquote() << "3333333333333333333333333333333333 tmpMsgType == 3:" << conversationId;
    // A message the database refuses now is kept, shown, and stored later.
    if (!storeOrKeep(QString::fromLatin1(kInsertMsg), params))
        qCDebug(lcMsg).noquote() << "CVoyantaMsgManage::MsgRecv-->>insert msg to db false!!! kept in memory"
                                 << statementForLog(QString::fromLatin1(kInsertMsg), params);

    // The item repeats the values stored above, because deleteMsgListForOne later finds the row by
    // this key, direction, content and path.
    msg->setIndex(key);
    msg->setUser_id(conversationId);
    msg->setMsg_type(encode(kind));
    msg->setMsg_date(displayDate(receiptText));
    msg->setSndOrRcv(encode(Direction::Received));
    msg->setUnread(unread);
    msg->setUser_Type(userType);
    msg->setDisplaytime(displayFlag);
    msg->setFulltime(receiptText);
    if (kind == MsgKind::Text)
        msg->setMsg_content(text);
    else if (kind == MsgKind::Voice)
        msg->setMsg_content(clipLength);
    if (kind != MsgKind::Text)
        msg->setFile_path(location);

    // Placed means one of the lists now owns the item. Otherwise it is dropped here at once; the
    // stored message appears when its conversation is next read.
    if (decode<Placement>(listUpdate(msg)) != Placement::Placed)
        delete msg; // never handed to QML
}

// Adds name and icon from the directory, then hands the item to whichever list is on screen. The
// encoded result tells the caller who owns it: Placed means a list took it, Free means the caller
// still has to delete it.
QString CVoyantaMsgManage::listUpdate(CVoyantaMsg* msg)
{
    qCDebug(lcMsg).noquote() << "User_id" << msg->getUser_id();
    const QString statement = QStringLiteral("select id,nick,iconPath from iconListTable where id=?1");
    const QVariantList params{msg->getUser_id()};
    qCDebug(lcMsg).noquote() << statementForLog(statement, params);
    // Without the directory the message is still shown, without a name.
    const bool read = dbRead(statement, params) == 0;
    if (!read)
        qCDebug(lcMsg).noquote() << "CVoyantaMsgManage::selMsgFromDBforId-->> <iconListcmdread> msg from db false!!!";
    const int rows = read ? dbRows() : 0;
    qCDebug(lcMsg).noquote() << "mDB's row:" << rows;
    // The cells used are id, nick and icon path of the first data row, which starts at cell
    // dbColumns(). Any further rows for the same id are ignored.
    if (rows >= 1 && dbColumns() >= 3) {
        const int columns = dbColumns();
        msg->setUser_name(cellText(mDB->result, columns + 1));
        msg->setIcon_path(cellText(mDB->result, columns + 2));
    } else {
        msg->setIcon_path(QString(""));
        qCDebug(lcMsg).noquote() << "listUpdateRecv Error~";
    }
    qCDebug(lcMsg).noquote() << "listUpdate msg->IconPath:" << msg->getIcon_path();
    qCDebug(lcMsg).noquote() << "listUpdate msg->Msg_type:" << msg->getMsg_type();
    qCDebug(lcMsg).noquote() << "Group(ChatInteraction) or Friend(msg->userId)---->>>>>>>>>>>>>>>>>>>>"
                             << m_currentUserId;

    if (m_currentDialogId == QLatin1String(kChatListDialog)) {
        MsgListOfSelLastUpdate(msg);
        return encode(Placement::Placed);
    }
    if (m_currentDialogId == msg->getUser_id()) {
        MsgListOfUserIdUpdate(msg);
        return encode(Placement::Placed);
    }
    return encode(Placement::Free);
}

// Moves a conversation to the top by putting the new item in front and removing the older entry
// with the same id. The search starts at 1 so the new item does not find itself. It stops at the
// first match, which is enough because selMsgFromDB lists each conversation once.
void CVoyantaMsgManage::MsgListOfSelLastUpdate(CVoyantaMsg* msg)
{
    qCDebug(lcMsg).noquote()
        << "GroupList Updating------------------------------------------>m_MsgListOfSelLast.count1:"
        << m_MsgListOfSelLast.count();
    m_MsgListOfSelLast.insert(0, msg);
    qCDebug(lcMsg).noquote()
        << "GroupList Updating------------------------------------------>m_MsgListOfSelLast.count2:"
        << m_MsgListOfSelLast.count();
    for (int i = 1; i < m_MsgListOfSelLast.count(); ++i) {
        auto* entry = static_cast<CVoyantaMsg*>(m_MsgListOfSelLast.at(i));
        if (entry->getUser_id() == msg->getUser_id()) {
            m_MsgListOfSelLast.removeAt(i);
            entry->deleteLater(); // QML may still show the old entry
            break;
        }
    }
    qCDebug(lcMsg).noquote()
        << "GroupList Updating------------------------------------------>m_MsgListOfSelLast.count3:"
        << m_MsgListOfSelLast.count();
    auto* first = static_cast<CVoyantaMsg*>(m_MsgListOfSelLast.first());
    qCDebug(lcMsg).noquote() << first->getMsg_content() << first->getUser_id() << first->getMsg_type()
                             << first->getUser_Type();
}

void CVoyantaMsgManage::MsgListOfUserIdUpdate(CVoyantaMsg* msg)
{
    qCDebug(lcMsg).noquote() << "Friend List Updating------------------------------------------>";
    // Goes through the common method so that paging will leave the message out. The last() call
    // below needs a list that is not empty, which this append ensures.
    addedToOpenConversation(msg);
    qCDebug(lcMsg).noquote() << "CurrrentUserId's last Msg:"
                             << static_cast<CVoyantaMsg*>(m_MsgListOfUserId.last())->getMsg_content();
}

// Decides whether an incoming message shows its time, from the gap to the newest message of its
// conversation, either waiting in memory or stored. No earlier message, or a failed read, gives
// Shown.
QString CVoyantaMsgManage::displayTimeUpdate(QString id, QDateTime now)
{
    // A message of this conversation still waiting to be stored is newer
    // than any stored one.
    const QString waiting = pendingMessageDate(id);
    if (!waiting.isEmpty()) {
        const qint64 seconds = secondsFromStamp(waiting, now);
        qCDebug(lcMsg).noquote() << "MsgCome PrecDate (not stored yet)---------------------------->" << waiting;
        return encode(VoyantaCodes::displayTimeOf(seconds > kDisplayTimeSeconds));
    }
    const int rc =
        dbRead(QStringLiteral("select * from msgListTable where id=?1 order by msgdate desc,rowid desc limit 1"), {id});
    if (rc != 0)
        qCDebug(lcMsg).noquote()
            << QStringLiteral(
                   "SELECT TOP 1 FROM msgListTable WHERE id = '%1' ORDER BY DESC-->>read msg from db false!!!")
                   .arg(id);
    const int rows = rc == 0 ? dbRows() : 0;
    qCDebug(lcMsg).noquote() << QStringLiteral(
                                    "SELECT TOP 1 FROM msgListTable WHERE id = '%1' ORDER BY DESC-->>mDB->row = %2")
                                    .arg(id)
                                    .arg(rows);
    // The date is column 3 of the table, so at least four columns are needed. In a 12-column
    // result the first data row starts at cell 12 and its date is cell 15.
    if (rows >= 1 && dbColumns() >= 4) {
        const char* cell = mDB->result[dbColumns() + 3];
        const QString previous = cell ? QString::fromLatin1(cell) : QString();
        qCDebug(lcMsg).noquote() << "MsgCome PrecDate---------------------------->" << parseDate(previous).toString();
        qCDebug(lcMsg).noquote() << "MsgCome CurrDate---------------------------->" << now.toString();
        const qint64 seconds = secondsFromStamp(previous, now);
        // A negative gap, after the clock was set back, is not over the limit either and hides the
        // time.
        if (seconds > kDisplayTimeSeconds) {
            qCDebug(lcMsg).noquote() << "TimeCompare--------------------------------->300,DisplayTime set 1";
            return encode(DisplayTime::Shown);
        }
        qCDebug(lcMsg).noquote() << "TimeCompare--------------------------------->300,DisplayTime set 0";
        return encode(DisplayTime::Hidden);
    }
    qCDebug(lcMsg).noquote() << "TimeCompare------------------------------>there's no history message of USerId:" << id
                             << " DisplayTime set 1";
    return encode(DisplayTime::Shown);
}

// The counterpart of displayTimeUpdate for messages sent from the open conversation. It compares
// with the last item on screen instead of the table, and returns 1 when more than 300 seconds lie
// between them. An empty list gives 0.
int CVoyantaMsgManage::datetimeCompareForDialog(QString now)
{
    qCDebug(lcMsg).noquote() << "-------------datetimeCompareForDialog-----start-----------";
    if (m_MsgListOfUserId.isEmpty()) {
        qCDebug(lcMsg).noquote() << "----------datetimeCompareForDialog-----------------list null";
        return 0;
    }
    // The full stamp is compared, not getMsg_date, which holds text formatted for display.
    const QString last = static_cast<CVoyantaMsg*>(m_MsgListOfUserId.last())->getFulltime();
    qCDebug(lcMsg).noquote() << "-------------------curtime---------" << parseDate(now).toString();
    qCDebug(lcMsg).noquote() << "-------------------time------------" << parseDate(last).toString();
    if (secondsBetweenStamps(last, now) > kDisplayTimeSeconds) {
        qCDebug(lcMsg).noquote() << "------------------->300--------------";
        return 1;
    }
    qCDebug(lcMsg).noquote() << "-------------------<300-------------";
    return 0;
}

// Takes either the name of the conversation list or the id of the open conversation. With any
// other value, incoming messages are stored as unread and not placed in a list.
void CVoyantaMsgManage::setCurrentDialogId(QString id)
{
    m_currentDialogId = id;
}

QString CVoyantaMsgManage::getCurrentDialogId()
{
    return m_currentDialogId;
}

QList<QObject*> CVoyantaMsgManage::getAutoGroupListForUpdate()
{
    return m_MsgListOfSelLast;
}

void CVoyantaMsgManage::setCurrentYear(int year)
{
    m_currentYear = year;
}
void CVoyantaMsgManage::setCurrentMonth(int month)
{
    m_currentMonth = month;
}
void CVoyantaMsgManage::setCurrentDay(int day)
{
    m_currentDay = day;
}
void CVoyantaMsgManage::setCurrentHour(int hour)
{
    m_currentHour = hour;
}
void CVoyantaMsgManage::setCurrentMinute(int minute)
{
    m_currentMinute = minute;
}
void CVoyantaMsgManage::setCurrentSecond(int second)
{
    m_currentSecond = second;
}

// Builds a local time from the six values set one by one above. Out-of-range parts, such as month
// 13, give an invalid QDateTime. Messages are not stamped with it: receiving and sending take the
// system clock directly.
QDateTime CVoyantaMsgManage::getCurrentTime()
{
    const QDateTime current(QDate(m_currentYear, m_currentMonth, m_currentDay),
                            QTime(m_currentHour, m_currentMinute, m_currentSecond, 0), Qt::LocalTime);
    qCDebug(lcMsg).noquote() << "----------------***************currentdatetime************------------"
                             << current.toString();
    return current;
}

// ---- sending ------------------------------------------------------------------------

namespace {

// Target kind of the account client: 1 friend, 2 group, 0 refused (any
// other user type, the section header's included).
int targetKind(const QString& userType)
{
    // Works on the decoded type, and the callers give up on 0 before they make a key or a request.
    // There is no default branch, so a compiler can point out a user type added later that is not
    // handled here.
    switch (decode<UserType>(userType)) {
    case UserType::Friend: qCDebug(lcMsg).noquote() << "--------------USER---------------------"; return 1;
    case UserType::Group: qCDebug(lcMsg).noquote() << "--------------ORGANIZE---------------------"; return 2;
    case UserType::SectionHeader:
    case UserType::Unknown: break;
    }
    return 0;
}

// The conversation id as the client takes it: a 32-bit number, 0 when the
// text is not one.
int targetId(const QString& id)
{
    return id.toInt();
}

} // namespace

// Sends a new message to the current conversation: request first, then row, wait for the outcome,
// and item on screen. A refused type or request returns before anything is stored or shown, so the
// user sees no entry for it.
void CVoyantaMsgManage::sendToOpenConversation(app_net_t* net, MsgKind type, const QString& text, const QString& path,
                                               int seconds)
{
    const char* unvalidLine = "CVoyantaMsgManage :: sendMsgforTextRequest------unvalid type";
    const char* groupRefusal = "ORGANIZE send message request failed!!!!!!!!!";
    const char* friendRefusal = "USER send message request failed!!!!!!!!!";
    const char* statementLine = "CVoyantaMsgManage :: sendMsgforTextRequest--------------cmdSql---------->>";
    const char* insertFailed = "CVoyantaMsgManage::sendMsgforTextRequest-->>insert msg from db false!!!";
    if (type == MsgKind::Picture) {
        unvalidLine = "CVoyantaMsgManage :: sendMsgforImageRequest------unvalid type";
        groupRefusal = "ORGANIZE send  image message request failed!!!!!!!!!";
        friendRefusal = "USER send  image message request failed!!!!!!!!!";
        statementLine = "CVoyantaMsgManage :: sendMsgforImageRequest--------------cmdSql---------->>";
        insertFailed = "CVoyantaMsgManage::sendMsgforImageRequest-->>insert msg from db false!!!";
    } else if (type == MsgKind::Voice) {
        unvalidLine = "CVoyantaMsgManage :: sendMsgforSpeechRequest------unvalid type";
        statementLine = "CVoyantaMsgManage :: sendMsgforSpeechRequest--------------cmdSql---------->>";
        insertFailed = "CVoyantaMsgManage::sendMsgforSpeechRequest-->>insert msg from db false!!!";
    }

    const QDateTime sendTime = QDateTime::currentDateTime();
    const QString timeText = sendTime.toString(QString::fromLatin1(kDateFormat));
    // Has to be worked out before the new item is appended, because the comparison takes the last
    // item of the list and would otherwise meet the message itself.
    const QString displayFlag = encode(VoyantaCodes::displayTimeOf(datetimeCompareForDialog(timeText) != 0));
    // This replaces the play time held for forwarding, even if the send is refused below. A later
    // forward of a clip uses this value unless setForwardPlayTime is called first.
    if (type == MsgKind::Voice)
        m_forwardPlayTime = QString::number(seconds);

    const int kind = targetKind(m_currentUserType);
    if (kind == 0) {
        qCDebug(lcMsg).noquote() << unvalidLine;
        return;
    }
    const QString key = uniqueMsgKey(sendTime, m_currentUserType, m_currentUserId);
    if (type == MsgKind::Voice)
        qCDebug(lcMsg).noquote() << "--------------tmpIndex---------------------" << key;
    const int target = targetId(m_currentUserId);
    // Kept in a named variable so the bytes behind constData() live through the request. The same
    // key goes to the client, the row and the item, and updateMsgTblforResult uses it to match an
    // outcome to them.
    const QByteArray keyBytes = key.toLocal8Bit();
    // A picture's path goes as UTF-8, a clip's in the local encoding.
    const int rc = sendRequest(net, kind, target, type, text.toLocal8Bit(),
                               type == MsgKind::Picture ? path.toUtf8() : path.toLocal8Bit(), seconds, keyBytes);
    if (rc != 0) {
        qCDebug(lcMsg).noquote() << (kind == 2 ? groupRefusal : friendRefusal);
        return;
    }

    // For a clip the content column holds its length in seconds as text; resendMsg turns it back
    // into a number.
    QString content("");
    if (type == MsgKind::Text)
        content = text;
    else if (type == MsgKind::Voice)
        content = QString::number(seconds);
    const QVariantList params{key,
                              m_currentUserId,
                              encode(type),
                              timeText,
                              content,
                              type == MsgKind::Text ? QString("") : path,
                              encode(Direction::Sent),
                              encode(ReadState::Read),
                              QString(""),
                              QString(""),
                              encode(SendState::Sending),
                              displayFlag};
    qCDebug(lcMsg).noquote() << statementLine << statementForLog(QString::fromLatin1(kInsertMsg), params);
    // The request is out: the message is shown and stored, later if need be.
    if (!storeOrKeep(QString::fromLatin1(kInsertMsg), params))
        qCDebug(lcMsg).noquote() << insertFailed << "kept in memory";
    // Starts the wait only for a request the client accepted. Until an outcome or the timeout
    // arrives, both row and item show Sending.
    awaitSendOutcome(key);

    auto* msg = new CVoyantaMsg();
    msg->setIndex(key);
    msg->setUser_id(m_currentUserId);
    msg->setMsg_type(encode(type));
    msg->setMsg_date(timeFormatSwith(timeText, 0));
    if (type == MsgKind::Text)
        msg->setMsg_content(text);
    else if (type == MsgKind::Voice)
        msg->setMsg_content(m_forwardPlayTime);
    if (type != MsgKind::Text)
        msg->setFile_path(path);
    msg->setSndOrRcv(encode(Direction::Sent));
    msg->setDisplaytime(displayFlag);
    msg->setFulltime(timeText);
    msg->setSendStatus(encode(SendState::Sending));
    addedToOpenConversation(msg);
    emit sigAutoGrpMsgListForIdChanged();
}

void CVoyantaMsgManage::sendMsgforTextRequest(app_net_t* net, QString text)
{
    sendToOpenConversation(net, MsgKind::Text, text, QString(""), 0);
}

void CVoyantaMsgManage::sendMsgforImageRequest(app_net_t* net, QString path)
{
    sendToOpenConversation(net, MsgKind::Picture, QString(""), path, 0);
}

void CVoyantaMsgManage::sendMsgforSpeechRequest(app_net_t* net, QString path, int seconds)
{
    sendToOpenConversation(net, MsgKind::Voice, QString(""), path, seconds);
}

// Sends what setForwardMsg, setForwardType and setForwardPlayTime left behind, so these must be
// set first. The target comes from the arguments and need not be the open conversation.
void CVoyantaMsgManage::sendMsgforRequest_Forward(app_net_t* net, QString id, QString type)
{
    const QDateTime sendTime = QDateTime::currentDateTime();
    const QString timeText = sendTime.toString(QString::fromLatin1(kDateFormat));

    const int kind = targetKind(type);
    if (kind == 0) {
        qCDebug(lcMsg).noquote() << "CVoyantaMsgManage :: sendMsgforRequest_Forward------unvalid type";
        return;
    }
    const QString key = uniqueMsgKey(sendTime, type, id);
    const int target = targetId(id);
    const QByteArray keyBytes = key.toLocal8Bit();
    // One value serves as text and as path, since m_forwardMsg holds either depending on the kind,
    // and sendRequest reads only the one that fits.
    const QByteArray forward = m_forwardMsg.toLocal8Bit();
    const int playTime = m_forwardPlayTime.toInt();
    const MsgKind forwardKind = decode<MsgKind>(m_forwardType);
    // Forwarded, a picture's path too goes in the local encoding.
    const int rc = sendRequest(net, kind, target, forwardKind, forward, forward, playTime, keyBytes);
    // An unknown forward type also ends here, because sendRequest answers it with -1. The last
    // else branch below is therefore reached for pictures only.
    if (rc != 0) {
        qCDebug(lcMsg).noquote() << (kind == 2 ? "ORGANIZE send message request failed!!!!!!!!!"
                                               : "USER send message request failed!!!!!!!!!");
        return;
    }

    QString content("");
    QString filepath("");
    if (forwardKind == MsgKind::Text) {
        content = m_forwardMsg;
    } else if (forwardKind == MsgKind::Voice) {
        content = QString::number(playTime);
        filepath = m_forwardMsg;
    } else {
        filepath = m_forwardMsg;
    }
    const QVariantList params{key,         id,          encode(forwardKind),        timeText,
                              content,     filepath,    encode(Direction::Sent),    encode(ReadState::Read),
                              QString(""), QString(""), encode(SendState::Sending), encode(DisplayTime::Hidden)};
    qCDebug(lcMsg).noquote()
        << (forwardKind == MsgKind::Voice
                ? "CVoyantaMsgManage :: sendMsgSpeechforRequest_Forward--------------cmdSql---------->>"
                : "CVoyantaMsgManage :: sendMsgforRequest_Forward--------------cmdSql---------->>")
        << statementForLog(QString::fromLatin1(kInsertMsg), params);
    if (!storeOrKeep(QString::fromLatin1(kInsertMsg), params))
        qCDebug(lcMsg).noquote() << "CVoyantaMsgManage::sendMsgforRequest_Forward-->>insert msg from db false!!!"
                                 << "kept in memory";
    awaitSendOutcome(key);

    // For another conversation the row is enough; it is read when that conversation is opened.
    // Only a forward to the current one needs an item now.
    if (id != m_currentUserId)
        return;
    auto* msg = new CVoyantaMsg();
    msg->setIndex(key);
    msg->setUser_id(id);
    msg->setMsg_type(encode(forwardKind));
    msg->setMsg_date(timeFormatSwith(timeText, 0));
    // The item holds what its row holds: a delete finds the row by it.
    msg->setMsg_content(content);
    msg->setFile_path(filepath);
    msg->setSndOrRcv(encode(Direction::Sent));
    msg->setDisplaytime(encode(DisplayTime::Hidden));
    msg->setFulltime(timeText);
    msg->setSendStatus(encode(SendState::Sending));
    addedToOpenConversation(msg);
    emit sigAutoGrpMsgListForIdChanged();
}

// Records the outcome of a send, whether it comes from the service, from sendTimedOut or from a
// refusal in resendMsg. The row is updated first, and then the item on screen is brought into line
// with it.
void CVoyantaMsgManage::updateMsgTblforResult(QString key, VOYANTA_MSG_SEND_STAUS outcome)
{
    // Taken out before anything else, so the timer that is still running finds nothing to do when
    // it fires.
    m_awaitedKeys.remove(key);
    const QString state = encode(outcome == VOYANTA_MSG_SEND_SUCCESS ? SendState::Delivered : SendState::Failed);
    // Only a message still sending takes an outcome: one that already
    // failed (no answer in time, or before a restart) keeps its state.
    const QString statement = QStringLiteral(
        "update msgListTable set status=?1 where index_msg=?2 and status='1' and flag='0'");
    PendingWrite update;
    update.statement = statement;
    update.params = QVariantList{state, key};
    // Marks the kept write so that resendMsg can recognise the message as failed while its row
    // still says it is being sent.
    if (outcome != VOYANTA_MSG_SEND_SUCCESS)
        update.failedSend = key;
    qCDebug(lcMsg).noquote() << "CVoyantaMsgManage ::updateMsgTblforTextResult--------sql------------->>"
                             << statementForLog(statement, update.params);
    // Kept behind the message's own row when that is still waiting.
    const bool written = storeOrKeep(update);
    if (!written)
        qCDebug(lcMsg).noquote() << "CVoyantaMsgManage::updateMsgTblforTextResult-->>update  msg from db false!!!"
                                 << "kept in memory";
    const QString conversationId = keyConversationId(key);
    qCDebug(lcMsg).noquote() << "----------------------------------------------------------------" << conversationId;
    qCDebug(lcMsg).noquote() << "----------------------------------------------------------------" << m_currentUserId;
    if (conversationId != m_currentUserId)
        return;
    // The entry shows what its row holds now (the outcome, or the one it
    // had already).
    QString stored;
    // Before the write has reached the table, a read would return the old state, so the new one is
    // assumed. Otherwise the row is read back, since the update leaves a finished message
    // unchanged.
    if (!written)
        stored = state; // what the row takes once written, if it was still sending
    else if (dbRead(QStringLiteral("select status from msgListTable where index_msg=?1 and flag='0'"), {key}) == 0
             && dbRows() > 0)
        stored = cellText(mDB->result, dbColumns());
    // Runs from the newest item back and is skipped when no state is known. The direction is
    // checked too, because a received message may carry the same key.
    for (int i = m_MsgListOfUserId.count() - 1; i >= 0 && !stored.isEmpty(); --i) {
        auto* msg = static_cast<CVoyantaMsg*>(m_MsgListOfUserId.at(i));
        if (msg->getIndex() == key && decode<Direction>(msg->getSndOrRcv()) == Direction::Sent) {
            if (!written && decode<SendState>(msg->getSendStatus()) != SendState::Sending)
                break; // it had its outcome already
            msg->setSendStatus(stored);
            break;
        }
    }
    emit sigAutoGrpMsgListForIdChanged();
}

// True from awaitSendOutcome until updateMsgTblforResult has been called for the key, whether by
// an answer or by the timeout.
bool CVoyantaMsgManage::awaitingOutcome(const QString& key) const
{
    return m_awaitedKeys.contains(key);
}

// Builds the key from stamp, type and id. With type T and id 77, the first message of a second
// ends in T77, the next in T77#2. It may read the database, which replaces mDB->result, so callers
// must copy the cells they need beforehand.
QString CVoyantaMsgManage::uniqueMsgKey(const QDateTime& time, const QString& userType, const QString& id)
{
    // The first message of a second keeps the key as the service knows it
    // (time, type, id); a later one of the same conversation and second
    // gets "#2", "#3", ... after it, so that each outcome names exactly one
    // row. A key stored already (by a run before a restart), or waiting to
    // be stored while the database takes no writes, is passed over: the
    // car's clock set back and forward again comes to the same second anew.
    const QString second = time.toString(QString::fromLatin1(kDateFormat));
    // Counts are kept for the current second only, so the table does not grow. If the clock
    // returns to an earlier second, counting starts again at 1 and the checks below skip the keys
    // already used.
    if (second != m_keySecond) {
        m_keySecond = second;
        m_keysInSecond.clear();
    }
    // The key as the database will hold it: stored texts end at a NUL, and a
    // suffix after one would never reach the table (each candidate would then
    // look taken).
    const QString key0 = second + userType + id;
    // indexOf gives -1 when there is no NUL, and left(-1) returns the whole text, so an ordinary
    // key passes through unchanged.
    const QString base = key0.left(key0.indexOf(QChar(0)));
    int n = m_keysInSecond.value(base, 0);
    QString key;
    // The checks in memory come first, so the database is asked only about a key that passed them.
    // A read that fails counts as free, which lets sending go on while the database cannot be
    // read.
    do {
        ++n;
        key = n == 1 ? base : base + QLatin1Char(kKeySeparator) + QString::number(n);
    } while (n < kMaxKeysPerSecond
             && (m_awaitedKeys.contains(key) || messageInsertKept(key)
                 || (dbRead(QStringLiteral("select count(*) from msgListTable where index_msg=?1"), {key}) == 0
                     && dbRows() > 0 && cellText(mDB->result, dbColumns()) != QLatin1String("0"))));
    // The next message of this second continues from here: after #3 the search starts at #4.
    m_keysInSecond.insert(base, n);
    return key;
}

QString CVoyantaMsgManage::keyConversationId(const QString& key)
{
    // Skips 14 digits of stamp and one character of user type, then cuts off the number added by
    // uniqueMsgKey. A key ending in T77#2 gives 77.
    return key.mid(15).section(QLatin1Char(kKeySeparator), 0, 0);
}

void CVoyantaMsgManage::awaitSendOutcome(const QString& key)
{
    // VOYANTA_SEND_TIMEOUT_MS shortens the wait (tests, the simulator).
    const int timeoutMs = VoyantaSettings::sendTimeoutMs();
    m_awaitedKeys.insert(key);
    // The timer is never cancelled; sendTimedOut checks whether the key is still awaited. With
    // this object as context, Qt drops the call if the manager is destroyed first. The key is
    // captured by value because the reference would not last that long.
    QTimer::singleShot(timeoutMs, this, [this, key]() { sendTimedOut(key); });
}

void CVoyantaMsgManage::sendTimedOut(const QString& key)
{
    if (!m_awaitedKeys.contains(key))
        return; // its outcome came in time
    qCDebug(lcMsg).noquote() << "CVoyantaMsgManage::sendTimedOut-->>no outcome for" << key
                             << "in time, failed false!!!";
    // Goes the same way as a failed answer, which also takes the key out of the set. An answer
    // arriving later no longer changes the row, since that update requires a message still
    // sending.
    updateMsgTblforResult(key, VOYANTA_MSG_SEND_FAILED);
}

void CVoyantaMsgManage::failUnfinishedSends()
{
    // No answer reaches a message sent before the head unit went off. A
    // database held elsewhere (or not open yet) takes it later, before any
    // write of this run: every later write is kept behind it.
    PendingWrite write;
    // There is no condition on the key, so every sent row still marked as sending is failed. It
    // therefore has to run before this run sends anything, or its own messages would be hit too.
    write.statement = QStringLiteral("update msgListTable set status='2' where status='1' and flag='0'");
    write.unfinishedSends = true;
    if (!storeOrKeep(write))
        qCDebug(lcMsg).noquote() << "CVoyantaMsgManage::failUnfinishedSends-->>update msg from db false!!!"
                                 << "kept in memory";
}

// Sends a failed message again as a new one: new key, new time, and a new row replacing the old.
// Returns 0 when the client accepted the request and 1 otherwise. After an immediate refusal the
// message has already moved and is marked failed under its new key.
int CVoyantaMsgManage::resendMsg(app_net_t* net, QString key)
{
    // A failed message of ours; while the start's failing of what an earlier
    // run left sending waits in memory, or the failing of this one (its
    // answer failed or did not come in time while the database took no
    // writes), a row still sending counts as failed too.
    const QString pick = QStringLiteral(
        "select rowid,index_msg,id,type,msgdate,ifnull(content,''),ifnull(filepath,''),flag,unread,fromid,"
        "fromicon,status,displaytime from msgListTable where index_msg=?1 and flag='0' and "
        "(status='2' or (status='1' and ?2='1')) order by rowid limit 1");
    // ?2 widens the look-up: with 1 a row still marked as sending is accepted as well, with 0 only
    // one already marked as failed.
    const QVariantList pickParams{key, unfinishedSendsKept() || sendFailureKept(key) ? QStringLiteral("1")
                                                                                     : QStringLiteral("0")};
    if (dbRead(pick, pickParams) != 0 || dbRows() < 1 || dbColumns() < 13) {
        qCDebug(lcMsg).noquote() << "CVoyantaMsgManage::resendMsg-->>no failed message" << key << ", nothing sent";
        return 1;
    }
    // Start of the first data row. With 13 columns the rowid is cell 13 and the table's own
    // columns are cells 14 to 25.
    const int c = dbColumns();
    const QString rowid = cellText(mDB->result, c + 0);
    // Copied out now because uniqueMsgKey below reads the database again and replaces the result.
    // Entry 0 is the key, 1 the id, 2 the kind, 3 the time, 4 the content, 5 the path, 10 the
    // status and 11 the time flag.
    QVariantList row; // the 12 columns in table order
    for (int i = 1; i <= 12; ++i)
        row.append(cellText(mDB->result, c + i));
    // Until a kept rewrite is written, the old row still looks failed in the table. Without this
    // check a second tap would send the message twice.
    for (const PendingWrite& write : qAsConst(m_pendingWrites)) {
        if (write.replacedRow == rowid) {
            // Its rewrite waits for the database: it was sent again already.
            qCDebug(lcMsg).noquote() << "CVoyantaMsgManage::resendMsg-->>" << key
                                     << "is being sent again already, nothing sent";
            return 1;
        }
    }
    const QString id = row.at(1).toString();
    const MsgKind msgKind = decode<MsgKind>(row.at(2).toString());
    const QString content = row.at(4).toString();
    const QString path = row.at(5).toString();
    // The table has no column for the user type, so it is taken from the key, right after the 14
    // digits of the stamp.
    const QString userType = key.mid(14, 1);

    const int kind = targetKind(userType);
    if (kind == 0) {
        qCDebug(lcMsg).noquote() << "CVoyantaMsgManage::resendMsg------unvalid type" << userType;
        return 1;
    }
    const QDateTime sendTime = QDateTime::currentDateTime();
    const QString timeText = sendTime.toString(QString::fromLatin1(kDateFormat));
    const QString newKey = uniqueMsgKey(sendTime, userType, id);

    // It moves to the end of its conversation: its time is now the sending.
    CVoyantaMsg* shown = nullptr;
    for (int i = 0; id == m_currentUserId && i < m_MsgListOfUserId.count() && !shown; ++i) {
        auto* msg = static_cast<CVoyantaMsg*>(m_MsgListOfUserId.at(i));
        // A received twin of the same second may carry the same key.
        if (msg->getIndex() == key && decode<Direction>(msg->getSndOrRcv()) == Direction::Sent)
            shown = msg;
    }
    // Removed from the list but not deleted; it is appended again below. This has to precede the
    // time comparison, which would otherwise measure against the message's own old time if it was
    // the last one. No return may be added in between, or the item would be lost.
    if (shown)
        m_MsgListOfUserId.removeOne(shown);
    // A message that is not on screen has no neighbour to compare with and gets Hidden.
    const QString displayFlag = encode(VoyantaCodes::displayTimeOf(shown && datetimeCompareForDialog(timeText) != 0));
    // A row of its own after every other, in place of the old one, written
    // (or kept, in order) before the request goes out: whenever the answer
    // comes, its row is there under the new key.
    row[0] = newKey;
    row[3] = timeText;
    row[10] = encode(SendState::Sending);
    row[11] = displayFlag;
    qCDebug(lcMsg).noquote() << "CVoyantaMsgManage::resendMsg--------------cmdSql---------->>"
                             << statementForLog(QString::fromLatin1(kInsertMsg), row);
    PendingWrite rewrite;
    rewrite.statement = QString::fromLatin1(kInsertMsg);
    rewrite.params = row;
    // The deletion of the old row travels with the insert, so the two are kept together when the
    // database takes no write. The new row gets its own rowid, which places it after older rows of
    // the same second.
    rewrite.following = QStringList{sqlText(QStringLiteral("delete from msgListTable where rowid=?1"), {rowid})};
    rewrite.replacedRow = rowid;
    if (!storeOrKeep(rewrite))
        qCDebug(lcMsg).noquote() << "CVoyantaMsgManage::resendMsg-->>update msg from db false!!! kept in memory";
    if (shown) {
        shown->setIndex(newKey);
        shown->setFulltime(timeText);
        shown->setMsg_date(timeFormatSwith(timeText, 0));
        shown->setDisplaytime(displayFlag);
        shown->setSendStatus(encode(SendState::Sending));
        // Registers the new key with the paging list, so the rewritten row is not read in a second
        // time by loadMoreMsg.
        addedToOpenConversation(shown);
        emit sigAutoGrpMsgListForIdChanged();
    }

    const QByteArray keyBytes = newKey.toLocal8Bit();
    // For a clip the content is its length in seconds. For other kinds the number means nothing
    // and sendRequest does not use it.
    const int rc = sendRequest(net, kind, targetId(id), msgKind, content.toLocal8Bit(),
                               msgKind == MsgKind::Picture ? path.toUtf8() : path.toLocal8Bit(), content.toInt(),
                               keyBytes);
    if (rc != 0) {
        qCDebug(lcMsg).noquote() << (kind == 2 ? "ORGANIZE send message request failed!!!!!!!!!"
                                               : "USER send message request failed!!!!!!!!!");
        // Refused at once: failed again, at its new place.
        updateMsgTblforResult(newKey, VOYANTA_MSG_SEND_FAILED);
        return 1;
    }
    // The wait starts only after the client accepted the request. The new key also keeps any timer
    // still running for the old one from touching this attempt.
    awaitSendOutcome(newKey);
    return 0;
}

// Holds the text itself for a text message and the file path for a clip or picture; m_forwardType
// decides which.
void CVoyantaMsgManage::setForwardMsg(QString msg)
{
    qCDebug(lcMsg).noquote() << "----------forwardMsg----111111----" << msg;
    m_forwardMsg = msg;
}

void CVoyantaMsgManage::setForwardType(QString type)
{
    m_forwardType = type;
}

// Seconds as text. sendMsgforRequest_Forward converts them with toInt, so text that is not a
// number becomes 0.
void CVoyantaMsgManage::setForwardPlayTime(QString playtime)
{
    qCDebug(lcMsg).noquote() << "----------setForwardPlayTime----111111----" << playtime;
    m_forwardPlayTime = playtime;
}
