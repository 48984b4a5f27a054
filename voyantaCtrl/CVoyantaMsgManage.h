// Message manager: owns the local message database and the chat, directory
// and contacts lists that the HMI shows. One instance per process, used on
// the HMI thread only.
//
// The definitions are split by area: CVoyantaMsgManage.cpp (life cycle,
// tables, statements, row decoders, dates), CVoyantaMsgManageChat.cpp
// (conversation lists, incoming and outgoing messages),
// CVoyantaMsgManageDirectory.cpp (friends and groups), and
// CVoyantaMsgManageContacts.cpp (phone contacts and SMS).
#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include "VoyantaCodes.h"
#include "app_net.h"
#include "qor.h"

class CVoyantaMsg;
class CVoyantaMyList;

// Outcome of a sent message, as its send result reports it.
enum VOYANTA_MSG_SEND_STAUS {
    VOYANTA_MSG_SEND_SUCCESS = 0,
    VOYANTA_MSG_SEND_FAILED = 1,
};

class CVoyantaMsgManage : public QObject
{
    Q_OBJECT
public:
    static CVoyantaMsgManage* instance();
    static void destroyInstance();

    // ---- database, decoders and dates (CVoyantaMsgManage.cpp) ----
    bool creatMsgTableIfNoHave();
    bool compareDate(QString& date);
    QString timeFormatSwith(QString date, int type);
    CVoyantaMsg* getMsgFromSqlResult(char** result, int start);
    CVoyantaMsg* getMsgforFriendFromSqlResult(char** result, int start);
    CVoyantaMsg* getMsgforGroupFromSqlResult(char** result, int start);

    // ---- conversation lists (CVoyantaMsgManageChat.cpp) ----
    QList<QObject*> selMsgFromDB();
    int selMsgFromDBforFriend(QString id);
    int selMsgFromDBforGroup(QString id);
    int loadMoreMsgforFriend();
    int loadMoreMsgforGroup();
    int cleanAllMessage();
    int deleteMsgListForId(int index, QString id);
    int deleteMsgListForOne(QString dbIndex, int listIndex);
    void updateMsgTblforReaded(QString id);
    void cleanMsgListOfUserId();
    int getMsgListOfSelLastCount();
    QList<QObject*> getMsgFromDBfoId();
    int getMsgFromDBfoId_count();
    void setMsglistOfUseridIndex(QString dbIndex, int listIndex);
    void getMsglistOfUseridIndex(QString& dbIndex, int& listIndex);

    // ---- open conversation ----
    void setCurrentUseId(QString id);
    QString getCurrentUserId();
    void setCurrentUsername(QString name);
    QString getCurrentUsername();
    void setCurrentUsertype(QString type);
    QString getCurrentUsertype();

    // ---- incoming messages (CVoyantaMsgManageChat.cpp) ----
    void MsgRecv(app_net_mqtt_callback_message_id id, void* data);
    QString listUpdate(CVoyantaMsg* msg);
    void MsgListOfSelLastUpdate(CVoyantaMsg* msg);
    void MsgListOfUserIdUpdate(CVoyantaMsg* msg);
    QString displayTimeUpdate(QString id, QDateTime now);
    int datetimeCompareForDialog(QString now);
    void setCurrentDialogId(QString id);
    QString getCurrentDialogId();
    QList<QObject*> getAutoGroupListForUpdate();
    void setCurrentYear(int year);
    void setCurrentMonth(int month);
    void setCurrentDay(int day);
    void setCurrentHour(int hour);
    void setCurrentMinute(int minute);
    void setCurrentSecond(int second);
    QDateTime getCurrentTime();
    // The conversation a chat push belongs to (sender or group; "" when the
    // record has no such slot).
    static QString chatPushConversationId(app_net_mqtt_callback_message_id id, const void* data);

