// Host framework, process supervisor, gateway, common and diagnostics
// services and the navigation channel.
#include "CAppControl.h"
#include "CListModel.h"
#include "CMessageTransfer.h"
#include "CMultileton.h"
#include "XXXAndNaviIntercation.h"
#include "app_common.h"
#include "app_diag.h"
#include "qor.h"
#include "sim/app_common_sim.h"
#include "sim/navi_sim.h"
#include "sim/qor_sim.h"

#include "VoyantaTestRoot.h"

#include <QFile>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <cstring>
#include <memory>

// --- what the navigation channel delivers to ---------------------------------

namespace {
// Atomic because the test thread sets it while hmiNaviCallBack reads it on the channel's thread.
std::atomic<int> g_naviResult{0};
}

// Carries navigation callbacks over to the test thread. The object lives there as a member of
// TestPlatformMisc, so its queued signal is emitted there, where a QSignalSpy can record it
// without locking.
class NaviReceiver : public QObject
{
    Q_OBJECT
signals:
    void received(int type, int size, int body, bool onCallerThread);
};

// Set in initTestCase before a message can arrive; the callback has no user-data argument, so it
// needs a global to find its receiver.
static NaviReceiver* g_naviReceiver = nullptr;
static Qt::HANDLE g_testThread = nullptr;

// Receives what the navigation channel delivers. XXX_RegisterInteractionMsg takes just a type and
// a size, so no test hands this function over by pointer; keep its name and signature as they are.
// It does not wait for the test thread, which may be blocked in sendReadAndWait at that moment.
int hmiNaviCallBack(int iMsgType, void* pBuf, int iBufSize)
{
    // Stays -1 when the buffer is null or shorter than an int. Copying with memcpy puts no
    // alignment demand on pBuf.
    int body = -1;
    if (pBuf && iBufSize >= int(sizeof body))
        std::memcpy(&body, pBuf, sizeof body);
    // Has to be compared here, inside the callback: once the signal is queued, the receiving code
    // runs on the test thread in either case.
    const bool sameThread = QThread::currentThreadId() == g_testThread;
    // The arguments are copied into the queued event, so pBuf need not outlive this call. The
    // method is looked up by name at run time, so the Q_ARG types must match the signal's
    // signature exactly.
    QMetaObject::invokeMethod(g_naviReceiver, "received", Qt::QueuedConnection, Q_ARG(int, iMsgType),
                              Q_ARG(int, iBufSize), Q_ARG(int, body), Q_ARG(bool, sameThread));
    // This value becomes the result of sendReadAndWait.
    return g_naviResult.load();
}

// --- supervisor completion ----------------------------------------------------

class StartReceiver : public QObject
{
    Q_OBJECT
signals:
    void started(int result, bool onCallerThread, int stateInCallback);
};

static StartReceiver* g_startReceiver = nullptr;

// Completion callback for qor_cas_start_proc_async. It samples the thread and the process state
// before queuing the signal, so the test sees both as they were at completion and not as they are
// when the event is handled. The state asked for is that of "app-net", whichever process was
// started.
static void onStarted(qor_cas_int result)
{
    const bool sameThread = QThread::currentThreadId() == g_testThread;
    const int state = qor_cas_get_proc_state(g_info, "app-net");
    QMetaObject::invokeMethod(g_startReceiver, "started", Qt::QueuedConnection, Q_ARG(int, result),
                              Q_ARG(bool, sameThread), Q_ARG(int, state));
}

// --- host framework -------------------------------------------------------------

class ProbeControl : public CAppControl, public CMultileton<ProbeControl>
{
    Q_OBJECT
public:
    void doAction(int) override {}
    // Records the call and looks up "probe" in the context while createAppControl is still
    // running. An unset name yields an invalid QVariant, so the flag stays false on the first
    // start. On a second start "probe" is already published and the flag turns true, so a test
    // must check it before calling again.
    void startApp(CALLBACK_APP_STATUS callback) override
    {
        ++starts;
        lastCallback = callback;
        // The property is set after startApp returns.
        publishedBeforeStart = context && context->contextProperty(QStringLiteral("probe")).isValid();
    }
    int starts = 0;
    CALLBACK_APP_STATUS lastCallback = nullptr;
    // Borrowed from the test's engine. While it is null, startApp skips the property lookup.
    QQmlContext* context = nullptr;
    bool publishedBeforeStart = false;
};

