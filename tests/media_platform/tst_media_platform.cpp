// The media stand-ins on their own, driven through the platform interfaces
// the plug-in calls: the media index (listings, handles, device events), the
// audio-source manager (interruptions on its thread) and the speech service
// (WAV recordings of the real length, blocking playback).
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QUrl>
#include <QtEndian>
#include <QtTest>

#include <glib.h>

#include <unistd.h>

#include <mutex>

#include "VoyantaTestHost.h"
#include "VoyantaTestRoot.h"
#include "app_source.h"
#include "app_vr_speech.h"
#include "media_hub.h"
#include "sim/media_sim.h"
#include "sim/source_sim.h"
#include "sim/speech_sim.h"

namespace {

// ---- media index helpers ------------------------------------------------------------

struct DeviceEvent {
    // Valid after the callback returns only because onDevice takes a reference;
    // detachOnServiceThreadAndRelease gives those references back.
    MHDev* dev;
    // Filled for attach events; onDetach leaves it empty.
    QString type;
    // The thread the callback ran on, noted inside the callback so that a test can compare it with
    // serviceThread() later.
    Qt::HANDLE thread;
};

// std::mutex rather than QMutex: ThreadSanitizer sees it (the system's Qt is
// not instrumented).
std::mutex g_eventsMutex;
// Both lists only grow and are shared between the service's thread and the test's thread, so every
// access holds g_eventsMutex.
QList<DeviceEvent> g_attached;
QList<DeviceEvent> g_detached;
// Has static storage because onDevice hands its address to the media index; initTestCase fills it
// before any device can be reported.
MHDevDetachListener g_detachListener;

void onDetach(MHDev* dev, void*)
{
    // Only records the event. QCOMPARE works on the test's thread, so the checks are left to the
    // test, which polls detachedCount().
    std::lock_guard<std::mutex> lock(g_eventsMutex);
    g_detached.append({dev, QString(), QThread::currentThreadId()});
}

// Behaves as a client does: reads the type, keeps a reference, listens for
// the detach, all on the service's thread.
void onDevice(MHCore*, MHDev* dev, MHDevEvents, void*)
{
    char* type = nullptr;
    // The call allocates the string, so it is released with g_free below. The name and target
    // pairs end with a null pointer.
    mh_object_get_properties(dev, "type", &type, nullptr);
    mh_object_ref(dev);
    mh_dev_register_detach_listener(dev, &g_detachListener);
    // Locked only now, after the calls into the media index, so that the mutex is never held while
    // the service runs its own code.
    std::lock_guard<std::mutex> lock(g_eventsMutex);
    g_attached.append({dev, QString::fromUtf8(type), QThread::currentThreadId()});
    g_free(type);
}

MHDevicesListener g_listener = {onDevice, nullptr};

int attachedCount()
{
    std::lock_guard<std::mutex> lock(g_eventsMutex);
    return g_attached.size();
}

int detachedCount()
{
    std::lock_guard<std::mutex> lock(g_eventsMutex);
    return g_detached.size();
}

// Reads one string property as a copy. A null value becomes "<null>", which keeps it apart from an
// empty string in a failed comparison.
QString textProperty(void* object, const char* name)
{
    char* value = nullptr;
    mh_object_get_properties(object, name, &value, nullptr);
    const QString text = value ? QString::fromUtf8(value) : QStringLiteral("<null>");
    g_free(value);
    return text;
}

// Returns the handle as the service gave it, or null if the property was not set. It takes no
// reference of its own, so the handle is good only as long as the device that owns it.
MHItem* itemProperty(void* object, const char* name)
{
    MHItem* item = nullptr;
    mh_object_get_properties(object, name, &item, nullptr);
    return item;
}

struct Listed {
    MHItem* item;
    QString entry; // "name:type", "name:null" for an entry without data
};

// Walk callback for mh_item_foreach; user must point to a QList<Listed>. Returning 0 keeps the
// walk going, as walkStopsOnNonZeroAndNests shows.
int collect(MHItem* item, MHItemData* data, void* user)
{
    auto* out = static_cast<QList<Listed>*>(user);
    // An entry without data has no name there, so the name is read from the handle instead: the
    // dangling link becomes "broken.jpg:null", while a picture becomes "a.jpg:3".
    const QString entry = data ? QStringLiteral("%1:%2").arg(QString::fromUtf8(data->name)).arg(data->type)
                               : textProperty(item, "name") + QStringLiteral(":null");
    out->append({item, entry});
    return 0;
}

// Lists a folder in one call: builds the filter, fetches the children and walks them with collect.
// A null filterText means no filter. A refused folder gives an empty list, so callers that must
// tell the cases apart look at countOut or call the service directly.
QList<Listed> list(MHItem* folder, const char* filterText, int* countOut = nullptr)
{
    MHFilter* filter = filterText ? mh_filter_create(filterText) : nullptr;
    // Starts at -1, a value no listing gives, so a test that expects 0 proves that the service
    // wrote the count.
    int count = -1;
    MHChildren* children = mh_folder_get_children(folder, filter, 0, &count, 1);
    if (countOut)
        *countOut = count;
    QList<Listed> out;
    if (children)
        mh_item_foreach(children, count, collect, &out);
    return out;
}

QStringList entries(const QList<Listed>& listed)
{
    QStringList out;
    for (const Listed& l : listed)
        out << l.entry;
    return out;
}

QStringList uriOfAll(const QList<Listed>& listed)
{
    QStringList out;
    for (const Listed& l : listed)
        out << textProperty(l.item, "uri");
    return out;
}

// ---- audio source helpers -------------------------------------------------------------

struct Request {
    int source;
    int action;
    Qt::HANDLE thread;
};

// Guards both request lists, which the manager's thread fills and the test reads.
std::mutex g_requestsMutex;
QList<Request> g_requests;
QList<Request> g_requestsSecond;
// Set by requestsArriveOnManagerThread before it registers onInterrupt, because that callback uses
// the handle on the manager's thread.
app_source_t* g_source = nullptr;

// Answers as the controller does: mirrors the action back.
void onInterrupt(source_specific_t source, interrupt_source_action_t action)
{
    {
        // The inner block ends the lock before the answer goes out, so the callback does not call
        // back into the manager with the mutex held.
        std::lock_guard<std::mutex> lock(g_requestsMutex);
        g_requests.append({source, action, QThread::currentThreadId()});
    }
    app_source_interrupt_action_result(g_source, source, action, 0);
}

// Records without answering; its own list shows which of the two callbacks got a request.
void onInterruptSecond(source_specific_t source, interrupt_source_action_t action)
{
    std::lock_guard<std::mutex> lock(g_requestsMutex);
    g_requestsSecond.append({source, action, QThread::currentThreadId()});
}

// ---- WAV helpers --------------------------------------------------------------------------

QByteArray wav(int rate, int channels, int bits, const QByteArray& samples)
{
    QByteArray out("RIFF");
    // Numbers are written in little-endian order whatever the host's byte order is, as WAV
    // requires.
    auto u32 = [&out](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        out.append(b, 4);
    };
    auto u16 = [&out](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        out.append(b, 2);
    };
    // Counts everything after this field: the 44-byte header less its first 8 bytes, plus the
    // samples. 800 bytes of samples give 836.
    u32(quint32(36 + samples.size()));
    out.append("WAVEfmt ");
    u32(16);
    u16(1);
    u16(quint16(channels));
    u32(quint32(rate));
    // Bytes per second, from which a clip's length follows: 8000 Hz, 2 channels and 8 bits give
    // 16000.
    u32(quint32(rate * channels * bits / 8));
    u16(quint16(channels * bits / 8));
    u16(quint16(bits));
    out.append("data");
    u32(quint32(samples.size()));
    return out + samples;
}

// The zeros stand until readWav fills them in; seconds() must not be given a WavInfo in that
// state, as its divisor would be 0.
struct WavInfo {
    int rate = 0;
    int channels = 0;
    int bits = 0;
    QByteArray samples;
};

// The canonical 44-byte header the service writes.
bool readWav(const QString& path, WavInfo* info)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray all = f.readAll();
    // The size is checked first, so the reads at fixed offsets below stay inside the data. A file
    // with another chunk before "data" is refused, even if it is a valid WAV.
    if (all.size() < 44 || !all.startsWith("RIFF") || all.mid(8, 8) != "WAVEfmt " || all.mid(36, 4) != "data")
        return false;
    info->channels = qFromLittleEndian<quint16>(all.constData() + 22);
    info->rate = int(qFromLittleEndian<quint32>(all.constData() + 24));
    info->bits = qFromLittleEndian<quint16>(all.constData() + 34);
    const quint32 size = qFromLittleEndian<quint32>(all.constData() + 40);
    info->samples = all.mid(44);
    // The size in the header must match the bytes that follow exactly, so a recording cut short or
    // with a stale header fails here. The other fields of info are already filled by then.
    return quint32(info->samples.size()) == size;
}

