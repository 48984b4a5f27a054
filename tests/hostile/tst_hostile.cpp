// Hostile input: one table of texts (quotes, SQL, texts that form a valid
// statement when pasted into one, LIKE wildcards, NUL cut-offs, invalid
// UTF-8, emoji and right-to-left text, a megabyte, "../" and "/" in names,
// shell and printf syntax) fed through every field that reaches SQL, a
// configuration file, a command or a path. Each text is
// stored as the platform or the HMI handed it over (a C string ends at its
// NUL; invalid UTF-8 becomes U+FFFD) or cut to the field's documented bound,
// the tables stay intact, no file appears outside the root's own folders and
// no command runs with it.
#include <QtTest>

#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlContext>
#include <QQmlEngine>
#include <QUuid>

#include <glib.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "CVoyantaCtrl.h"
#include "CVoyantaImage.h"
#include "CVoyantaLib.h"
#include "SqliteReader.h"
#include "VoyantaGuardedMemory.h"
#include "VoyantaLogCapture.h"
#include "VoyantaSecrets.h"
#include "VoyantaControllerSuite.h"
#include "VoyantaTestHost.h"
#include "VoyantaTestRoot.h"
#include "sim/app_net_sim.h"
#include "sim/media_sim.h"
#include "sim/nettools_sim.h"
#include "sim/qor_sim.h"

namespace Net = VoyantaSim::Net;
using VoyantaTestHost::runOnPlatformThread;
using VoyantaTestHost::settle;
using VoyantaTestHost::spinUntil;

namespace {

const char kFriend[] = "10002";
// Value buffers of the configuration: 19 bytes and the terminator.
const int kConfigValueBytes = 19;
// The longest account name the list keeps whole (in parts of 19 bytes).
const int kAccountNameBytes = 64;
// A megabyte through every field takes its time.
const int kSettleMs = 20000;

// The text as a platform C string carries it: up to its first NUL, UTF-8
// decoded (invalid sequences become U+FFFD).
QString platformText(const QByteArray& raw)
{
    return QString::fromUtf8(raw.constData(), int(qstrnlen(raw.constData(), uint(raw.size()))));
}

// The text as QML hands it over: every byte, a NUL included.
QString hmiText(const QByteArray& raw)
{
    return QString::fromUtf8(raw.constData(), raw.size());
}

// At most `bytes` bytes of the UTF-8 of `text`, cut at a character boundary.
QString fitted(const QString& text, int bytes)
{
    const QByteArray utf8 = text.toUtf8();
    if (utf8.size() <= bytes)
        return text;
    int n = bytes;
    while (n > 0 && (uchar(utf8.at(n)) & 0xC0) == 0x80)
        --n;
    return QString::fromUtf8(utf8.left(n));
}

} // namespace

class tst_Hostile : public VoyantaControllerSuite
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    // SQL
    void chatPushes_data() { rows(); }
    void chatPushes();
    void sentMessages_data() { rows(); }
    void sentMessages();
    void forwardedMessages_data() { rows(); }
    void forwardedMessages();
    void conversationQueries_data() { rows(); }
    void conversationQueries();
    void directoryRecords_data() { rows(); }
    void directoryRecords();
    void contactsAndSms_data() { rows(); }
    void contactsAndSms();
    // configuration files
    void accountNames_data() { rows(); }
    void accountNames();
    void usageTexts_data() { rows(); }
    void usageTexts();
    void vehicleIdentity_data() { rows(); }
    void vehicleIdentity();
    // commands
    void gatewayTexts_data() { rows(); }
    void gatewayTexts();
    // paths
    void usbEntryNames_data() { rows(); }
    void usbEntryNames();
    // records from guarded memory
    void shortPushRecords_data();
    void shortPushRecords();
    void unterminatedFields();
    void loopingNodeLists();

private:
    void rows();
    QByteArray canaryCommand() const;
    QString dbPath() const { return m_root.filePath(QStringLiteral("/var/database/voyanta.db")); }
    QString cfgPath() const { return m_root.configFile(QStringLiteral("voyanta.cfg")); }
    void verifyTablesIntact();
    QVector<QStringList> query(const QString& sql, const QStringList& params = QStringList());

    // In every name that could be taken for a path: found anywhere but in
    // the picture folder, it escaped.
    const QString m_token = QStringLiteral("escape-") + QUuid::createUuid().toString(QUuid::Id128);
    QString m_canary;
    QByteArrayList m_texts; // the table, for the world records
    QString m_usbDir;
    bool m_directoryLoaded = false;
    bool m_contactsLoaded = false;
    int m_inputs = 0;
};

void tst_Hostile::rows()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QByteArray>("raw");
    for (int i = 0; i < m_texts.size(); ++i) {
        static const char* const names[] = {
            "double quotes",  "apostrophes",   "sql injection",  "sql union",        "like wildcards",
            "nul cut-off",    "invalid utf-8", "emoji",          "right-to-left",    "one megabyte",
            "parent folders", "absolute path", "shell syntax",   "printf formats",   "control chars",
            "group header",   "empty",         "or always true", "second statement", "backslashes",
        };
        QTest::newRow(names[i]) << i << m_texts.at(i);
    }
}