    // ---- outgoing messages (CVoyantaMsgManageChat.cpp) ----
    void sendMsgforTextRequest(app_net_t* net, QString text);
    void sendMsgforImageRequest(app_net_t* net, QString path);
    void sendMsgforSpeechRequest(app_net_t* net, QString path, int seconds);
    void sendMsgforRequest_Forward(app_net_t* net, QString id, QString type);
    void updateMsgTblforResult(QString key, VOYANTA_MSG_SEND_STAUS outcome);
    // Sends a failed message of ours again under a new key; it moves to the
    // end of its conversation. 0 when the request was made, 1 otherwise.
    int resendMsg(app_net_t* net, QString key);
    // True while the sent message with this key waits for its outcome.
    bool awaitingOutcome(const QString& key) const;
    void setForwardMsg(QString msg);
    void setForwardType(QString type);
    void setForwardPlayTime(QString playtime);

    // ---- friends and groups directory (CVoyantaMsgManageDirectory.cpp) ----
    // 0 when the client took the request (its answer will come).
    int Appnet_Organization_Request(app_net_t* net);
    int Appnet_Friend_Member_Request(app_net_t* net);
    int getOrganizationList(app_net_organization_list* list);
    int getFriendList(app_net_friend_list* list);
    // A refresh that ends without a friend list: the groups it fetched are
    // dropped and the list is rebuilt from the table as it stands (0, or
    // the store's error code as selUserMyList gives it).
    int dropDirectoryRefresh();
    int selUserMyList();
    CVoyantaMyList* getMyListFromSqlResult(char** results, int index);
    QList<QObject*> getMyList();
    QString hanzitopinyin(QString text);
    // The isletter column: "1" when the pinyin begins with an ASCII letter, else "0".
    static QString letterFlag(const QString& pinyin);
    // 0 to 25 for a pinyin that begins with "a" to "z" in either case (as
    // the store's like matches a letter), -1 otherwise.
    static int letterSection(const char* pinyin);
    void deleteAllMyList();

    // ---- contacts and SMS (CVoyantaMsgManageContacts.cpp) ----
    // The two list models are the manager's own children, made on first
    // use and refilled in place: the controller shows them, never owns them.
    class CListModel* contactsModel();
    class CListModel* contactsMsgModel();
    // Phone contacts (contactsListTable): name and phone per item.
    // Appends the table's contacts by initial letter, "a" to "z", then the rest.
    class CListModel* selectContactsFromDB();
    class CListItem* getContactFromSql(char** results, int index);
    // Replaces every contact by these (id, uid, name, phone, userid, isuser,
    // pinyin each) in one transaction; 1 and the old contacts kept on failure.
    int replaceContactsList(const QList<QStringList>& contacts);
    // First row of a section of the last selectContactsFromDB: initial index
    // 0 "#", 1 "A" ... 26 "Z"; -1 when the section had no row.
    int contactsSectionRow(int initialIndex) const;
    // SMS records (contactsMsgListTable).
    QString getVoyantaMsgContactUserid(QString phone);
    void getMsgCurrentUserid(QString& userid);
    void insertContactsMsgList(QString userid, QString phone, QString content, QString status);
    // Conversation list: phone, name and date per item.
    class CListModel* selectContactsMsgFromDB();
    class CListItem* getContactMsgFromSql(char** results, int index);
    QList<QObject*> selectContactsMsgDiaListFromDB();
    class CVoyantaContactsDiaMsg* getContactMsgDiaFromSql(char** results, int index);
    int getContactsMsgListOfSelLastCount();
    void clearAllMsg();
    void deleteContactsMsgForOne(QString& phone);
    int cleanContactsandMsgAll();
    // ---- end of contacts and SMS ----

    // Runs the statements in one transaction (BEGIN IMMEDIATE ... COMMIT);
    // on the first failure everything is rolled back. 0 on success, 1 when a
    // statement failed, kNotTaken when the database took no transaction now
    // (its write lock held elsewhere, a read-only or full file).
    static const int kNotTaken = 2;
    int writeInTransaction(const QStringList& statements);

    // ---- one user's data (CVoyantaMsgManage.cpp) ----
    // Empties the four tables of a user in one transaction; 0 on success.
    int cleanUserTables();
    // Empties every list and model the manager holds for the HMI and forgets
    // the open conversation and contact.
    void forgetUserLists();