// Sample bytes divided by bytes per second: 9600 bytes at 16000 Hz, mono, 16 bits are 9600 / 32000
// = 0.3 s.
double seconds(const WavInfo& w)
{
    return double(w.samples.size()) / (w.rate * w.channels * w.bits / 8);
}

// Creates missing parent folders and replaces an existing file. True only if every byte was
// accepted; the file is closed on return, so the service can read it at once.
bool writeFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(content) == content.size();
}

// Records for about `ms` milliseconds: the service measures real time.
QString record(int ms)
{
    app_vr_speech_test_start();
    QTest::qSleep(ms);
    const char* path = app_vr_speech_test_stop();
    // The path is copied into a QString, so the caller does not depend on the service's buffer. No
    // path at all becomes an empty string.
    return path ? QFile::decodeName(path) : QString();
}

} // namespace

// Lets the enum be a column type in recordFaults_data and be fetched again by QFETCH.
Q_DECLARE_METATYPE(VoyantaSim::Speech::RecordFault)

class tst_MediaPlatform : public QObject
{
    Q_OBJECT

private:
    VoyantaTestRoot m_root;
    // The stick's folder, made canonical at the end of initTestCase.
    QString m_usb;
    // Both handles are set by devicesAttachedEarlierAreReported, used by the tests after it and
    // cleared once the device is released.
    MHDev* m_storage = nullptr;
    MHItem* m_base = nullptr;

private slots:
    // Qt Test runs the slots in the order they are declared, and these tests build on each other:
    // the first attaches the stick, later ones list it, and the detach test must be the last to
    // use the index. Moving or running one alone can break it.
    void initTestCase();