// Does nothing; the test compares its address to see that the callback was passed through.
static void statusCallback(void*, int) {}

// Builds an item with one string field per entry, in order. Lengths are UTF-16 units, as size()
// gives them. The item is allocated with new and nothing in these tests deletes it; they pass it
// straight to addItem.
CListItem* makeItem(const QStringList& texts)
{
    auto* item = new CListItem;
    for (const QString& t : texts)
        item->pushData(DATA_TYPE_STRING, t.utf16(), t.size());
    return item;
}

// Qt Test runs the private slots in declaration order, with init and cleanup around each one and
// around each data row. A slot ending in _data supplies the rows for the slot of the same name.
class TestPlatformMisc : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void appControlStartsThenPublishes();
    void multiletonCreatesOnce();
    void messageTransferCountsConnections();
    void listItemPushData();
    void listModelRowsRolesAndRemoveAll();
    void listModelFromQml();

    void supervisorStartCompletesOnItsOwnThread();
    void supervisorStartFailureAndStates();

    void gatewayIsBounded_data();
    void gatewayIsBounded();

    void uniqueIdentifierRoundTrip();
    void uniqueIdentifierCutAtCharacterBoundary();
    void vinFromStoredIdentifierOrTestVin_data();
    void vinFromStoredIdentifierOrTestVin();

    void naviRegistrationAndFailureInjection();
    void naviStatusesRecorded();
    void naviReadDeliveredOnChannelThread();
    void naviReadNeedsRegistration();

private:
    // Held by pointer so that each test function and data row can get a newly built root.
    std::unique_ptr<VoyantaTestRoot> m_root;
    // The receivers are members, not locals, so a queued event that arrives after its test has
    // ended still finds a live object.
    NaviReceiver m_navi;
    StartReceiver m_start;
};

// Runs once before the other slots, on the thread that runs the tests, so the thread id stored
// here is the one the callbacks compare against.
void TestPlatformMisc::initTestCase()
{
    g_testThread = QThread::currentThreadId();
    g_naviReceiver = &m_navi;
    g_startReceiver = &m_start;
}

// Gives each test fresh state. The tests depend on it: both supervisor tests start "app-net" and
// both expect a start count of 1, which holds because resetProcesses clears the count between
// them.
void TestPlatformMisc::init()
{
    m_root = std::make_unique<VoyantaTestRoot>();
    QVERIFY(m_root->isValid());
    VoyantaSim::Qor::resetProcesses();
    VoyantaSim::Navi::clear();
}

void TestPlatformMisc::cleanup()
{
    m_root.reset();
}

// Checks the order inside createAppControl: startApp runs first, with the given callback, and the
// context property appears afterwards.
void TestPlatformMisc::appControlStartsThenPublishes()
{
    QQmlEngine engine;
    ProbeControl* control = ProbeControl::instance();
    control->context = engine.rootContext();
    control->createAppControl(engine.rootContext(), QStringLiteral("probe"), statusCallback);
    QCOMPARE(control->starts, 1);
    QVERIFY(control->lastCallback == &statusCallback);
    QVERIFY(!control->publishedBeforeStart);
    QCOMPARE(engine.rootContext()->contextProperty(QStringLiteral("probe")).value<QObject*>(),
             static_cast<QObject*>(control));
    // Publishing must not give the control a parent. It is a shared instance that later tests
    // fetch again, and a parent would delete it on its own destruction.
    QVERIFY(!control->parent());

    // A second call publishes again, under another name if given.
    control->createAppControl(engine.rootContext(), QStringLiteral("probe2"), nullptr);
    QCOMPARE(control->starts, 2);
    QCOMPARE(engine.rootContext()->contextProperty(QStringLiteral("probe2")).value<QObject*>(),
             static_cast<QObject*>(control));
    control->registerAppControl(nullptr, QStringLiteral("ignored")); // no context: nothing to do
    // The engine and its root context die at the end of this function while the shared control
    // lives on, so the borrowed pointer is dropped here.
    control->context = nullptr;
}

// Holds whether or not an earlier test has already created the instance, since it compares two
// fetches and not a creation count.
void TestPlatformMisc::multiletonCreatesOnce()
{
    ProbeControl* first = ProbeControl::instance();
    QVERIFY(first);
    QCOMPARE(ProbeControl::instance(), first);
}

