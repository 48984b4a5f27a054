// Contacts side of the message manager: the phone contacts of the account
// (contactsListTable) shown by initial letter, and the SMS sent to them
// (contactsMsgListTable) with the conversation list and the dialog view.
#include "CVoyantaMsgManage.h"

#include <QDateTime>
#include <QSet>

#include <QVector>

#include "CListModel.h"
#include "CVoyantaContactsDiaMsg.h"
#include "VoyantaItems.h"
#include "VoyantaLog.h"

namespace {

// Fourteen digits with the largest unit first and the hour in 24-hour form, so comparing two dates
// as they stand puts them in time order. The max(date) and order by date in the queries below
// depend on this. Records of the same second compare equal, which is why those queries also use
// the rowid.
const char kDateFormat[] = "yyyyMMddhhmmss";

// The first seven placeholders follow the order of the fields in a contact of replaceContactsList;
// the eighth is computed there from the pinyin.
const char kInsertContact[] =
    "insert into contactsListTable (id,uid,name,phone,userid,isuser,pinyin,isletter) "
    "values(?1,?2,?3,?4,?5,?6,?7,?8)";
const char kInsertContactMsg[] =
    "insert into contactsMsgListTable (userid,name,phone,date,content,status) "
    "values(?1,?2,?3,?4,?5,?6)";
// One line per number that is still a contact: its latest record, the one
// stored last when several share the latest second (or the number belongs
// to more than one contact).
const char kConversationList[] =
    "select a.phone,a.name,a.date,max(a.rowid) from contactsMsgListTable a ,contactsListTable c inner join"
    "(select phone, max(date) as max_date from contactsMsgListTable a group by phone )b on "
    "a.date = b.max_date and a.phone=b.phone and a.phone=c.phone group by a.phone";
// The five newest records of one number, oldest first. Records of the same
// second keep the order in which they were stored.
const char kDialogList[] =
    "select date,content,status from "
    "(select rowid as seq,date,content,status from contactsMsgListTable where phone=?1 "
    "order by date desc, seq desc limit 5) "
    "order by date asc, seq asc";

// Also the bound contactsSectionRow checks against, so m_contactsSectionRow needs at least this
// many entries.
const int kInitialCount = 27; // "#", then "A" to "Z"

// The length handed over counts UTF-16 units, not bytes or visible characters: a character outside
// the basic plane counts as two.
void pushText(CListItem* item, const QString& text)
{
    item->pushData(DATA_TYPE_STRING, text.utf16(), text.size());
}

} // namespace

// ---- models ---------------------------------------------------------------------

CListModel* CVoyantaMsgManage::contactsModel()
{
    // Parented to the manager: QML never takes a model over.
    if (!m_phoneListModel)
        m_phoneListModel = new CListModel(2, this);
    // Created on the first call and the same object afterwards. Its 2 equals the number of texts
    // getContactFromSql pushes into an item, so change both together.
    return m_phoneListModel;
}

CListModel* CVoyantaMsgManage::contactsMsgModel()
{
    // The 3 matches the phone, name and date pushed by getContactMsgFromSql.
    if (!m_contactsMsgListModel)
        m_contactsMsgListModel = new CListModel(3, this);
    return m_contactsMsgListModel;
}

// ---- phone contacts -------------------------------------------------------------