    // media index
    void devicesAttachedEarlierAreReported();
    void listingFilter_data();
    void listingFilter();
    void handlesAreStableAndLinked();
    void urisAreEncodedFileUris();
    void displayNameOverride();
    void unknownHandlesAreRefused();
    void walkStopsOnNonZeroAndNests();
    void vanishedFolderListsEmpty();
    void picturesPast4GiBAreListed();
    void otherDeviceTypesHaveNoFolders();
    void detachOnServiceThreadAndRelease();

    // audio-source manager
    void requestsWithoutCallbackAreDropped();
    void attachFailureLeavesHandleNull();
    void requestsArriveOnManagerThread();
    void registeringAgainReplacesCallback();

    // speech service
    void worldNamesSourceFile();
    void recordingHasRealLength_data();
    void recordingHasRealLength();
    void brokenSourceFallsBackToSilence();
    void stopWithoutRecordingGivesNull();
    void recordFaults_data();
    void recordFaults();
    void playBlocksForClipLength_data();
    void playBlocksForClipLength();
};

void tst_MediaPlatform::initTestCase()
{
    QVERIFY(m_root.isValid());
    // Must come before the device listener is registered, since onDevice passes this struct on.
    g_detachListener = {onDetach, nullptr};
    m_usb = m_root.filePath(QStringLiteral("/media/usb0"));
    QVERIFY(writeFile(m_usb + "/a.jpg", "jpeg"));
    QVERIFY(writeFile(m_usb + "/b.PNG", "png"));
    QVERIFY(writeFile(m_usb + "/c.txt", "text"));
    QVERIFY(writeFile(m_usb + "/.hidden.jpg", "hidden"));
    QVERIFY(writeFile(m_usb + "/my pic #1 (copy).jpg", "jpeg"));
    QVERIFY(writeFile(m_usb + "/sub/d.gif", "gif"));
    // The target does not exist, so the link has a name in the folder but cannot be read: the case
    // of an entry without data.
    QVERIFY(symlink("nowhere.jpg", QFile::encodeName(m_usb + "/broken.jpg").constData()) == 0);
    // Resolved only now because canonicalFilePath() is empty for a path that does not exist.
    // Without it, a temporary folder reached through a link could differ from the paths the
    // service reports.
    m_usb = QFileInfo(m_usb).canonicalFilePath();
}

void tst_MediaPlatform::devicesAttachedEarlierAreReported()
{
    // Attached before anybody listens: reported when the listener registers.
    QVERIFY(VoyantaSim::Media::usbAttach(m_usb));
    // A folder that does not exist is refused and must not count as a device; the count of 1 at
    // the end confirms it.
    QVERIFY(!VoyantaSim::Media::usbAttach(m_root.filePath(QStringLiteral("/no/such/dir"))));
    QCOMPARE(mh_ipc_media_client_init(mh_ipc_connection_create()), 0);
    QCOMPARE(mh_core_start(), 0);
    // Starting the core alone reports nothing, as no listener is registered yet.
    QCOMPARE(attachedCount(), 0);
    QCOMPARE(mh_core_register_devices_listener(&g_listener), 0);
    // The report comes on the service's thread, so the test has to wait for it instead of
    // comparing at once.
    QTRY_COMPARE(attachedCount(), 1);
    DeviceEvent event;
    {
        std::lock_guard<std::mutex> lock(g_eventsMutex);
        event = g_attached.first();
    }
    QCOMPARE(event.type, QStringLiteral("storage"));
    QVERIFY(event.thread != QThread::currentThreadId());
    QCOMPARE(event.thread, VoyantaSim::Media::serviceThread());
    m_storage = event.dev;
    m_base = itemProperty(m_storage, "base");
    QVERIFY(m_base);
    QCOMPARE(QUrl(textProperty(m_base, "uri")).toLocalFile(), m_usb);
    QCOMPARE(VoyantaSim::Media::attachedDevices(), 1);
}

void tst_MediaPlatform::listingFilter_data()
{
    QTest::addColumn<QByteArray>("filter");
    QTest::addColumn<QStringList>("expected");
    // The numbers are turned into text here to match the "name:type" form that collect builds.
    const QString pic = QString::number(MH_ITEM_TYPE_PICTURE);
    const QString folder = QString::number(MH_ITEM_TYPE_FOLDER);
    // Folders pass any filter, so "sub" is in each row. b.PNG matches "png" because case does not
    // matter.
    QTest::newRow("pictures; hidden and other files left out; a broken link has no data")
        << QByteArray("jpg;png;bmp;gif;tif")
        << QStringList{"a.jpg:" + pic, "b.PNG:" + pic, "broken.jpg:null", "my pic #1 (copy).jpg:" + pic,
                       "sub:" + folder};
    // Dropping the filter adds c.txt, but .hidden.jpg still stays out.
    QTest::newRow("no filter: every file")
        << QByteArray()
        << QStringList{"a.jpg:" + pic, "b.PNG:" + pic, "broken.jpg:null", "c.txt:5", "my pic #1 (copy).jpg:" + pic,
                       "sub:" + folder};
    // The filter comes down to "txt" once blanks, the dot and empty parts are gone, so broken.jpg
    // is left out here as well.
    QTest::newRow("blanks, dots and case in the filter")
        << QByteArray(" .TXT ;; ") << QStringList{"c.txt:5", "sub:" + folder};
}