QByteArray tst_Hostile::canaryCommand() const
{
    const QByteArray canary = QFile::encodeName(m_canary);
    return "$(touch " + canary + ")`touch " + canary + "`;touch " + canary + "|touch " + canary + "&&x";
}

void tst_Hostile::initTestCase()
{
    QVERIFY(prepareSuite());
    m_canary = m_root.path() + QStringLiteral("/pwned-") + m_token;
    const QByteArray token = m_token.toUtf8();
    QByteArray megabyte;
    megabyte.reserve(1 << 20);
    while (megabyte.size() < (1 << 20))
        megabyte += "数据-data-'\"-";
    megabyte.truncate(1 << 20);
    m_texts = {
        "He said \"hello\" and \"\"bye\"\"",
        "O'Brien's car isn''t ' here",
        "x'); DROP TABLE msgListTable; --",
        "1' OR '1'='1' UNION SELECT * FROM iconListTable --",
        "100% _off_ %% \\% [a-z]*",
        QByteArray("before\0after", 12),
        "bad \xff\xfe \xc3\x28 \xed\xa0\x80 \xf0\x28\x8c\x28 end",
        "\xf0\x9f\x98\x80\xf0\x9f\x9a\x97\xf0\x9f\x92\xa8 \xe2\x9d\xa4\xef\xb8\x8f",
        "\xe2\x80\xae"
        "abc\xe2\x80\xac \xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7 \xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d",
        megabyte,
        "../../../../../../" + token + ".jpg",
        "/tmp/" + token + ".jpg",
        QByteArray(), // filled below: needs the canary
        "%s%s%n%x%d%1%2%%",
        "line1\nline2\r\n\ttab\x1b[31mred\x07",
        "x\n[LoginFailInfo]\nfailcount=99\nlocktime=29991231000000",
        "",
        // Texts that make a valid statement when pasted into one: caught
        // by every query, update and delete by an id or a text.
        "nobody' OR '1'='1",
        "x'); DELETE FROM msgListTable; --",
        "\\' OR 1=1 -- \\",
    };
    m_texts[12] = canaryCommand();

    VoyantaSim::Qor::setProcRunning(QStringLiteral("app-net"), true);

    // A world whose directory and contacts carry the table: friend and
    // group i, contact i.
    QJsonObject world = Net::world();
    QJsonArray accounts = world.value(QStringLiteral("accounts")).toArray();
    QJsonObject zhang = accounts.at(0).toObject();
    QJsonArray friends = zhang.value(QStringLiteral("friends")).toArray();
    QJsonArray groups;
    QJsonArray contacts;
    for (int i = 0; i < m_texts.size(); ++i) {
        const QString text = hmiText(m_texts.at(i));
        friends.append(QJsonObject{{"id", 40000 + i}, {"name", text}, {"nick", text}, {"icon", text}});
        groups.append(QJsonObject{{"id", 50000 + i}, {"name", text}});
        contacts.append(QJsonObject{{"id", 60000 + i},
                                    {"uid", 70000 + i},
                                    {"name", text},
                                    {"phone", QStringLiteral("1390000%1-").arg(i, 4, 10, QLatin1Char('0')) + text},
                                    {"userid", 10003},
                                    {"isuser", 1}});
    }
    zhang.insert(QStringLiteral("friends"), friends);
    zhang.insert(QStringLiteral("groups"), groups);
    zhang.insert(QStringLiteral("contacts"), contacts);
    accounts.replace(0, zhang);
    world.insert(QStringLiteral("accounts"), accounts);
    QString error;
    QVERIFY2(Net::loadWorld(QJsonDocument(world).toJson(), &error), qPrintable(error));

    QVERIFY(publishController());
    QVERIFY(Net::signIn(QStringLiteral("zhangwei")));
    Net::setLatencyMs(0);

    // A sentinel conversation that no hostile statement may touch.
    Net::push(APP_NET_MQTT_FRIEND_TEXT, {QStringLiteral("77777"), QStringLiteral("sentinel one")});
    Net::push(APP_NET_MQTT_FRIEND_TEXT, {QStringLiteral("77777"), QStringLiteral("sentinel two")});
    QVERIFY(settle(kSettleMs));
    QCOMPARE(
        query(QStringLiteral("select count(*) from msgListTable where id='77777' and unread='1'")).value(0).value(0),
        QStringLiteral("2"));

    // A USB stick with one folder holding one picture (listing the root
    // lists the pictures of its folders).
    m_usbDir = m_root.filePath(QStringLiteral("/usb"));
    QVERIFY(QDir().mkpath(m_usbDir + QStringLiteral("/send")));
    QFile picture(m_usbDir + QStringLiteral("/send/p.jpg"));
    QVERIFY(picture.open(QIODevice::WriteOnly));
    picture.write("not really a jpeg");
    picture.close();
    m_ctrl->startVoyantaApp(); // registers with the media index, among others
    QVERIFY(settle(kSettleMs));
    QSignalSpy connected(m_ctrl, SIGNAL(isUsbConnectedChanged()));
    QVERIFY(VoyantaSim::Media::usbAttach(m_usbDir));
    QVERIFY(connected.wait());
    QVERIFY(m_ctrl->getIsUsbConnected());
}

