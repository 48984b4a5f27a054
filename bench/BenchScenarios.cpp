// The measured scenarios, one per child process. Each times the plug-in
// (driven as the HMI and the account client drive it) and, where a target
// compares with it, the same statements run directly on SQLite on the same
// file, alternating the two so that a slow phase of the machine hits both.
#include "Bench.h"
#include "BenchHost.h"
#include "BenchSqlite.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QFile>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>

#include "CVoyantaCtrl.h"
#include "CVoyantaMsg.h"
#include "app_net.h"
#include "sim/app_net_sim.h"
#include "sim/nettools_sim.h"

namespace Bench {

namespace {

namespace Net = VoyantaSim::Net;

// The statements the plug-in runs for each measured operation, as it runs
// them; the reference runs exactly these.
const char kConversationList[] =
    "select a.*, c.nick,c.iconPath,c.usertype from msgListTable a,iconListTable c inner "
    "join(select id,max(msgdate) as max_date from msgListTable   group by id)b on a.id=b.id "
    "and a.msgdate=b.max_date and a.id=c.id  order by a.msgdate desc, a.rowid desc";
const char kUnreadCount[] = "select count(*) from msgListTable where id=?1 and unread='1'";
const char kOpenFriend[] =
    "select * from (select a.*,c.nick,c.iconPath,a.rowid as rid from msgListTable a "
    "inner join iconListTable c on a.id=c.id where a.id=?1 and c.id=?1 "
    "order by a.msgdate desc,a.rowid desc limit 5) order by msgdate asc,rid asc";
// The first two pages after the five newest.
const char kFirstPageFriend[] =
    "select a.*,c.name,c.iconPath,a.rowid from msgListTable a inner join "
    "iconListTable c on a.id=c.id where a.id=?1 and c.id=?1 "
    "order by a.msgdate desc,a.rowid desc limit 10 offset 5";
const char kSecondPageFriend[] =
    "select a.*,c.name,c.iconPath,a.rowid from msgListTable a inner join "
    "iconListTable c on a.id=c.id where a.id=?1 and c.id=?1 "
    "order by a.msgdate desc,a.rowid desc limit 20 offset 15";
const char kNewestOfConversation[] =
    "select * from msgListTable where id=?1 order by msgdate desc,rowid desc limit 1";
const char kPartner[] = "select id,nick,iconPath from iconListTable where id=?1";
const char kInsertMsg[] =
    "insert into msgListTable (index_msg,id,type,msgdate,content,filepath,flag,unread,fromid,"
    "fromicon,status,displaytime) values(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12)";

std::string std8(const QString& text)
{
    return text.toUtf8().toStdString();
}

bool openReference(Sqlite& db, const QString& path = databasePath())
{
    return db.open(QFile::encodeName(path).toStdString());
}

// The directory's 28 reads and the contacts model's 27, with the letter put
// in as the plug-in puts it.
std::vector<std::string> directoryStatements()
{
    std::vector<std::string> sql{"select * from iconListTable where usertype=3"};
    for (char letter = 'a'; letter <= 'z'; ++letter)
        sql.push_back(std::string("select * from iconListTable where usertype=1 and nicksx like '") + letter
                      + "%' and isletter='1' ");
    sql.push_back("select * from iconListTable where usertype=1  and isletter='0' ");
    return sql;
}

std::vector<std::string> contactsStatements()
{
    std::vector<std::string> sql;
    for (char letter = 'a'; letter <= 'z'; ++letter)
        sql.push_back(std::string("select name,phone from contactsListTable where pinyin like '") + letter
                      + "%' and isletter='1' ");
    sql.push_back("select name,phone from contactsListTable where isletter='0' ");
    return sql;
}

// Runs pushes from a thread of its own (the account client's thread does the
// delivery) while this thread runs the event loop, as the HMI thread does.
void feedPushes(int count, int periodUs, const std::function<QStringList(int)>& slotTexts)
{
    QEventLoop loop;
    std::atomic<int> failed{0};
    std::thread feeder([&] {
        Clock::time_point due = Clock::now();
        for (int i = 0; i < count; ++i) {
            if (periodUs > 0) {
                due += std::chrono::microseconds(periodUs);
                std::this_thread::sleep_until(due);
            }
            if (!Net::pushAndWait(APP_NET_MQTT_FRIEND_TEXT, slotTexts(i), 10000))
                ++failed;
        }
        QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
    });
    loop.exec();
    feeder.join();
    if (failed)
        std::fprintf(stderr, "bench: %d pushes were not delivered\n", failed.load());
}

} // namespace

// ---- conversation list -----------------------------------------------------------

int measureConversationList(const Args& args)
{
    Host host;
    if (!host.start())
        return 1;
    CVoyantaCtrl* ctrl = host.ctrl();
    Sqlite db;
    if (!openReference(db))
        return 1;
    sqlite3_stmt* list = db.prepare(kConversationList);
    sqlite3_stmt* unread = db.prepare(kUnreadCount);
    if (!list || !unread)
        return 1;

    auto reference = [&] {
        std::vector<std::string> ids;
        db.run(list, {}, [&ids](sqlite3_stmt* row) {
            ids.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(row, 1)));
        });
        for (const std::string& id : ids)
            db.run(unread, {id.c_str()});
    };

    const bool withReference = args.number("reference", 1) != 0;
    std::vector<double> plugin, bare;
    QList<QObject*> shown;
    for (int run = -1; run < args.number("runs", 7); ++run) { // run -1 warms up
        Clock::time_point start = Clock::now();
        shown = ctrl->getAutoGroupList();
        flushDeletes();
        if (run >= 0)
            plugin.push_back(msSince(start));
        if (withReference) {
            start = Clock::now();
            reference();
            if (run >= 0)
                bare.push_back(msSince(start));
        }
    }
    int unreadEntries = 0;
    for (QObject* item : qAsConst(shown))
        unreadEntries += static_cast<CVoyantaMsg*>(item)->getUnread() == QLatin1String("1");
    result("entries", shown.size());
    result("unread_entries", unreadEntries);
    result("plugin_ms", median(plugin));
    if (withReference)
        result("bare_ms", median(bare));
    return 0;
}