void TestPlatformMisc::messageTransferCountsConnections()
{
    CMessageTransfer* transfer = CMessageTransfer::instance();
    QVERIFY(transfer);
    QCOMPARE(CMessageTransfer::instance(), transfer);
    // The instance is shared, so the test measures the increase and does not assume a count of
    // zero. Both calls return 0 although the count rises by two: the return value is a status, not
    // the count.
    const int before = transfer->connectionCount();
    QCOMPARE(transfer->connectionVoyantaCtrl(), 0);
    QCOMPARE(transfer->connectionVoyantaCtrl(), 0);
    QCOMPARE(transfer->connectionCount(), before + 2);
}

// Pushes good and bad input into one item, then reads it back by position.
void TestPlatformMisc::listItemPushData()
{
    CListItem item;
    const QString name = QStringLiteral("张三 \"Zhang\"");
    item.pushData(DATA_TYPE_STRING, name.utf16(), name.size());
    const QString longer = QStringLiteral("13800138000xyz");
    // Eleven of the fourteen characters are taken, which drops "xyz".
    item.pushData(DATA_TYPE_STRING, longer.utf16(), 11); // length in characters, not bytes
    const int number = 42;
    // A length of 0 does not empty an int or bool field; the value is read through the pointer
    // whatever the length says.
    item.pushData(DATA_TYPE_INT, &number, 0);
    const int yes = 1;
    item.pushData(DATA_TYPE_BOOL, &yes, 0);
    const QString terminated = QStringLiteral("nul-terminated");
    // A length of -1 means read up to the terminator, which QString::utf16() guarantees.
    item.pushData(DATA_TYPE_STRING, terminated.utf16(), -1);
    // A null pointer gives an empty string field even with a length of 3, and a length of 0 does
    // the same with a valid pointer.
    item.pushData(DATA_TYPE_STRING, nullptr, 3);
    item.pushData(static_cast<DATA_TYPE>(9), &number, 0); // unknown: kept as an empty field
    item.pushData(DATA_TYPE_STRING, name.utf16(), 0);

    // Eight pushes give eight fields. Null, unknown and empty input each keep a place, so the
    // fields after them do not shift.
    QCOMPARE(item.count(), 8);
    QCOMPARE(item.text(0), name);
    QCOMPARE(item.text(1), QStringLiteral("13800138000"));
    QCOMPARE(item.data(2), QVariant(42));
    QCOMPARE(item.data(3), QVariant(true));
    QCOMPARE(item.text(4), terminated);
    QCOMPARE(item.text(5), QString());
    QVERIFY(!item.data(6).isValid());
    QCOMPARE(item.text(7), QString());
    // Index 8 is one past the end and yields an invalid QVariant.
    QVERIFY(!item.data(8).isValid());

    // A leading byte-order mark is read as one, as by QString::fromUtf16.
    CListItem marked;
    // 0xFEFF marks native byte order and 0xFFFE swapped order, so in the second round the units
    // after the mark are byte-swapped while decoding.
    for (const ushort mark : {ushort(0xFEFF), ushort(0xFFFE)}) {
        const ushort text[] = {mark, 'a', 0x4E2D};
        marked.pushData(DATA_TYPE_STRING, text, 3);
        QCOMPARE(marked.text(marked.count() - 1), QString::fromUtf16(text, 3));
    }
    // The expected text is written out here: three units went in and two characters come out,
    // because the mark itself is not kept.
    QCOMPARE(marked.text(0), QString::fromUtf16(u"a\u4E2D"));
}

