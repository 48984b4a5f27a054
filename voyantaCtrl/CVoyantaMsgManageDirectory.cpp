// Directory side of the message manager: the friends and groups of the
// signed-in user, stored in iconListTable and shown in sections.
#include "CVoyantaMsgManage.h"

#include <QSet>

#include <cstdlib>
#include <QVector>

#include "CVoyantaMyList.h"
#include "VoyantaItems.h"
#include "VoyantaLog.h"
#include "VoyantaNodeList.h"
#include "hz2py.h"

using VoyantaCodes::decode;
using VoyantaCodes::encode;
using VoyantaCodes::LetterFlag;
using VoyantaCodes::UserType;

namespace {

// selUserMyList reads this table with select * and by position, so the columns of the table have
// to stand in this same order.
const char kInsertIcon[] =
    "insert into iconListTable (id,name,nick,iconPath,usertype,nicksx,isletter) "
    "values(?1,?2,?3,?4,?5,?6,?7)";

// Text of a fixed-width field of a platform record: never read past the field.
template <size_t N>
QString fieldText(const char (&field)[N])
{
    // Stops at the terminator or at the end of the field, whichever comes first. A field of 4
    // bytes filled with "abcd" gives 4 characters without needing a terminator; "ab" followed by a
    // zero byte gives 2.
    return QString::fromUtf8(field, int(qstrnlen(field, N)));
}

CVoyantaMyList* headerItem(const QString& title)
{
    auto* item = new CVoyantaMyList();
    item->setUser_name(title);
    item->setUser_type(encode(UserType::SectionHeader));
    return item;
}

} // namespace

int CVoyantaMsgManage::Appnet_Organization_Request(app_net_t* net)
{
    releaseListItems(m_myList);
    emit sigMyListChanged();
    const int rc = app_net_organization_query(net);
    if (rc != 0) {
        qCDebug(lcMsg).noquote() << "Organization_Request---------------error------>>" << rc;
        dropDirectoryRefresh();
    }
    return rc;
}

int CVoyantaMsgManage::Appnet_Friend_Member_Request(app_net_t* net)
{
    const int rc = app_net_friend_member_query(net);
    if (rc != 0) {
        qCDebug(lcMsg).noquote() << "Friend_Member_Request---------------error------>>" << rc;
        dropDirectoryRefresh();
    }
    return rc;
}

int CVoyantaMsgManage::getOrganizationList(app_net_organization_list* list)
{
    qCDebug(lcMsg).noquote() << "getOrganizationList---------------------------------------->>start";
    releaseListItems(m_myList);
    // The groups wait for the friends: the table is replaced by both at
    // once, so a refresh that fails half-way keeps the last directory.
    m_pendingGroups.clear();
    m_groupsPending = true;
    QSet<qint32> seen;
    const bool ended = VoyantaNodeList::walk(list, [&](const app_net_organization_list* node) {
        if (seen.contains(node->id))
            return; // one row per group
        seen.insert(node->id);
        const QString name = fieldText(node->name);
        m_pendingGroups.append(QVariantList{QString::number(node->id), name, name, QString(""), encode(UserType::Group),
                                            QString(""), QString("")});
    });
    if (!ended)
        qCDebug(lcMsg).noquote() << "CVoyantaMsgManage :: GetOrganizationList-->>list leads back to a node, ended there"
                                 << "after" << seen.size() << "groups false";
    return 0;
}

