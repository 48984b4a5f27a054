// Building the benchmark databases: the plug-in creates its schema (tables
// and indexes) by starting up, then the rows go in directly through SQLite
// inside one transaction.
#include "Bench.h"
#include "BenchHost.h"
#include "BenchSqlite.h"

#include <QFile>

#include <cstdio>
#include <ctime>
#include <string>

namespace Bench {

namespace {

// One syllable per initial letter, so that every section of the directory and
// of the contacts has entries.
const char* const kSyllables[26] = {"ai",    "bai",  "chen", "deng",   "en",   "fang", "gao",  "huang", "ivan",
                                    "jiang", "kong", "li",   "ma",     "ning", "ou",   "peng", "qian",  "ren",
                                    "sun",   "tang", "ulla", "victor", "wang", "xu",   "yang", "zhang"};
const char* const kSurnames[8] = {"张", "王", "李", "赵", "陈", "杨", "黄", "周"};

// The text is fourteen zero-padded digits in local time, from the year down to the second, so
// comparing two stamps as text orders them by time. The queries that sort on msgdate rely on this.
std::string stamp(std::time_t t)
{
    std::tm local{};
    localtime_r(&t, &local);
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                  local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

// Pinyin-like text and its letter flag: one in twenty begins with a digit.
void pinyinFor(int i, std::string* pinyin, std::string* isletter)
{
    // For i = 19 this gives "9hao19" with flag "0". Below, i = 1 gives letter 7 and "huangwei1",
    // and i = 26 gives (182 + 1) % 26 = 1 and "baiwei26".
    if (i % 20 == 19) {
        *pinyin = std::to_string(i % 10) + "hao" + std::to_string(i);
        *isletter = "0";
        return;
    }
    // Spread over the letters unevenly, as names are.
    const int letter = (i * 7 + i / 26) % 26;
    *pinyin = std::string(kSyllables[letter]) + "wei" + std::to_string(i);
    *isletter = "1";
}

// Stores the partners first, then the messages, then the unread flags, inside the transaction that
// the caller has opened. A false return leaves the rows stored so far in that transaction;
// buildDatabase then returns without a COMMIT.
bool fillMessages(Sqlite& db, int messages, int conversations, int unreadConversations)
{
    // With 200 conversations there are 10 groups and 190 friends, so k = 189 is friend 20190 and k
    // = 190 is group 30001. Below 20 conversations there are no groups. senderFor repeats this
    // split and must change with it.
    const int groups = conversations / 20;
    const int friends = conversations - groups;
    auto conversationId = [friends](int k) {
        return k < friends ? std::to_string(Ids::kFirstFriend + k) : std::to_string(Ids::kFirstGroup + k - friends);
    };
    auto userType = [friends](int k) { return k < friends ? "1" : "3"; };

    sqlite3_stmt* icon = db.prepare("insert into iconListTable values(?1,?2,?3,?4,?5,?6,?7)");
    sqlite3_stmt* msg = db.prepare("insert into msgListTable values(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12)");
    if (!icon || !msg)
        return false;
    for (int k = 0; k < conversations; ++k) {
        const std::string id = conversationId(k);
        const bool isFriend = k < friends;
        std::string pinyin, isletter;
        pinyinFor(k, &pinyin, &isletter);
        const std::string name = isFriend ? std::string(kSurnames[k % 8]) + "伟" + std::to_string(k)
                                          : "车友群 " + std::to_string(k);
        const std::string iconPath = isFriend ? "/var/voyanta/icons/" + id + ".png" : "";
        if (db.run(icon, {id, name, name, iconPath, userType(k), isFriend ? pinyin : "", isFriend ? isletter : ""}) < 0)
            return false;
    }

    // A tenth of the history is one busy conversation; the rest goes round
    // the others, so every conversation has messages.
    const std::time_t base = std::time(nullptr) - std::time_t(messages + 1000) * 30;
    // Counts just the messages outside the busy conversation. With 200 conversations, messages 1
    // to 9 go to k = 1 to 9, message 10 to k = 0 and message 11 to k = 10.
    int next = 0;
    for (int i = 0; i < messages; ++i) {
        int k = 0;
        if (conversations > 1 && i % 10 != 0)
            k = 1 + (next++ % (conversations - 1));
        const std::string id = conversationId(k);
        // Messages lie 30 seconds apart, and the last one lies 1001 * 30 = 30030 seconds before
        // now, so messages that arrive during a later run sort as newer.
        const std::string date = stamp(base + std::time_t(i) * 30);
        // Three in five received, scattered so that every conversation has some.
        const bool received = ((uint32_t(i) * 2654435761u) >> 16) % 5 < 3;
        // Type "3" falls on 7, 27, 47 and type "2" on 11, 36, 61. The two cannot meet, since i % 5
        // is 2 for the first and 1 for the second.
        const char* type = i % 20 == 7 ? "3" : (i % 25 == 11 ? "2" : "1");
        std::string content;
        std::string filepath;
        if (type[0] == '1')
            content = "消息 " + std::to_string(i) + ": see you at the station at eight";
        else if (type[0] == '2')
            content = "7", filepath = "/var/voyanta/in/v" + std::to_string(i) + ".amr";
        else
            filepath = "/var/voyanta/in/p" + std::to_string(i) + ".jpg";
        const std::string key = date + userType(k) + id;
        // In a friend's conversation the sender is the partner itself. In a group the id names the
        // group, so a fixed member id is the sender. Sent rows leave the field empty.
        const std::string fromId = received ? (k == 0 || userType(k)[0] == '1' ? id : "41234") : "";
        // SQLITE_STATIC makes SQLite keep the pointers without copying the text. The strings are
        // locals of this loop pass, so the step must run before the pass ends, and each pass must
        // bind all twelve parameters again, or a pointer to a dead string would remain.
        sqlite3_bind_text(msg, 1, key.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_text(msg, 2, id.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_text(msg, 3, type, -1, SQLITE_STATIC);
        sqlite3_bind_text(msg, 4, date.c_str(), -1, SQLITE_STATIC);
        if (type[0] == '3')
            sqlite3_bind_null(msg, 5);
        else
            sqlite3_bind_text(msg, 5, content.c_str(), -1, SQLITE_STATIC);
        if (type[0] == '1' && received)
            sqlite3_bind_null(msg, 6);
        else
            sqlite3_bind_text(msg, 6, filepath.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_text(msg, 7, received ? "1" : "0", -1, SQLITE_STATIC);
        sqlite3_bind_text(msg, 8, "0", -1, SQLITE_STATIC);
        sqlite3_bind_text(msg, 9, fromId.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_text(msg, 10, "", -1, SQLITE_STATIC);
        sqlite3_bind_text(msg, 11, "0", -1, SQLITE_STATIC);
        sqlite3_bind_text(msg, 12, i % 7 == 0 ? "1" : "0", -1, SQLITE_STATIC);
        if (sqlite3_step(msg) != SQLITE_DONE) {
            std::fprintf(stderr, "bench: insert failed: %s\n", db.error());
            return false;
        }
        // SQLite refuses to bind parameters of a statement that has been stepped and not reset, so
        // the next pass depends on this call.
        sqlite3_reset(msg);
    }

    // Unread messages in the first conversations after the busy one: their
    // two newest received messages.
    sqlite3_stmt* unread = db.prepare(
        "update msgListTable set unread='1' where rowid in (select rowid from msgListTable where id=?1 "
        "and flag='1' order by msgdate desc limit 2)");
    for (int k = 1; k <= unreadConversations && k < conversations; ++k) {
        if (db.run(unread, {conversationId(k)}) < 0)
            return false;
    }
    return true;
}

} // namespace

// A friend's name ("user40001") and nick differ, so a view that showed the wrong one of the two
// would fail the row comparison. Groups carry one text in both columns and no pinyin.
bool fillDirectory(Sqlite& db, int friends, int groups)
{
    sqlite3_stmt* icon = db.prepare("insert into iconListTable values(?1,?2,?3,?4,?5,?6,?7)");
    if (!icon)
        return false;
    for (int g = 0; g < groups; ++g) {
        const std::string id = std::to_string(Ids::kFirstDirectoryGroup + g);
        const std::string name = "车友群 " + std::to_string(g);
        if (db.run(icon, {id, name, name, "", "3", "", ""}) < 0)
            return false;
    }
    for (int f = 0; f < friends; ++f) {
        const std::string id = std::to_string(Ids::kFirstDirectoryFriend + f);
        std::string pinyin, isletter;
        pinyinFor(f, &pinyin, &isletter);
        const std::string nick = std::string(kSurnames[f % 8]) + "伟" + std::to_string(f);
        if (db.run(icon, {id, "user" + id, nick, "/var/voyanta/icons/" + id + ".png", "1", pinyin, isletter}) < 0)
            return false;
    }
    return true;
}

// The pinyin index runs 3 ahead of the contact number, so contact 0 gets letter 21 and
// "victorwei3". Contact 42 gets the phone number 13800000042, eleven characters that fit the
// buffer.
bool fillContacts(Sqlite& db, int contacts)
{
    sqlite3_stmt* contact = db.prepare("insert into contactsListTable values(?1,?2,?3,?4,?5,?6,?7,?8)");
    if (!contact)
        return false;
    for (int c = 0; c < contacts; ++c) {
        std::string pinyin, isletter;
        pinyinFor(c + 3, &pinyin, &isletter);
        char phone[16];
        std::snprintf(phone, sizeof phone, "138%08d", c);
        const std::string name = std::string(kSurnames[c % 8]) + "明" + std::to_string(c);
        if (db.run(contact, {std::to_string(c + 1), std::to_string(900000 + c), name, phone, std::to_string(60001 + c),
                             c % 3 ? "0" : "1", pinyin, isletter})
            < 0)
            return false;
    }
    return true;
}

bool refillDirectory(Sqlite& db, int friends, int groups, int contacts)
{
    // id+0 forces a numeric comparison, so the conversation partners from 20001 and 30001 stay and
    // the directory rows from 40001 go. A failing step ends the chain before COMMIT, and
    // measureDirectory then gives up.
    return db.exec("BEGIN") && db.exec("delete from iconListTable where id+0 >= 40000")
           && db.exec("delete from contactsListTable") && fillDirectory(db, friends, groups)
           && fillContacts(db, contacts) && db.exec("COMMIT");
}

int buildDatabase(const Args& args)
{
    const Clock::time_point start = Clock::now();
    Host host;
    if (!host.start()) // the plug-in creates its tables and indexes
        return 1;

    Sqlite db;
    if (!db.open(QFile::encodeName(databasePath()).toStdString(), true))
        return 1;
    if (!db.exec("BEGIN"))
        return 1;
    const bool filled = fillMessages(db, args.number("messages", 0), args.number("conversations", 0),
                                     args.number("unread", 0))
                        && fillDirectory(db, args.number("friends", 0), args.number("groups", 0))
                        && fillContacts(db, args.number("contacts", 0));
    if (!filled || !db.exec("COMMIT"))
        return 1;
    // Leave a checkpointed file, so no start pays for an earlier run's log.
    db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
    result("build_rows", std::stod(db.scalar("select count(*) from msgListTable")));
    result("build_ms", msSince(start));
    return 0;
}

int printSchema(const Args&)
{
    Host host;
    if (!host.start()) // the plug-in creates its tables and indexes
        return 1;
    Sqlite db;
    if (!db.open(QFile::encodeName(databasePath()).toStdString()))
        return 1;
    // Sorting by type and name makes the text independent of the order of creation. Automatic
    // indexes have a NULL sql, which without coalesce would make the whole entry NULL and drop it
    // from group_concat.
    const std::string schema = db.scalar(
        "select group_concat(type || ' ' || name || ' ' || coalesce(sql, ''), ';') from "
        "(select * from sqlite_master order by type, name)");
    result("schema_hash", qHash(QByteArray::fromStdString(schema)));
    return 0;
}

} // namespace Bench