void tst_MediaPlatform::listingFilter()
{
    QFETCH(QByteArray, filter);
    QFETCH(QStringList, expected);
    QVERIFY(m_base);
    int count = -1;
    // A null QByteArray stands for no filter, which is not the same as passing an empty filter
    // string.
    const QList<Listed> listed = list(m_base, filter.isNull() ? nullptr : filter.constData(), &count);
    QCOMPARE(entries(listed), expected);
    QCOMPARE(count, expected.size());
}

void tst_MediaPlatform::handlesAreStableAndLinked()
{
    QVERIFY(m_base);
    const QList<Listed> first = list(m_base, "jpg;png;bmp;gif;tif");
    const QList<Listed> second = list(m_base, "jpg;png;bmp;gif;tif");
    QCOMPARE(first.size(), second.size());
    for (int i = 0; i < first.size(); ++i) {
        // Pointers are compared, not names: a client may keep a handle from one listing and use it
        // after the next.
        QCOMPARE(first[i].item, second[i].item);
        QCOMPARE(itemProperty(first[i].item, "parent"), m_base);
    }
    QCOMPARE(itemProperty(m_base, "parent"), static_cast<MHItem*>(nullptr));
    // "sub" sorts last among the entries, which is why last() finds the folder.
    MHItem* sub = first.last().item;
    const QList<Listed> inSub = list(sub, "jpg;png;bmp;gif;tif");
    QCOMPARE(entries(inSub), QStringList{QStringLiteral("d.gif:3")});
    QCOMPARE(itemProperty(inSub.first().item, "parent"), sub);
    // A picture is no folder: it has no entries.
    int count = -1;
    QVERIFY(list(first.first().item, nullptr, &count).isEmpty());
    QCOMPARE(count, 0);
}

void tst_MediaPlatform::urisAreEncodedFileUris()
{
    const QList<Listed> listed = list(m_base, "jpg");
    const QStringList uris = uriOfAll(listed);
    // a.jpg, broken.jpg, the picture with special characters and the folder; b.PNG does not match.
    // That puts the special name at index 2.
    QCOMPARE(uris.size(), 4);
    const QString special = uris.at(2);
    // A bare # would start the fragment when QUrl parses the text, and the rest of the file name
    // would be lost.
    QVERIFY2(!special.contains(' ') && !special.contains('#'), qPrintable(special));
    QVERIFY(special.startsWith(QLatin1String("file:///")));
    QCOMPARE(QUrl(special).toLocalFile(), m_usb + QStringLiteral("/my pic #1 (copy).jpg"));
}

void tst_MediaPlatform::displayNameOverride()
{
    // The name shown can differ from the name on disk and may look like a path; the index passes
    // it on unchanged, so a client has to cope with it.
    VoyantaSim::Media::usbSetEntryName(m_usb + "/a.jpg", QStringLiteral("../../etc/x.png"));
    QCOMPARE(entries(list(m_base, "jpg")).first(), QStringLiteral("../../etc/x.png:3"));
    // An empty name removes the override, which the later tests need, as they share this folder.
    VoyantaSim::Media::usbSetEntryName(m_usb + "/a.jpg", QString());
    QCOMPARE(entries(list(m_base, "jpg")).first(), QStringLiteral("a.jpg:3"));
}

void tst_MediaPlatform::unknownHandlesAreRefused()
{
    // A valid address that is no handle. The service must tell this without writing through it,
    // and the variable still being 0 at the end shows that ref and unref left it alone.
    int notAnObject = 0;
    void* bogus = &notAnObject;
    int count = -1;
    QCOMPARE(mh_folder_get_children(static_cast<MHItem*>(bogus), nullptr, 0, &count, 1),
             static_cast<MHChildren*>(nullptr));
    QCOMPARE(count, 0);
    // Both outputs start as non-null junk, so the checks prove that a failed call resets them and
    // a caller never sees leftover values.
    char* type = reinterpret_cast<char*>(0x1);
    MHItem* base = reinterpret_cast<MHItem*>(0x1);
    QCOMPARE(mh_object_get_properties(bogus, "type", &type, "base", &base, nullptr), -1);
    QCOMPARE(type, static_cast<char*>(nullptr));
    QCOMPARE(base, static_cast<MHItem*>(nullptr));
    QList<Listed> out;
    // The count of 5 is a lie on purpose: with an unknown list the callback must not run at all.
    QCOMPARE(mh_item_foreach(static_cast<MHChildren*>(bogus), 5, collect, &out), -1);
    QVERIFY(out.isEmpty());
    QCOMPARE(mh_dev_register_detach_listener(static_cast<MHDev*>(bogus), &g_detachListener), -1);
    mh_object_ref(bogus);
    mh_object_unref(bogus);
    QCOMPARE(notAnObject, 0);
    // A filter handle is not a folder.
    QCOMPARE(mh_folder_get_children(reinterpret_cast<MHItem*>(mh_filter_create("jpg")), nullptr, 0, &count, 1),
             static_cast<MHChildren*>(nullptr));
}