void tst_Hostile::init()
{
    QVERIFY(settle(kSettleMs));
    m_ctrl->setCurrentDialogId(QString());
    ++m_inputs;
}

QVector<QStringList> tst_Hostile::query(const QString& sql, const QStringList& params)
{
    SqliteReader db(dbPath());
    QVector<QStringList> rows;
    if (!db.query(sql, params, &rows))
        qWarning("query failed: %s", qPrintable(db.error()));
    return rows;
}

void tst_Hostile::verifyTablesIntact()
{
    SqliteReader db(dbPath());
    QVERIFY2(db.isOpen(), qPrintable(db.error()));
    QCOMPARE(db.value(QStringLiteral("pragma integrity_check")), QStringLiteral("ok"));
    const QVector<QPair<QString, int>> tables{{QStringLiteral("iconListTable"), 7},
                                              {QStringLiteral("msgListTable"), 12},
                                              {QStringLiteral("contactsListTable"), 8},
                                              {QStringLiteral("contactsMsgListTable"), 6}};
    for (const auto& table : tables) {
        QCOMPARE(db.value(QStringLiteral("select count(*) from pragma_table_info(?1)"), {table.first}),
                 QString::number(table.second));
    }
    QCOMPARE(db.value(QStringLiteral("select count(*) from sqlite_master where type='table'")), QStringLiteral("5"));
    // The sentinel conversation: both rows, both unread.
    QCOMPARE(db.value(QStringLiteral("select count(*) from msgListTable where id='77777' and unread='1'")),
             QStringLiteral("2"));
}

// ---- SQL -------------------------------------------------------------------------------

void tst_Hostile::chatPushes()
{
    QFETCH(int, row);
    QFETCH(QByteArray, raw);
    const QString expected = platformText(raw);
    // Sender id and text of a friend text; group id and location of a group
    // picture: every slot the plug-in stores, straight from the record.
    const QByteArray sender = "s" + QByteArray::number(row) + raw;
    const QByteArray group = "g" + QByteArray::number(row) + raw;
    const char* text[] = {sender.constData(), raw.constData(), "", "", "", nullptr};
    const char* picture[] = {"10003", "", group.constData(), raw.constData(), "", nullptr};
    std::thread platform([&] {
        // From a platform thread, through the trampoline, as the client calls it.
        hmiVoyantaCallBackForMqtt(APP_NET_MQTT_FRIEND_TEXT, text);
        hmiVoyantaCallBackForMqtt(APP_NET_MQTT_GROUP_PICTURE, picture);
    });
    QVERIFY(spinUntil([&] {
        return query(QStringLiteral("select count(*) from msgListTable where fromid='10003' and type='3' and id=?1"),
                     {platformText(group)})
                   .value(0)
                   .value(0)
               == QLatin1String("1");
    }));
    platform.join();

    const QString senderId = platformText(sender);
    const QVector<QStringList> stored = query(
        QStringLiteral("select content, fromid, substr(index_msg, 16) from msgListTable where id=?1"), {senderId});
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored.at(0).at(0), expected);
    QCOMPARE(stored.at(0).at(1), senderId);
    QCOMPARE(stored.at(0).at(2), senderId); // the key ends with the conversation id
    QCOMPARE(
        query(QStringLiteral("select filepath from msgListTable where id=?1"), {platformText(group)}).value(0).value(0),
        expected);
    verifyTablesIntact();
}

void tst_Hostile::sentMessages()
{
    QFETCH(int, row);
    QFETCH(QByteArray, raw);
    const QString text = hmiText(raw);
    // The open conversation's id comes from QML as well.
    const QString conversation = QStringLiteral("c%1").arg(row) + text;
    m_ctrl->setCurrentUseId(conversation);
    m_ctrl->setCurrentDialogtype(QStringLiteral("1"));
    Net::clearRequests();
    m_ctrl->appSendMsgText_Request(text);
    QVERIFY(settle(kSettleMs));
    const QVector<QStringList> stored = query(QStringLiteral(
                                                  "select content, flag, count(*) from msgListTable where id=?1"),
                                              {platformText(conversation.toUtf8())});
    QCOMPARE(stored.value(0).value(2), QStringLiteral("1"));
    QCOMPARE(stored.value(0).value(0), platformText(raw));
    QCOMPARE(stored.value(0).value(1), QStringLiteral("0"));
    // The request carries the same text.
    const QVariantList requests = Net::requests();
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.at(0).toMap().value(QStringLiteral("args")).toStringList().value(2), platformText(raw));
    verifyTablesIntact();
}