    // ---- storage (CVoyantaMsgManageStorage.cpp) ----
    // Chats, directory, contacts and SMS deleted in one transaction. When the
    // database refuses it, the cleaning is kept and run again from the retry
    // timer (sigCleaningDone when it is through); 0 when done now.
    int cleanAllUserData();
    // Writes (and a cleaning) kept in memory because the database refused them.
    int pendingWriteCount() const;
    bool isStorageFailing() const;
    // Where a file that was not a database was moved; empty when none was.
    QString databaseKeptAside() const;

signals:
    void sigMyListChanged();
    void sigAutoGrpMsgListForIdChanged();
    // The database refuses writes (messages are kept in memory and written
    // again from a timer), or takes them again.
    void sigStorageFailing(bool failing);
    // The database file was not a database: moved to `aside`, a new one made.
    void sigDatabaseKeptAside(QString aside);
    void sigCleaningDone();

private:
    CVoyantaMsgManage();
    ~CVoyantaMsgManage() override;

    // ---- statement helpers (CVoyantaMsgManage.cpp) ----
    // Every outside value is a parameter (?1, ?2, ...) of the statement, put
    // in as a quoted literal; an invalid QVariant is SQL NULL. Fixed
    // statements go as they stand. A statement whose parameters do not match
    // is not run (-1).
    int dbRead(const QString& statement, const QVariantList& params = QVariantList());
    // The statement reads one of the tables of the user's data.
    static bool readsUserTables(const QString& statement);
    int dbWrite(const QString& statement, const QVariantList& params = QVariantList());
    // Row count and column count of the last successful read (0 after a failure).
    int dbRows() const;
    int dbColumns() const;
    // Result cell as text: a null cell, a cell outside the result or a null
    // table reads as empty; malformed UTF-8 becomes replacement characters.
    static QString cellText(char** result, int index);
    // Statement text with its values, for the log.
    static QString statementForLog(const QString& statement, const QVariantList& params);
    // The send state a stored row shows: "1" of a message of ours is "2"
    // while the start's failing of earlier runs' sends waits (a read that
    // made the kept writes has made that failing too).
    QString shownSendStatus(const QString& status, const QString& flag) const;
    // New item with the cells every message row decoder sets first.
    CVoyantaMsg* decodeMsgRow(char** result, int start);
    // Display text of a stored "yyyyMMddhhmmss" date (today: "hh:mm").
    QString displayDate(QString date);
    // Frees list items that QML may still hold from its last copy.
    // Builds and sends one message to the open conversation.
    void sendToOpenConversation(app_net_t* net, VoyantaCodes::MsgKind type, const QString& text, const QString& path,
                                int seconds);
    int loadMoreMsg(bool friendConversation);
    // Where the open conversation's pages go on: below the oldest row its
    // reads gave, in the order they read in (time, then rowid), leaving out
    // the messages added to it since by their keys (the keys of one run are
    // its own): a message whose time lies before the oldest read one (the
    // clock set back) is shown once, and none is passed over.
    struct PageCursor {
        bool set = false;
        QString date;
        bool undated = false;
        QString rowid;
        QStringList added;
    };
    // The cursor moves to this row of the last read; its last two columns
    // are the rowid and whether msgdate is null.
    void movePageCursor(int row);
    void addedToOpenConversation(CVoyantaMsg* msg);
    // A message key no stored or waiting message has: time text, type and
    // id, with "#n" after them for the n-th of one conversation in a second.
    QString uniqueMsgKey(const QDateTime& time, const QString& userType, const QString& id);
    // The conversation id of a key (characters 15 on, without a "#n").
    static QString keyConversationId(const QString& key);
    // Starts the wait for the outcome of a sent message.
    void awaitSendOutcome(const QString& key);
    // A sent message still without outcome when its wait ends has failed.
    void sendTimedOut(const QString& key);
    // Rows left "sending" by an earlier run can no longer get an outcome.
    void failUnfinishedSends();
    // Statement text with each ?N replaced by its value as an SQL literal
    // (voyantaSqlBind); empty when the parameters do not match.
    static QString sqlText(const QString& statement, const QVariantList& params);
    int openConversation(const QString& id, bool friendConversation);
    // The open conversation's message with this key, preferably the one at
    // listIndex (rows stored before keys were unique may share one).
    CVoyantaMsg* openMessage(const QString& dbIndex, int listIndex) const;