namespace {
struct Walk {
    int outer = 0;
    QStringList inner;
};

// Counts its calls through user and returns non-zero, which ends the walk at the first entry.
int stopAfterFirst(MHItem*, MHItemData*, void* user)
{
    ++*static_cast<int*>(user);
    return 1;
}

// Lists every folder entry again from inside the walk, as the plug-in's root
// listing does.
int nested(MHItem* item, MHItemData* data, void* user)
{
    auto* walk = static_cast<Walk*>(user);
    ++walk->outer;
    // The null check is needed for broken.jpg, which comes without data. The call to list() starts
    // a second walk inside the first, so the service must allow calls from its own callback.
    if (data && data->type == MH_ITEM_TYPE_FOLDER)
        walk->inner << entries(list(item, "jpg;png;bmp;gif;tif"));
    return 0;
}
} // namespace

void tst_MediaPlatform::walkStopsOnNonZeroAndNests()
{
    int count = -1;
    MHChildren* children = mh_folder_get_children(m_base, nullptr, 0, &count, 1);
    QVERIFY(children);
    int visited = 0;
    // Ending a walk early is not an error: the result is still 0, and only the visit counter shows
    // the stop.
    QCOMPARE(mh_item_foreach(children, count, stopAfterFirst, &visited), 0);
    QCOMPARE(visited, 1);
    // A count below the number of entries bounds the walk.
    Walk bounded;
    // Visits only a.jpg and b.PNG, so no folder is reached.
    QCOMPARE(mh_item_foreach(children, 2, nested, &bounded), 0);
    QCOMPARE(bounded.outer, 2);

    Walk walk;
    QCOMPARE(mh_item_foreach(children, count, nested, &walk), 0);
    QCOMPARE(walk.outer, count);
    // "sub" is the only folder, so the inner walks together yield just its one picture.
    QCOMPARE(walk.inner, QStringList{QStringLiteral("d.gif:3")});
}

void tst_MediaPlatform::vanishedFolderListsEmpty()
{
    QVERIFY(QDir().mkpath(m_usb + "/gone"));
    QVERIFY(writeFile(m_usb + "/gone/e.jpg", "jpeg"));
    MHItem* gone = nullptr;
    // The folder was made after the stick was attached, so it is found only because a listing
    // reads the disk again.
    for (const Listed& l : list(m_base, "jpg")) {
        if (l.entry.startsWith(QLatin1String("gone:")))
            gone = l.item;
    }
    QVERIFY(gone);
    QCOMPARE(list(gone, "jpg").size(), 1);
    QVERIFY(QDir(m_usb + "/gone").removeRecursively());
    int count = -1;
    // The handle outlives the folder on disk. Listing it gives nothing and sets the count to 0,
    // with the device still attached.
    QVERIFY(list(gone, "jpg", &count).isEmpty());
    QCOMPARE(count, 0);
}

void tst_MediaPlatform::picturesPast4GiBAreListed()
{
    // Pictures of 2 GiB, 4 GiB and more (sparse files: they take no room)
    // are readable pictures like any other; without 64-bit file offsets a
    // 32-bit build (armhf) could not stat them and listed them without data.
    QVERIFY(QDir().mkpath(m_usb + "/large"));
    // The first size is one more than a signed 32-bit number can hold, the second is past the
    // unsigned range as well. The cast comes before the shift because shifting a 32-bit int this
    // far would overflow.
    const QList<qint64> sizes{qint64(1) << 31, (qint64(1) << 32) + 1};
    for (const qint64 size : sizes) {
        QFile big(m_usb + QStringLiteral("/large/%1.jpg").arg(size));
        QVERIFY(big.open(QIODevice::WriteOnly));
        // resize() sets the length without writing the content, which keeps the test quick.
        QVERIFY2(big.resize(size), qPrintable(big.errorString()));
    }
    MHItem* large = nullptr;
    for (const Listed& l : list(m_base, "jpg")) {
        if (l.entry.startsWith(QLatin1String("large:")))
            large = l.item;
    }
    QVERIFY(large);
    const QString pic = QString::number(MH_ITEM_TYPE_PICTURE);
    QCOMPARE(entries(list(large, "jpg")), (QStringList{"2147483648.jpg:" + pic, "4294967297.jpg:" + pic}));
    QVERIFY(QDir(m_usb + "/large").removeRecursively());
}

void tst_MediaPlatform::otherDeviceTypesHaveNoFolders()
{
    VoyantaSim::Media::usbAttachDevice(QStringLiteral("phone"));
    QTRY_COMPARE(attachedCount(), 2);
    DeviceEvent phone;
    {
        std::lock_guard<std::mutex> lock(g_eventsMutex);
        phone = g_attached.last();
    }
    QCOMPARE(phone.type, QStringLiteral("phone"));
    // A client must expect a device without a base folder and check for null before listing.
    QCOMPARE(itemProperty(phone.dev, "base"), static_cast<MHItem*>(nullptr));
    QCOMPARE(VoyantaSim::Media::attachedDevices(), 2);
}