void tst_Hostile::forwardedMessages()
{
    QFETCH(int, row);
    QFETCH(QByteArray, raw);
    const QString text = hmiText(raw);
    const QString target = QStringLiteral("f%1").arg(row) + text;
    m_ctrl->setCurrentUseId(QString::fromLatin1(kFriend));
    for (const QString& type : {QStringLiteral("1"), QStringLiteral("3")}) {
        m_ctrl->setForwardMsg(text);
        m_ctrl->setForwardType(type);
        m_ctrl->appSendMsgRequest_Forward(target, QStringLiteral("1"));
    }
    QVERIFY(settle(kSettleMs));
    const QVector<QStringList> stored =
        query(QStringLiteral("select type, content, filepath from msgListTable where id=?1 order by type"),
              {platformText(target.toUtf8())});
    QCOMPARE(stored.size(), 2);
    QCOMPARE(stored.at(0), (QStringList{QStringLiteral("1"), platformText(raw), QString("")}));
    QCOMPARE(stored.at(1), (QStringList{QStringLiteral("3"), QString(""), platformText(raw)}));
    // Sent in one second, each under a key of its own as stored, so each
    // outcome names one row.
    QCOMPARE(query(QStringLiteral("select count(distinct index_msg) from msgListTable where id=?1"),
                   {platformText(target.toUtf8())})
                 .value(0)
                 .value(0),
             QStringLiteral("2"));
    verifyTablesIntact();
}

void tst_Hostile::conversationQueries()
{
    QFETCH(QByteArray, raw);
    const QString id = hmiText(raw);
    const QString before = query(QStringLiteral("select count(*) from msgListTable")).value(0).value(0);
    // Every operation that selects, updates or deletes by a conversation id.
    m_ctrl->setCurrentUseId(id);
    m_ctrl->selAutoGroupListforId(id);
    m_ctrl->selAutoGroupListforGroup(id);
    m_ctrl->loadMoreMsgforId();
    m_ctrl->loadMoreMsgforGroup();
    m_ctrl->updateMsgTblforReaded(id);
    m_ctrl->setAutoGrpMsgIndex(id, 0);
    m_ctrl->deleteMsgforOne();
    m_ctrl->deleteMsgforId(-1, id);
    m_ctrl->getAutoGroupList();
    QVERIFY(settle(kSettleMs));
    // Only rows of exactly that id could have gone; none of the table's ids
    // exists, so nothing did.
    QCOMPARE(query(QStringLiteral("select count(*) from msgListTable")).value(0).value(0), before);
    verifyTablesIntact();
}

void tst_Hostile::directoryRecords()
{
    QFETCH(int, row);
    QFETCH(QByteArray, raw);
    if (!m_directoryLoaded) {
        QSignalSpy changed(m_ctrl, SIGNAL(sigMyListChanged()));
        m_ctrl->appOrganization_Request();
        QVERIFY(settle(kSettleMs));
        m_directoryLoaded = true;
    }
    const QString text = platformText(hmiText(raw).toUtf8());
    // The fixed-width fields of the records bound what arrives.
    const QVector<QStringList> group = query(QStringLiteral("select name, nick from iconListTable where id=?1"),
                                             {QString::number(50000 + row)});
    QCOMPARE(group.size(), 1);
    QCOMPARE(group.at(0).at(0), fitted(text, 147));
    QCOMPARE(group.at(0).at(1), fitted(text, 147));
    const QVector<QStringList> person =
        query(QStringLiteral("select name, nick, iconPath, usertype from iconListTable where id=?1"),
              {QString::number(40000 + row)});
    QCOMPARE(person.size(), 1);
    QCOMPARE(person.at(0), (QStringList{fitted(text, 67), fitted(text, 163), fitted(text, 255), QStringLiteral("1")}));
    verifyTablesIntact();
}

void tst_Hostile::contactsAndSms()
{
    QFETCH(int, row);
    QFETCH(QByteArray, raw);
    if (!m_contactsLoaded) {
        m_ctrl->setIsSynchroPopupDisplay(true);
        m_ctrl->selectPhoneBookList();
        QVERIFY(settle(kSettleMs));
        m_contactsLoaded = true;
    }
    // Contact names and numbers are stored without their double quotes.
    const QString text = platformText(hmiText(raw).toUtf8());
    const QString name = fitted(text, 63).remove(QLatin1Char('"'));
    const QString phone =
        fitted(QStringLiteral("1390000%1-").arg(row, 4, 10, QLatin1Char('0')) + text, 63).remove(QLatin1Char('"'));
    const QVector<QStringList> contact = query(QStringLiteral("select name, uid from contactsListTable where phone=?1"),
                                               {phone});
    QCOMPARE(contact.size(), 1);
    QCOMPARE(contact.at(0), (QStringList{name, QString::number(70000 + row)}));

    // An SMS to that contact: its text and the phone are stored with the result.
    m_ctrl->setCurrentPhoneNum(phone);
    m_ctrl->getVoyantaMsgContactUserid(phone);
    m_ctrl->voyantaContactsMsgSend(hmiText(raw));
    QVERIFY(settle(kSettleMs));
    const QVector<QStringList> sms =
        query(QStringLiteral("select content, name from contactsMsgListTable where phone=?1"), {phone});
    QCOMPARE(sms.size(), 1);
    QCOMPARE(sms.at(0), (QStringList{platformText(raw), name}));
    verifyTablesIntact();
}

