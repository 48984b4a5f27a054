// world.* controls of the chat history: messages the car already holds, as
// if they had arrived or been sent earlier (for trying the time-stamp rule
// and paging on a long history), and the message database held by another
// process.
#include "SimDatabase.h"
#include "WorldBridge.h"

#include "VoyantaSql.h"
#include "qor.h"
#include "sim/qor_sim.h"

#include <QDateTime>
#include <QObject>
#include <QVariantMap>

class WorldChat : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("voyanta.queries", "chatTimeText chatSecondsBetween chatDatabaseLocked chatStorageFault")
public:
    using QObject::QObject;
    ~WorldChat() override
    {
        if (m_db) {
            qor_close_db(m_db);
            qor_db_release(m_db);
        }
    }

    // Stores one chat message dated `date` ("yyyyMMddhhmmss", local time) in
    // the conversation `id` ("1" friend, "3" group): a received message from
    // that friend (or group member `fromId`) when `received`, else a sent
    // one, delivered. Missing tables are not created. False when the row
    // could not be written.
    Q_INVOKABLE bool chatStoreMessage(const QString& id, const QString& userType, const QString& date,
                                      const QString& content, bool received = true, bool unread = false)
    {
        if (!open())
            return false;
        const QString key = date + userType + id;
        const QStringList values{key,
                                 id,
                                 QStringLiteral("1"),
                                 date,
                                 content,
                                 QString(""),
                                 received ? QStringLiteral("1") : QStringLiteral("0"),
                                 unread ? QStringLiteral("1") : QStringLiteral("0"),
                                 received ? id : QString(""),
                                 QString(""),
                                 QStringLiteral("0"),
                                 QStringLiteral("0")};
        QVariantList params;
        for (const QString& value : values)
            params.append(value);
        // The database service takes SQL text: the values as quoted literals.
        const QString statement = voyantaSqlBind(
            QStringLiteral("insert into msgListTable (index_msg,id,type,msgdate,content,filepath,flag,unread,fromid,"
                           "fromicon,status,displaytime) values(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12)"),
            params);
        const int rc = qor_write_to_db(m_db, statement.toUtf8().constData());
        if (rc != 0)
            qWarning().noquote() << "world.chatStoreMessage: the message could not be stored";
        return rc == 0;
    }

    // Another process takes the database's write lock (reads go on, writes
    // wait and give up), or gives it back. The world's "database" section can
    // hold it from before the plug-in starts.
    Q_INVOKABLE bool chatLockDatabase() { return SimDatabase::lock(); }
    Q_INVOKABLE bool chatUnlockDatabase() { return SimDatabase::unlock(); }
    Q_INVOKABLE bool chatDatabaseLocked() { return SimDatabase::locked(); }
    // The database's file system "full", "readonly" or "" (writable again):
    // the plug-in's writes fail as they would there, reads go on. False for
    // another text.
    Q_INVOKABLE bool chatSetStorageFault(const QString& fault)
    {
        using VoyantaSim::Qor::StorageFault;
        if (fault == QLatin1String("full"))
            VoyantaSim::Qor::setStorageFault(StorageFault::Full);
        else if (fault == QLatin1String("readonly"))
            VoyantaSim::Qor::setStorageFault(StorageFault::ReadOnly);
        else if (fault.isEmpty())
            VoyantaSim::Qor::setStorageFault(StorageFault::None);
        else
            return false;
        return true;
    }
    Q_INVOKABLE QString chatStorageFault()
    {
        switch (VoyantaSim::Qor::storageFault()) {
        case VoyantaSim::Qor::StorageFault::Full: return QStringLiteral("full");
        case VoyantaSim::Qor::StorageFault::ReadOnly: return QStringLiteral("readonly");
        case VoyantaSim::Qor::StorageFault::None: break;
        }
        return QString();
    }

    // Local time `secondsAgo` before now, as the message database writes it.
    Q_INVOKABLE QString chatTimeText(int secondsAgo = 0)
    {
        return QDateTime::currentDateTime().addSecs(-secondsAgo).toString(QStringLiteral("yyyyMMddhhmmss"));
    }

    // Seconds from one stored time text to another (negative when earlier).
    Q_INVOKABLE qint64 chatSecondsBetween(const QString& from, const QString& to)
    {
        const QString format = QStringLiteral("yyyyMMddhhmmss");
        return QDateTime::fromString(from, format).secsTo(QDateTime::fromString(to, format));
    }

private:
    bool open()
    {
        if (m_db)
            return true;
        if (qor_db_new(&m_db, "/var/database/voyanta.db") != 0 || !m_db) {
            qWarning().noquote() << "world.chatStoreMessage: no database";
            m_db = nullptr;
            return false;
        }
        qor_open_db(m_db);
        return true;
    }

    qor_db_t* m_db = nullptr;
};

VOYANTA_WORLD_AREA("chat", WorldChat)

#include "WorldChat.moc"