void tst_MediaPlatform::detachOnServiceThreadAndRelease()
{
    // Live devices are objects that still exist, attached ones are those still plugged in; the two
    // counts part ways below.
    QCOMPARE(VoyantaSim::Media::liveDevices(), 2);
    QCOMPARE(VoyantaSim::Media::usbDetach(), 2);
    QTRY_COMPARE(detachedCount(), 2);
    QList<DeviceEvent> detached;
    {
        std::lock_guard<std::mutex> lock(g_eventsMutex);
        detached = g_detached;
    }
    for (const DeviceEvent& e : detached)
        QCOMPARE(e.thread, VoyantaSim::Media::serviceThread());
    QCOMPARE(VoyantaSim::Media::attachedDevices(), 0);
    // Our references keep both objects, and the storage's items, alive.
    QTRY_COMPARE(VoyantaSim::Media::liveDevices(), 2);
    QVERIFY(!entries(list(m_base, "jpg")).isEmpty());
    // Pairs with the mh_object_ref in onDevice. Dropping the last reference destroys the device
    // and its items.
    for (const DeviceEvent& e : detached)
        mh_object_unref(e.dev);
    QCOMPARE(VoyantaSim::Media::liveDevices(), 0);
    // The handles went with the device: refused, not followed.
    int count = -1;
    // m_base now points to a released item; it is passed only to show that the index looks handles
    // up before using them.
    QCOMPARE(mh_folder_get_children(m_base, nullptr, 0, &count, 1), static_cast<MHChildren*>(nullptr));
    QCOMPARE(mh_object_get_properties(m_storage, "type", static_cast<char**>(nullptr), nullptr), -1);
    m_base = nullptr;
    m_storage = nullptr;
}

// ---- audio-source manager ----------------------------------------------------------------

void tst_MediaPlatform::requestsWithoutCallbackAreDropped()
{
    // Must run before any callback is registered, as it expects that nothing has been delivered so
    // far. The manager works on its own thread, so the drop counter is polled.
    VoyantaSim::Source::sourceInterrupt(26, 1);
    QTRY_COMPARE(VoyantaSim::Source::droppedRequests(), quint64(1));
    QCOMPARE(VoyantaSim::Source::deliveredRequests(), quint64(0));
    QVERIFY(!VoyantaSim::Source::isRegistered());
}

void tst_MediaPlatform::attachFailureLeavesHandleNull()
{
    VoyantaSim::Source::setAttachFails(true);
    // Starts non-null to show that a failed attach clears the handle instead of leaving it
    // untouched.
    app_source_t* handle = reinterpret_cast<app_source_t*>(0x1);
    QVERIFY(app_source_attach(&handle) != 0);
    QCOMPARE(handle, static_cast<app_source_t*>(nullptr));
    QVERIFY(app_source_register_callback_for_interrupt_source(handle, onInterrupt) != 0);
    // Reset here because the next test needs a working attach.
    VoyantaSim::Source::setAttachFails(false);
    QCOMPARE(app_source_attach(nullptr), -1);
}

void tst_MediaPlatform::requestsArriveOnManagerThread()
{
    QCOMPARE(app_source_attach(&g_source), 0);
    QVERIFY(g_source);
    app_source_t* again = nullptr;
    QCOMPARE(app_source_attach(&again), 0);
    QCOMPARE(again, g_source); // one connection per process
    QCOMPARE(app_source_register_callback_for_interrupt_source(g_source, onInterrupt), 0);
    QVERIFY(VoyantaSim::Source::isRegistered());

    VoyantaSim::Source::sourceInterrupt(26, 1);
    VoyantaSim::Source::sourceInterrupt(25, 0);
    // The answers are read right after this wait, so the test relies on a request counting as
    // delivered only once its callback has returned.
    QTRY_COMPARE(VoyantaSim::Source::deliveredRequests(), quint64(2));
    QList<Request> seen;
    {
        std::lock_guard<std::mutex> lock(g_requestsMutex);
        seen = g_requests;
    }
    QCOMPARE(seen.size(), 2);
    QCOMPARE(seen[0].source, 26);
    QCOMPARE(seen[0].action, 1);
    QCOMPARE(seen[1].source, 25);
    for (const Request& r : seen) {
        QVERIFY(r.thread != QThread::currentThreadId());
        QCOMPARE(r.thread, VoyantaSim::Source::serviceThread());
    }
    const auto answers = VoyantaSim::Source::sourceAnswers();
    QCOMPARE(answers.size(), 2);
    QCOMPARE(answers[0].source, 26);
    // onInterrupt mirrors the action, so the answer to source 26 is the 1 that was sent.
    QCOMPARE(answers[0].answer, 1);
    QCOMPARE(answers[0].reserved, 0);

    int notAHandle = 0;
    QCOMPARE(app_source_interrupt_action_result(reinterpret_cast<app_source_t*>(&notAHandle), 26, 0, 0), -1);
    QCOMPARE(app_source_interrupt_action_result(nullptr, 26, 0, 0), -1);
    // Neither the unknown nor the null handle may add an answer.
    QCOMPARE(VoyantaSim::Source::sourceAnswers().size(), 2);
    VoyantaSim::Source::clearAnswers();
    QVERIFY(VoyantaSim::Source::sourceAnswers().isEmpty());
}