// ---- configuration files -----------------------------------------------------------------

namespace {

// Every group and key of the file, "group/key=value"; empty when it does not parse.
QStringList configEntries(const QString& path)
{
    QStringList entries;
    GKeyFile* file = g_key_file_new();
    if (g_key_file_load_from_file(file, QFile::encodeName(path).constData(), G_KEY_FILE_NONE, nullptr)) {
        gsize groupCount = 0;
        gchar** groups = g_key_file_get_groups(file, &groupCount);
        for (gsize g = 0; g < groupCount; ++g) {
            gsize keyCount = 0;
            gchar** keys = g_key_file_get_keys(file, groups[g], &keyCount, nullptr);
            for (gsize k = 0; k < keyCount; ++k) {
                gchar* value = g_key_file_get_string(file, groups[g], keys[k], nullptr);
                entries.append(QString::fromUtf8(groups[g]) + QLatin1Char('/') + QString::fromUtf8(keys[k])
                               + QLatin1Char('=') + QString::fromUtf8(value ? value : ""));
                g_free(value);
            }
            g_strfreev(keys);
        }
        g_strfreev(groups);
    }
    g_key_file_free(file);
    return entries;
}

QStringList keysOf(const QStringList& entries)
{
    QStringList keys;
    for (const QString& entry : entries)
        keys.append(entry.section(QLatin1Char('='), 0, 0));
    return keys;
}

QString valueOf(const QStringList& entries, const QString& key)
{
    for (const QString& entry : entries) {
        if (entry.startsWith(key + QLatin1Char('=')))
            return entry.mid(key.size() + 1);
    }
    return QString();
}

} // namespace

namespace {

// Keys other than the further parts of a long account name ("name0.1").
QStringList keysBesideNameParts(const QStringList& entries)
{
    static const QRegularExpression part(QStringLiteral("^AccountList/name\\d\\.\\d+$"));
    QStringList keys;
    for (const QString& key : keysOf(entries)) {
        if (!part.match(key).hasMatch())
            keys.append(key);
    }
    return keys;
}

// The whole name kept in slot 0: its first part and the parts after it.
QString storedFirstName(const QStringList& entries)
{
    QString name = valueOf(entries, QStringLiteral("AccountList/name0"));
    for (int part = 1; part < 4; ++part)
        name += valueOf(entries, QStringLiteral("AccountList/name0.%1").arg(part));
    return name;
}

} // namespace

void tst_Hostile::accountNames()
{
    QFETCH(QByteArray, raw);
    const QStringList before = configEntries(cfgPath());
    QVERIFY(!before.isEmpty());
    // A manual login stores the name QML typed; the wrong password keeps the
    // failure counting out of the way (the lock is reset below).
    m_ctrl->get_hmi_user_name_pswd(hmiText(raw), QStringLiteral("not-the-password"));
    QVERIFY(settle(kSettleMs));
    m_ctrl->save_user_name();
    m_ctrl->saveLoginFailInfo(0, QDateTime::currentDateTime().addDays(-1));
    const QStringList after = configEntries(cfgPath());
    // Same groups and keys: no text made a section or a key of its own
    // (a long name only adds the further parts of its slot).
    QCOMPARE(keysBesideNameParts(after), keysBesideNameParts(before));
    QCOMPARE(valueOf(after, QStringLiteral("LoginFailInfo/failcount")), QStringLiteral("0"));
    // The name as the request carried it (up to a NUL), whole; one too long
    // to keep whole is refused and the list stays.
    const QString sent = platformText(hmiText(raw).toLocal8Bit());
    const QString expected = sent.toUtf8().size() <= kAccountNameBytes ? sent : storedFirstName(before);
    QCOMPARE(storedFirstName(after), expected);
    m_ctrl->getAccountListDisplay();
    const QList<QObject*> names = m_ctrl->getNameList();
    m_ctrl->setNameindex(0);
    if (!expected.isEmpty())
        QCOMPARE(m_ctrl->getUserName(), expected);
    QVERIFY(names.size() <= 10);
}