// The spies are attached before the first addItem, so the totals below count from an empty model.
void TestPlatformMisc::listModelRowsRolesAndRemoveAll()
{
    CListModel model(3);
    QSignalSpy countSpy(&model, &CListModel::countChanged);
    QSignalSpy insertSpy(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy resetSpy(&model, &QAbstractItemModel::modelReset);

    model.addItem(makeItem({"13800000001", "Li", "20240101120000"}));
    model.addItem(makeItem({"13800000002", "Wang"})); // fewer fields than the model has
    // A null item adds no row and emits nothing, hence the counts of 2 after three calls.
    model.addItem(nullptr);
    QCOMPARE(model.count(), 2);
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.rowCount(model.index(0)), 0); // a list: no children
    QCOMPARE(countSpy.count(), 2);
    QCOMPARE(insertSpy.count(), 2);
    // Argument 1 of rowsInserted is the first new row; 1 for the second item shows that items are
    // appended.
    QCOMPARE(insertSpy.at(1).at(1).toInt(), 1);

    const QHash<int, QByteArray> roles = model.roleNames();
    QCOMPARE(roles.value(CListModel::FieldRole), QByteArray("field0"));
    QCOMPARE(roles.value(CListModel::FieldRole + 2), QByteArray("field2"));
    // Three fields give the roles FieldRole to FieldRole + 2, so + 3 must be absent.
    QVERIFY(!roles.contains(CListModel::FieldRole + 3));

    QCOMPARE(model.data(model.index(0), CListModel::FieldRole + 1), QVariant(QStringLiteral("Li")));
    // DisplayRole stands for field 0.
    QCOMPARE(model.data(model.index(0), Qt::DisplayRole), QVariant(QStringLiteral("13800000001")));
    // Row 1 has two fields, so asking for its third gives an invalid value and not an empty
    // string.
    QVERIFY(!model.data(model.index(1), CListModel::FieldRole + 2).isValid());
    // Row 5 does not exist, so index() itself returns an invalid index, which data() has to
    // tolerate.
    QVERIFY(!model.data(model.index(5), CListModel::FieldRole).isValid());
    QCOMPARE(model.get(1, 1), QVariant(QStringLiteral("Wang")));
    QCOMPARE(model.text(0, 2), QStringLiteral("20240101120000"));
    QVERIFY(!model.get(2, 0).isValid());
    QVERIFY(!model.get(0, -1).isValid());

    // Renaming the fields resets the model, since views read the role names when a model is set or
    // reset. The rows survive, as the lookup of "Wang" below shows.
    model.setFieldNames({"phone", "name", "date"});
    QCOMPARE(resetSpy.count(), 1);
    const QHash<int, QByteArray> named = model.roleNames();
    const int nameRole = named.key("name", -1);
    QVERIFY(nameRole != -1);
    QCOMPARE(model.data(model.index(1), nameRole), QVariant(QStringLiteral("Wang")));
    QCOMPARE(named.value(CListModel::FieldRole + 1), QByteArray("field1")); // both names work

    model.removeAll();
    QCOMPARE(model.count(), 0);
    QCOMPARE(model.rowCount(), 0);
    // Removing both rows emits countChanged once, not once per row: 2 + 1 = 3. It is also the
    // second reset, after the one from setFieldNames.
    QCOMPARE(countSpy.count(), 3);
    QCOMPARE(resetSpy.count(), 2);
    model.removeAll(); // empty already: no signal
    QCOMPARE(countSpy.count(), 3);
    model.addItem(makeItem({"again"}));
    QCOMPARE(model.text(0, 0), QStringLiteral("again"));
}

// Drives the model through real QML bindings. Declaration order matters: locals are destroyed in
// reverse, so the QML objects and the engine go before the model they refer to.
void TestPlatformMisc::listModelFromQml()
{
    CListModel model(2);
    model.setFieldNames({"name", "phone"});
    model.addItem(makeItem({"Li", "111"}));
    model.addItem(makeItem({"王", "222"}));

    QQmlEngine engine;
    engine.rootContext()->setContextProperty(QStringLiteral("contacts"), &model);
    QQmlComponent component(&engine);
    // Instantiator creates one delegate per row, like a view, without a GUI.
    component.setData(
        "import QtQml 2.15\n"
        "import QtQml.Models 2.15\n"
        "QtObject {\n"
        "  property int shown: inst.count\n"
        "  property int modelCount: contacts.count\n"
        "  property string viaGet: contacts.get(1, 0)\n"
        "  function texts() { var t = []; for (var i = 0; i < inst.count; ++i) t.push(inst.objectAt(i).text); return t.join('|'); }\n"
        "  property Instantiator inst: Instantiator { id: inst; model: contacts\n"
        "    delegate: QtObject { property string text: field0 + ':' + field1 + ':' + name + ':' + phone } }\n"
        "}\n",
        QUrl());
    // create() returns null when the QML does not load; the check below then prints the
    // component's errors.
    std::unique_ptr<QObject> root(component.create());
    QVERIFY2(root, qPrintable(component.errorString()));
    QCOMPARE(root->property("shown").toInt(), 2);
    QCOMPARE(root->property("modelCount").toInt(), 2);
    QCOMPARE(root->property("viaGet").toString(), QStringLiteral("王"));
    QVariant texts;
    // A function declared in QML without types returns its result as a QVariant, so the return
    // argument must be one too.
    QVERIFY(QMetaObject::invokeMethod(root.get(), "texts", Q_RETURN_ARG(QVariant, texts)));
    // Each delegate joins field0, field1, name and phone, so every value appears twice: the
    // generated and the assigned role names read the same data.
    QCOMPARE(texts.toString(), QStringLiteral("Li:111:Li:111|王:222:王:222"));

    model.addItem(makeItem({"Zhao", "333"}));
    // No event loop runs between addItem and these checks, so the new row has to reach the
    // delegates and bindings within the call itself.
    QCOMPARE(root->property("shown").toInt(), 3);
    QCOMPARE(root->property("modelCount").toInt(), 3);
    model.removeAll();
    QCOMPARE(root->property("shown").toInt(), 0);
    QCOMPARE(root->property("modelCount").toInt(), 0);
}