int CVoyantaMsgManage::replaceContactsList(const QList<QStringList>& contacts)
{
    // While writes wait for the storage (a cleaning among them, perhaps) the
    // answer cannot replace the contacts: written before what waits, it would
    // be undone by it, or show the next user the previous one's.
    if (writesKept()) {
        qCDebug(lcMsg).noquote() << "CVoyantaMsgManage ::replaceContactsList-->>contacts kept, write false!!!";
        return 1;
    }
    QStringList statements{QStringLiteral("delete from contactsListTable where 1=1")};
    QSet<QString> seen;
    for (const QStringList& c : contacts) {
        // id, uid, name, phone, userid, isuser, pinyin; a contact listed
        // twice in one answer is stored once.
        const QString identity = c.value(0) + QLatin1Char('\n') + c.value(3);
        if (c.size() < 7 || seen.contains(identity))
            continue;
        seen.insert(identity);
        const QVariantList params{c.at(0), c.at(1), c.at(2), c.at(3), c.at(4), c.at(5), c.at(6), letterFlag(c.at(6))};
        statements << sqlText(QString::fromLatin1(kInsertContact), params);
    }
    if (writeInTransaction(statements) != 0) {
        qCDebug(lcMsg).noquote() << "CVoyantaMsgManage ::replaceContactsList-->>contacts kept, write false!!!";
        return 1;
    }
    return 0;
}

CListModel* CVoyantaMsgManage::selectContactsFromDB()
{
    CListModel* model = contactsModel();
    for (int& row : m_contactsSectionRow)
        row = -1;

    // One scan, sorted into the sections here: "a" to "z" by the first
    // letter of the pinyin (either case, as the store's like matches it),
    // then the contacts flagged as no letter; each in the store's row order.
    if (dbRead(QStringLiteral("select name,phone,pinyin,isletter from contactsListTable "
                              "where isletter='1' or isletter='0'"))
        != 0) {
        qCDebug(lcMsg).noquote() << "CVoyantaMsgManage::selectContactsFromDB-->>read msg from db false!!!";
        return model;
    }
    const int rows = dbRows();
    const int columns = dbColumns();
    if (rows > 0 && columns < 4) {
        qCDebug(lcMsg).noquote() << "CVoyantaMsgManage::selectContactsFromDB-->>unexpected column count" << columns
                                 << "false!!!";
        return model;
    }
    // Section 0 is the no-letter one, 1 to 26 the letters (the initial index).
    QVector<QVector<int>> sections(kInitialCount);
    for (int r = 1; r <= rows; ++r) {
        const int start = r * columns;
        const char* pinyin = mDB->result[start + 2];
        if (VoyantaCodes::decode<VoyantaCodes::LetterFlag>(cellText(mDB->result, start + 3))
            == VoyantaCodes::LetterFlag::NoLetter) {
            sections[0].push_back(start);
        } else if (letterSection(pinyin) >= 0) {
            sections[int(letterSection(pinyin) + 1)].push_back(start);
        }
    }
    auto appendSection = [this, model](const QVector<int>& starts, int initialIndex) {
        qCDebug(lcMsg).noquote() << QString::asprintf("CVoyantaMsgManage::selectContactsFromDB-->>mDB->row = %d",
                                                      int(starts.size()));
        if (!starts.isEmpty())
            m_contactsSectionRow[initialIndex] = model->count();
        for (int start : starts)
            model->addItem(getContactFromSql(mDB->result, start));
    };
    for (int initialIndex = 1; initialIndex < kInitialCount; ++initialIndex)
        appendSection(sections[initialIndex], initialIndex);
    appendSection(sections[0], 0);
    return model;
}

// The index is the position of the row's first cell, and the offsets follow the column order of
// the select in selectContactsFromDB. The pinyin and the flag behind them serve the sorting only.
CListItem* CVoyantaMsgManage::getContactFromSql(char** results, int index)
{
    auto* item = new CListItem();
    const QString name = cellText(results, index + 0);
    const QString phone = cellText(results, index + 1);
    qCDebug(lcMsg).noquote() << "CVoyantaMsgManage :: getContactFromSql---name=" << name;
    qCDebug(lcMsg).noquote() << "CVoyantaMsgManage :: getContactFromSql---phone=" << phone;
    pushText(item, name);
    pushText(item, phone);
    return item;
}

int CVoyantaMsgManage::contactsSectionRow(int initialIndex) const
{
    // An index out of range gets the same -1 as an initial without contacts, so a caller has one
    // case to handle.
    if (initialIndex < 0 || initialIndex >= kInitialCount)
        return -1;
    return m_contactsSectionRow[initialIndex];
}