int CVoyantaMsgManage::getFriendList(app_net_friend_list* list)
{
    qCDebug(lcMsg).noquote() << "getFriendList----------------------->>start<<--------------------";
    // With the groups of this refresh the whole table is replaced; without
    // them (their query failed) the friends only, the groups kept.
    QStringList statements;
    if (m_groupsPending) {
        statements << QStringLiteral("delete from iconListTable where 1=1 ");
        for (const QVariantList& group : qAsConst(m_pendingGroups)) {
            qCDebug(lcMsg).noquote() << statementForLog(QString::fromLatin1(kInsertIcon), group);
            statements << sqlText(QString::fromLatin1(kInsertIcon), group);
        }
    } else {
        statements << QStringLiteral("delete from iconListTable where usertype='1'");
    }
    m_pendingGroups.clear();
    m_groupsPending = false;

    QSet<qint32> seen;
    const bool ended = VoyantaNodeList::walk(list, [&](const app_net_friend_list* node) {
        if (seen.contains(node->id))
            return; // one row per friend
        seen.insert(node->id);
        const QString nick = fieldText(node->nick);
        const QString pinyin = hanzitopinyin(nick);
        const QString isletter = letterFlag(pinyin);
        const QVariantList params{QString::number(node->id),
                                  fieldText(node->name),
                                  nick,
                                  fieldText(node->icon_path),
                                  encode(UserType::Friend),
                                  pinyin,
                                  isletter};
        qCDebug(lcMsg).noquote() << statementForLog(QString::fromLatin1(kInsertIcon), params);
        statements << sqlText(QString::fromLatin1(kInsertIcon), params);
    });
    if (!ended)
        qCDebug(lcMsg).noquote() << "CVoyantaMsgManage :: getFriendList-->>list leads back to a node, ended there"
                                 << "after" << seen.size() << "friends false";
    // A database that refuses it keeps the refresh for later, as it keeps
    // messages: the list shows the last stored directory until then.
    PendingWrite refresh;
    refresh.statement = statements.first();
    refresh.following = statements.mid(1);
    refresh.directory = true;
    if (!storeOrKeep(refresh))
        qCDebug(lcMsg).noquote() << "CVoyantaMsgManage :: GetOrganizationList-->>write to db false, kept in memory";
    selUserMyList();
    qCDebug(lcMsg).noquote() << "getFriendList----------------------->>end<<--------------------";
    return 0;
}

int CVoyantaMsgManage::dropDirectoryRefresh()
{
    // The refresh did not complete: the table still holds the last good
    // directory, which the screen shows again.
    m_pendingGroups.clear();
    // Left set, the flag would make the next getFriendList delete the stored groups with nothing
    // to put in their place.
    m_groupsPending = false;
    return selUserMyList();
}

int CVoyantaMsgManage::selUserMyList()
{
    releaseListItems(m_myList);

    // One scan of the table, sorted into the sections here: the groups, the
    // friends by the letter their pinyin begins with (either case, as the
    // store's like matches it), then the friends flagged as no letter. Each
    // section keeps the store's row order.
    const int rc = dbRead(QStringLiteral("select * from iconListTable where usertype=3 or usertype=1"));
    if (rc != 0) {
        qCDebug(lcMsg).noquote() << "CVoyantaMsgManage::selUserMyList-->> false!!!";
        return rc;
    }
    const int rows = dbRows();
    const int columns = dbColumns();
    if (rows > 0 && columns < 7) {
        qCDebug(lcMsg).noquote() << "CVoyantaMsgManage::selUserMyList-->>unexpected column count" << columns
                                 << "false!!!";
    }
    enum { kGroups = 0, kFirstLetter = 1, kNoLetter = 27, kSections = 28 };
    QVector<QVector<int>> sections(kSections);
    for (int r = 1; r <= rows && columns >= 7; ++r) {
        const int start = r * columns;
        const UserType usertype = decode<UserType>(cellText(mDB->result, start + 4));
        const char* nicksx = mDB->result[start + 5];
        const LetterFlag isletter = decode<LetterFlag>(cellText(mDB->result, start + 6));
        if (usertype == UserType::Group) {
            sections[kGroups].push_back(start);
        } else if (isletter == LetterFlag::NoLetter) {
            sections[kNoLetter].push_back(start);
        } else if (isletter == LetterFlag::Letter && letterSection(nicksx) >= 0) {
            sections[int(kFirstLetter + letterSection(nicksx))].push_back(start);
        }
    }

    auto appendSection = [this](const QVector<int>& starts, const QString& title) {
        if (!starts.isEmpty())
            m_myList.append(headerItem(title));
        for (int start : starts)
            m_myList.append(getMyListFromSqlResult(mDB->result, start));
    };
    qCDebug(lcMsg).noquote() << QString::asprintf("CVoyantaMsgManage::selUserMyList-->>mDB->row  GROUP = %d",
                                                  int(sections[kGroups].size()));
    appendSection(sections[kGroups], QStringLiteral("Group"));
    for (char letter = 'a'; letter <= 'z'; ++letter) {
        const QVector<int>& section = sections[kFirstLetter + (letter - 'a')];
        qCDebug(lcMsg).noquote() << "CVoyantaMsgManage::selUserMyList-->>mDB->row FRIEND = " << int(section.size())
                                 << "---------" << QString(QLatin1Char(letter));
        appendSection(section, QString(QLatin1Char(letter)).toUpper());
    }
    qCDebug(lcMsg).noquote() << QString::asprintf(
        "CVoyantaMsgManage::selUserMyList-->>mDB->row FRIEND------teshuzifu = %d", int(sections[kNoLetter].size()));
    appendSection(sections[kNoLetter], QStringLiteral("#"));

    emit sigMyListChanged();
    return 0;
}

