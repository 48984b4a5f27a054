// The measured scenarios, one per child process. Each drives the plug-in as
// the HMI and the account client drive it, times the reference for the same
// rows (BenchReference.h) on its own connection to the same file, alternating
// the two so that a slow phase of the machine meets both, and checks that
// both gave the same rows in the same order.
#include "Bench.h"
#include "BenchHost.h"
#include "BenchReference.h"
#include "BenchSqlite.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>

#include <algorithm>
#include <atomic>
#include <map>
#include <cstdio>
#include <mutex>
#include <thread>

#include "CVoyantaCtrl.h"
#include "CVoyantaImage.h"
#include "CVoyantaMsg.h"
#include "CVoyantaMyList.h"
#include "app_net.h"
#include "sim/app_net_sim.h"
#include "sim/media_sim.h"
#include "sim/nettools_sim.h"

namespace Bench {

namespace {

namespace Net = VoyantaSim::Net;

// SQLite hands out UTF-8, so converting the plug-in's strings to UTF-8 lets both sides be compared
// byte for byte.
std::string std8(const QString& text)
{
    return text.toUtf8().toStdString();
}

bool openReference(Sqlite& db, const QString& path = databasePath())
{
    return db.open(QFile::encodeName(path).toStdString());
}

// The controller started as the HMI host starts it, and a reference
// connection of its own to the controller's database.
struct Session {
    // Members are destroyed in reverse order, so the reference connection closes before the host
    // goes. The host also has to start first, because its start creates the tables that the
    // reference statements need.
    Host host;
    Sqlite db;
    CVoyantaCtrl* ctrl = nullptr;
    bool start()
    {
        if (!host.start() || !openReference(db))
            return false;
        ctrl = host.ctrl();
        return true;
    }
};

// Reports the first difference between what the plug-in showed and the
// reference, and whether there was none.
template <typename T>
bool sameRows(const char* what, const std::vector<T>& shown, const std::vector<T>& reference)
{
    if (shown == reference)
        return true;
    // These lines begin with "#", not with RESULT, so they stay apart from the result lines on the
    // same stdout. When one list is merely the beginning of the other, the two counts are the only
    // hint printed.
    std::printf("# %s: the plug-in showed %zu rows, the reference %zu\n", what, shown.size(), reference.size());
    for (size_t i = 0; i < std::min(shown.size(), reference.size()); ++i) {
        if (!(shown[i] == reference[i])) {
            std::printf("# %s: first difference at row %zu\n", what, i);
            break;
        }
    }
    return false;
}

// The cells are compared by position with those of referenceCells, so a field added or moved here
// has to be added or moved there. The last cell depends on the view: the user type in the
// conversation list, the send status in an opened conversation.
std::vector<std::string> messageCells(CVoyantaMsg* msg, bool conversationList)
{
    std::vector<std::string> cells{std8(msg->getIndex()),     std8(msg->getUser_id()),     std8(msg->getMsg_type()),
                                   std8(msg->getFulltime()),  std8(msg->getMsg_content()), std8(msg->getFile_path()),
                                   std8(msg->getSndOrRcv()),  std8(msg->getUnread()),      std8(msg->getDisplaytime()),
                                   std8(msg->getUser_name()), std8(msg->getIcon_path()),   std8(msg->getMsg_date())};
    if (conversationList)
        cells.push_back(std8(msg->getUser_Type()));
    else
        cells.push_back(std8(msg->getSendStatus()));
    return cells;
}

// The same fields from a reference row: 12 message columns, then the joined
// ones (name, icon, and for the list the user type and the unread flag).
std::vector<std::string> referenceCells(const Row& row, bool conversationList, const std::string& today)
{
    // The list shows whether the conversation has unread rows at all, which is the computed column
    // 15. An opened conversation shows the stored flag of each message, column 7; its rows have
    // just 14 columns, so column 15 must not be read there.
    const std::string unread = conversationList ? row[15] == "1" ? "1" : "0" : row[7];
    std::vector<std::string> cells{row[0], row[1], row[2],  row[3],  row[4],  row[5],
                                   row[6], unread, row[11], row[12], row[13], displayText(row[3], today)};
    cells.push_back(conversationList ? row[14] : row[10]);
    return cells;
}

// The cast is unchecked, so the list must hold CVoyantaMsg objects. The cells are copied out, so
// the result stays usable after the plug-in has released the items.
std::vector<std::vector<std::string>> shownMessages(const QList<QObject*>& items, bool conversationList)
{
    std::vector<std::vector<std::string>> out;
    out.reserve(size_t(items.size()));
    for (QObject* item : items)
        out.push_back(messageCells(static_cast<CVoyantaMsg*>(item), conversationList));
    return out;
}

std::vector<std::vector<std::string>> referenceMessages(const Rows& rows, bool conversationList)
{
    // Taken once for the whole list, so that a midnight passing during the loop cannot give its
    // rows two different display forms.
    const std::string today = todayText();
    std::vector<std::vector<std::string>> out;
    out.reserve(rows.size());
    for (const Row& row : rows)
        out.push_back(referenceCells(row, conversationList, today));
    return out;
}

// What building the list objects costs by itself: one item per reference
// row with its 14 properties, released again, as the plug-in rebuilds a list.
double buildObjectsMs(const Rows& rows)
{
    // Read before the clock starts, so the loop is charged for formatting and objects but not for
    // finding the date. The rows must come from ConversationListReference, since columns 14 and 15
    // are read below and the other references return only 14 columns.
    const std::string today = todayText();
    const Clock::time_point start = Clock::now();
    QList<QObject*> items;
    items.reserve(int(rows.size()));
    for (const Row& row : rows) {
        auto* msg = new CVoyantaMsg();
        msg->setFulltime(QString::fromLatin1(row[3].c_str()));
        msg->setMsg_date(QString::fromStdString(displayText(row[3], today)));
        msg->setIndex(QString::fromStdString(row[0]));
        msg->setUser_id(QString::fromStdString(row[1]));
        msg->setMsg_type(QString::fromStdString(row[2]));
        msg->setMsg_content(QString::fromStdString(row[4]));
        msg->setFile_path(QString::fromStdString(row[5]));
        msg->setSndOrRcv(QString::fromStdString(row[6]));
        msg->setUnread(QString::fromStdString(row[15]));
        msg->setDisplaytime(QString::fromStdString(row[11]));
        msg->setUser_name(QString::fromStdString(row[12]));
        msg->setIcon_path(QString::fromStdString(row[13]));
        msg->setUser_Type(QString::fromStdString(row[14]));
        items.append(msg);
    }
    // Releasing through deleteLater and then flushing takes the same path as the plug-in's
    // rebuilds, so the cost of deletion falls inside this time as it does in theirs.
    for (QObject* item : qAsConst(items))
        item->deleteLater();
    flushDeletes();
    return msSince(start);
}

} // namespace

// ---- conversation list -----------------------------------------------------------

int measureConversationList(const Args& args)
{
    Session session;
    if (!session.start())
        return 1;
    CVoyantaCtrl* ctrl = session.ctrl;
    Sqlite& db = session.db;
    ConversationListReference reference(db);
    // The summary is built once and not refreshed, so the messages must stay unchanged until the
    // last readSummary() below. This scenario itself writes none.
    if (!reference.ok() || !reference.buildSummary())
        return 1;

    std::vector<double> plugin, bare, summary, objects;
    // Each pass rebuilds the list and flushes the released items, so pointers from an earlier pass
    // must not be used. Only the list of the last pass is looked at after the loop.
    QList<QObject*> shown;
    Rows rows, summaryRows;
    // With the default of 9 the loop makes ten passes and keeps nine times; the pass at -1 fills
    // caches for both sides and is dropped.
    for (int run = -1; run < args.number("runs", 9); ++run) { // run -1 warms up
        Clock::time_point start = Clock::now();
        shown = ctrl->getAutoGroupList();
        // Inside the timed span, because the items of the previous list are freed as a consequence
        // of this rebuild.
        flushDeletes();
        const double pluginMs = msSince(start);
        start = Clock::now();
        rows = reference.read();
        const double bareMs = msSince(start);
        start = Clock::now();
        summaryRows = reference.readSummary();
        const double summaryMs = msSince(start);
        const double objectsMs = buildObjectsMs(rows);
        if (run >= 0) {
            plugin.push_back(pluginMs);
            bare.push_back(bareMs);
            summary.push_back(summaryMs);
            objects.push_back(objectsMs);
        }
    }
    // Comparing happens after the loop, so building the cells is not part of a measured time. The
    // summary rows are checked against the same expected list, which ties all three ways of
    // reading together.
    const auto expected = referenceMessages(rows, true);
    const bool same = sameRows("conversation list", shownMessages(shown, true), expected)
                      && sameRows("conversation list (summary table)", referenceMessages(summaryRows, true), expected);
    int unreadEntries = 0;
    // The comparison yields 0 or 1, so the sum is the number of entries shown as unread.
    for (QObject* item : qAsConst(shown))
        unreadEntries += static_cast<CVoyantaMsg*>(item)->getUnread() == QLatin1String("1");
    result("same_rows", same);
    result("entries", shown.size());
    result("unread_entries", unreadEntries);
    result("plugin_ms", median(plugin));
    result("bare_ms", median(bare));
    result("summary_ms", median(summary));
    result("objects_ms", median(objects));
    return 0;
}

// ---- opening a conversation ----------------------------------------------------------

namespace {

// New messages arrived in the busiest conversation while it was closed: its
// newest received rows become unread again. Untimed.
bool markUnread(Sqlite& db, const std::string& id, int count)
{
    // Takes the newest received rows whether or not they are unread already, so repeating the call
    // gives the same state. With fewer than count received rows, all of them are marked.
    const std::string sql =
        "update msgListTable set unread='1' where rowid in (select rowid from msgListTable "
        "where id='"
        + id + "' and flag='1' order by msgdate desc, rowid desc limit " + std::to_string(count) + ")";
    return db.exec(sql.c_str());
}

// Opening friend `id` as our own chat screen does: name it, open its five
// newest, mark it read, show it and the refreshed conversation list.
QList<QObject*> openAsTheScreenDoes(CVoyantaCtrl* ctrl, const QString& id, QList<QObject*>* list)
{
    ctrl->setCurrentUseId(id);
    ctrl->setCurrentDialogtype(QStringLiteral("1"));
    ctrl->setCurrentDialogName(QStringLiteral("busy"));
    ctrl->setCurrentDialogId(id);
    // The messages are loaded before they are marked read, so the items shown carry the unread
    // flags as they were stored. The reference reads in the same order, and swapping the two calls
    // here would break the comparison.
    ctrl->selAutoGroupListforId(id);
    ctrl->updateMsgTblforReaded(id);
    const QList<QObject*> shown = ctrl->getAutoGroupListforId();
    *list = ctrl->getAutoGroupList();
    flushDeletes();
    return shown;
}

} // namespace

int measureOpenConversation(const Args& args)
{
    Session session;
    if (!session.start())
        return 1;
    CVoyantaCtrl* ctrl = session.ctrl;
    Sqlite& db = session.db;
    ConversationListReference listReference(db);
    OpenConversationReference openReference(db);
    if (!listReference.ok() || !openReference.ok())
        return 1;
    const QString id = QString::number(Ids::kBusyConversation);
    const std::string id8 = std8(id);
    const int unread = args.number("unread", 50);

    // Mark read touches only the unread rows: counted once by a trigger,
    // outside the timed runs.
    if (!markUnread(db, id8, unread)
        || !db.exec("create table bench_touched (rid); create trigger bench_count_touched after update on "
                    "msgListTable begin insert into bench_touched values (old.rowid); end;"))
        return 1;
    QList<QObject*> list;
    openAsTheScreenDoes(ctrl, id, &list);
    const int touched = std::stoi(db.scalar("select count(*) from bench_touched"));
    // Dropped before the timed runs, which would otherwise pay for an extra insert per updated
    // row.
    if (!db.exec("drop trigger bench_count_touched; drop table bench_touched;"))
        return 1;

    std::vector<double> plugin, bare;
    QList<QObject*> shown;
    Rows newest, listRows;
    int marked = 0;
    for (int run = -1; run < args.number("runs", 15); ++run) {
        // The previous pass ended with the conversation marked read, so the unread rows have to be
        // restored or the plug-in would have nothing to mark.
        if (!markUnread(db, id8, unread))
            return 1;
        // Called before the clock starts, so that dropping the messages of the previous opening is
        // not charged to the new one.
        ctrl->cleanMsgListOfUserId();
        Clock::time_point start = Clock::now();
        shown = openAsTheScreenDoes(ctrl, id, &list);
        const double pluginMs = msSince(start);

        // The plug-in has just marked the rows read. Without this second restore the reference
        // would update nothing and look faster than it is.
        if (!markUnread(db, id8, unread))
            return 1;
        start = Clock::now();
        // Same order as in openAsTheScreenDoes: read the five newest, mark them read, then read
        // the list. The unread flags in newest and in listRows depend on it.
        newest = openReference.newestFive(id8);
        marked = openReference.markRead(id8);
        listRows = listReference.read();
        const double bareMs = msSince(start);
        if (run >= 0) {
            plugin.push_back(pluginMs);
            bare.push_back(bareMs);
        }
    }
    // The five newest as read before marking (their unread flags as stored),
    // and the list after it.
    const bool same = sameRows("opened conversation", shownMessages(shown, false), referenceMessages(newest, false))
                      && sameRows("conversation list after opening", shownMessages(list, true),
                                  referenceMessages(listRows, true));
    result("same_rows", same);
    result("shown", shown.size());
    // touched, reference_marked and unread belong together: equal values mean that the plug-in
    // updated just the unread rows, as the reference does. They fall below the requested number
    // when the conversation has fewer received messages.
    result("touched", touched);
    result("reference_marked", marked);
    result("unread", unread);
    result("plugin_ms", median(plugin));
    result("bare_ms", median(bare));
    return 0;
}

// ---- load more ------------------------------------------------------------------------

int measureLoadMore(const Args& args)
{
    Session session;
    if (!session.start())
        return 1;
    CVoyantaCtrl* ctrl = session.ctrl;
    Sqlite& db = session.db;
    const QString id = QString::number(Ids::kBusyConversation);
    const std::string id8 = std8(id);
    // Pages grow as they go. With five messages open, page 1 asks for 10, page 2 starts from 15
    // and asks for 20, and page 3 starts from 35. If every page comes full, page 6 starts from 315
    // and page 12 from 20475, asking for 20480.
    const std::vector<int> timedPages{1, 6, 12};
    const int lastPage = timedPages.back();

    std::map<int, std::vector<double>> plugin, bare;
    std::map<int, bool> same;
    std::map<int, int> rowsOfPage;
    for (int run = -1; run < args.number("runs", 7); ++run) {
        ctrl->setCurrentUseId(id);
        ctrl->setCurrentDialogtype(QStringLiteral("1"));
        ctrl->setCurrentDialogId(id);
        // Opens the conversation anew in each run, so that the same page number starts from the
        // same offset every time.
        ctrl->selAutoGroupListforId(id);
        flushDeletes();
        for (int page = 1; page <= lastPage; ++page) {
            // Read before the load, since the number of messages already open is the offset of the
            // next page, and the load changes it.
            const int before = ctrl->getAutoGroupListCount();
            Clock::time_point start = Clock::now();
            ctrl->loadMoreMsgforId();
            const double pluginMs = msSince(start);
            // Pages that are not timed still have to be loaded, because each one moves the
            // starting point of the next.
            if (std::find(timedPages.begin(), timedPages.end(), page) == timedPages.end())
                continue;
            start = Clock::now();
            // The offset skips what is already open and the count follows the page rule, so both
            // sides fetch the same rows. With 15 messages open these are the sixteenth to the
            // thirty-fifth newest.
            const Rows rows = loadMorePage(db, id8, before, before + 5);
            const double bareMs = msSince(start);
            if (run >= 0) {
                plugin[page].push_back(pluginMs);
                bare[page].push_back(bareMs);
            }
            // One check is enough, as the rows do not change between runs. Should runs be 0, the
            // maps return their defaults, and the page is reported as not the same, with no rows.
            if (run == 0) {
                // The page went to the front of the open conversation, oldest first.
                const QList<QObject*> all = ctrl->getAutoGroupListforId();
                // The new messages stand in front, so their number is the growth of the list. With
                // 15 open before and 35 after, the first 20 are the page.
                const QList<QObject*> added = all.mid(0, all.size() - before);
                // The reference returns newest first, so its rows are reversed before comparing.
                Rows oldestFirst(rows.rbegin(), rows.rend());
                char what[64];
                std::snprintf(what, sizeof what, "load-more page %d", page);
                same[page] = sameRows(what, shownMessages(added, false), referenceMessages(oldestFirst, false));
                rowsOfPage[page] = int(rows.size());
            }
        }
        ctrl->cleanMsgListOfUserId();
        flushDeletes();
    }
    for (int page : timedPages) {
        // Keys carry the page number, such as "p6_bare_ms", so that the three pages stay apart in
        // the driver's input.
        const std::string prefix = "p" + std::to_string(page) + "_";
        result((prefix + "same_rows").c_str(), same[page]);
        result((prefix + "rows").c_str(), rowsOfPage[page]);
        result((prefix + "plugin_ms").c_str(), median(plugin[page]));
        result((prefix + "bare_ms").c_str(), median(bare[page]));
    }
    return 0;
}

// ---- directory and contacts --------------------------------------------------------

int measureDirectory(const Args& args)
{
    Session session;
    if (!session.start())
        return 1;
    CVoyantaCtrl* ctrl = session.ctrl;
    Sqlite& db = session.db;
    const QStringList sizes =
        args.text(QStringLiteral("sizes"), QStringLiteral("1250,2500,5000,10000,20000")).split(QLatin1Char(','));
    for (const QString& sizeText : sizes) {
        // For 1250 this makes 25 groups, 1225 friends and 1250 contacts. A text that is not a
        // number becomes 0 and leaves the directory rows and contacts empty.
        const int size = sizeText.toInt();
        // size entries: a fiftieth of them groups, the rest friends; as many contacts.
        if (!refillDirectory(db, size - size / 50, size / 50, size))
            return 1;
        std::vector<double> dir, dirBare, phone, phoneBare;
        std::vector<std::string> shownDir, refDir, shownContacts, refContacts;
        // Small sizes take little time: more runs keep their medians steady.
        const int runs = std::max(args.number("runs", 9), 50000 / std::max(1, size));
        // At size 1250 the quotient 50000 / 1250 gives 40 runs; at 20000 it gives 2, so the
        // default of 9 applies. The inner maximum keeps a size of 0 from dividing by zero.
        for (int run = -1; run < runs; ++run) {
            Clock::time_point start = Clock::now();
            ctrl->selMyList();
            // Released items of the previous directory are deleted within the timed span, since
            // this rebuild caused their release.
            flushDeletes();
            const double dirMs = msSince(start);
            start = Clock::now();
            refDir = directorySections(db);
            const double dirBareMs = msSince(start);

            start = Clock::now();
            QObject* model = ctrl->getPhoneListFromDB();
            flushDeletes();
            const double phoneMs = msSince(start);
            start = Clock::now();
            refContacts = contactSections(db);
            const double phoneBareMs = msSince(start);
            if (run >= 0) {
                dir.push_back(dirMs);
                dirBare.push_back(dirBareMs);
                phone.push_back(phoneMs);
                phoneBare.push_back(phoneBareMs);
            }
            // Copied while the items of this run are alive, and outside the timed spans. refDir
            // and refContacts come from the last run instead, which is equivalent because the
            // tables do not change between refills.
            if (run == 0) {
                shownDir.clear();
                for (QObject* o : ctrl->getMyList()) {
                    auto* item = static_cast<CVoyantaMyList*>(o);
                    // An item of user type "0" is a section title. It is written as "[A]" and the
                    // like, the form directorySections uses, so missing or misplaced titles count
                    // as differences too.
                    shownDir.push_back(item->getUser_type() == QLatin1String("0")
                                           ? "[" + std8(item->getUser_name()) + "]"
                                           : std8(item->getUser_id()) + "|" + std8(item->getUser_name()) + "|"
                                                 + std8(item->getIcon_path()) + "|" + std8(item->getUser_type()) + "|"
                                                 + std8(item->getNicksx()));
                }
                shownContacts.clear();
                // A null model counts as no rows, which the comparison reports as a difference
                // whenever the reference has contacts.
                const int count = model ? model->property("count").toInt() : 0;
                for (int row = 0; row < count; ++row) {
                    QString name, phoneText;
                    // The model is known only as a QObject, so its text method is called by name,
                    // with column 0 for the name and 1 for the phone. If the call fails the
                    // strings stay empty, and the comparison shows it.
                    QMetaObject::invokeMethod(model, "text", Q_RETURN_ARG(QString, name), Q_ARG(int, row),
                                              Q_ARG(int, 0));
                    QMetaObject::invokeMethod(model, "text", Q_RETURN_ARG(QString, phoneText), Q_ARG(int, row),
                                              Q_ARG(int, 1));
                    shownContacts.push_back(std8(name) + "|" + std8(phoneText));
                }
            }
        }
        const std::string prefix = "s" + std8(sizeText) + "_";
        result((prefix + "dir_same_rows").c_str(), sameRows("directory", shownDir, refDir));
        result((prefix + "dir_entries").c_str(), double(shownDir.size()));
        result((prefix + "dir_plugin_ms").c_str(), median(dir));
        result((prefix + "dir_bare_ms").c_str(), median(dirBare));
        result((prefix + "contacts_same_rows").c_str(), sameRows("contacts", shownContacts, refContacts));
        result((prefix + "contacts_rows").c_str(), double(shownContacts.size()));
        result((prefix + "contacts_plugin_ms").c_str(), median(phone));
        result((prefix + "contacts_bare_ms").c_str(), median(phoneBare));
    }
    return 0;
}

// ---- USB folder ---------------------------------------------------------------------

int measureUsb(const Args& args)
{
    Host host;
    if (!host.start())
        return 1;
    CVoyantaCtrl* ctrl = host.ctrl();
    ctrl->startVoyantaApp(); // registers with the media index

    // A stick whose root holds one folder per size, each of pictures and a
    // few subfolders (the folder view shows both).
    const QString stick = qEnvironmentVariable("VOYANTA_ROOT") + QStringLiteral("/media/usb0");
    const QStringList sizes =
        args.text(QStringLiteral("sizes"), QStringLiteral("100,1000,2500,10000")).split(QLatin1Char(','));
    for (const QString& size : sizes) {
        const QString folder = stick + QStringLiteral("/f") + size;
        QDir().mkpath(folder);
        const int files = size.toInt();
        // The number is padded to six digits, so sorting by name also sorts by number. Folder f100
        // ends up with 100 pictures and 5 subfolders, 105 entries in all.
        for (int i = 0; i < files; ++i) {
            QFile file(folder + QStringLiteral("/IMG_%1.jpg").arg(i, 6, 10, QLatin1Char('0')));
            if (!file.open(QIODevice::WriteOnly))
                return 1;
            file.write("jpg");
        }
        for (int i = 0; i < 5; ++i)
            QDir().mkpath(folder + QStringLiteral("/album %1").arg(i));
    }
    bool connected = false;
    // Connected before the stick is attached, so a signal sent during the attach call is not
    // missed.
    QObject::connect(ctrl, &CVoyantaCtrl::isUsbConnectedChanged, [&] { connected = ctrl->getIsUsbConnected(); });
    if (!VoyantaSim::Media::usbAttach(stick))
        return 1;
    const Clock::time_point waitStart = Clock::now();
    // The report may need the event loop, so events are processed while waiting, for at most five
    // seconds in total.
    while (!connected && msSince(waitStart) < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (!connected) {
        std::fprintf(stderr, "bench: the stick was not reported\n");
        return 1;
    }

    // The screen re-reads the list it shows on every change signal.
    int folderReads = 0;
    QStringList lastRead;
    // Names are copied at each signal because the next change may replace the items. The copying
    // runs within the signal, so it is part of the measured time, once for every signal the
    // plug-in sends.
    QObject::connect(ctrl, &CVoyantaCtrl::sig_folderListChanged, [&] {
        ++folderReads;
        lastRead.clear();
        for (QObject* o : ctrl->getFolderList())
            lastRead << static_cast<CVoyantaImage*>(o)->getImgName();
    });
    ctrl->get_rootFolder();
    ctrl->getFatherFolder(); // the folder view of the root
    QMap<QString, QString> folderIds;
    // Maps the folder names of the root view to the ids that get_Folder_All takes. A folder
    // missing from the view ends the scenario below, as there would be no id to open.
    for (QObject* o : ctrl->getFolderList()) {
        auto* item = static_cast<CVoyantaImage*>(o);
        folderIds.insert(item->getImgName(), item->getItem_ID());
    }

    for (const QString& size : sizes) {
        const QString id = folderIds.value(QStringLiteral("f") + size);
        if (id.isEmpty()) {
            std::fprintf(stderr, "bench: the root view shows no folder f%s\n", qPrintable(size));
            return 1;
        }
        const std::string dir = std8(stick + QStringLiteral("/f") + size);
        std::vector<double> plugin, floor;
        std::vector<std::string> floorNames;
        int reads = 0;
        for (int run = -1; run < args.number("runs", 7); ++run) {
            ctrl->getFatherFolder(); // back to the root view, whose handles name the folder
            flushDeletes();
            // Reset after the return to the root view, whose own signals must not be counted as
            // reads of the opened folder.
            folderReads = 0;
            Clock::time_point start = Clock::now();
            ctrl->get_Folder_All(id);
            flushDeletes();
            const double pluginMs = msSince(start);
            // Kept from the last run. A value above 1 means that the screen read the list more
            // than once for a single opening, and the time includes those reads.
            reads = folderReads;
            start = Clock::now();
            floorNames = folderFloor(dir);
            const double floorMs = msSince(start);
            if (run >= 0) {
                plugin.push_back(pluginMs);
                floor.push_back(floorMs);
            }
        }
        std::vector<std::string> shown;
        // The last signal belongs to the last opened folder. If the opening sent none, the names
        // of an earlier view would still be here and the comparison would fail.
        for (const QString& name : qAsConst(lastRead))
            shown.push_back(std8(name));
        const std::string prefix = "n" + std8(size) + "_";
        result((prefix + "same_rows").c_str(), sameRows("USB folder view", shown, floorNames));
        result((prefix + "reads").c_str(), reads);
        result((prefix + "entries").c_str(), double(shown.size()));
        result((prefix + "plugin_ms").c_str(), median(plugin));
        result((prefix + "floor_ms").c_str(), median(floor));
    }
    return 0;
}

// ---- start-up ----------------------------------------------------------------------

int measureStartup(const Args&)
{
    // Every start meets a fresh head unit's network (no route left from the
    // previous start in this root).
    VoyantaSim::NetTools::reset();
    Host host;
    // The engine is created ahead of the clock, so create_ms covers the controller and not the QML
    // engine.
    host.prepare();
    bool ready = false;
    double readyMs = 0;
    const Clock::time_point start = Clock::now();
    if (!host.start())
        return 1;
    // Both times run from the same start, so ready_ms includes create_ms and the two must not be
    // added.
    const double createMs = msSince(start);
    QObject::connect(host.ctrl(), &CVoyantaCtrl::voyantaAppReady, [&] {
        // Only the first signal sets the time; later ones leave it as it is.
        if (!ready)
            readyMs = msSince(start);
        ready = true;
    });
    // Called after the connection is made, since the signal can come before this call returns.
    host.ctrl()->startVoyantaApp();
    // With the account client running the signal comes within the call;
    // otherwise it follows the supervisor's completion.
    while (!ready && msSince(start) < 10000) {
        // The wait handles events and then sleeps for a millisecond, so a signal that needs the
        // event loop can be noticed about that much late. The limit is ten seconds, after which
        // the scenario fails.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (!ready)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!ready) {
        std::fprintf(stderr, "bench: voyantaAppReady did not come\n");
        return 1;
    }
    result("create_ms", createMs);
    result("ready_ms", readyMs);
    return 0;
}

// ---- pushes ------------------------------------------------------------------------

namespace {

// Notes when a blocking delivery reaches the HMI thread.
class DeliveryWatch : public QObject
{
public:
    // Holds the latest delivery only. The announcement handler reads it on the same thread, so it
    // needs no lock.
    Clock::time_point arrived;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Qt carries calls from another thread as MetaCall events, so this is the moment when the
        // HMI thread picks one up. Returning false lets the event go on to its receiver.
        if (event->type() == QEvent::MetaCall)
            arrived = Clock::now();
        return false;
    }
};

// Senders go round the conversations with a directory row.
QString senderFor(int i, int conversations)
{
    // The same split as in fillMessages, so the ids exist in the database. With 200 conversations
    // there are 190 friends; i = 1 gives 20038 and i = 6 gives 222 % 190 = 32, so 20033.
    // conversations has to be at least 1, or the remainder would divide by zero.
    const int friends = conversations - conversations / 20;
    return QString::number(Ids::kFirstFriend + (i * 37) % friends);
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    // With 200 values, p = 0.99 picks index 198, the second largest. The minimum keeps p = 1 from
    // reading past the end.
    return values[std::min(values.size() - 1, size_t(p * double(values.size())))];
}

} // namespace

int measurePushes(const Args& args)
{
    Host host;
    if (!host.start())
        return 1;
    CVoyantaCtrl* ctrl = host.ctrl();
    Sqlite stored; // the plug-in's file, for counting its rows
    if (!openReference(stored))
        return 1;
    const int conversations = args.number("conversations", 200);
    const int perRound = args.number("count", 100000);
    const int rounds = args.number("rounds", 2);
    const int warmup = 2000;

    // The conversation list is on screen and re-read on every announcement.
    ctrl->setCurrentDialogId(QStringLiteral("ChatInteraction"));
    ctrl->getAutoGroupList();
    flushDeletes();
    // Installed on the application: the delivery reaches the platform link,
    // which hands it to the controller within the same call.
    DeliveryWatch watch;
    QCoreApplication::instance()->installEventFilter(&watch);
    int announced = 0;
    std::vector<double> handled; // arrival on the HMI thread to the end of the announcement
    // Touched now, so that filling it is not counted as the plug-in's growth.
    handled.assign(size_t(perRound), 0.0);
    // Clearing keeps the memory, so a round of up to perRound entries adds no allocation to the
    // growth figures.
    handled.clear();
    QObject::connect(ctrl, &CVoyantaCtrl::sigAutoGroupMsgListReceiveUpdate, [&] {
        // The screen's reading of the list and of the first message is part of the time, which is
        // taken at the end of this handler. The handler must stay on the HMI thread, where
        // watch.arrived is written.
        const QList<QObject*> list = ctrl->getAutoGroupListForUpdate();
        if (!list.isEmpty())
            static_cast<CVoyantaMsg*>(list.first())->getMsg_content();
        ++announced;
        handled.push_back(msSince(watch.arrived));
    });
    const QString text = QStringLiteral("到了吗? The car is parked at gate 3");

    // Sends count messages from a second thread and returns how many failed. The sender waits for
    // each delivery, which needs this thread's event loop; pushing from here directly would block
    // the very thread that has to receive.
    auto feed = [&](int first, int count) {
        QEventLoop loop;
        std::atomic<int> failed{0};
        std::thread feeder([&] {
            for (int i = first; i < first + count; ++i) {
                if (!Net::pushAndWait(APP_NET_MQTT_FRIEND_TEXT, {senderFor(i, conversations), text}, 10000))
                    ++failed;
            }
            // Queued, so it runs in the thread of the loop and takes effect only once the loop is
            // running, even if the feeder is done before that.
            QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
        });
        loop.exec();
        // The thread uses loop and failed by reference, so it has to end before they go out of
        // scope.
        feeder.join();
        QCoreApplication::processEvents();
        flushDeletes();
        return failed.load();
    };

    // Counted before the warm-up, whose messages are stored as well. For the same reason pushed
    // starts at the warm-up count.
    const long long rowsBefore = std::stoll(stored.scalar("select count(*) from msgListTable"));
    int failed = feed(0, warmup);
    int next = warmup;
    // Taken after the warm-up, so that memory allocated once on first use does not appear as
    // growth of the first round.
    long rss = residentKb();
    result("rss_start_kb", rss);
    long long pushed = warmup;
    for (int round = 1; round <= rounds; ++round) {
        // Drops the times of the warm-up or of the previous round, so the percentiles describe
        // this round alone.
        handled.clear();
        announced = 0;
        const Clock::time_point start = Clock::now();
        failed += feed(next, perRound);
        const double elapsed = msSince(start);
        next += perRound;
        pushed += perRound;
        const long after = residentKb();
        const std::string prefix = "r" + std::to_string(round) + "_";
        result((prefix + "announced").c_str(), announced);
        result((prefix + "hmi_p50_ms").c_str(), percentile(handled, 0.50));
        result((prefix + "hmi_p99_ms").c_str(), percentile(handled, 0.99));
        result((prefix + "hmi_max_ms").c_str(),
               handled.empty() ? 0.0 : *std::max_element(handled.begin(), handled.end()));
        // This is the average round trip seen by the sender, while the hmi values cover only the
        // part from arrival on the HMI thread to the end of the announcement.
        result((prefix + "push_ms").c_str(), elapsed / perRound);
        result((prefix + "growth_mb").c_str(), (after - rss) / 1024.0);
        // Each round is measured against the end of the one before. Memory that is taken once
        // shows in one round, while a steady leak shows in every round.
        rss = after;
    }
    const long long rowsAfter = std::stoll(stored.scalar("select count(*) from msgListTable"));
    result("failed", failed);
    // With the default settings this is 2000 + 2 * 100000 = 202000. Setting it beside stored and
    // failed tells whether messages were lost on the way to the database.
    result("pushed", double(pushed));
    result("stored", double(rowsAfter - rowsBefore));
    return 0;
}

} // namespace Bench