    // ---- storage (CVoyantaMsgManageStorage.cpp) ----
    // VOYANTA_STORAGE_RETRY_MS (default 2000): pause between attempts on a
    // database that refused a write or could not be opened.
    static int storageRetryMs();
    // VOYANTA_DB_BUSY_MS (default 40): longest wait on a lock held elsewhere.
    static int databaseBusyMs();
    bool databaseUsable();
    bool openDatabase();
    void releaseDatabase();
    bool keepAsideIfNotDatabase();
    // Writes now, or keeps the write for the retry timer when the database
    // refuses it (or earlier writes are still waiting). True when written now.
    bool storeOrKeep(const QString& statement, const QVariantList& params);
    void setStorageFailing(bool failing);
    void retryStorage();
    // Before a list read: kept writes the database takes now (no waiting on
    // a lock) go in first.
    void writeKeptBeforeRead();
    // A read of the messages of a conversation (statements naming
    // msgListTable and iconListTable, as the open conversation and its pages
    // read them) that shows them as they are once the kept writes (and a
    // kept cleaning) are in: while such writes wait, the conversation's rows
    // and the directory are copied to tables of this connection's own, the
    // waiting writes are made there in their order and the statement reads
    // them. As dbRead otherwise.
    int readMessages(const QString& statement, const QVariantList& params, const QString& conversationId);
    // A kept delete removes every stored row of the conversation.
    bool keptDeleteRemoves(const QString& conversationId) const;
    // Takes from the conversation list each conversation that kept deletes
    // of single messages leave without a message: it is empty for the user
    // already.
    void dropConversationsEmptiedByKeptDeletes();
    // Date of the newest message of the conversation still waiting to be
    // stored; empty when none is.
    QString pendingMessageDate(const QString& conversationId) const;
    int runCleaning();
    // ---- schema (CVoyantaMsgManage.cpp) ----
    // Makes the four tables that are missing, in their order (false at the
    // first that cannot be made), and the indexes of the list reads.
    bool createMissingTables();
    // Runs the steps from the stored schema version (PRAGMA user_version)
    // to this code's; true when the database is at it, or at a version this
    // code does not know (opened as it is).
    bool upgradeSchema();
    // The stored schema version; false when it cannot be read.
    bool readSchemaVersion(int* version);
    // One step: `statements`, then the version it reaches, in one
    // transaction; the version stays where it was when any of it fails.
    bool runSchemaStep(int version, const QStringList& statements);
    bool upgradeToVersion1();
    // Makes the conversation list's summary table and its triggers when any
    // of them is missing; false when it could not.
    bool ensureConversationSummary();
    // The statements that delete the whole history with `statement` and
    // keep the summary true, for one transaction.
    QStringList wholeHistoryDeletion(const QString& statement) const;
    // The conversation list's statement: from the summary while it is kept.
    const char* conversationListStatement() const;