// In qor_cas_get_proc_state, 0 means running and any other value means not running.
void TestPlatformMisc::supervisorStartCompletesOnItsOwnThread()
{
    QVERIFY(g_info);
    QVERIFY(qor_cas_get_proc_state(g_info, "app-net") != 0); // not running until started
    QCOMPARE(VoyantaSim::Qor::procState(QStringLiteral("app-net")), 1);

    QSignalSpy spy(&m_start, &StartReceiver::started);
    VoyantaSim::Qor::setStartDelayMs(30);
    QCOMPARE(qor_cas_start_proc_async(g_info, "app-net", onStarted), 0);
    // Returns before the start completed; the completion comes later.
    QCOMPARE(spy.count(), 0);
    // wait() runs the event loop, which the signal queued by onStarted needs in order to reach the
    // spy. It returns as soon as the signal arrives; 5000 ms is just the limit.
    QVERIFY(spy.wait(5000));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), 0);
    QCOMPARE(spy.at(0).at(1).toBool(), false); // never on the caller's thread
    // This is the state onStarted read inside the callback, not the state at the time of this
    // check.
    QCOMPARE(spy.at(0).at(2).toInt(), 0);      // already running when told
    QCOMPARE(qor_cas_get_proc_state(g_info, "app-net"), 0);
    QCOMPARE(VoyantaSim::Qor::startCount(QStringLiteral("app-net")), 1);
    QCOMPARE(VoyantaSim::Qor::startCount(QStringLiteral("other")), 0);
    QVERIFY(qor_cas_get_proc_state(g_info, "other") != 0);
}

// Covers the two ways a start can go wrong: accepted but failing later, which the callback
// reports, and refused at once, which the return value reports.
void TestPlatformMisc::supervisorStartFailureAndStates()
{
    // Changes the state directly, without a start request, so it does not add to the start count
    // checked below.
    VoyantaSim::Qor::setProcRunning(QStringLiteral("app-net"), true);
    QCOMPARE(qor_cas_get_proc_state(g_info, "app-net"), 0);
    VoyantaSim::Qor::setProcRunning(QStringLiteral("app-net"), false);
    QVERIFY(qor_cas_get_proc_state(g_info, "app-net") != 0);

    QSignalSpy spy(&m_start, &StartReceiver::started);
    VoyantaSim::Qor::setStartDelayMs(0);
    VoyantaSim::Qor::setStartFails(QStringLiteral("app-net"), true);
    // Returns 0 even though the start will fail: the value says that the request was accepted, and
    // the failure arrives as a nonzero result in onStarted.
    QCOMPARE(qor_cas_start_proc_async(g_info, "app-net", onStarted), 0);
    QVERIFY(spy.wait(5000));
    QVERIFY(spy.at(0).at(0).toInt() != 0);
    QVERIFY(qor_cas_get_proc_state(g_info, "app-net") != 0);

    QVERIFY(qor_cas_start_proc_async(nullptr, "app-net", onStarted) != 0);
    QVERIFY(qor_cas_start_proc_async(g_info, nullptr, onStarted) != 0);
    QVERIFY(qor_cas_get_proc_state(g_info, nullptr) != 0);
    // The failed start counts as one; the two refused requests are not counted.
    QCOMPARE(VoyantaSim::Qor::startCount(QStringLiteral("app-net")), 1);
    QVERIFY(!spy.wait(100)); // the refused requests report nothing
}