void tst_Hostile::usageTexts()
{
    QFETCH(QByteArray, raw);
    const QStringList before = configEntries(cfgPath());
    // The usage answer's text comes from the service; after a warning push
    // the plug-in asks for it and stores its fields as display texts.
    Net::failNext(APP_NET_FLOW_QUERY_RESULT, APP_NET_HTTP_RESPONSE_SUCCESS, hmiText(raw));
    Net::push(APP_NET_MQTT_FLOW_WARNING, {QString()});
    QVERIFY(settle(kSettleMs));
    const QStringList after = configEntries(cfgPath());
    QCOMPARE(keysOf(after), keysOf(before));
    // None of the texts is a number: each counts as 0.
    QCOMPARE(m_ctrl->getConfValue(CVoyantaCtrl::CONF_CURRENT_FLOW), QStringLiteral("0.0KB"));
    QCOMPARE(m_ctrl->getConfValue(CVoyantaCtrl::CONF_TOTAL_FLOW), QStringLiteral("0.0KB"));
    QCOMPARE(valueOf(after, QStringLiteral("InternetUsage/totalflow")), QStringLiteral("0.0KB"));
}

void tst_Hostile::vehicleIdentity()
{
    QFETCH(QByteArray, raw);
    // QML may store an identifier; the diagnostics service keeps it in its
    // own file, and reading it back is bounded by the 20-byte buffer.
    m_ctrl->setVincodeToCfg(hmiText(raw));
    QCOMPARE(m_ctrl->getVincodeFromCfg(), fitted(platformText(hmiText(raw).toUtf8()), kConfigValueBytes));
    m_ctrl->setVincodeToCfg(QStringLiteral("LSVAU2180N2183749"));
}

// ---- commands ----------------------------------------------------------------------------

void tst_Hostile::gatewayTexts()
{
    QFETCH(QByteArray, raw);
    const QString gateway = hmiText(raw);
    VoyantaSim::NetTools::clearCommands();
    VoyantaSim::NetTools::setWifi(true, gateway);
    m_ctrl->setCurrentNetworkType(1);
    m_ctrl->setCurrentNetworkType(2); // routes through the WiFi gateway
    m_ctrl->setDefaultGateway(1);
    const QString seen = m_ctrl->getDefaultGateway();
    QVERIFY(seen.size() <= 1023);
    for (const QString& command : VoyantaSim::NetTools::commands()) {
        // Only well-formed addresses reach the route tool.
        QVERIFY2(!command.contains(QLatin1String("pwned")) && !command.contains(m_token),
                 qPrintable(command.left(200)));
        if (!platformText(raw).isEmpty() && platformText(raw).size() > 3)
            QVERIFY2(!command.contains(platformText(raw)), qPrintable(command.left(200)));
    }
    QVERIFY(!QFileInfo::exists(m_canary));
    VoyantaSim::NetTools::setWifi(false, QString());
}

// ---- paths -------------------------------------------------------------------------------

void tst_Hostile::usbEntryNames()
{
    QFETCH(QByteArray, raw);
    const QString picture = m_usbDir + QStringLiteral("/send/p.jpg");
    VoyantaSim::Media::usbSetEntryName(picture, hmiText(raw) + QStringLiteral(".jpg"));
    m_ctrl->setCurrentUseId(QString::fromLatin1(kFriend));
    m_ctrl->setCurrentDialogtype(QStringLiteral("1"));
    m_ctrl->get_rootFolder();
    const QList<QObject*> images = m_ctrl->getImageList();
    QCOMPARE(images.size(), 1);
    const QString outbox = m_root.filePath(QStringLiteral("/var/voyanta"));
    const int sentBefore = query(QStringLiteral("select count(*) from msgListTable where type='3' and flag='0'"))
                               .value(0)
                               .value(0)
                               .toInt();
    m_ctrl->setIndexOfImgList(0);
    m_ctrl->appSendMsgImage_Request();
    QVERIFY(settle(kSettleMs));
    // The copy, if one was made, lies in the picture folder itself.
    const QVector<QStringList> sent = query(
        QStringLiteral("select filepath from msgListTable where type='3' and flag='0' order by rowid desc limit 1"));
    const int sentAfter = query(QStringLiteral("select count(*) from msgListTable where type='3' and flag='0'"))
                              .value(0)
                              .value(0)
                              .toInt();
    QCOMPARE(sentAfter, sentBefore + 1); // a usable name always remains: the file's own
    const QFileInfo copy(sent.value(0).value(0));
    QCOMPARE(copy.absolutePath(), outbox);
    QVERIFY(copy.exists());
    VoyantaSim::Media::usbSetEntryName(picture, QString());
}

// ---- records from guarded memory ---------------------------------------------------------
//
// Records built here rather than by the stand-in client, each ending where a
// page ends with an unreadable page behind it: a slot read past the null
// that ends a push record, or a read past the end of a node, is a fault.