    // A write the database refused, kept for the retry timer: one statement,
    // or several in one transaction (the first, then `following`, bound).
    struct PendingWrite {
        QString statement;
        QVariantList params;
        QStringList following;
        // The row (rowid) a send again replaces; empty for other writes.
        QString replacedRow;
        // The key of the sent message this marks failed; empty for other writes.
        QString failedSend;
        // The start's failing of the messages an earlier run left sending.
        bool unfinishedSends = false;
        // A directory refresh: the directory list is read again once stored.
        bool directory = false;
        // A delete of messages: dropped, not kept, when it fails on a
        // database that takes writes.
        bool deletion = false;
        // A delete of every row of this conversation, or of every one.
        QString deletesConversation;
        // A delete of one message of this conversation.
        QString deletesFromConversation;
        bool deletesAll = false;
        // Every statement of it writes one of the tables a conversation's
        // reads name (messages, directory).
        bool writesShownTables() const;
        // "insert into msgListTable " and the like at the head of the text;
        // empty when it writes no such table.
        static QString shownTableHead(const QString& text);
        // An insert into msgListTable: its 12 values in table order.
        bool insertsMessage() const
        {
            return statement.startsWith(QLatin1String("insert into msgListTable")) && params.size() == 12;
        }
    };
    // A delete: made now when no write waits and the database takes it (0);
    // kept behind the waiting writes (it then finds the rows they store), or
    // when the database takes no write now (a lock held elsewhere), and made
    // when its turn comes (0); refused (1) when the database takes writes
    // but not this one, which no waiting mends. `now`, when given, is the
    // transaction that makes it now.
    int deleteNowOrKeep(PendingWrite write, const QStringList& now = QStringList());
    bool storeOrKeep(const PendingWrite& write);
    // Keeps the write for the retry timer, behind the others.
    void keepWrite(const PendingWrite& write);
    // 0 when the write (all of it) was made now; for a delete 1 when the
    // database took writes but not this one, else kNotTaken; any failure of
    // another write is kNotTaken.
    int writeNow(const PendingWrite& write);
    // Makes the first kept write, or drops a delete that fails for good;
    // false while the database refuses it.
    bool writeFirstKept();
    // Writes wait in memory (or the tables are not there yet): a later
    // write goes behind them.
    bool writesKept() const;
    // Rows of ours still "sending" in the table come from an earlier run
    // while the start's failing of them waits in memory.
    bool unfinishedSendsKept() const;
    // A kept insert of a message with this key waits (the messages of one
    // run have keys of their own).
    bool messageInsertKept(const QString& key) const;
    // A kept write marks the sent message with this key failed: its row
    // still says sending, the screen shows it failed.
    bool sendFailureKept(const QString& key) const;
    QList<PendingWrite> m_pendingWrites;
    class QTimer* m_storageRetry = nullptr;
    bool m_storageFailing = false;
    bool m_tablesReady = false;
    // The schema is at this code's version (or one it does not know).
    bool m_schemaCurrent = false;
    // The conversation summary exists and its triggers keep it.
    bool m_summaryReady = false;
    bool m_cleaningPending = false;
    // The last readMessages showed the kept writes made: a row still sending
    // is this run's, not one an earlier run left.
    bool m_readShowsKept = false;
    // A kept directory refresh went in: the list is read again once all are.
    bool m_directoryStored = false;
    QString m_databaseKeptAside;

    static CVoyantaMsgManage* s_instance;

    QString m_selMsgIndex;
    int m_selMsgListIndex = 0;
    // The message selected, by identity; disarmed once it is deleted.
    QPointer<CVoyantaMsg> m_selMsg;
    bool m_selMsgArmed = false;
    QList<QObject*> m_MsgListOfSelLast;
    QList<QObject*> m_MsgListOfUserId;
    PageCursor m_pageCursor;
    qor_db_t* mDB = nullptr;
    QString m_currentUserId;
    QString m_currentUserName;
    QString m_currentUserType;
    int m_currentYear = 0;
    int m_currentMonth = 0;
    int m_currentDay = 0;
    int m_currentHour = 0;
    int m_currentMinute = 0;
    int m_currentSecond = 0;
    QString m_forwardMsg;
    QString m_forwardType;
    QString m_currentDialogId;
    QString m_forwardPlayTime;
    // Keys of the sent messages waiting for their outcome, and per key of
    // the second m_keySecond the number of messages that took it.
    QSet<QString> m_awaitedKeys;
    QString m_keySecond;
    QHash<QString, int> m_keysInSecond;

    // Friends-and-groups directory, owned items.
    QList<QObject*> m_myList;
    // Group rows of the refresh under way, stored with its friends.
    QList<QVariantList> m_pendingGroups;
    bool m_groupsPending = false;

    // ---- private: contacts and SMS (CVoyantaMsgManageContacts.cpp) ----
    class CListModel* m_phoneListModel = nullptr;
    class CListModel* m_contactsMsgListModel = nullptr;
    // First model row of each initial section ("#" at 0), -1 when empty.
    int m_contactsSectionRow[27] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    QString m_currentPhoneNum;
    QString m_currentContactUserId;
    // Dialog view of the current phone number; owned items.
    QList<QObject*> m_ContactsDiaMsgList;
    // ---- end of private: contacts and SMS ----
};