// ---- opening and paging a conversation ---------------------------------------------

int measureOpenConversation(const Args& args)
{
    Host host;
    if (!host.start())
        return 1;
    CVoyantaCtrl* ctrl = host.ctrl();
    Sqlite db;
    if (!openReference(db))
        return 1;
    sqlite3_stmt* open = db.prepare(kOpenFriend);
    sqlite3_stmt* page1 = db.prepare(kFirstPageFriend);
    sqlite3_stmt* page2 = db.prepare(kSecondPageFriend);
    if (!open || !page1 || !page2)
        return 1;

    // The HMI names the conversation before it opens it.
    const QString id = QString::number(Ids::kBusyConversation);
    const std::string id8 = std8(id);
    ctrl->setCurrentUseId(id);
    ctrl->setCurrentDialogtype(QStringLiteral("1"));
    ctrl->setCurrentDialogId(id);

    std::vector<double> opened, paged, bareOpened, barePaged;
    int shown = 0;
    for (int run = -1; run < args.number("runs", 21); ++run) {
        Clock::time_point start = Clock::now();
        ctrl->selAutoGroupListforId(id);
        flushDeletes();
        const double openMs = msSince(start);
        start = Clock::now();
        ctrl->loadMoreMsgforId();
        ctrl->loadMoreMsgforId();
        const double pageMs = msSince(start);
        shown = ctrl->getAutoGroupListCount();

        start = Clock::now();
        db.run(open, {id8.c_str()});
        const double bareOpenMs = msSince(start);
        start = Clock::now();
        db.run(page1, {id8.c_str()});
        db.run(page2, {id8.c_str()});
        const double barePageMs = msSince(start);
        if (run >= 0) {
            opened.push_back(openMs);
            paged.push_back(pageMs);
            bareOpened.push_back(bareOpenMs);
            barePaged.push_back(barePageMs);
        }
    }
    result("shown", shown);
    result("open_ms", median(opened));
    result("pages_ms", median(paged));
    result("bare_open_ms", median(bareOpened));
    result("bare_pages_ms", median(barePaged));
    return 0;
}

// ---- directory and contacts model --------------------------------------------------