// A null gateway leaves the simulator's default in place, while an empty but non-null one means
// that no gateway is set. The 2000-byte row must come back as 1023 bytes, which with the
// terminator fills a buffer of 1024.
void TestPlatformMisc::gatewayIsBounded_data()
{
    QTest::addColumn<QString>("gateway");
    QTest::addColumn<int>("rc");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("default") << QString() << 0 << QByteArray("192.168.1.1");
    QTest::newRow("set") << QStringLiteral("10.0.0.1") << 0 << QByteArray("10.0.0.1");
    QTest::newRow("2000 bytes") << QString(2000, QLatin1Char('9')) << 0 << QByteArray(1023, '9');
    QTest::newRow("none") << QStringLiteral("") << -1 << QByteArray();
}

void TestPlatformMisc::gatewayIsBounded()
{
    QFETCH(QString, gateway);
    QFETCH(int, rc);
    QFETCH(QByteArray, expected);
    if (!gateway.isNull())
        VoyantaSim::Qor::setGateway(gateway);
    // Eight guard bytes follow the 1024 usable ones; a write past the limit would change them.
    QByteArray buffer(1024 + 8, '\0');
    std::memset(buffer.data() + 1024, 0x5A, 8);
    // Folds any nonzero return into -1, so the rows do not depend on a particular error code.
    QCOMPARE(qor_net_get_gw_by_file(buffer.data()) != 0 ? -1 : 0, rc);
    QCOMPARE(QByteArray(buffer.constData()), expected);
    QCOMPARE(buffer.mid(1024), QByteArray(8, char(0x5A)));
    // Puts the default back for the rows and tests that follow.
    VoyantaSim::Qor::setGateway(QStringLiteral("192.168.1.1"));
    QCOMPARE(VoyantaSim::Qor::gateway(), QStringLiteral("192.168.1.1"));
}

// Stores through the app_diag functions and reads through app_common, so both have to work on the
// same stored identifier.
void TestPlatformMisc::uniqueIdentifierRoundTrip()
{
    app_common_t* common = nullptr;
    QCOMPARE(app_common_attach(&common), 0);
    QVERIFY(common);
    QCOMPARE(app_diag_attach(), 0);

    char buffer[20];
    // Filled with a known byte so that the failing call below can be shown to have written
    // nothing.
    std::memset(buffer, 'x', sizeof buffer);
    QVERIFY(app_common_get_unique_identifier(common, buffer) != 0);
    QCOMPARE(QByteArray(buffer, sizeof buffer), QByteArray(20, 'x')); // untouched: nothing stored
    QVERIFY(VoyantaSim::Common::storedIdentifier().isNull());

    QCOMPARE(app_diag_set_unique_identifier("LSVAB4BR5HN000001"), 0);
    // Seventeen characters give a seventeen-byte file: neither a terminator nor a newline is
    // stored.
    QCOMPARE(QFile(m_root->filePath("/var/lib/voyanta-platform/unique_id")).size(), qint64(17));
    std::memset(buffer, 0, sizeof buffer);
    QCOMPARE(app_common_get_unique_identifier(common, buffer), 0);
    QCOMPARE(QByteArray(buffer), QByteArray("LSVAB4BR5HN000001"));
    QCOMPARE(VoyantaSim::Common::storedIdentifier(), QByteArray("LSVAB4BR5HN000001"));

    // Replacing with a shorter one leaves nothing of the old one behind.
    QCOMPARE(app_diag_set_unique_identifier("VIN'2"), 0);
    // The non-zero fill means the text can end in the right place only if the call writes its own
    // terminator.
    std::memset(buffer, 'y', sizeof buffer);
    QCOMPARE(app_common_get_unique_identifier(common, buffer), 0);
    QCOMPARE(QByteArray(buffer), QByteArray("VIN'2"));

    VoyantaSim::Common::clearStoredIdentifier();
    QVERIFY(app_common_get_unique_identifier(common, buffer) != 0);
    // Sets the identifier from the simulator's side; the ordinary getter must see it too.
    VoyantaSim::Common::setStoredIdentifier("FROMCONTROL");
    QCOMPARE(app_common_get_unique_identifier(common, buffer), 0);
    QCOMPARE(QByteArray(buffer), QByteArray("FROMCONTROL"));

    QVERIFY(app_diag_set_unique_identifier(nullptr) != 0);
    QVERIFY(app_common_get_unique_identifier(common, nullptr) != 0);
    QVERIFY(app_common_get_unique_identifier(nullptr, buffer) != 0);
    app_common_dettach(common);
}

