/*
 * Reads the message database and a folder directly, to give rows that the scenarios compare with
 * what the plug-in shows and times to set beside its own. The statements go through stepAll or a
 * scan loop, which copy each cell out as text, so the results outlive the statement. Column
 * positions are the contract with the callers: the twelve message columns come first and the
 * joined ones follow. The two classes prepare their statements when constructed, so ok() has to be
 * checked before reading, and buildSummary() has to succeed before readSummary(). loadMorePage and
 * the section functions share a cache of prepared statements instead.
 */
#include "BenchReference.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <iterator>
#include <map>

namespace Bench {

// The text is fetched before its byte count, because sqlite3_column_text may convert the value and
// the count then refers to the converted text. The copy is needed since SQLite's pointer dies with
// the next step.
Row rowOf(sqlite3_stmt* stmt)
{
    const int columns = sqlite3_column_count(stmt);
    Row row;
    row.reserve(size_t(columns));
    for (int c = 0; c < columns; ++c) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
        row.emplace_back(text ? std::string(text, size_t(sqlite3_column_bytes(stmt, c))) : std::string());
    }
    return row;
}

namespace {

Rows stepAll(sqlite3_stmt* stmt)
{
    Rows rows;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
        rows.push_back(rowOf(stmt));
    // Rows read before the failure are still returned, so an error shows up here and as a row
    // mismatch. The message is read before the reset.
    if (rc != SQLITE_DONE)
        std::fprintf(stderr, "bench: reference step failed: %s\n", sqlite3_errmsg(sqlite3_db_handle(stmt)));
    // The reset ends the read, so the statement does not hold an old view of the database open.
    // Clearing the bindings means that each caller has to bind again before the next call.
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    return rows;
}

// Prepared once per connection, as a caller that reads often would.
sqlite3_stmt* preparedOnce(Sqlite& db, const char* sql)
{
    // The key holds the connection and a copy of the SQL text, so the caller's string may be a
    // temporary. A failed prepare leaves a null entry, which the next call tries again. Entries
    // are not removed, so a connection must outlive its use here.
    static std::map<std::pair<sqlite3*, std::string>, sqlite3_stmt*> prepared;
    sqlite3_stmt*& stmt = prepared[{db.handle(), sql}];
    if (!stmt)
        stmt = db.prepare(sql);
    return stmt;
}

bool allDigits(const std::string& text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

std::string todayText()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[40];
    std::snprintf(text, sizeof text, "%04d%02d%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    return text;
}

// On day 20240306 the stamp 20240305174209 becomes "17:42:09/05.03.2024"; on its own day it
// becomes "17:42". A stamp that is not exactly fourteen digits gives an empty text.
std::string displayText(const std::string& stamp, const std::string& today)
{
    if (stamp.size() != 14 || !allDigits(stamp))
        return std::string();
    const std::string hhmm = stamp.substr(8, 2) + ":" + stamp.substr(10, 2);
    if (stamp.compare(0, 8, today) >= 0)
        return hhmm;
    return hhmm + ":" + stamp.substr(12, 2) + "/" + stamp.substr(6, 2) + "." + stamp.substr(4, 2) + "."
           + stamp.substr(0, 4);
}

// ---- conversation list ----------------------------------------------------------

namespace {

// referenceCells reads these by position: 3 is msgdate, 7 unread, 10 status and 11 displaytime,
// and joined columns start at 12. A change of order here has to be made there too.
const char kMessageColumns[] =
    "m.index_msg, m.id, m.type, m.msgdate, m.content, m.filepath, m.flag, m.unread, m.fromid, m.fromicon, "
    "m.status, m.displaytime";

} // namespace

ConversationListReference::ConversationListReference(Sqlite& db) : m_db(db)
{
    // Each step of conv seeks the smallest id above the previous one. After the last id the inner
    // select yields NULL, which ends the recursion and matches no message. Messages with equal
    // msgdate are ordered by rowid, and a conversation without a partner row drops out in the
    // join.
    const std::string sql = std::string("with recursive conv(id) as ("
                                        " select (select id from msgListTable where id is not null order by id limit 1)"
                                        " union all"
                                        " select (select id from msgListTable where id > conv.id order by id limit 1)"
                                        " from conv where conv.id is not null) "
                                        "select ")
        + kMessageColumns
        + ", d.nick, d.iconPath, d.usertype,"
          " (select count(*) from msgListTable u where u.id = m.id and u.unread = '1') > 0 "
          "from conv join msgListTable m on m.rowid = (select n.rowid from msgListTable n where n.id = conv.id"
          " and n.msgdate is not null order by n.msgdate desc, n.rowid desc limit 1) "
          "join iconListTable d on d.id = m.id "
          "order by m.msgdate desc, m.rowid desc";
    m_list = db.prepare(sql.c_str());
}

Rows ConversationListReference::read()
{
    Rows rows = stepAll(m_list);
    // A partner stored twice would list its conversation twice: keep the first.
    std::map<std::string, bool> seen;
    Rows out;
    out.reserve(rows.size());
    for (Row& row : rows) {
        // emplace reports false for an id that is already there, and rows keep their newest-first
        // order.
        if (seen.emplace(row[1], true).second)
            out.push_back(std::move(row));
    }
    return out;
}

// The table is a snapshot: messages changed after this call do not reach readSummary(). Dropping
// the table first allows a leftover one to be replaced.
bool ConversationListReference::buildSummary()
{
    if (!m_db.exec("drop table if exists temp.conv_summary;"
                   "create temp table conv_summary as"
                   " select id, (select n.rowid from msgListTable n where n.id = c.id and n.msgdate is not null"
                   "  order by n.msgdate desc, n.rowid desc limit 1) as newest,"
                   " exists (select 1 from msgListTable u where u.id = c.id and u.unread = '1') as unread"
                   " from (select distinct id from msgListTable where id is not null) c;"))
        return false;
    const std::string sql = std::string("select ") + kMessageColumns
        + ", d.nick, d.iconPath, d.usertype, s.unread from temp.conv_summary s "
          "join msgListTable m on m.rowid = s.newest join iconListTable d on d.id = s.id "
          "order by m.msgdate desc, m.rowid desc";
    m_summary = m_db.prepare(sql.c_str());
    return m_summary != nullptr;
}

Rows ConversationListReference::readSummary()
{
    return stepAll(m_summary);
}

// ---- opening a conversation -------------------------------------------------------

OpenConversationReference::OpenConversationReference(Sqlite& db) : m_db(db)
{
    m_markRead = db.prepare("update msgListTable set unread = '0' where id = ?1 and unread = '1'");
    // The inner select takes the five newest and the outer one turns them round. seq carries the
    // rowid outwards, to order messages with equal msgdate.
    const std::string sql = std::string("select * from (select ") + kMessageColumns
        + ", d.nick, d.iconPath, m.rowid as seq from msgListTable m join iconListTable d on d.id = m.id"
          " where m.id = ?1 order by m.msgdate desc, m.rowid desc limit 5) order by msgdate, seq";
    m_newest = db.prepare(sql.c_str());
}

int OpenConversationReference::markRead(const std::string& id)
{
    sqlite3_bind_text(m_markRead, 1, id.c_str(), int(id.size()), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(m_markRead);
    sqlite3_reset(m_markRead);
    // The update skips rows already read, so the count is of rows that really changed: 0 when
    // nothing was unread, -1 on failure.
    return rc == SQLITE_DONE ? sqlite3_changes(m_db.handle()) : -1;
}

Rows OpenConversationReference::newestFive(const std::string& id)
{
    sqlite3_bind_text(m_newest, 1, id.c_str(), int(id.size()), SQLITE_TRANSIENT);
    Rows rows = stepAll(m_newest);
    for (Row& row : rows)
        row.pop_back(); // the ordering helper
    return rows;
}

Rows loadMorePage(Sqlite& db, const std::string& id, int offset, int count)
{
    // With offset 5 and count 10 this returns the sixth to the fifteenth newest message. It joins
    // the partner's name, where newestFive takes the nick.
    const std::string sql = std::string("select ") + kMessageColumns
        + ", d.name, d.iconPath from msgListTable m join iconListTable d on d.id = m.id "
          "where m.id = ?1 order by m.msgdate desc, m.rowid desc limit ?2 offset ?3";
    sqlite3_stmt* page = preparedOnce(db, sql.c_str());
    if (!page)
        return {};
    sqlite3_bind_text(page, 1, id.c_str(), int(id.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(page, 2, count);
    sqlite3_bind_int(page, 3, offset);
    return stepAll(page);
}

// ---- directory and contacts --------------------------------------------------------

namespace {

int letterIndex(const std::string& pinyin)
{
    if (pinyin.empty())
        return -1;
    const char c = pinyin[0];
    if (c >= 'a' && c <= 'z')
        return c - 'a';
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    return -1;
}

} // namespace

std::vector<std::string> directorySections(Sqlite& db)
{
    sqlite3_stmt* scan = preparedOnce(db, "select id, nick, iconPath, usertype, nicksx, isletter from iconListTable");
    if (!scan)
        return {};
    std::vector<std::string> groups;
    std::vector<std::vector<std::string>> letters(26);
    std::vector<std::string> others;
    while (sqlite3_step(scan) == SQLITE_ROW) {
        const Row row = rowOf(scan);
        const std::string& type = row[3];
        const std::string& flag = row[5];
        // Positions follow the select list; the letter flag in row[5] only picks the section and
        // is not part of the entry. A row that matches none of the three cases is left out.
        std::string entry = row[0] + "|" + row[1] + "|" + row[2] + "|" + row[3] + "|" + row[4];
        if (type == "3")
            groups.push_back(std::move(entry));
        else if (type == "1" && flag == "0")
            others.push_back(std::move(entry));
        else if (type == "1" && flag == "1" && letterIndex(row[4]) >= 0)
            letters[size_t(letterIndex(row[4]))].push_back(std::move(entry));
    }
    sqlite3_reset(scan);
    std::vector<std::string> out;
    auto section = [&out](const std::string& title, std::vector<std::string>& entries) {
        if (entries.empty())
            return;
        out.push_back("[" + title + "]");
        std::move(entries.begin(), entries.end(), std::back_inserter(out));
    };
    section("Group", groups);
    for (int l = 0; l < 26; ++l)
        section(std::string(1, char('A' + l)), letters[size_t(l)]);
    section("#", others);
    return out;
}

// Unlike the directory, the result has no section titles. Within a letter the entries keep the
// order of the scan.
std::vector<std::string> contactSections(Sqlite& db)
{
    sqlite3_stmt* scan = preparedOnce(db, "select name, phone, pinyin, isletter from contactsListTable");
    if (!scan)
        return {};
    std::vector<std::vector<std::string>> letters(26);
    std::vector<std::string> others;
    while (sqlite3_step(scan) == SQLITE_ROW) {
        const Row row = rowOf(scan);
        if (row[3] == "0")
            others.push_back(row[0] + "|" + row[1]);
        else if (row[3] == "1" && letterIndex(row[2]) >= 0)
            letters[size_t(letterIndex(row[2]))].push_back(row[0] + "|" + row[1]);
    }
    sqlite3_reset(scan);
    std::vector<std::string> out;
    for (const auto& letter : letters)
        out.insert(out.end(), letter.begin(), letter.end());
    out.insert(out.end(), others.begin(), others.end());
    return out;
}

// ---- USB folder ---------------------------------------------------------------------

std::vector<std::string> folderFloor(const std::string& dir)
{
    std::vector<std::string> names;
    // A folder that cannot be opened gives an empty list, the same as an empty folder.
    DIR* d = opendir(dir.c_str());
    if (!d)
        return names;
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] == '.')
            continue;
        const std::string path = dir + "/" + e->d_name;
        struct stat st;
        if (::stat(path.c_str(), &st) == 0 && (S_ISDIR(st.st_mode) || S_ISREG(st.st_mode)))
            names.emplace_back(e->d_name);
    }
    closedir(d);
    // This is byte order, in which capitals precede small letters: "IMG_000000.jpg" comes before
    // "album 0".
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace Bench
