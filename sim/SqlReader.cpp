/*
 * Runs one SQL statement against a SQLite file opened read-only and returns the column names and
 * rows as text. The statement is compiled, checked and bound before it is stepped to its end, and
 * an early return sets an error after releasing whatever was opened up to that point.
 */
#include "SqlReader.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

namespace SqlReader {

Result query(const QString& databasePath, const QString& statement, const QVariantList& params)
{
    Result r;
    if (!QFileInfo::exists(databasePath)) {
        r.error = QStringLiteral("no database at %1").arg(databasePath);
        return r;
    }
    sqlite3* db = nullptr;
    const QByteArray path = QFile::encodeName(databasePath);
    if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        r.error = QStringLiteral("cannot open %1: %2")
                      .arg(databasePath, QString::fromUtf8(db ? sqlite3_errmsg(db) : "out of memory"));
        // SQLite can hand out a connection even when opening fails, and it has to be closed;
        // closing a null one does nothing.
        sqlite3_close(db);
        return r;
    }
    // The plug-in may be writing at this moment.
    sqlite3_busy_timeout(db, 2000);

    const QByteArray sql = statement.toUtf8();
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), sql.size(), &stmt, &tail) != SQLITE_OK) {
        r.error = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_close(db);
        return r;
    }
    // Text of only blanks or comments compiles without an error but yields no statement.
    if (!stmt) {
        r.error = QStringLiteral("empty statement");
        sqlite3_close(db);
        return r;
    }
    // SQLite compiles the first statement and points tail at the rest: "SELECT 1; SELECT 2" leaves
    // " SELECT 2" and is refused, while a trailing blank passes. A comment after the semicolon is
    // refused too.
    if (tail && !QByteArray(tail).trimmed().isEmpty()) {
        r.error = QStringLiteral("one statement at a time");
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        return r;
    }
    if (params.size() != sqlite3_bind_parameter_count(stmt)) {
        r.error = QStringLiteral("the statement takes %1 parameters, %2 given")
                      .arg(sqlite3_bind_parameter_count(stmt))
                      .arg(params.size());
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        return r;
    }
    for (int i = 0; i < params.size(); ++i) {
        const QVariant& v = params.at(i);
        if (v.isNull()) {
            sqlite3_bind_null(stmt, i + 1);
        } else {
            // Non-null values are bound as text, so "SELECT ? = 1" with 1 gives 0, while an
            // INTEGER column converts the text before comparing. SQLITE_TRANSIENT makes SQLite
            // copy the bytes, which die with this iteration.
            const QByteArray text = v.toString().toUtf8();
            sqlite3_bind_text(stmt, i + 1, text.constData(), text.size(), SQLITE_TRANSIENT);
        }
    }

    const int columnCount = sqlite3_column_count(stmt);
    for (int c = 0; c < columnCount; ++c)
        r.columns.append(QString::fromUtf8(sqlite3_column_name(stmt, c)));

    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        QVariantList row;
        row.reserve(columnCount);
        for (int c = 0; c < columnCount; ++c) {
            if (sqlite3_column_type(stmt, c) == SQLITE_NULL) {
                row.append(QVariant());
            } else {
                // Converts the value to text, so 42 arrives as "42". It has to come before
                // sqlite3_column_bytes(), which then gives the length of that text.
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
                row.append(QString::fromUtf8(text, sqlite3_column_bytes(stmt, c)));
            }
        }
        r.rows.append(row);
    }
    // An error midway drops the rows already read, so a partial result cannot pass for a full one.
    // The message is fetched before the connection closes.
    if (rc != SQLITE_DONE) {
        r.error = QString::fromUtf8(sqlite3_errmsg(db));
        r.rows.clear();
    } else {
        r.ok = true;
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return r;
}

} // namespace SqlReader