void TestPlatformMisc::uniqueIdentifierCutAtCharacterBoundary()
{
    app_common_t* common = nullptr;
    QCOMPARE(app_common_attach(&common), 0);
    struct Case {
        QByteArray stored;
        QByteArray expected;
    };
    const QByteArray a18(18, 'a');
    // The result holds at most 19 bytes plus a terminator. In the first case 18 + 3 = 21 bytes,
    // and a cut at 19 would keep one byte of the three-byte character, so all of it goes. In the
    // last case 17 + 2 = 19 fits exactly.
    const Case cases[] = {
        {a18 + "中", a18}, // the 3-byte character would not fit
        {QByteArray(25, 'b'), QByteArray(19, 'b')},
        {QByteArray(17, 'c') + "é", QByteArray(17, 'c') + "é"},
    };
    for (const Case& c : cases) {
        QCOMPARE(app_diag_set_unique_identifier(c.stored.constData()), 0);
        // The last 8 of these 28 bytes are guards behind the 20 that may be written.
        QByteArray buffer(20 + 8, char(0x5A));
        QCOMPARE(app_common_get_unique_identifier(common, buffer.data()), 0);
        QCOMPARE(QByteArray(buffer.constData()), c.expected);
        QCOMPARE(buffer.mid(20), QByteArray(8, char(0x5A)));
    }
    app_common_dettach(common);
}

// A VIN has 17 characters. Stored values of 5 and 18 characters both give way to the test VIN; the
// longer one is not cut to fit.
void TestPlatformMisc::vinFromStoredIdentifierOrTestVin_data()
{
    QTest::addColumn<QByteArray>("stored"); // null: nothing stored
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("stored VIN") << QByteArray("LSVAB4BR5HN000001") << QByteArray("LSVAB4BR5HN000001");
    QTest::newRow("nothing stored") << QByteArray() << QByteArray("TESTVN00000000042");
    QTest::newRow("too short") << QByteArray("SHORT") << QByteArray("TESTVN00000000042");
    QTest::newRow("too long") << QByteArray("LSVAB4BR5HN0000012") << QByteArray("TESTVN00000000042");
}

void TestPlatformMisc::vinFromStoredIdentifierOrTestVin()
{
    QFETCH(QByteArray, stored);
    QFETCH(QByteArray, expected);
    VoyantaSim::Common::setTestVin("TESTVN00000000042");
    VoyantaSim::Common::setTestVin("NOT A VIN"); // refused: keeps the previous one
    QCOMPARE(VoyantaSim::Common::testVin(), QByteArray("TESTVN00000000042"));
    // A null value skips the store, which leaves the fresh state made by init with no identifier.
    if (!stored.isNull())
        QCOMPARE(app_diag_set_unique_identifier(stored.constData()), 0);
    // 17 characters and a terminator make 18 bytes; the other 8 are guards.
    QByteArray buffer(18 + 8, char(0x5A));
    QCOMPARE(app_diag_get_vin_identifier(buffer.data()), 0);
    QCOMPARE(QByteArray(buffer.constData()), expected);
    QCOMPARE(buffer.mid(18), QByteArray(8, char(0x5A)));
    QVERIFY(app_diag_get_vin_identifier(nullptr) != 0);
}

// Failure is injected per message type: while the read notice is refused, the status type still
// registers.
void TestPlatformMisc::naviRegistrationAndFailureInjection()
{
    VoyantaSim::Navi::failRegistration(MSG_TYPE_TELEMATICS_SEND2CAR_READ_NOTIFY, true);
    QVERIFY(XXX_RegisterInteractionMsg(MSG_TYPE_TELEMATICS_SEND2CAR_READ_NOTIFY, 4) != 0);
    QCOMPARE(XXX_RegisterInteractionMsg(MSG_TYPE_TELEMATICS_STATUS, 4), 0);
    QCOMPARE(VoyantaSim::Navi::registeredTypes(), QList<int>({MSG_TYPE_TELEMATICS_STATUS}));
    // Attempts are counted even when they fail.
    QCOMPARE(VoyantaSim::Navi::registrationAttempts(MSG_TYPE_TELEMATICS_SEND2CAR_READ_NOTIFY), 1);

    VoyantaSim::Navi::failRegistration(MSG_TYPE_TELEMATICS_SEND2CAR_READ_NOTIFY, false);
    QCOMPARE(XXX_RegisterInteractionMsg(MSG_TYPE_TELEMATICS_SEND2CAR_READ_NOTIFY, 4), 0);
    QCOMPARE(XXX_RegisterInteractionMsg(MSG_TYPE_TELEMATICS_STATUS, 4), 0); // again: still one entry
    // The list follows the order of successful registration. The read notice was tried first but
    // refused, so it comes after the status type.
    QCOMPARE(VoyantaSim::Navi::registeredTypes(),
             QList<int>({MSG_TYPE_TELEMATICS_STATUS, MSG_TYPE_TELEMATICS_SEND2CAR_READ_NOTIFY}));
    QCOMPARE(VoyantaSim::Navi::registrationAttempts(MSG_TYPE_TELEMATICS_STATUS), 2);

    VoyantaSim::Navi::clear();
    QVERIFY(VoyantaSim::Navi::registeredTypes().isEmpty());
}