// ---- SMS records ------------------------------------------------------------------

QString CVoyantaMsgManage::getVoyantaMsgContactUserid(QString phone)
{
    m_currentPhoneNum = phone;
    qCDebug(lcMsg).noquote() << "currentPhone---------->>" << phone;
    const int rc = dbRead(QStringLiteral("select userid from contactsListTable where phone=?1"), {phone});
    if (rc != 0)
        qCDebug(lcMsg).noquote() << "CVoyantaMsgManage -->>select  userid from db false!!!";
    const int rows = rc == 0 ? dbRows() : 0;
    qCDebug(lcMsg).noquote() << QString::asprintf("CVoyantaMsgManage :: getVoyantaMsgContactUserid---mDB->row = %d",
                                                  rows);
    m_currentContactUserId = (rows > 0 && dbColumns() > 0) ? cellText(mDB->result, dbColumns()) : QString("");
    qCDebug(lcMsg).noquote() << "-------------" << m_currentContactUserId;
    return m_currentContactUserId;
}

void CVoyantaMsgManage::getMsgCurrentUserid(QString& userid)
{
    // The id found by the last getVoyantaMsgContactUserid; empty if that found none.
    userid = m_currentContactUserId;
}

void CVoyantaMsgManage::insertContactsMsgList(QString userid, QString phone, QString content, QString status)
{
    const QString date = QDateTime::currentDateTime().toString(QString::fromLatin1(kDateFormat));
    if (phone.isEmpty()) {
        qCDebug(lcMsg).noquote() << "CVoyantaMsgManage ::insertcontactsMsgList-->>no phone number, nothing stored";
        return;
    }

    const int rc = dbRead(QStringLiteral("select name from contactsListTable where phone=?1"), {phone});
    if (rc != 0)
        qCDebug(lcMsg).noquote() << "CVoyantaMsgManage -->>select  namefrom db false!!!";
    const int rows = rc == 0 ? dbRows() : 0;
    qCDebug(lcMsg).noquote() << QString::asprintf("CVoyantaMsgManage :: getVoyantaMsgContactName---mDB->row = %d",
                                                  rows);
    const QString name = (rows > 0 && dbColumns() > 0) ? cellText(mDB->result, dbColumns()) : QString("");

    const QVariantList params{userid, name, phone, date, content, status};
    // An SMS record the database refuses now is kept and stored later.
    if (!storeOrKeep(QString::fromLatin1(kInsertContactMsg), params))
        qCDebug(lcMsg).noquote()
            << "CVoyantaMsgManage ::insertcontactsMsgList-->>insert contactsMsgList from db false!!! kept in memory";
}

CListModel* CVoyantaMsgManage::selectContactsMsgFromDB()
{
    CListModel* model = contactsMsgModel();
    if (dbRead(QString::fromLatin1(kConversationList)) != 0) {
        qCDebug(lcMsg).noquote() << "CVoyantaMsgManage::selectContactsMsgFromDB-->>read Contactsmsg from db false!!!";
        return model;
    }
    const int rows = dbRows();
    const int columns = dbColumns();
    qCDebug(lcMsg).noquote() << QString::asprintf("CVoyantaMsgManage::selectContactsMsgFromDB-->>mDB->row = %d", rows);
    if (rows > 0 && columns < 3) {
        qCDebug(lcMsg).noquote() << "CVoyantaMsgManage::selectContactsMsgFromDB-->>unexpected column count" << columns
                                 << "false!!!";
        return model;
    }
    for (int r = 1; r <= rows; ++r)
        model->addItem(getContactMsgFromSql(mDB->result, r * columns));
    return model;
}