int measureDirectory(const Args& args)
{
    Host host;
    if (!host.start())
        return 1;
    CVoyantaCtrl* ctrl = host.ctrl();
    Sqlite db;
    if (!openReference(db))
        return 1;
    std::vector<sqlite3_stmt*> directory, contacts;
    for (const std::string& sql : directoryStatements())
        directory.push_back(db.prepare(sql.c_str()));
    for (const std::string& sql : contactsStatements())
        contacts.push_back(db.prepare(sql.c_str()));

    std::vector<double> dir, dirBare, phone, phoneBare;
    int entries = 0;
    int contactRows = 0;
    for (int run = -1; run < args.number("runs", 9); ++run) {
        Clock::time_point start = Clock::now();
        ctrl->selMyList();
        flushDeletes();
        const double dirMs = msSince(start);
        entries = ctrl->getMyList().size();

        start = Clock::now();
        for (sqlite3_stmt* stmt : directory)
            db.run(stmt, {});
        const double dirBareMs = msSince(start);

        start = Clock::now();
        QObject* model = ctrl->getPhoneListFromDB();
        flushDeletes();
        const double phoneMs = msSince(start);
        contactRows = model ? model->property("count").toInt() : -1;

        start = Clock::now();
        for (sqlite3_stmt* stmt : contacts)
            db.run(stmt, {});
        const double phoneBareMs = msSince(start);
        if (run >= 0) {
            dir.push_back(dirMs);
            dirBare.push_back(dirBareMs);
            phone.push_back(phoneMs);
            phoneBare.push_back(phoneBareMs);
        }
    }
    result("dir_entries", entries);
    result("dir_plugin_ms", median(dir));
    result("dir_bare_ms", median(dirBare));
    result("contact_rows", contactRows);
    result("contacts_plugin_ms", median(phone));
    result("contacts_bare_ms", median(phoneBare));
    return 0;
}

// ---- start-up ----------------------------------------------------------------------

int measureStartup(const Args&)
{
    // Every start meets a fresh head unit's network (no route left from the
    // previous start in this root).
    VoyantaSim::NetTools::reset();
    Host host;
    host.prepare();
    bool ready = false;
    double readyMs = 0;
    const Clock::time_point start = Clock::now();
    if (!host.start())
        return 1;
    const double createMs = msSince(start);
    QObject::connect(host.ctrl(), &CVoyantaCtrl::voyantaAppReady, [&] {
        if (!ready)
            readyMs = msSince(start);
        ready = true;
    });
    host.ctrl()->startVoyantaApp();
    // With the account client running the signal comes within the call;
    // otherwise it follows the supervisor's completion.
    while (!ready && msSince(start) < 10000) {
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

// Client-thread timestamps around each push delivery.
std::mutex g_sampleMutex;
Clock::time_point g_deliveryStart;
std::vector<double> g_deliveries;

void beforeDelivery(int kind, int)
{
    if (kind == Net::Push)
        g_deliveryStart = Clock::now();
}

void afterDelivery(int kind, int)
{
    if (kind != Net::Push)
        return;
    const double ms = msSince(g_deliveryStart);
    std::lock_guard<std::mutex> lock(g_sampleMutex);
    g_deliveries.push_back(ms);
}

// Notes when the blocking delivery reaches the controller on the HMI thread.
class DeliveryWatch : public QObject
{
public:
    Clock::time_point arrived;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MetaCall)
            arrived = Clock::now();
        return false;
    }
};

// Senders go round the friends that have a conversation.
QString senderFor(int i)
{
    return QString::number(Ids::kFirstFriend + (i * 37) % 950);
}

} // namespace