namespace {

// Delivers an answer from a platform thread, through the trampoline, while
// the HMI thread (this one) runs the handler the blocking delivery hands it.
// False when the delivery had not returned in time.
bool deliver(app_net_login_callback_message_id id, void* record)
{
    return runOnPlatformThread([&] { hmiVoyantaCallBack(id, APP_NET_HTTP_RESPONSE_SUCCESS, record); }, kSettleMs);
}

} // namespace

void tst_Hostile::shortPushRecords_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("length"); // slots before the null
    QTest::addColumn<bool>("stored");
    for (int kind = APP_NET_MQTT_FRIEND_TEXT; kind <= APP_NET_MQTT_GROUP_PICTURE; ++kind) {
        const int needed = kind == 0 ? 2 : kind == 4 ? 3 : kind == 3 ? 5 : 4;
        // A group's conversation is slot 3 (text) or 2 (clip, picture).
        const int conversationSlot = kind == 1 ? 3 : (kind == 3 || kind == 5) ? 2 : 0;
        for (int length = 0; length < needed; ++length)
            QTest::addRow("kind %d, %d slots", kind, length) << kind << length << (length > conversationSlot);
    }
}

void tst_Hostile::shortPushRecords()
{
    QFETCH(int, kind);
    QFETCH(int, length);
    QFETCH(bool, stored);
    VoyantaGuardedMemory memory;
    const QString marker = QStringLiteral("short-%1-%2").arg(kind).arg(length);
    QList<QByteArray> texts;
    for (int i = 0; i < length; ++i)
        texts << (marker + QLatin1Char('-') + QString::number(i)).toUtf8();
    const char** record = memory.pushRecord(texts);
    QVERIFY(record);
    const QString before = query(QStringLiteral("select count(*) from msgListTable")).value(0).value(0);
    QVERIFY(runOnPlatformThread([&] { hmiVoyantaCallBackForMqtt(app_net_mqtt_callback_message_id(kind), record); },
                                kSettleMs));
    QVERIFY(settle(kSettleMs));
    const int added = query(QStringLiteral("select count(*) from msgListTable")).value(0).value(0).toInt()
                      - before.toInt();
    QCOMPARE(added, stored ? 1 : 0);
    if (stored) // the sender is always slot 0
        QCOMPARE(query(QStringLiteral("select fromid from msgListTable order by rowid desc limit 1")).value(0).value(0),
                 marker + QStringLiteral("-0"));
    verifyTablesIntact();
}

void tst_Hostile::unterminatedFields()
{
    // Every text field filled to its last byte without a terminator, and
    // every other byte (padding, numbers) not zero either: a field read
    // without its bound runs on into the next field and is seen in what is
    // stored; a read past the node faults.
    VoyantaGuardedMemory memory;
    auto* groups = memory.record<app_net_organization_query_result>('r');
    memcpy(groups->result, "success", 8);
    auto* group = memory.record<app_net_organization_list>('p');
    group->id = 91001;
    memset(group->name, 'g', sizeof group->name);
    group->next = nullptr;
    groups->list = group;
    QVERIFY(deliver(APP_NET_ORGANIZATION_QUERY_RESULT, groups));
    QVERIFY(settle(kSettleMs));

    auto* friends = memory.record<app_net_friend_query_result>('r');
    memcpy(friends->result, "success", 8);
    auto* person = memory.record<app_net_friend_list>('p');
    person->id = 91002;
    memset(person->name, 'n', sizeof person->name);
    memset(person->nick, 'k', sizeof person->nick);
    memset(person->icon_path, 'i', sizeof person->icon_path);
    person->next = nullptr;
    friends->list = person;
    QVERIFY(deliver(APP_NET_FRIEND_MEMBER_QUERY_RESULT, friends));
    QVERIFY(settle(kSettleMs));

    auto* contact = memory.record<app_net_mail_message>('p');
    contact->id = 91003;
    contact->uid = 0x41414141;
    memset(contact->name, 'c', sizeof contact->name);
    memset(contact->phone, '7', sizeof contact->phone);
    contact->userid = 0x42424242;
    contact->isuser = 0x43434343;
    contact->next = nullptr;
    QVERIFY(deliver(APP_NET_MAIL_LIST_QUERY_RESULT, contact));
    QVERIFY(settle(kSettleMs));

    const QString g(int(sizeof group->name), QLatin1Char('g'));
    QCOMPARE(query(QStringLiteral("select name, nick from iconListTable where id='91001'")),
             (QVector<QStringList>{{g, g}}));
    QCOMPARE(query(QStringLiteral("select name, nick, iconPath from iconListTable where id='91002'")),
             (QVector<QStringList>{{QString(int(sizeof person->name), QLatin1Char('n')),
                                    QString(int(sizeof person->nick), QLatin1Char('k')),
                                    QString(int(sizeof person->icon_path), QLatin1Char('i'))}}));
    QCOMPARE(query(QStringLiteral("select name, phone from contactsListTable where id='91003'")),
             (QVector<QStringList>{{QString(int(sizeof contact->name), QLatin1Char('c')),
                                    QString(int(sizeof contact->phone), QLatin1Char('7'))}}));
    verifyTablesIntact();
    // The directory and contacts of the world come back for the tests after.
    m_directoryLoaded = false;
    m_contactsLoaded = false;
}

