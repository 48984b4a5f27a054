// Test side of the chat suites: a second connection to the message
// database, for setting up rows and reading back what the plug-in stored.
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <QVariantList>

#include "VoyantaSql.h"
#include "qor.h"

namespace {

const char kFormat[] = "yyyyMMddhhmmss";

inline QString stamp(const QDateTime& time)
{
    return time.toString(QString::fromLatin1(kFormat));
}

// A second connection to the manager's database, for setting up rows and
// reading back what the manager stored.
class Db
{
public:
    Db()
    {
        qor_db_new(&m_db, "/var/database/voyanta.db");
        if (m_db)
            qor_open_db(m_db);
    }
    ~Db()
    {
        if (m_db) {
            qor_close_db(m_db);
            qor_db_release(m_db);
        }
    }
    // `params` fill ?1 .. ?n, as the plug-in fills its statements (a null
    // QString is SQL NULL).
    bool exec(const QString& sql, const QStringList& params = QStringList())
    {
        const QByteArray text = bound(sql, params);
        return !text.isEmpty() && qor_write_to_db(m_db, text.constData()) == 0;
    }
    QList<QStringList> query(const QString& sql, const QStringList& params = QStringList())
    {
        QList<QStringList> rows;
        const QByteArray text = bound(sql, params);
        if (text.isEmpty() || qor_read_from_db(m_db, text.constData()) != 0)
            return rows;
        for (int r = 1; r <= m_db->row; ++r) {
            QStringList row;
            for (int c = 0; c < m_db->column; ++c)
                row << QString::fromUtf8(m_db->result[r * m_db->column + c]);
            rows << row;
        }
        return rows;
    }
    QString scalar(const QString& sql, const QStringList& params = QStringList())
    {
        const QList<QStringList> rows = query(sql, params);
        return rows.isEmpty() || rows.first().isEmpty() ? QString() : rows.first().first();
    }
    // One stored message, columns in table order.
    bool insertMsg(const QString& id, const QString& userType, const QDateTime& when, const QString& content,
                   const QString& flag = "1", const QString& unread = "0", const QString& type = "1")
    {
        const QString date = stamp(when);
        return exec(QStringLiteral("insert into msgListTable values(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12)"),
                    {date + userType + id, id, type, date, content, QString(""), flag, unread,
                     flag == "1" ? id : QString(""), QString(""), "0", "0"});
    }
    bool insertIcon(const QString& id, const QString& name, const QString& nick, const QString& icon,
                    const QString& userType)
    {
        return exec(QStringLiteral("insert into iconListTable values(?1,?2,?3,?4,?5,'','')"),
                    {id, name, nick, icon, userType});
    }
    void clearAll()
    {
        exec("delete from msgListTable");
        exec("delete from iconListTable");
    }
    qor_db_t* handle() const { return m_db; }

private:
    static QByteArray bound(const QString& sql, const QStringList& params)
    {
        QVariantList values;
        for (const QString& p : params)
            values.append(p.isNull() ? QVariant() : QVariant(p));
        return voyantaSqlBind(sql, values).toUtf8();
    }

    qor_db_t* m_db = nullptr;
};

} // namespace