void tst_MediaPlatform::registeringAgainReplacesCallback()
{
    QCOMPARE(app_source_register_callback_for_interrupt_source(g_source, onInterruptSecond), 0);
    // The counter runs on from the earlier test, so the check is made against its value now.
    const quint64 before = VoyantaSim::Source::deliveredRequests();
    VoyantaSim::Source::sourceInterrupt(26, 2);
    QTRY_COMPARE(VoyantaSim::Source::deliveredRequests(), before + 1);
    std::lock_guard<std::mutex> lock(g_requestsMutex);
    // Still the two requests from before: the new callback took the place of the first and was not
    // added to it.
    QCOMPARE(g_requests.size(), 2);
    QCOMPARE(g_requestsSecond.size(), 1);
    QCOMPARE(g_requestsSecond[0].action, 2);
}

// ---- speech service ------------------------------------------------------------------------

void tst_MediaPlatform::worldNamesSourceFile()
{
    // Runs before any control call: the world is read at the first recording.
    QByteArray pattern;
    for (int i = 0; i < 800; ++i) // 0.1 s at 8 kHz, 8 bit
        pattern.append(char(i % 200));
    // world.json names the source without a folder, so it is found next to the world file.
    const QString worldDir = m_root.filePath(QStringLiteral("/worlds"));
    QVERIFY(writeFile(worldDir + "/source.wav", wav(8000, 1, 8, pattern)));
    QVERIFY(writeFile(worldDir + "/world.json", R"({"speech": {"sourceFile": "source.wav"}})"));
    qputenv("VOYANTA_WORLD", QFile::encodeName(worldDir + "/world.json"));

    const QString path = record(250);
    // The world has been read by now; clearing the variable keeps it from affecting anything later
    // in the process.
    qunsetenv("VOYANTA_WORLD");
    QVERIFY(!path.isEmpty());
    QVERIFY2(path.startsWith(m_root.path() + QLatin1Char('/')), qPrintable(path));
    QCOMPARE(QFileInfo(path).path(), VoyantaSim::Speech::recordingsDir());
    QCOMPARE(VoyantaSim::Speech::lastRecording(), path);
    WavInfo w;
    QVERIFY(readWav(path, &w));
    // The recording takes over the source's format; without a source it would be 16000 Hz and 16
    // bits, as the next test shows.
    QCOMPARE(w.rate, 8000);
    QCOMPARE(w.bits, 8);
    QVERIFY2(seconds(w) >= 0.24 && seconds(w) < 0.4, qPrintable(QString::number(seconds(w))));
    // The source's samples, repeated to the recording's length.
    QCOMPARE(w.samples.left(800), pattern);
    // The second 800 bytes must start the pattern again. Cutting the pattern to the size found
    // allows for a recording that ends before byte 1600.
    QCOMPARE(w.samples.mid(800, 800), pattern.left(w.samples.mid(800, 800).size()));
}

void tst_MediaPlatform::recordingHasRealLength_data()
{
    QTest::addColumn<int>("toneHz");
    QTest::addColumn<int>("ms");
    QTest::newRow("silence") << 0 << 300;
    QTest::newRow("tone") << 440 << 200;
}

void tst_MediaPlatform::recordingHasRealLength()
{
    QFETCH(int, toneHz);
    QFETCH(int, ms);
    // Switches off the source from the world file, which would otherwise still set the format and
    // the samples.
    VoyantaSim::Speech::setSourceFile(QString());
    VoyantaSim::Speech::setTone(toneHz);
    app_vr_speech_test_start();
    QVERIFY(VoyantaSim::Speech::isRecording());
    QElapsedTimer timer;
    // Started just after the recording, so the measured time can fall slightly short of the real
    // one; the 0.02 s in the check below covers that gap.
    timer.start();
    QTest::qSleep(ms);
    const char* raw = app_vr_speech_test_stop();
    const double measured = timer.elapsed() / 1000.0;
    QVERIFY(raw);
    QVERIFY(!VoyantaSim::Speech::isRecording());
    WavInfo w;
    QVERIFY(readWav(QFile::decodeName(raw), &w));
    QCOMPARE(w.rate, 16000);
    QCOMPARE(w.channels, 1);
    QCOMPARE(w.bits, 16);
    QVERIFY2(seconds(w) >= ms / 1000.0 && seconds(w) <= measured + 0.02,
             qPrintable(QStringLiteral("%1 s recorded, %2 s measured").arg(seconds(w)).arg(measured)));
    QCOMPARE(VoyantaSim::Speech::clipSeconds(QFile::decodeName(raw)), seconds(w));
    // Silence in 16-bit samples is all zero bytes, so one other byte is enough to show a tone.
    const bool silent = w.samples.count('\0') == w.samples.size();
    QCOMPARE(silent, toneHz == 0);
}

