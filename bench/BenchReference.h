// The references: the best plain-SQLite way (or the plain file-system way)
// to get the rows that each measured operation of the plug-in shows, written
// from the table layouts alone, not from the plug-in's statements. Each
// returns its rows in a plain form, so the benchmark can check that the
// plug-in showed exactly these rows in this order.
#pragma once

#include "BenchSqlite.h"

#include <string>
#include <vector>

namespace Bench {

using Row = std::vector<std::string>;
using Rows = std::vector<Row>;

// Reads every cell of the current row of `stmt` as text (NULL as "").
Row rowOf(sqlite3_stmt* stmt);

// The display text of a stored stamp on `today` ("yyyyMMdd"): "hh:mm" on
// that day or later, "hh:mm:ss/dd.MM.yyyy" before it.
std::string displayText(const std::string& stamp, const std::string& today);
std::string todayText();

// ---- conversation list ----------------------------------------------------------
// One row per listed conversation, newest first: the 12 message columns,
// then nick, iconPath, usertype and "1"/"0" for "has unread rows".
class ConversationListReference
{
public:
    explicit ConversationListReference(Sqlite& db);
    bool ok() const { return m_list != nullptr; }
    // One statement: the distinct conversation ids by seeking past each in
    // the (id, msgdate) index, the newest row of each by that index, its
    // partner, whether it has unread rows.
    Rows read();
    // The same rows from a summary table (conversation -> newest row,
    // unread flag) that a writer would keep up to date; built here once,
    // untimed, in a temporary table of the reference connection.
    bool buildSummary();
    Rows readSummary();

private:
    Sqlite& m_db;
    sqlite3_stmt* m_list = nullptr;
    sqlite3_stmt* m_summary = nullptr;
};

// ---- opening a conversation -------------------------------------------------------
class OpenConversationReference
{
public:
    explicit OpenConversationReference(Sqlite& db);
    bool ok() const { return m_markRead && m_newest; }
    // Marks the unread rows of `id` read (only those); returns the rows changed.
    int markRead(const std::string& id);
    // The five newest messages of friend `id`, oldest first: the 12 columns,
    // then the partner's nick and iconPath.
    Rows newestFive(const std::string& id);

private:
    Sqlite& m_db;
    sqlite3_stmt* m_markRead = nullptr;
    sqlite3_stmt* m_newest = nullptr;
};

// One page of older messages of friend `id`: `count` rows after the
// `offset` newest, newest first, with the partner's name and iconPath; one
// prepared statement, every cell copied out.
Rows loadMorePage(Sqlite& db, const std::string& id, int offset, int count);

// ---- directory and contacts --------------------------------------------------------
// One scan of the table, sorted into sections in memory. Directory: "[Group]"
// then the groups, "[A]".."[Z]" then the friends whose pinyin begins with
// that letter (either case), "[#]" then the friends flagged as no letter;
// empty sections are left out; an entry is id|nick|iconPath|usertype|nicksx. Contacts: name|phone in the order
// "a".."z", then the no-letter ones.
std::vector<std::string> directorySections(Sqlite& db);
std::vector<std::string> contactSections(Sqlite& db);

// ---- USB folder ---------------------------------------------------------------------
// readdir and one stat per entry: the names of the visible entries that are
// folders or regular files, sorted by name.
std::vector<std::string> folderFloor(const std::string& dir);

} // namespace Bench