// Six messages are sent and three are recorded: the one of another type is accepted but left out,
// and the two malformed ones are refused. The values 2, 0, 1 are out of numeric order to show that
// sending order is kept.
void TestPlatformMisc::naviStatusesRecorded()
{
    for (int status : {2, 0, 1}) {
        QCOMPARE(XXX_SEND_MSG_TO_NAVI(MSG_TYPE_TELEMATICS_STATUS, &status, 4), 0);
    }
    const int other = 5;
    QCOMPARE(XXX_SEND_MSG_TO_NAVI(40, &other, 4), 0); // no receiver: not a status
    const qint64 wide = 0;
    // The body must be four bytes; eight are refused even though the value itself is 0.
    QVERIFY(XXX_SEND_MSG_TO_NAVI(MSG_TYPE_TELEMATICS_STATUS, &wide, 8) != 0);
    QVERIFY(XXX_SEND_MSG_TO_NAVI(MSG_TYPE_TELEMATICS_STATUS, nullptr, 4) != 0);
    QCOMPARE(VoyantaSim::Navi::sentStatuses(), QList<int>({2, 0, 1}));
    VoyantaSim::Navi::clear();
    QVERIFY(VoyantaSim::Navi::sentStatuses().isEmpty());
}

// Needs the registration first, because without it sendRead delivers nothing.
void TestPlatformMisc::naviReadDeliveredOnChannelThread()
{
    QCOMPARE(XXX_RegisterInteractionMsg(MSG_TYPE_TELEMATICS_SEND2CAR_READ_NOTIFY, 4), 0);
    QSignalSpy spy(&m_navi, &NaviReceiver::received);
    QVERIFY(VoyantaSim::Navi::sendRead());
    QVERIFY(spy.wait(5000));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), int(MSG_TYPE_TELEMATICS_SEND2CAR_READ_NOTIFY));
    QCOMPARE(spy.at(0).at(1).toInt(), 4);
    QCOMPARE(spy.at(0).at(3).toBool(), false); // not on the caller's thread

    // The waiting variant hands back what the callback returned.
    g_naviResult = 7;
    // Blocks the test thread while the callback runs on the channel's thread. The result is put
    // back to 0 only after this returns, when the callback has already read the 7.
    QCOMPARE(VoyantaSim::Navi::sendReadAndWait(5000), 7);
    g_naviResult = 0;
    // The second signal was queued while this thread was blocked and is delivered once the event
    // loop runs. The count check covers the case where it has already arrived.
    QVERIFY(spy.wait(5000) || spy.count() == 2);
    QCOMPARE(spy.count(), 2);
}

// Registering the status type alone must not open the way for read notices, as registration is per
// type.
void TestPlatformMisc::naviReadNeedsRegistration()
{
    QCOMPARE(XXX_RegisterInteractionMsg(MSG_TYPE_TELEMATICS_STATUS, 4), 0);
    QSignalSpy spy(&m_navi, &NaviReceiver::received);
    // Must come before the call that logs. The text has to match exactly, and the test fails if
    // the warning does not appear.
    QTest::ignoreMessage(QtWarningMsg, "read notice not delivered: type 32 is not registered");
    QVERIFY(!VoyantaSim::Navi::sendRead());
    // With no callback to supply a result, the waiting variant returns -1.
    QCOMPARE(VoyantaSim::Navi::sendReadAndWait(1000), -1);
    QVERIFY(!spy.wait(100));
}

// Creates a QCoreApplication, so queued signals have an event loop and no display is needed. The
// moc include after it is required because classes with Q_OBJECT are defined in this source file.
QTEST_GUILESS_MAIN(TestPlatformMisc)
#include "tst_platform_misc.moc"