void tst_MediaPlatform::brokenSourceFallsBackToSilence()
{
    // Begins like a WAV file, so looking at the first four bytes would not be enough to refuse it.
    const QString notWav = m_root.filePath(QStringLiteral("/worlds/notes.txt"));
    QVERIFY(writeFile(notWav, "RIFF but nothing else"));
    VoyantaSim::Speech::setTone(0);
    VoyantaSim::Speech::setSourceFile(notWav);
    const QString path = record(100);
    // Put back before the checks, because a failing check leaves the function at once and would
    // pass the broken source on to later tests.
    VoyantaSim::Speech::setSourceFile(QString());
    WavInfo w;
    QVERIFY(readWav(path, &w));
    QCOMPARE(w.rate, 16000);
    QVERIFY(seconds(w) >= 0.1);
    QCOMPARE(w.samples.count('\0'), w.samples.size());
    // A file that is no clip has the length -1, which cannot be confused with an empty clip.
    QCOMPARE(VoyantaSim::Speech::clipSeconds(notWav), -1.0);
}

void tst_MediaPlatform::stopWithoutRecordingGivesNull()
{
    QVERIFY(!VoyantaSim::Speech::isRecording());
    QCOMPARE(app_vr_speech_test_stop(), static_cast<const char*>(nullptr));
}

void tst_MediaPlatform::recordFaults_data()
{
    using VoyantaSim::Speech::RecordFault;
    QTest::addColumn<RecordFault>("fault");
    QTest::addColumn<bool>("path");
    QTest::addColumn<int>("size"); // -1: no file
    // Three separate failures for a client: no path, a path with nothing behind it, and a file of
    // 0 bytes.
    QTest::newRow("no path") << RecordFault::NoPath << false << -1;
    QTest::newRow("no file") << RecordFault::NoFile << true << -1;
    QTest::newRow("empty file") << RecordFault::Empty << true << 0;
}

void tst_MediaPlatform::recordFaults()
{
    using VoyantaSim::Speech::RecordFault;
    QFETCH(RecordFault, fault);
    QFETCH(bool, path);
    QFETCH(int, size);
    VoyantaSim::Speech::setRecordFault(fault);
    QCOMPARE(VoyantaSim::Speech::recordFault(), fault);
    app_vr_speech_test_start();
    const char* raw = app_vr_speech_test_stop();
    // Reset before the first check for the same reason: a failure must not leave the fault
    // switched on.
    VoyantaSim::Speech::setRecordFault(RecordFault::None);
    QCOMPARE(raw != nullptr, path);
    QVERIFY(!VoyantaSim::Speech::isRecording());
    if (raw) {
        const QFileInfo file(QFile::decodeName(raw));
        QCOMPARE(file.path(), VoyantaSim::Speech::recordingsDir());
        // A missing file is mapped to -1 so that one comparison covers both the missing and the
        // empty file.
        QCOMPARE(file.exists() ? int(file.size()) : -1, size);
    }
    // The next recording is a clip again.
    const QString next = record(50);
    QVERIFY(VoyantaSim::Speech::clipSeconds(next) > 0.0);
}

void tst_MediaPlatform::playBlocksForClipLength_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("minMs");
    QTest::addColumn<int>("maxMs");
    // 9600 bytes at 32000 bytes per second last 0.3 s; the lower limit leaves 10 ms for timer
    // rounding.
    QTest::newRow("0.3 s clip") << wav(16000, 1, 16, QByteArray(9600, '\0')) << 290 << 2000;
    // Two channels of one byte at 8000 Hz use 16000 bytes per second, so 8000 bytes last 0.5 s. In
    // unsigned 8-bit samples 0x80 is the middle, that is silence.
    QTest::newRow("0.5 s stereo 8 kHz") << wav(8000, 2, 8, QByteArray(8000, '\x80')) << 490 << 2000;
    QTest::newRow("not a clip") << QByteArray("hello") << 0 << 150;
    // 30 of the 44 header bytes: the length cannot be worked out, so playing must return at once.
    QTest::newRow("truncated header") << wav(16000, 1, 16, QByteArray(320, '\0')).left(30) << 0 << 150;
}

void tst_MediaPlatform::playBlocksForClipLength()
{
    QFETCH(QByteArray, content);
    QFETCH(int, minMs);
    QFETCH(int, maxMs);
    // The row's name becomes the file name, so it must not contain a slash.
    const QString path = m_root.filePath(QStringLiteral("/clips/%1.wav").arg(QTest::currentDataTag()));
    QVERIFY(writeFile(path, content));
    QElapsedTimer timer;
    timer.start();
    app_vr_speech_test_play(QFile::encodeName(path).constData());
    const qint64 took = timer.elapsed();
    // Only the upper limit is scaled for slow hosts; returning too early is wrong on any machine.
    QVERIFY2(took >= minMs && took < VoyantaTestHost::scaledMs(maxMs), qPrintable(QString::number(took)));
    // The path is noted even for content that cannot be played.
    QCOMPARE(VoyantaSim::Speech::playedFiles().last(), path);
    QVERIFY(!VoyantaSim::Speech::isPlaying());
}

// Creates a QCoreApplication without a GUI, so the tests need no display.
QTEST_GUILESS_MAIN(tst_MediaPlatform)
#include "tst_media_platform.moc"
