// Shared pieces of the account suites: the controller started in this process
// against the simulated account service, the signals it emits in order, the
// configuration file as text, and the requests the service received.
#pragma once

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMetaMethod>
#include <QObject>
#include <QPointer>
#include <QRegularExpression>
#include <QStringList>
#include <QThread>
#include <QVariantMap>
#include <QtTest>

#include <sqlite3.h>

#include "CVoyantaCtrl.h"
#include "CVoyantaCtrlConfig_p.h"
#include "VoyantaCfgTemplate.h"
#include "VoyantaTestHost.h"
#include "VoyantaTestRoot.h"
#include "sim/app_common_sim.h"
#include "sim/app_net_sim.h"

namespace LoginFixture {

// World accounts (sim/worlds/default.json).
inline const QString kZhang = QStringLiteral("zhangwei");
inline const QString kZhangPassword = QStringLiteral("Zw-2024-road");
inline const QString kAnna = QStringLiteral("anna.schmidt");
inline const QString kAnnaPassword = QStringLiteral("Anna!Berlin9");
inline const QString kLina = QStringLiteral("lina");
inline const QString kLinaPassword = QStringLiteral("Lina#7788");
// Bound to zhangwei only / to anna.schmidt and lina.
inline const QString kZhangPhone = QStringLiteral("A4C3F0851E27");
inline const QString kSharedPhone = QStringLiteral("F8E079C2A310");
inline const QString kVin = QStringLiteral("LSVAU2180N2183749");
// The deployment prefix these suites run with; the code itself holds none.
inline const QString kPrefix = QStringLiteral("T");

// Records the names of the signals an object emits, in order.
class SignalLog : public QObject
{
    Q_OBJECT
public:
    explicit SignalLog(QObject* target)
    {
        const QMetaObject* mo = target->metaObject();
        const QMetaMethod hit = metaObject()->method(metaObject()->indexOfSlot("hit()"));
        for (int i = 0; i < mo->methodCount(); ++i) {
            const QMetaMethod m = mo->method(i);
            if (m.methodType() == QMetaMethod::Signal && m.parameterCount() == 0 && m.name() != "destroyed"
                && m.name() != "objectNameChanged")
                connect(target, m, this, hit);
        }
    }
    QStringList names;
    void clear() { names.clear(); }
    int count(const QString& name) const { return names.count(name); }
    // The given names appear in this order (other signals may come between).
    bool inOrder(const QStringList& wanted) const
    {
        int at = 0;
        for (const QString& n : names) {
            if (at < wanted.size() && n == wanted.at(at))
                ++at;
        }
        return at == wanted.size();
    }
    QString text() const { return names.join(QLatin1String(", ")); }

public slots:
    void hit()
    {
        QObject* s = sender();
        if (s)
            names.append(QString::fromLatin1(s->metaObject()->method(senderSignalIndex()).name()));
    }
};

inline CVoyantaCtrl* ctrl()
{
    return CMultileton<CVoyantaCtrl>::instance();
}

using VoyantaTestHost::settle;

using VoyantaTestHost::requestCalls;
using VoyantaTestHost::requestsOf;

// ---- voyanta.cfg as text ----

inline QString cfgPath(const VoyantaTestRoot& root, const QString& name = QStringLiteral("voyanta.cfg"))
{
    return root.configFile(name);
}

inline QString readText(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

// A value as the configuration service gives it back: the file escapes a
// leading blank as "\s" and a backslash as "\\".
inline QString unescapedValue(const QString& raw)
{
    QString out;
    for (int i = 0; i < raw.size(); ++i) {
        if (raw.at(i) == QLatin1Char('\\') && i + 1 < raw.size()) {
            const QChar c = raw.at(++i);
            out += c == QLatin1Char('s')   ? QStringLiteral(" ")
                   : c == QLatin1Char('n') ? QStringLiteral("\n")
                   : c == QLatin1Char('t') ? QStringLiteral("\t")
                   : c == QLatin1Char('r') ? QStringLiteral("\r")
                                           : QString(c);
        } else {
            out += raw.at(i);
        }
    }
    return out;
}

// Value of `key` in `section`; a null string when the key is missing.
inline QString cfgValue(const QString& path, const QString& section, const QString& key)
{
    const QStringList lines = readText(path).split(QLatin1Char('\n'));
    bool in = false;
    for (const QString& line : lines) {
        if (line.startsWith(QLatin1Char('['))) {
            in = line == QLatin1Char('[') + section + QLatin1Char(']');
            continue;
        }
        if (in && line.startsWith(key + QLatin1Char('=')))
            return unescapedValue(line.mid(key.size() + 1));
    }
    return QString();
}

// The ten account slots, each name whole: "name<i>" holds its first part,
// "name<i>.1" ... the rest of a long one.
inline QStringList storedSlots(const QString& path)
{
    QStringList out;
    for (int i = 0; i < 10; ++i) {
        QString name = cfgValue(path, QStringLiteral("AccountList"), QStringLiteral("name%1").arg(i));
        for (int part = 1; part < 4; ++part)
            name += cfgValue(path, QStringLiteral("AccountList"), QStringLiteral("name%1.%2").arg(i).arg(part));
        out.append(name);
    }
    return out;
}

// Writes voyanta.cfg in the template layout with the given account slots
// (missing ones empty), failure count and lock end.
inline bool writeCfg(const QString& path, const QStringList& names, int failcount = 0,
                     const QString& locktime = QStringLiteral("19691231000000"),
                     const QString& autoLoginState = QString())
{
    const QByteArray text = VoyantaCfgTemplate::voyantaCfg(names, failcount, locktime, autoLoginState);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(text) == text.size();
}

inline QString lockTimeText(const QDateTime& t)
{
    return t.toString(QStringLiteral("yyyyMMddhhmmss"));
}

// Waits until the wall clock is early in its second, so that a lock end
// written with second precision is read back with the intended distance.
// Early in a second, but never at its very start: a lock end written with
// second precision then lies a fraction of a second ahead of "now", so the
// truncating secsTo() gives the wanted whole seconds.
inline void alignToSecond()
{
    VoyantaTestHost::spinUntil(
        [] {
            const int ms = QTime::currentTime().msec();
            return ms >= 50 && ms < 250;
        },
        2000);
}

// ---- the message database ----

inline QString dbPath(const VoyantaTestRoot& root)
{
    return root.filePath(QStringLiteral("/var/database/voyanta.db"));
}

// Runs one statement on the database beside the manager's own connection;
// returns the first column of the first row (or "" for no row).
inline QString sql(const VoyantaTestRoot& root, const QString& statement)
{
    sqlite3* db = nullptr;
    if (sqlite3_open(QFile::encodeName(dbPath(root)).constData(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        return QStringLiteral("<open failed>");
    }
    sqlite3_busy_timeout(db, 2000);
    sqlite3_stmt* st = nullptr;
    QString out;
    if (sqlite3_prepare_v2(db, statement.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK) {
        out = QStringLiteral("<error %1>").arg(QString::fromUtf8(sqlite3_errmsg(db)));
    } else {
        const int rc = sqlite3_step(st);
        if (rc == SQLITE_ROW)
            out = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        else if (rc != SQLITE_DONE)
            out = QStringLiteral("<error %1>").arg(QString::fromUtf8(sqlite3_errmsg(db)));
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

// What a previous user leaves: a chat message, a directory entry, a phone
// contact with an SMS, and the copy of a picture sent from USB storage.
inline bool seedUserData(const VoyantaTestRoot& root)
{
    const QStringList statements{
        QStringLiteral("insert into msgListTable (index_msg,id,type,msgdate,content,filepath,flag,unread,fromid,"
                       "fromicon,status,displaytime) values ('k1','10002','1','20240101120000','hi','','1','1',"
                       "'10002','','1','1')"),
        QStringLiteral("insert into iconListTable (id,name,nick,iconPath,usertype,nicksx,isletter) values "
                       "('10002','Li','Li','','1','L','1')"),
        QStringLiteral("insert into contactsListTable (id,uid,name,phone,userid,isuser,pinyin,isletter) "
                       "values ('1','501','Li','13800138002','10002','1','LI','1')"),
        QStringLiteral("insert into contactsMsgListTable (userid,name,phone,date,content,status) "
                       "values ('10002','Li','13800138002','20240101120000','hi','1')")};
    for (const QString& statement : statements) {
        if (!sql(root, statement).isEmpty())
            return false;
    }
    const QString folder = root.filePath(QStringLiteral("/var/voyanta/"));
    QFile picture(folder + QStringLiteral("holiday 1.jpg"));
    return QDir().mkpath(folder) && picture.open(QIODevice::WriteOnly) && picture.write("jpg") == 3;
}

// The files in the picture folder (the copies of pictures sent from USB).
inline QStringList pictureCopies(const VoyantaTestRoot& root)
{
    return QDir(root.filePath(QStringLiteral("/var/voyanta/"))).entryList(QDir::Files | QDir::System | QDir::Hidden);
}

inline const QStringList& userTables()
{
    static const QStringList tables{QStringLiteral("msgListTable"), QStringLiteral("iconListTable"),
                                    QStringLiteral("contactsListTable"), QStringLiteral("contactsMsgListTable")};
    return tables;
}

inline int rows(const VoyantaTestRoot& root, const QString& table)
{
    return sql(root, QStringLiteral("select count(*) from ") + table).toInt();
}

// ---- logging in through the service ----

// Manual login with the given password; waits for the answer and what it
// triggers (the phone list).
inline bool manualLogin(const QString& name, const QString& password)
{
    ctrl()->get_hmi_user_name_pswd(name, password);
    return settle();
}

// The set-up every account suite starts from.
inline void startController()
{
    qputenv("VOYANTA_CAR_PASSWORD_PREFIX", kPrefix.toUtf8());
    VoyantaSim::Net::loadDefaultWorld();
    VoyantaSim::Net::setLatencyMs(1);
    VoyantaSim::Common::setStoredIdentifier(kVin.toUtf8());
    CVoyantaCtrl* c = ctrl();
    c->setVinOfCar(kVin);
}

} // namespace LoginFixture