// The user name is filled from column 2, the nick; column 1, the name, is not used.
CVoyantaMyList* CVoyantaMsgManage::getMyListFromSqlResult(char** results, int index)
{
    auto* item = new CVoyantaMyList();
    item->setUser_id(cellText(results, index + 0));
    item->setUser_name(cellText(results, index + 2));
    item->setUser_type(cellText(results, index + 4));
    item->setIcon_path(cellText(results, index + 3));
    item->setNicksx(cellText(results, index + 5));
    return item;
}

QList<QObject*> CVoyantaMsgManage::getMyList()
{
    // The returned list is a copy, but its pointers are those of m_myList, so they must not be
    // used after the next refresh has released the items.
    return m_myList;
}

QString CVoyantaMsgManage::letterFlag(const QString& pinyin)
{
    // Judged on the first byte of the UTF-8 form of the first character.
    if (pinyin.isEmpty())
        return encode(LetterFlag::NoLetter);
    const QByteArray first = QString(pinyin.at(0)).toUtf8();
    const char c = first.isEmpty() ? '\0' : first.at(0);
    return encode(((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) ? LetterFlag::Letter : LetterFlag::NoLetter);
}

int CVoyantaMsgManage::letterSection(const char* pinyin)
{
    if (!pinyin)
        return -1;
    // Setting bit 0x20 turns a capital into its small letter: 'B' is 0x42 and becomes 0x62, 'b',
    // which gives 1. An empty text turns its end byte into a space and gives -1.
    const char first = char(pinyin[0] | 0x20); // ASCII letters only
    return first >= 'a' && first <= 'z' ? first - 'a' : -1;
}

QString CVoyantaMsgManage::hanzitopinyin(QString text)
{
    qCDebug(lcMsg).noquote() << "--------------CVoyantaMsgManage ::hanzitopinyin-----hanzi-----" << text;
    char** strings = nullptr;
    // Held in a variable of its own so that the bytes passed to hz2py stay valid during the call.
    const QByteArray utf8 = text.toUtf8();
    const int count = hz2py(utf8.constData(), &strings);
    QString result("");
    // Of several readings only the first is used. Without one the result is empty, which
    // letterFlag turns into "0", and the friend goes under "#".
    if (count > 0 && strings && strings[0])
        result = QString::fromUtf8(strings[0]);
    qCDebug(lcMsg).noquote() << "----------------------------------------------------result----" << result;
    // The result has its own copy of the text by now, so the strings and then their array can be
    // released. With a count of zero or less only the array is freed.
    if (strings) {
        for (int i = 0; i < count; ++i)
            free(strings[i]);
        free(strings);
    }
    return result;
}

void CVoyantaMsgManage::deleteAllMyList()
{
    // Only the table is emptied; m_myList keeps its entries until selUserMyList or a new request
    // releases them.
    if (dbWrite(QStringLiteral("delete from iconListTable where 1=1  ")) != 0)
        qCDebug(lcMsg).noquote() << "CVoyantaMsgManage::deleteAllMyList-->>delete table from db false!!!";
}