void tst_Hostile::loopingNodeLists()
{
    VoyantaGuardedMemory memory;
    // Groups: three nodes, the last leading back to the first.
    auto* groups = memory.record<app_net_organization_query_result>();
    memcpy(groups->result, "success", 8);
    app_net_organization_list* group[3];
    for (int i = 0; i < 3; ++i) {
        group[i] = memory.record<app_net_organization_list>();
        group[i]->id = 92001 + i;
        qstrncpy(group[i]->name, "looping group", sizeof group[i]->name);
    }
    group[0]->next = group[1];
    group[1]->next = group[2];
    group[2]->next = group[0];
    groups->list = group[0];
    // Friends: one node leading to itself, and a second node with its id.
    auto* friends = memory.record<app_net_friend_query_result>();
    memcpy(friends->result, "success", 8);
    auto* self = memory.record<app_net_friend_list>();
    auto* twin = memory.record<app_net_friend_list>();
    self->id = twin->id = 92011;
    qstrncpy(self->nick, "self", sizeof self->nick);
    qstrncpy(twin->nick, "twin", sizeof twin->nick);
    friends->list = twin;
    twin->next = self;
    self->next = self;
    // Contacts: two nodes leading to each other.
    auto* first = memory.record<app_net_mail_message>();
    auto* second = memory.record<app_net_mail_message>();
    first->id = 92021;
    second->id = 92022;
    qstrncpy(first->phone, "1392021", sizeof first->phone);
    qstrncpy(second->phone, "1392022", sizeof second->phone);
    first->next = second;
    second->next = first;

    // Each answer on its own: the group answer asks for the friends, whose
    // answer from the world comes before ours.
    QElapsedTimer timer;
    qint64 handled = 0;
    for (const auto& answer : {qMakePair(APP_NET_ORGANIZATION_QUERY_RESULT, static_cast<void*>(groups)),
                               qMakePair(APP_NET_FRIEND_MEMBER_QUERY_RESULT, static_cast<void*>(friends)),
                               qMakePair(APP_NET_MAIL_LIST_QUERY_RESULT, static_cast<void*>(first))}) {
        timer.start();
        QVERIFY(deliver(answer.first, answer.second));
        handled += timer.elapsed();
        QVERIFY(settle(kSettleMs));
    }
    QVERIFY2(handled < 2000, qPrintable(QStringLiteral("%1 ms").arg(handled)));
    QCOMPARE(query(
                 QStringLiteral("select id, count(*) from iconListTable where id like '920%' group by id order by id")),
             (QVector<QStringList>{{"92001", "1"}, {"92002", "1"}, {"92003", "1"}, {"92011", "1"}}));
    QCOMPARE(query(QStringLiteral("select nick from iconListTable where id='92011'")),
             (QVector<QStringList>{{"twin"}}));
    QCOMPARE(query(QStringLiteral(
                 "select id, count(*) from contactsListTable where id like '920%' group by id order by id")),
             (QVector<QStringList>{{"92021", "1"}, {"92022", "1"}}));
    verifyTablesIntact();
    m_directoryLoaded = false;
    m_contactsLoaded = false;
}

// ---- the whole run -----------------------------------------------------------------------

void tst_Hostile::cleanupTestCase()
{
    verifyTablesIntact();
    QVERIFY2(!QFileInfo::exists(m_canary), "a shell ran a text of the table");
    // Files carrying the token exist only in the picture folder.
    const QString outbox = m_root.filePath(QStringLiteral("/var/voyanta"));
    QDirIterator inRoot(m_root.path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (inRoot.hasNext()) {
        const QString path = inRoot.next();
        if (path.contains(m_token))
            QVERIFY2(QFileInfo(path).absolutePath() == outbox, qPrintable(path));
    }
    // ... and nowhere above the root or in the temporary folder.
    for (QDir dir(m_root.path()); dir.cdUp();) {
        for (const QString& name : dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System))
            QVERIFY2(!name.contains(m_token), qPrintable(dir.filePath(name)));
        if (dir.isRoot())
            break;
    }
    for (const QString& name : QDir(QDir::tempPath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System))
        QVERIFY2(!name.contains(m_token), qPrintable(name));
    for (const QString& name : QDir::current().entryList(QDir::AllEntries | QDir::Hidden | QDir::System))
        QVERIFY2(!name.contains(m_token), qPrintable(name));
    qInfo("%d hostile inputs tried (%d texts through each field)", m_inputs, int(m_texts.size()));
    m_log.reset(); // the secrets check of everything logged
}

QTEST_MAIN(tst_Hostile)
#include "tst_hostile.moc"