// Phone first and then the name, the reverse of getContactFromSql; this follows the select in
// kConversationList.
CListItem* CVoyantaMsgManage::getContactMsgFromSql(char** results, int index)
{
    auto* item = new CListItem();
    const QString phone = cellText(results, index + 0);
    const QString name = cellText(results, index + 1);
    const QString date = cellText(results, index + 2);
    qCDebug(lcMsg).noquote() << "CVoyantaMsgManage :: getContactMsgFromSql---phone=" << phone;
    qCDebug(lcMsg).noquote() << "CVoyantaMsgManage :: getContactMsgFromSql---name=" << name;
    qCDebug(lcMsg).noquote() << "CVoyantaMsgManage :: getContactMsgFromSql---date=" << date;
    pushText(item, phone);
    pushText(item, name);
    pushText(item, date);
    return item;
}

QList<QObject*> CVoyantaMsgManage::selectContactsMsgDiaListFromDB()
{
    releaseListItems(m_ContactsDiaMsgList);
    if (dbRead(QString::fromLatin1(kDialogList), {m_currentPhoneNum}) != 0) {
        qCDebug(lcMsg).noquote()
            << "CVoyantaMsgManage::selectContactsMsgDiaListFromDB-->>read contactsMsgListTable from db false!!!";
        return m_ContactsDiaMsgList;
    }
    const int rows = dbRows();
    const int columns = dbColumns();
    qCDebug(lcMsg).noquote() << QString::asprintf("CVoyantaMsgManage::selectContactsMsgDiaListFromDB-->>mDB->row = %d",
                                                  rows);
    if (rows > 0 && columns < 3) {
        qCDebug(lcMsg).noquote() << "CVoyantaMsgManage::selectContactsMsgDiaListFromDB-->>unexpected column count"
                                 << columns << "false!!!";
        return m_ContactsDiaMsgList;
    }
    for (int r = 1; r <= rows; ++r)
        m_ContactsDiaMsgList.append(getContactMsgDiaFromSql(mDB->result, r * columns));
    return m_ContactsDiaMsgList;
}

CVoyantaContactsDiaMsg* CVoyantaMsgManage::getContactMsgDiaFromSql(char** results, int index)
{
    // The manager owns the items; the parent frees what is left at the end.
    auto* item = new CVoyantaContactsDiaMsg(this);
    item->setContactsDiaMsg_date(cellText(results, index + 0));
    item->setContactsDiaMsg_content(cellText(results, index + 1));
    item->setContactsDiaMsg_status(cellText(results, index + 2));
    return item;
}

int CVoyantaMsgManage::getContactsMsgListOfSelLastCount()
{
    // Asks the pointer and not contactsMsgModel(), so counting does not create the model; before
    // its first use the count is 0.
    return m_contactsMsgListModel ? m_contactsMsgListModel->rowCount() : 0;
}

void CVoyantaMsgManage::clearAllMsg()
{
    // Only the table is cleared here; conversation model and dialog list keep their items until
    // they are loaded again.
    if (dbWrite(QStringLiteral("delete from contactsMsgListTable where 1=1")) != 0)
        qCDebug(lcMsg).noquote() << "CVoyantaMsgManage::clearAllMsg-->>clear msg from db false!!!";
}

void CVoyantaMsgManage::deleteContactsMsgForOne(QString& phone)
{
    if (dbWrite(QStringLiteral("delete from contactsMsgListTable where phone=?1"), {phone}) != 0)
        qCDebug(lcMsg).noquote() << "CVoyantaMsgManage::deleteContactsMsgForOne-->>delete msg from db false!!!";
}

int CVoyantaMsgManage::cleanContactsandMsgAll()
{
    // The contacts go first: if that fails, the SMS records are left alone and the caller gets 1.
    // The result tells of the contacts delete only.
    if (dbWrite(QStringLiteral(" delete from contactsListTable where 1=1 ")) != 0) {
        qCDebug(lcMsg).noquote() << "CVoyantaMsgManage::cleanContactsandMsgAll-->>delete msg from db false!!!";
        return 1;
    }
    // The SMS records go only with their contacts.
    dbWrite(QStringLiteral("delete from contactsMsgListTable where 1=1 "));
    return 0;
}
