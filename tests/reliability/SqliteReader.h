// A read-only look at a database file of the system, beside the connection
// of the plug-in: for counting what was stored and checking the file.
#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

#include <sqlite3.h>

class SqliteReader
{
public:
    explicit SqliteReader(const QString& path)
    {
        if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            m_error = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("out of memory");
            sqlite3_close(m_db);
            m_db = nullptr;
        } else {
            sqlite3_busy_timeout(m_db, 5000);
        }
    }
    ~SqliteReader() { sqlite3_close(m_db); }
    SqliteReader(const SqliteReader&) = delete;
    SqliteReader& operator=(const SqliteReader&) = delete;

    bool isOpen() const { return m_db != nullptr; }
    QString error() const { return m_error; }

    // Every row as texts (NULL reads as a null QString); false on an error.
    bool query(const QString& sql, const QStringList& params, QVector<QStringList>* rows)
    {
        rows->clear();
        if (!m_db)
            return false;
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK) {
            m_error = QString::fromUtf8(sqlite3_errmsg(m_db));
            return false;
        }
        for (int i = 0; i < params.size(); ++i) {
            const QByteArray value = params.at(i).toUtf8();
            sqlite3_bind_text(stmt, i + 1, value.constData(), value.size(), SQLITE_TRANSIENT);
        }
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            QStringList row;
            for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
                row.append(text ? QString::fromUtf8(text, sqlite3_column_bytes(stmt, c)) : QString());
            }
            rows->append(row);
        }
        if (rc != SQLITE_DONE)
            m_error = QString::fromUtf8(sqlite3_errmsg(m_db));
        sqlite3_finalize(stmt);
        return rc == SQLITE_DONE;
    }

    // The first cell of the first row ("" when there is none or on an error).
    QString value(const QString& sql, const QStringList& params = QStringList())
    {
        QVector<QStringList> rows;
        if (!query(sql, params, &rows) || rows.isEmpty() || rows.first().isEmpty())
            return QString();
        return rows.first().first();
    }

private:
    sqlite3* m_db = nullptr;
    QString m_error;
};