int measurePushes(const Args& args)
{
    // The reference writes to a copy of the database (same settings, same
    // disk): two writers on one file would empty each other's page cache on
    // every commit, which neither meets on the head unit.
    const QString copy = databasePath() + QStringLiteral(".reference");
    QFile::remove(copy);
    if (!QFile::copy(databasePath(), copy)) {
        std::fprintf(stderr, "bench: cannot copy the database\n");
        return 1;
    }
    Host host;
    if (!host.start())
        return 1;
    CVoyantaCtrl* ctrl = host.ctrl();
    Sqlite db;
    Sqlite stored; // the plug-in's file, for counting its rows
    if (!openReference(db, copy) || !openReference(stored))
        return 1;
    sqlite3_stmt* newest = db.prepare(kNewestOfConversation);
    sqlite3_stmt* partner = db.prepare(kPartner);
    sqlite3_stmt* insert = db.prepare(kInsertMsg);
    if (!newest || !partner || !insert)
        return 1;

    // The conversation list is on screen and re-read on every announcement.
    ctrl->setCurrentDialogId(QStringLiteral("ChatInteraction"));
    ctrl->getAutoGroupList();
    flushDeletes();
    DeliveryWatch watch;
    ctrl->installEventFilter(&watch);
    int announced = 0;
    std::vector<double> handled; // arrival on the HMI thread to announcement
    bool recording = false;
    QObject::connect(ctrl, &CVoyantaCtrl::sigAutoGroupMsgListReceiveUpdate, [&] {
        ctrl->getAutoGroupListForUpdate();
        if (recording) {
            ++announced;
            handled.push_back(msSince(watch.arrived));
        }
    });
    Net::setDeliveryObserver(&beforeDelivery, &afterDelivery);

    const int warmup = 50;
    const int count = args.number("count", 1500);
    const int periodUs = args.number("period_us", 3000);
    const QString text = QStringLiteral("到了吗? The car is parked at gate 3");
    const std::string text8 = std8(text);

    // One push and one reference operation per period, in turns first, so
    // that both meet the same state of the disk.
    std::vector<double> bare;
    std::atomic<int> failed{0};
    auto reference = [&](int i) {
        const std::string id = std8(senderFor(i));
        const std::string date = std8(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss")));
        const std::string key = date + "1" + id;
        const Clock::time_point start = Clock::now();
        db.run(newest, {id.c_str()});
        db.run(partner, {id.c_str()});
        db.run(insert, {key.c_str(), id.c_str(), "1", date.c_str(), text8.c_str(), nullptr, "1", "1", id.c_str(),
                        "", "0", "1"});
        return msSince(start);
    };
    const std::string before = stored.scalar("select count(*) from msgListTable");
    QEventLoop loop;
    std::thread feeder([&] {
        Clock::time_point due = Clock::now();
        for (int i = 0; i < warmup + count; ++i) {
            if (i == warmup) {
                std::lock_guard<std::mutex> lock(g_sampleMutex);
                g_deliveries.clear();
                bare.clear();
            }
            due += std::chrono::microseconds(periodUs);
            std::this_thread::sleep_until(due);
            if (i % 2)
                bare.push_back(reference(i));
            if (!Net::pushAndWait(APP_NET_MQTT_FRIEND_TEXT, {senderFor(i), text}, 10000))
                ++failed;
            if (i % 2 == 0)
                bare.push_back(reference(i));
            if (i == warmup - 1)
                QMetaObject::invokeMethod(&loop, [&recording] { recording = true; }, Qt::BlockingQueuedConnection);
        }
        QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
    });
    loop.exec();
    feeder.join();
    Net::setDeliveryObserver({}, {});
    QCoreApplication::processEvents();
    if (failed)
        std::fprintf(stderr, "bench: %d pushes were not delivered\n", failed.load());

    std::vector<double> plugin;
    {
        std::lock_guard<std::mutex> lock(g_sampleMutex);
        plugin = g_deliveries;
    }
    // Rows the plug-in stored since the warm-up began, less the warm-up's.
    const int storedPushes =
        std::stoi(stored.scalar("select count(*) from msgListTable")) - std::stoi(before) - warmup;
    result("pushes", double(plugin.size()));
    result("announced", announced);
    result("stored", storedPushes);
    result("plugin_ms", median(plugin));
    result("hmi_ms", median(handled));
    result("bare_ms", median(bare));
    return 0;
}

// ---- memory ------------------------------------------------------------------------

int measureMemory(const Args& args)
{
    Host host;
    if (!host.start())
        return 1;
    // No conversation and no list on screen: every message is stored only.
    host.ctrl()->setCurrentDialogId(QString());
    auto slotsFor = [](int i) {
        return QStringList{senderFor(i), QStringLiteral("message %1: 今天下午三点见").arg(i)};
    };

    feedPushes(args.number("warmup", 2000), 0, slotsFor);
    QCoreApplication::processEvents();
    flushDeletes();
    const long before = residentKb();
    const Clock::time_point start = Clock::now();
    feedPushes(args.number("count", 100000), 0, [&](int i) { return slotsFor(i + 2000); });
    const double elapsed = msSince(start);
    QCoreApplication::processEvents();
    flushDeletes();
    const long after = residentKb();
    result("rss_before_kb", before);
    result("rss_after_kb", after);
    result("growth_mb", (after - before) / 1024.0);
    result("push_ms", elapsed / args.number("count", 100000));
    return 0;
}

} // namespace Bench
