// Voice clips and USB pictures through the controller, as the HMI drives
// them, against the real stand-ins: the speech service records real WAV
// files, the audio-source manager and the media index call back on their own
// threads, and the account client answers the sends.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QThread>
#include <QUrl>
#include <QtTest>

#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include <thread>

#include "CVoyantaCtrl.h"
#include "CVoyantaImage.h"
#include "CVoyantaLib.h"
#include "CVoyantaSpeech.h"
#include "VoyantaLogCapture.h"
#include "VoyantaControllerSuite.h"
#include "VoyantaTestHost.h"
#include "VoyantaTestRoot.h"
#include "sim/app_net_sim.h"
#include "sim/media_sim.h"
#include "sim/nettools_sim.h"
#include "sim/source_sim.h"
#include "sim/speech_sim.h"

namespace {

const QString kFriend = QStringLiteral("10002"); // a friend of zhangwei in the default world

// One message row as text. rows() fills it by position from the select's columns, so the order of
// these fields must match type, content, filepath, status there.
struct Row {
    QString type, content, filepath, status;
};

// The parent folders are made first, so a caller may name a path in a folder that does not exist
// yet. An existing file is replaced. A failed open or a short write gives false, which is why
// callers wrap the call in QVERIFY.
bool writeFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(content) == content.size();
}

// A file that cannot be opened reads as empty, just like an empty one. A comparison with non-empty
// content therefore also proves that the file exists.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Builds a WAV file in memory: a 44-byte header, then zero samples in 16-bit mono at 16000 samples
// a second. The length matters because the playback tests measure time against it.
QByteArray silentClip(double seconds)
{
    // Whole samples are counted before doubling to bytes, so the data cannot end inside a 16-bit
    // sample. For 0.4 s that is 6400 samples and 12800 bytes.
    const int bytes = int(seconds * 16000) * 2;
    QByteArray out("RIFF");
    // WAV numbers are little-endian whatever the host uses, so both helpers convert before
    // appending.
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
    // The RIFF size leaves out its own first 8 bytes: 36 further header bytes plus the samples,
    // 12836 for a clip of 0.4 s.
    u32(quint32(36 + bytes));
    out.append("WAVEfmt ");
    // The format chunk: 16 bytes long, PCM, one channel, 16000 samples a second, 32000 bytes a
    // second (16000 times 2), 2 bytes per sample frame, 16 bits per sample. These must agree with
    // the byte count above, or the clip's computed length would be wrong.
    u32(16);
    u16(1);
    u16(1);
    u32(16000);
    u32(32000);
    u16(2);
    u16(16);
    out.append("data");
    u32(quint32(bytes));
    return out + QByteArray(bytes, '\0');
}

// Keeps the order of the view, so comparing the result checks the sorting as well as the content.
// The cast is not tested for null: the list may hold nothing but CVoyantaImage objects.
QStringList names(const QList<QObject*>& items)
{
    QStringList out;
    for (QObject* o : items)
        out << qobject_cast<CVoyantaImage*>(o)->getImgName();
    return out;
}

// Types come as text: the tests expect "3" for a picture and the number of MH_ITEM_TYPE_FOLDER for
// a folder.
QStringList types(const QList<QObject*>& items)
{
    QStringList out;
    for (QObject* o : items)
        out << qobject_cast<CVoyantaImage*>(o)->getType();
    return out;
}

// Returns the id of the first entry with this name, or an empty string when there is none.
// openFolder() relies on the empty result to notice a missing folder.
QString idOf(const QList<QObject*>& items, const QString& name)
{
    for (QObject* o : items) {
        auto* image = qobject_cast<CVoyantaImage*>(o);
        if (image->getImgName() == name)
            return image->getItem_ID();
    }
    return QString();
}

// The current path rule applied to a folder's location, as the driver reads
// it: its real names, no escapes.
QString pathRule(const QString& localFolder)
{
    return localFolder.mid(1); // file:///a/b gives a/b
}

// Every entry of a folder, hidden ones included.
QStringList allEntries(const QString& folder)
{
    // On Unix the System filter also brings in FIFOs and links whose target is gone, so a leftover
    // of such a kind in the outbox is noticed too.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

// The tests share one controller, one database and one log capture, and the USB tests also share
// the state of the stick. storageStateReachesHmiThread() attaches the first stick and the tests
// after it use it, until detachKeepsViewsAndReleasesDevice() pulls it.
// parentWithoutCurrentFolderListsRoot() attaches it again, and laterStorageReplacesEarlier()
// counts on finding it there. Because rows and log lines pile up, tests compare with a count or
// mark taken at their start.
class tst_Media : public VoyantaControllerSuite
{
    Q_OBJECT

private:
    // The capture is released in cleanupTestCase(), so the reference must not be used after that.
    VoyantaLogCapture& log() { return *m_log; }
    // Both sticks are kept as canonical paths, with links resolved, so that they can be compared
    // as text with the locations the controller reports.
    QString m_usb0;
    QString m_usb1;

    // The folder that receives the copies of sent pictures. The suite does not create it up front,
    // because the first row of sendPicture() checks that sending does.
    QString outbox() const { return m_root.filePath(QStringLiteral("/var/voyanta")); }

    // Reads the messages of one type, "2" for voice and "3" for pictures, through a separate
    // read-only connection, so it sees what has been committed to the file. Rows come in rowid
    // order, which lets callers take last() as the newest. A database that cannot be opened gives
    // an empty list, the same as no rows.
    QList<Row> rows(const QString& type)
    {
        QList<Row> out;
        sqlite3* db = nullptr;
        const QByteArray file = QFile::encodeName(m_root.filePath(QStringLiteral("/var/database/voyanta.db")));
        // SQLite can hand out a connection handle even when opening fails, so it is closed on this
        // path as well. Closing a null handle does nothing.
        if (sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            sqlite3_close(db);
            return out;
        }
        // A failed prepare leaves the statement null. The loop tests for that, and finalizing null
        // is harmless, so the result is then simply empty.
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "select type, content, filepath, status from msgListTable where type = ? order by rowid",
                           -1, &st, nullptr);
        const QByteArray t = type.toUtf8();
        // The length is in bytes of the UTF-8 text, not in characters. SQLITE_TRANSIENT makes
        // SQLite take its own copy of the bytes.
        sqlite3_bind_text(st, 1, t.constData(), t.size(), SQLITE_TRANSIENT);
        while (st && sqlite3_step(st) == SQLITE_ROW) {
            // For an SQL NULL the column text is a null pointer, which fromUtf8 turns into a null
            // QString. A NULL column therefore compares equal to an empty one.
            auto col = [st](int i) {
                return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)));
            };
            out.append({col(0), col(1), col(2), col(3)});
        }
        // The statement goes first: sqlite3_close refuses to close a connection that still has an
        // unfinalized statement.
        sqlite3_finalize(st);
        sqlite3_close(db);
        return out;
    }

    // Folder view of the device root, then the folders named, then their pictures.
    bool openFolder(const QStringList& path)
    {
        m_ctrl->get_rootFolder();
        // get_rootFolder() leaves the last folder of the root as the current one, so one step up
        // is needed to get the root itself into the folder view.
        m_ctrl->getFatherFolder();
        for (const QString& name : path) {
            // The id is looked up anew on each level, because get_Folder_All() replaces the folder
            // view. For {"My Pictures", "inner"} the second name is searched in the listing of the
            // first. A missing name stops the walk in the folder reached so far.
            const QString id = idOf(m_ctrl->getFolderList(), name);
            if (id.isEmpty())
                return false;
            m_ctrl->get_Folder_All(id);
        }
        m_ctrl->get_Folder_Image();
        return true;
    }

    // Attaching is reported on a thread of the media index, and the change signal reaches this
    // thread through the event loop that wait() runs. The flag is read last, after the signal has
    // come.
    bool attach(const QString& dir)
    {
        QSignalSpy connected(m_ctrl, SIGNAL(isUsbConnectedChanged()));
        return VoyantaSim::Media::usbAttach(dir) && connected.wait() && m_ctrl->getIsUsbConnected();
    }

    // usbDetach() returns how many devices it took away. With none attached the chain stops there
    // and gives false at once, without waiting for a signal that would not come.
    bool detach()
    {
        QSignalSpy changed(m_ctrl, SIGNAL(isUsbConnectedChanged()));
        return VoyantaSim::Media::usbDetach() > 0 && changed.wait() && !m_ctrl->getIsUsbConnected();
    }

private slots:
    // Qt Test runs the slots in the order they are declared here, with initTestCase() first and
    // cleanupTestCase() last whatever their place. A slot ending in _data supplies the rows for
    // the test of the same name. Moving a USB test changes which stick state it finds.
    void initTestCase();
    void cleanupTestCase();

    // voice
    void recordingIsSentWithWholeSeconds_data();
    void recordingIsSentWithWholeSeconds();
    void lengthComesFromLastStopTime();
    void recordingWithoutClipIsNotSent_data();
    void recordingWithoutClipIsNotSent();
    void playBlocksForTheClip();
    void playWhilePlayingStartsNothing();
    void interruptionAnswers_data();
    void interruptionAnswers();
    void noAudioSourceNoAnswer();

    // USB
    void otherDeviceTypesAreIgnored();
    void storageStateReachesHmiThread();
    void rootListingAndNavigation();
    void folderIdsMustBeHandedOut_data();
    void folderIdsMustBeHandedOut();
    void currentPathRule_data();
    void currentPathRule();
    void cleanListValueEmptiesBothViews();
    void listenerReadsEachListingOnce();
    void sendPicture_data();
    void sendPicture();
    void sameNameKeepsEachPicture_data();
    void sameNameKeepsEachPicture();
    void realNamesInThePath();
    void failedCopyIsNotSent_data();
    void failedCopyIsNotSent();
    void nameNotUtf8IsSent();
    void sourceShrinkingDuringCopyIsNotSent();
    void detachKeepsViewsAndReleasesDevice();
    void parentWithoutCurrentFolderListsRoot();
    void laterStorageReplacesEarlier();
};

void tst_Media::initTestCase()
{
    QVERIFY(prepareSuite());
    QVERIFY(publishController());
    QVERIFY(VoyantaSim::Net::signIn(QStringLiteral("zhangwei")));
    // These two values come back as the second and first arguments of the send requests, so the
    // send tests compare with "1" and kFriend.
    m_ctrl->setCurrentUseId(kFriend);
    m_ctrl->setCurrentDialogtype(QStringLiteral("1"));
    m_ctrl->startVoyantaApp();
    // The interruption tests need this registration. It is polled for instead of being taken as
    // done when startVoyantaApp() returns.
    QTRY_VERIFY(VoyantaSim::Source::isRegistered());

    // The stick is laid out for the listing tests: DCIM holds two pictures and a folder, Zoo comes
    // last in the root, and readme.txt must not show up in a listing.
    m_usb0 = m_root.filePath(QStringLiteral("/media/usb0"));
    QVERIFY(writeFile(m_usb0 + "/DCIM/a.jpg", "A"));
    QVERIFY(writeFile(m_usb0 + "/DCIM/b.png", "B"));
    QVERIFY(writeFile(m_usb0 + "/DCIM/sub/c.gif", "C"));
    QVERIFY(writeFile(m_usb0 + "/Zoo/z.jpg", "Z"));
    QVERIFY(writeFile(m_usb0 + "/readme.txt", "not a picture"));
    // canonicalFilePath() gives an empty string for a path that does not exist, so the files have
    // to be written before this line. The same holds for the second stick.
    m_usb0 = QFileInfo(m_usb0).canonicalFilePath();
    m_usb1 = m_root.filePath(QStringLiteral("/media/usb1"));
    QVERIFY(writeFile(m_usb1 + "/other.jpg", "O"));
    m_usb1 = QFileInfo(m_usb1).canonicalFilePath();
}

void tst_Media::cleanupTestCase()
{
    m_log.reset(); // the secrets check of everything logged
}

// ---- voice ----------------------------------------------------------------------------------

void tst_Media::recordingIsSentWithWholeSeconds_data()
{
    QTest::addColumn<int>("ms");
    QTest::addColumn<int>("seconds");
    QTest::newRow("1.4 s counts 1") << 1400 << 1;
    // Stopping at once is still a message: the clip is sent and stored with length 0, not dropped.
    QTest::newRow("at once counts 0") << 0 << 0;
}

void tst_Media::recordingIsSentWithWholeSeconds()
{
    QFETCH(int, ms);
    QFETCH(int, seconds);
    VoyantaSim::Net::clearRequests();
    // Rows of earlier tests stay in the database, so growth by one is checked, not a total.
    const int before = rows("2").size();

    m_ctrl->getTimeForSpeechStart();
    m_ctrl->startSpeech();
    QVERIFY(VoyantaSim::Speech::isRecording());
    QTest::qWait(ms);
    // The stop time must be taken before stopSpeech(), because stopSpeech() sends the message
    // itself. The request is looked for right after it returns, without waiting.
    m_ctrl->getTimeForSpeechStop();
    m_ctrl->stopSpeech();
    QVERIFY(!VoyantaSim::Speech::isRecording());

    const QString clip = VoyantaSim::Speech::lastRecording();
    QVERIFY(QFile::exists(clip));
    // Dividing by 1000.0 keeps the fraction, so the 1400 ms row demands a clip of at least 1.4 s
    // although the length sent with it is 1.
    QVERIFY(VoyantaSim::Speech::clipSeconds(clip) >= ms / 1000.0);
    const QList<QStringList> sent = VoyantaTestHost::requestsOf(QStringLiteral("app_net_send_music_message"));
    QCOMPARE(sent.size(), 1);
    const QStringList args = sent[0];
    QCOMPARE(args.mid(0, 4), (QStringList{"1", kFriend, clip, QString::number(seconds)}));
    const QList<Row> stored = rows("2");
    QCOMPARE(stored.size(), before + 1);
    QCOMPARE(stored.last().content, QString::number(seconds));
    QCOMPARE(stored.last().filepath, clip);
    // Storing is immediate but delivery is not. The macro evaluates rows() again on each try, so
    // it reads the database afresh until the status changes.
    QTRY_COMPARE(rows("2").last().status, QStringLiteral("0")); // the service delivered it
}

// The length is worked out when the stop time is taken, not when the clip ends. After 1100 ms the
// first clip counts 1. The second lasts next to nothing, and would be stored as 0 if its own
// duration were measured.
void tst_Media::lengthComesFromLastStopTime()
{
    m_ctrl->getTimeForSpeechStart();
    m_ctrl->startSpeech();
    QTest::qWait(1100);
    m_ctrl->getTimeForSpeechStop();
    m_ctrl->stopSpeech();
    QCOMPARE(rows("2").last().content, QStringLiteral("1"));
    // The next clip is stopped without a new stop time: it takes the last length.
    m_ctrl->getTimeForSpeechStart();
    m_ctrl->startSpeech();
    m_ctrl->stopSpeech();
    QCOMPARE(rows("2").last().content, QStringLiteral("1"));
    QCOMPARE(rows("2").last().filepath, VoyantaSim::Speech::lastRecording());
}

void tst_Media::recordingWithoutClipIsNotSent_data()
{
    using VoyantaSim::Speech::RecordFault;
    QTest::addColumn<bool>("recording");
    // The fault travels as an int, which a data column can hold without registering the enum as a
    // metatype. The test casts it back.
    QTest::addColumn<int>("fault");
    // No recording runs: the service gives no path.
    QTest::newRow("no recording") << false << int(RecordFault::None);
    QTest::newRow("no path") << true << int(RecordFault::NoPath);
    QTest::newRow("no file behind the path") << true << int(RecordFault::NoFile);
    QTest::newRow("an empty file") << true << int(RecordFault::Empty);
}

// All rows must end alike: no request, no stored row, one prompt and one log line about the
// missing clip. They differ in whether the service named a path at all.
void tst_Media::recordingWithoutClipIsNotSent()
{
    using VoyantaSim::Speech::RecordFault;
    QFETCH(bool, recording);
    QFETCH(int, fault);
    VoyantaSim::Net::clearRequests();
    const int before = rows("2").size();
    // The capture grows through the whole suite. Remembering its size lets logsSince() return just
    // the lines written from here on.
    const int mark = log().size();
    VoyantaSim::Speech::setRecordFault(RecordFault(fault));
    QSignalSpy prompted(m_ctrl, &CVoyantaCtrl::sigShowPromptInfo);
    // In the row without a recording stopSpeech() runs alone, as when a stop arrives though
    // nothing was started.
    if (recording) {
        m_ctrl->getTimeForSpeechStart();
        m_ctrl->startSpeech();
        m_ctrl->getTimeForSpeechStop();
    }
    m_ctrl->stopSpeech();
    // The fault is cleared before the first check. A failed check leaves the function at once, and
    // the fault would then spoil the recordings of later tests.
    VoyantaSim::Speech::setRecordFault(RecordFault::None);
    QVERIFY(VoyantaTestHost::requestsOf(QStringLiteral("app_net_send_music_message")).isEmpty());
    QCOMPARE(rows("2").size(), before);
    QCOMPARE(prompted.count(), 1);
    QCOMPARE(m_ctrl->getPromptInfo(), QStringLiteral("The voice message could not be recorded"));
    const QStringList logged = log().logsSince(mark);
    const QString named = QStringLiteral("CVoyantaSpeech ::stopSpeech-------------speech_file_name-------->>");
    const QStringList naming = logged.filter(named);
    QCOMPARE(naming.size(), 1);
    // Two faults come with a path whose file is missing or empty, so the log line goes on after
    // its label. In the other two cases nothing but blanks may follow the label.
    const bool pathGiven = fault == int(RecordFault::NoFile) || fault == int(RecordFault::Empty);
    QCOMPARE(naming.first().mid(named.size()).trimmed().isEmpty(), !pathGiven);
    QVERIFY(logged.filter(QStringLiteral("no recorded clip")).size() == 1);
}

void tst_Media::playBlocksForTheClip()
{
    // "é" reaches the service in Latin-1.
    const QString clip = m_root.filePath(QStringLiteral("/clips/clip é.wav"));
    QVERIFY(writeFile(clip, silentClip(0.4)));
    const int mark = log().size();
    QElapsedTimer timer;
    timer.start();
    m_ctrl->playSpeech(clip);
    // playSpeech() has to hold the caller until the clip is over. The limit sits 10 ms below the
    // clip's 400 ms to allow for rounding in the timers.
    QVERIFY2(timer.elapsed() >= 390, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(VoyantaSim::Speech::playedFiles().last(), clip);
    QVERIFY(!CVoyantaSpeech::isPlaying());
    const QStringList logged = log().logsSince(mark);
    const int on = logged.indexOf(QStringLiteral("CVoyantaSpeech::playSpeech----------------play_state=1-----------"));
    const int off = logged.indexOf(QStringLiteral("CVoyantaSpeech::playSpeech----------------play_state=0-----------"));
    // indexOf() gives -1 for a missing line. Asking for on >= 0 and off > on thus covers both
    // lines being there and their order.
    QVERIFY(on >= 0 && off > on);
}

void tst_Media::playWhilePlayingStartsNothing()
{
    const QString longClip = m_root.filePath(QStringLiteral("/clips/long.wav"));
    const QString other = m_root.filePath(QStringLiteral("/clips/other.wav"));
    QVERIFY(writeFile(longClip, silentClip(0.8)));
    QVERIFY(writeFile(other, silentClip(0.2)));
    const int played = VoyantaSim::Speech::playedFiles().size();
    // playSpeech() blocks until its clip ends, so the long clip plays on a thread of its own and
    // leaves this one free for the second request. The lambda refers to longClip, which must
    // outlive the thread.
    std::thread player([&longClip] { CVoyantaSpeech::instance()->playSpeech(longClip); });
    // Without this wait the second request could overtake the first and be the one that plays.
    QTRY_VERIFY(VoyantaSim::Speech::isPlaying());
    const int mark = log().size();
    m_ctrl->playSpeech(other);
    QVERIFY(log().logsSince(mark).contains(
        QStringLiteral("CVoyantaSpeech::playSpeech----------------close yuyin-----------")));
    QTRY_VERIFY(!CVoyantaSpeech::isPlaying());
    player.join();
    // The list covers the whole suite, so the files played before this test are skipped. One entry
    // remains, which shows that the refused clip was not queued for later either.
    QCOMPARE(VoyantaSim::Speech::playedFiles().mid(played), QStringList{longClip});
    // Idle again: the next request plays.
    m_ctrl->playSpeech(other);
    QCOMPARE(VoyantaSim::Speech::playedFiles().last(), other);
}

void tst_Media::interruptionAnswers_data()
{
    // Only source 26 with action 0 or 1 gets an answer, and the answer repeats the action. The
    // other rows change either the action or the source to show that both are checked.
    QTest::addColumn<int>("source");
    QTest::addColumn<int>("action");
    QTest::addColumn<int>("answer"); // -1: none
    QTest::newRow("26/0 answered 0") << 26 << 0 << 0;
    QTest::newRow("26/1 answered 1") << 26 << 1 << 1;
    QTest::newRow("26/2 no answer") << 26 << 2 << -1;
    QTest::newRow("26/9 no answer") << 26 << 9 << -1;
    QTest::newRow("25/0 no answer") << 25 << 0 << -1;
    QTest::newRow("25/1 no answer") << 25 << 1 << -1;
}

void tst_Media::interruptionAnswers()
{
    QFETCH(int, source);
    QFETCH(int, action);
    QFETCH(int, answer);
    VoyantaSim::Source::clearAnswers();
    const quint64 before = VoyantaSim::Source::deliveredRequests();
    VoyantaSim::Source::sourceInterrupt(source, action);
    // The request is handled on another thread. Waiting for the delivery count keeps the rows
    // without an answer from passing merely because nothing has been handled yet.
    QTRY_COMPARE(VoyantaSim::Source::deliveredRequests(), before + 1);
    const auto answers = VoyantaSim::Source::sourceAnswers();
    if (answer < 0) {
        QVERIFY(answers.isEmpty());
        return;
    }
    QCOMPARE(answers.size(), 1);
    QCOMPARE(answers[0].source, 26);
    QCOMPARE(answers[0].answer, answer);
    QCOMPARE(answers[0].reserved, 0);
}

void tst_Media::noAudioSourceNoAnswer()
{
    VoyantaSim::Source::setAttachFails(true);
    m_ctrl->startVoyantaApp(); // attaches again: the handle is now null
    // The fault is lifted right after the failed attach, so that the next startVoyantaApp() gets a
    // working handle.
    VoyantaSim::Source::setAttachFails(false);
    VoyantaSim::Source::clearAnswers();
    quint64 before = VoyantaSim::Source::deliveredRequests();
    VoyantaSim::Source::sourceInterrupt(26, 1);
    QTRY_COMPARE(VoyantaSim::Source::deliveredRequests(), before + 1);
    QVERIFY(VoyantaSim::Source::sourceAnswers().isEmpty());

    // Starting again brings the handle back. One answer to the same interruption shows that the
    // silence above came from the missing handle, and the suite goes on with a working audio
    // source.
    m_ctrl->startVoyantaApp();
    before = VoyantaSim::Source::deliveredRequests();
    VoyantaSim::Source::sourceInterrupt(26, 1);
    QTRY_COMPARE(VoyantaSim::Source::deliveredRequests(), before + 1);
    QCOMPARE(VoyantaSim::Source::sourceAnswers().size(), 1);
}

// ---- USB ----------------------------------------------------------------------------------------

void tst_Media::otherDeviceTypesAreIgnored()
{
    QSignalSpy changed(m_ctrl, SIGNAL(isUsbConnectedChanged()));
    const quint64 before = VoyantaSim::Media::deliveredEvents();
    VoyantaSim::Media::usbAttachDevice(QStringLiteral("phone"));
    QTRY_COMPARE(VoyantaSim::Media::deliveredEvents(), before + 1);
    // The event was handled on the media index's thread, so a change signal would still be waiting
    // in this thread's queue. Running the queue gives it the chance to arrive before its absence
    // is checked.
    QCoreApplication::processEvents();
    QVERIFY(!m_ctrl->getIsUsbConnected());
    QCOMPARE(m_ctrl->property("isUsbConnected").toBool(), false);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(VoyantaSim::Media::usbDetach(), 1);
    QTRY_COMPARE(VoyantaSim::Media::liveDevices(), 0); // never referenced
    QCoreApplication::processEvents();
    QCOMPARE(changed.count(), 0);
}

void tst_Media::storageStateReachesHmiThread()
{
    QThread* emittedOn = nullptr;
    bool flagAtEmit = false;
    CVoyantaLib* link = CVoyantaLib::instance();
    // With a direct connection the lambda runs on whichever thread emits, so currentThread() names
    // the emitter. A queued delivery would run it on this thread in any case and prove nothing.
    // Reading the flag inside shows that it is set before the signal goes out.
    QMetaObject::Connection c = connect(
        link, &CVoyantaLib::isUsbConnectedChanged, this,
        [&] {
            emittedOn = QThread::currentThread();
            flagAtEmit = link->getIsUsbConnected();
        },
        Qt::DirectConnection);
    QSignalSpy changed(m_ctrl, SIGNAL(isUsbConnectedChanged()));
    const quint64 before = VoyantaSim::Media::deliveredEvents();
    QVERIFY(VoyantaSim::Media::usbAttach(m_usb0));
    QVERIFY(changed.wait());
    disconnect(c);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(emittedOn, QThread::currentThread());
    QVERIFY(flagAtEmit);
    QVERIFY(m_ctrl->getIsUsbConnected());
    QCOMPARE(m_ctrl->getUsbItemId(), QString(""));

    // A later start keeps the one registration with the media index: the
    // attached stick is not reported (and referenced) a second time.
    // (The service counts an event once its listener has returned.)
    QTRY_COMPARE(VoyantaSim::Media::deliveredEvents(), before + 1);
    m_ctrl->startVoyantaApp();
    // Waiting runs the event loop long enough for a second report to come through, if there were
    // one.
    QTest::qWait(100);
    QCOMPARE(VoyantaSim::Media::deliveredEvents(), before + 1);
    QCOMPARE(changed.count(), 1);
}

void tst_Media::rootListingAndNavigation()
{
    QSignalSpy images(m_ctrl, SIGNAL(sigimageListChanged()));
    QSignalSpy folders(m_ctrl, SIGNAL(sig_folderListChanged()));
    QSignalSpy path(m_ctrl, SIGNAL(sigUsbPathChanged()));

    // Root: every root entry becomes the current folder in turn and fills the
    // image view with its pictures; the last one ("Zoo") stays.
    m_ctrl->get_rootFolder();
    QCOMPARE(names(m_ctrl->getImageList()), QStringList{"z.jpg"});
    // One signal for the whole listing, after the last root entry.
    QCOMPARE(images.count(), 1);
    // Two changes, one for DCIM and one for Zoo. The file readme.txt in the root does not become a
    // current folder.
    QCOMPARE(path.count(), 2);
    QCOMPARE(m_ctrl->getUsbPath(), pathRule(m_usb0 + "/Zoo"));
    // The root listing goes to the image view only. The folder view is filled by the step up
    // further down.
    QCOMPARE(folders.count(), 0);

    images.clear();
    m_ctrl->get_Folder_Image();
    QCOMPARE(names(m_ctrl->getImageList()), QStringList{"z.jpg"});
    QCOMPARE(images.count(), 1);

    m_ctrl->getFatherFolder();
    QCOMPARE(names(m_ctrl->getFolderList()), (QStringList{"DCIM", "Zoo"}));
    QCOMPARE(m_ctrl->property("usb_Path").toString(), pathRule(m_usb0));

    const QString dcim = idOf(m_ctrl->getFolderList(), QStringLiteral("DCIM"));
    QVERIFY(!dcim.isEmpty());
    folders.clear();
    m_ctrl->get_Folder_All(dcim);
    QCOMPARE(names(m_ctrl->getFolderList()), (QStringList{"a.jpg", "b.png", "sub"}));
    QCOMPARE(types(m_ctrl->getFolderList()), (QStringList{"3", "3", QString::number(MH_ITEM_TYPE_FOLDER)}));
    QCOMPARE(folders.count(), 1); // one per listing, not one per entry
    images.clear();
    m_ctrl->get_Folder_Image();
    QCOMPARE(names(m_ctrl->getImageList()), (QStringList{"a.jpg", "b.png"}));
    QCOMPARE(images.count(), 1);
    auto* a = qobject_cast<CVoyantaImage*>(m_ctrl->getImageList().first());
    // The entry holds its location as an escaped URL, so it is turned back into a local path
    // before comparing.
    QCOMPARE(QUrl(a->getImgUri()).toLocalFile(), m_usb0 + "/DCIM/a.jpg");
    QCOMPARE(a->getType(), QStringLiteral("3"));
    // The same picture carries the same id in both views.
    QCOMPARE(a->getItem_ID(), idOf(m_ctrl->getFolderList(), QStringLiteral("a.jpg")));
    folders.clear();
    // This lists the current folder again without moving, so the types match those from
    // get_Folder_All() and one more signal is sent.
    m_ctrl->get_Folder_Browse();
    QCOMPARE(types(m_ctrl->getFolderList()), (QStringList{"3", "3", QString::number(MH_ITEM_TYPE_FOLDER)}));
    QCOMPARE(folders.count(), 1);

    // Down into "sub" and back up.
    m_ctrl->get_Folder_All(idOf(m_ctrl->getFolderList(), QStringLiteral("sub")));
    QCOMPARE(names(m_ctrl->getFolderList()), QStringList{"c.gif"});
    m_ctrl->getFatherFolder();
    QCOMPARE(names(m_ctrl->getFolderList()), (QStringList{"a.jpg", "b.png", "sub"}));
    QCOMPARE(m_ctrl->getUsbPath(), pathRule(m_usb0 + "/DCIM"));

    // A parent of the current folder may be named although the folder view
    // no longer shows it.
    m_ctrl->get_Folder_All(idOf(m_ctrl->getFolderList(), QStringLiteral("sub")));
    m_ctrl->get_Folder_All(dcim);
    QCOMPARE(names(m_ctrl->getFolderList()), (QStringList{"a.jpg", "b.png", "sub"}));
}

void tst_Media::folderIdsMustBeHandedOut_data()
{
    QTest::addColumn<QString>("folderId");
    QTest::newRow("empty") << QString();
    QTest::newRow("zero") << QStringLiteral("0");
    QTest::newRow("small number") << QStringLiteral("12345");
    QTest::newRow("negative") << QStringLiteral("-1");
    QTest::newRow("sql and quotes") << QStringLiteral("1'; drop table msgListTable; --");
    // Ten thousand digits do not fit into an integer type, so a conversion that wraps or stops
    // early would show up here.
    QTest::newRow("overlong") << QString(10000, QLatin1Char('9'));
    // The number is a genuine address in this process, so checking merely that it points at
    // something readable would not reject it.
    QTest::newRow("a live object that is no folder")
        << QString::number(reinterpret_cast<quintptr>(CVoyantaLib::instance()));
    // The handle is not known until the folder has been listed, so the row carries a placeholder
    // that the test fills in. A handle 1234 becomes 01234, the same number but not the text that
    // was handed out.
    QTest::newRow("a handed-out handle with a leading zero") << QStringLiteral("0%1");
}

void tst_Media::folderIdsMustBeHandedOut()
{
    QFETCH(QString, folderId);
    QVERIFY(openFolder({QStringLiteral("DCIM")}));
    m_ctrl->get_Folder_Browse();
    if (folderId.contains(QLatin1String("%1")))
        folderId = folderId.arg(idOf(m_ctrl->getFolderList(), QStringLiteral("sub")));
    // View and path are noted after the placeholder is filled in. Both must be unchanged after the
    // refused id, and also after the current folder is listed again.
    const QStringList before = names(m_ctrl->getFolderList());
    const QString pathBefore = m_ctrl->getUsbPath();
    QSignalSpy folders(m_ctrl, SIGNAL(sig_folderListChanged()));
    const int mark = log().size();

    m_ctrl->get_Folder_All(folderId);

    QCOMPARE(folders.count(), 0);
    QCOMPARE(names(m_ctrl->getFolderList()), before);
    QCOMPARE(log().logsSince(mark).filter(QStringLiteral("CVoyantaLib::get_Folder_All-->>unknown _folderID")).size(),
             1);
    // The current folder did not move.
    m_ctrl->get_Folder_Browse();
    QCOMPARE(names(m_ctrl->getFolderList()), before);
    QCOMPARE(m_ctrl->getUsbPath(), pathBefore);
}

void tst_Media::currentPathRule_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("stored");
    // The first three slashes and all before them are cut off, then escapes are decoded. A text
    // with fewer than three slashes leaves nothing, as the row with "media/usb0" shows.
    QTest::newRow("usb location") << "file:///media/usb0/DCIM/2019"
                                  << "media/usb0/DCIM/2019";
    QTest::newRow("one level") << "file:///media"
                               << "media";
    QTest::newRow("fewer than three slashes") << "media/usb0"
                                              << "";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("escaped blank") << "file:///media/usb0/My%20Pictures"
                                   << "media/usb0/My Pictures";
    QTest::newRow("escaped UTF-8") << "file:///media/usb0/%E6%98%A5%E8%8A%82/2019"
                                   << QStringLiteral("media/usb0/春节/2019");
    QTest::newRow("escaped percent") << "file:///media/usb0/100%25"
                                     << "media/usb0/100%";
    // A plain blank or a non-ASCII letter means that the text is not escaped, so its percent signs
    // are kept as they are. Here "100%25" stays, while in the row above it becomes "100%".
    QTest::newRow("handed back as shown") << "file:///media/usb0/My Pictures/100%25"
                                          << "media/usb0/My Pictures/100%25";
    QTest::newRow("handed back as shown, non-ASCII")
        << QStringLiteral("file:///media/usb0/春节%20") << QStringLiteral("media/usb0/春节%20");
    QTest::newRow("percent without hex digits") << "file:///media/usb0/a%zz%4"
                                                << "media/usb0/a%zz%4";
}

void tst_Media::currentPathRule()
{
    QFETCH(QString, given);
    QFETCH(QString, stored);
    QSignalSpy changed(m_ctrl, SIGNAL(sigUsbPathChanged()));
    m_ctrl->setUsbPath(given);
    // The signal is expected even when the stored value does not change: two neighbouring rows
    // both store an empty path, and each must signal once.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(m_ctrl->getUsbPath(), stored);
    QCOMPARE(m_ctrl->property("usb_Path").toString(), stored);
}

void tst_Media::cleanListValueEmptiesBothViews()
{
    QVERIFY(openFolder({QStringLiteral("DCIM")}));
    QVERIFY(!m_ctrl->getImageList().isEmpty());
    QVERIFY(!m_ctrl->getFolderList().isEmpty());
    QStringList order;
    QMetaObject::Connection f = connect(m_ctrl, &CVoyantaCtrl::sig_folderListChanged, this, [&] { order << "folder"; });
    QMetaObject::Connection i = connect(m_ctrl, &CVoyantaCtrl::sigimageListChanged, this, [&] { order << "image"; });
    m_ctrl->cleanListValue();
    disconnect(f);
    disconnect(i);
    QCOMPARE(order, (QStringList{"folder", "image"}));
    QVERIFY(m_ctrl->getImageList().isEmpty());
    QVERIFY(m_ctrl->getFolderList().isEmpty());
}

void tst_Media::listenerReadsEachListingOnce()
{
    // A screen that re-reads its view on every change signal: a long folder
    // costs one read per listing, and that read sees the whole listing.
    const QString many = m_usb0 + "/Many";
    QStringList pictures;
    for (int i = 0; i < 120; ++i) {
        // Padding to three digits makes the order by name equal the order by number, with p009
        // before p010, so the list built here is also the expected listing.
        pictures << QString::asprintf("p%03d.jpg", i);
        QVERIFY(writeFile(many + "/" + pictures.last(), "P"));
    }
    // The name sorts behind the pictures. It has to appear at the end of the folder view and be
    // missing from the image view.
    QVERIFY(QDir().mkpath(many + "/zz folder"));
    QVERIFY(openFolder({QStringLiteral("Many")}));

    QList<QStringList> folderReads, imageReads;
    QMetaObject::Connection f = connect(m_ctrl, &CVoyantaCtrl::sig_folderListChanged, this,
                                        [&] { folderReads << names(m_ctrl->getFolderList()); });
    QMetaObject::Connection i = connect(m_ctrl, &CVoyantaCtrl::sigimageListChanged, this,
                                        [&] { imageReads << names(m_ctrl->getImageList()); });
    m_ctrl->get_Folder_Browse();
    m_ctrl->get_Folder_Image();
    disconnect(f);
    disconnect(i);
    // The folder is removed before the checks, since a failed check returns at once and would
    // leave it on the stick for later tests. The names read so far are copies and do not depend on
    // it.
    QDir(many).removeRecursively();

    QCOMPARE(folderReads.size(), 1);
    QCOMPARE(folderReads.first(), pictures + QStringList{"zz folder"});
    QCOMPARE(imageReads.size(), 1);
    QCOMPARE(imageReads.first(), pictures);
}

void tst_Media::sendPicture_data()
{
    QTest::addColumn<QString>("fileName");   // on the stick, in the folder "send"
    QTest::addColumn<QString>("deviceName"); // as the device names it ("": the file name)
    QTest::addColumn<QString>("qmlName");    // written by QML into ImgName ("": untouched)
    QTest::addColumn<QString>("expected");   // the copy's name in /var/voyanta/
    const QString blanks = QStringLiteral("holiday photo, no. 1 (best!) & more #2 ;$x'.jpg");
    QTest::newRow("blanks and punctuation") << blanks << ""
                                            << "" << blanks;
    QTest::newRow("chinese") << QStringLiteral("春节 照片.png") << ""
                             << "" << QStringLiteral("春节 照片.png");
    // Only what follows the last slash is kept. Joined to the outbox unchanged, the name would
    // lead to etc/x.png in the test root, one of the places the test looks at afterwards.
    QTest::newRow("parent folders in the name") << "x.png"
                                                << "../../etc/x.png"
                                                << ""
                                                << "x.png";
    QTest::newRow("absolute name") << "y.png"
                                   << "/var/voyanta/../../y.png"
                                   << ""
                                   << "y.png";
    // This name has no usable last part, so the name of the file on the stick takes its place.
    QTest::newRow("dot-dot only: the file's own name") << "dots.jpg"
                                                       << ".."
                                                       << ""
                                                       << "dots.jpg";
    QTest::newRow("NUL and slashes written by QML")
        << "n.gif"
        << "" << QStringLiteral("evil") + QChar(0) + QStringLiteral("/../n2.gif") << "n2.gif";
    // A name of 304 characters is cut to 255, the usual limit for a file name on Linux: 251
    // letters plus the four of ".jpg". The stem is shortened, not the extension.
    QTest::newRow("overlong name keeps its extension") << "long.jpg" << QString(300, QLatin1Char('a')) + ".jpg"
                                                       << "" << QString(251, QLatin1Char('a')) + ".jpg";
}

void tst_Media::sendPicture()
{
    QFETCH(QString, fileName);
    QFETCH(QString, deviceName);
    QFETCH(QString, qmlName);
    QFETCH(QString, expected);
    // The function runs once per row, so a static remembers across rows that the outbox has been
    // created already.
    static bool first = true;
    if (first) {
        // The folder is created when missing.
        QVERIFY(!QFileInfo::exists(outbox()));
        first = false;
    }
    const QString source = m_usb0 + "/send/" + fileName;
    const QByteArray content = "picture " + fileName.toUtf8();
    QVERIFY(writeFile(source, content));
    // The name has to be set before the folder is opened, because the listing is where the
    // controller picks it up.
    if (!deviceName.isEmpty())
        VoyantaSim::Media::usbSetEntryName(source, deviceName);
    QVERIFY(openFolder({QStringLiteral("send")}));
    const QList<QObject*> images = m_ctrl->getImageList();
    // The entry is found by its location. The name may be one the device made up, and the folder
    // still holds the files of earlier rows, so the position is not fixed.
    int index = -1;
    for (int i = 0; i < images.size(); ++i) {
        if (QUrl(qobject_cast<CVoyantaImage*>(images[i])->getImgUri()).toLocalFile() == source)
            index = i;
    }
    QVERIFY(index >= 0);
    if (!qmlName.isEmpty())
        qobject_cast<CVoyantaImage*>(images[index])->setImgName(qmlName);

    const QStringList before = QDir(outbox()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    const int stored = rows("3").size();
    VoyantaSim::Net::clearRequests();
    m_ctrl->setIndexOfImgList(index);
    m_ctrl->appSendMsgImage_Request();

    const QString destination = outbox() + "/" + expected;
    QCOMPARE(readFile(destination), content);
    QStringList after = QDir(outbox()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    // Taking away what was there before must leave exactly the new copy. A second file or folder
    // left by the copying would remain in the list.
    for (const QString& name : before)
        after.removeOne(name);
    QCOMPARE(after, QStringList{expected}); // and nothing else
    QVERIFY(!QFileInfo::exists(m_root.filePath("/etc/x.png")));
    QVERIFY(!QFileInfo::exists(m_root.filePath("/x.png")));
    QVERIFY(!QFileInfo::exists(m_root.filePath("/y.png")));

    const QList<QStringList> sent = VoyantaTestHost::requestsOf(QStringLiteral("app_net_send_picture_message"));
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].mid(0, 3), (QStringList{"1", kFriend, destination}));
    QCOMPARE(rows("3").size(), stored + 1);
    QCOMPARE(rows("3").last().filepath, destination);
    QTRY_COMPARE(rows("3").last().status, QStringLiteral("0"));
    if (!deviceName.isEmpty())
        VoyantaSim::Media::usbSetEntryName(source, QString());
}

void tst_Media::sameNameKeepsEachPicture_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("sentBefore"); // a picture of that name is in the outbox already
    QTest::addColumn<QStringList>("copies");
    QTest::newRow("short name, one sent before")
        << QStringLiteral("same.jpg") << true << QStringList{"same (2).jpg", "same (3).jpg"};
    // The longest name a file may have: the second copy's stem gives way.
    const QString longest = QString(251, QLatin1Char('b')) + ".jpg";
    // The name has 251 + 4 = 255 characters. Adding " (2)" takes four more, so the stem shrinks to
    // 247 and the sum stays at 255: 247 + 4 + 4.
    QTest::newRow("longest name") << longest << false
                                  << QStringList{longest, QString(247, QLatin1Char('b')) + " (2).jpg"};
}

void tst_Media::sameNameKeepsEachPicture()
{
    QFETCH(QString, name);
    QFETCH(bool, sentBefore);
    QFETCH(QStringList, copies);
    if (sentBefore)
        QVERIFY(writeFile(outbox() + "/" + name, "picture sent before"));
    // Two pictures of one name in two folders of the stick.
    const QList<QByteArray> contents{"first trip " + name.toUtf8(), "second trip " + name.toUtf8()};
    const QStringList folders{QStringLiteral("trip1"), QStringLiteral("trip2")};
    for (int i = 0; i < folders.size(); ++i)
        QVERIFY(writeFile(m_usb0 + "/" + folders[i] + "/" + name, contents[i]));

    QStringList sentPaths;
    // The folders are sent one after the other, so the first copy already exists when the second
    // name is chosen.
    for (const QString& folder : folders) {
        QVERIFY(openFolder({folder}));
        QCOMPARE(m_ctrl->getImageList().size(), 1);
        VoyantaSim::Net::clearRequests();
        m_ctrl->setIndexOfImgList(0);
        m_ctrl->appSendMsgImage_Request();
        const QList<QStringList> sent = VoyantaTestHost::requestsOf(QStringLiteral("app_net_send_picture_message"));
        QCOMPARE(sent.size(), 1);
        // The third argument is the path of the copy. value() gives an empty string for a request
        // with fewer arguments, which the comparison below then reports.
        sentPaths << sent[0].value(2);
    }
    QCOMPARE(sentPaths, (QStringList{outbox() + "/" + copies[0], outbox() + "/" + copies[1]}));
    // Each chat row keeps its own picture, byte for byte the one sent.
    if (sentBefore)
        QCOMPARE(readFile(outbox() + "/" + name), QByteArray("picture sent before"));
    QCOMPARE(readFile(sentPaths[0]), contents[0]);
    QCOMPARE(readFile(sentPaths[1]), contents[1]);
    // The two newest rows belong to this test, in the order of sending.
    const QList<Row> stored = rows("3");
    QCOMPARE(stored.at(stored.size() - 2).filepath, sentPaths[0]);
    QCOMPARE(stored.last().filepath, sentPaths[1]);
    for (const QString& folder : folders)
        QVERIFY(QDir(m_usb0 + "/" + folder).removeRecursively());
}

// usb_Path shows the folders' real names; the locations that QML hands
// back, and the way up, still work.
void tst_Media::realNamesInThePath()
{
    const QString blank = QStringLiteral("My Pictures");
    const QString chinese = QStringLiteral("春节 照片");
    QVERIFY(writeFile(m_usb0 + "/" + blank + "/" + chinese + "/inner/p.jpg", "P"));
    QVERIFY(openFolder({blank, chinese, QStringLiteral("inner")}));
    QCOMPARE(names(m_ctrl->getImageList()), QStringList{"p.jpg"});

    // Up: the path of each folder with its real name.
    m_ctrl->getFatherFolder();
    QCOMPARE(m_ctrl->getUsbPath(), pathRule(m_usb0 + "/" + blank + "/" + chinese));
    QVERIFY(m_ctrl->getUsbPath().endsWith(QStringLiteral("/My Pictures/春节 照片")));
    QCOMPARE(names(m_ctrl->getFolderList()), QStringList{"inner"});
    m_ctrl->getFatherFolder();
    QCOMPARE(m_ctrl->getUsbPath(), pathRule(m_usb0 + "/" + blank));
    QCOMPARE(names(m_ctrl->getFolderList()), QStringList{chinese});

    // The location of an entry as the folder view gives it (escaped), and
    // the same location as the HMI shows it (not escaped).
    auto* entry = qobject_cast<CVoyantaImage*>(m_ctrl->getFolderList().first());
    // This makes sure that the location really is escaped. Otherwise the next call would not show
    // that setUsbPath() decodes it.
    QVERIFY(entry->getImgUri().contains(QLatin1String("%E6%98%A5")));
    m_ctrl->setUsbPath(entry->getImgUri());
    QCOMPARE(m_ctrl->getUsbPath(), pathRule(m_usb0 + "/" + blank + "/" + chinese));
    m_ctrl->setUsbPath(QStringLiteral("file://") + m_usb0 + "/" + blank + "/" + chinese);
    QCOMPARE(m_ctrl->getUsbPath(), pathRule(m_usb0 + "/" + blank + "/" + chinese));
    // Setting the path as text does not rebuild the folder view, so the entry's id is still
    // accepted after both calls above.
    m_ctrl->get_Folder_All(entry->getItem_ID());
    QCOMPARE(names(m_ctrl->getFolderList()), QStringList{"inner"});
    QVERIFY(QDir(m_usb0 + "/" + blank).removeRecursively());
}

void tst_Media::failedCopyIsNotSent_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<bool>("prompt");
    QTest::addColumn<QString>("reason");                          // in the log line
    // A link opened without being followed fails with ELOOP. The rows with a link in the picture's
    // place expect this reason wherever the link leads, even to a picture on the same stick.
    const QString link = QString::fromLocal8Bit(strerror(ELOOP)); // opened without following links
    QTest::newRow("picture gone from the stick") << "gone" << true << QString::fromLocal8Bit(strerror(ENOENT));
    QTest::newRow("a folder in the picture's place") << "folder" << true << "not a regular file";
    QTest::newRow("a FIFO in the picture's place") << "fifo" << true << "not a regular file";
    QTest::newRow("a link to a file outside the stick") << "link out" << true << link;
    QTest::newRow("a link to a picture on the stick") << "link in" << true << link;
    // Here the picture is an ordinary file and the link is a folder on the way to it. Refusing a
    // link at the end of the path does not catch that, so the file's real location counts.
    QTest::newRow("a folder link leading outside the stick") << "folder link" << true << "not inside the USB storage";
    // The full disk is imitated by a limit on the size of files, so the expected error is EFBIG,
    // not the one for a disk without space.
    QTest::newRow("disk full") << "full" << true << QString::fromLocal8Bit(strerror(EFBIG));
    QTest::newRow("stick pulled") << "pulled" << true << "no storage attached";
    // The last two rows expect no prompt: with no image selected there is no copy that could have
    // failed, and just the log line is written.
    QTest::newRow("index past the end") << "index" << false << "no image at the selected index";
    QTest::newRow("negative index") << "negative" << false << "no image at the selected index";
}

void tst_Media::failedCopyIsNotSent()
{
    QFETCH(QString, failure);
    QFETCH(bool, prompt);
    QFETCH(QString, reason);
    // A local file that must never leave the car, and a folder of it.
    const QString secret = m_root.filePath(QStringLiteral("/home/secret/broken.jpg"));
    QVERIFY(writeFile(secret, "local secret"));
    const QString folderLink = m_usb0 + "/faillink";
    QVERIFY(QFile::link(QFileInfo(secret).path(), folderLink));
    const QString folder = failure == "folder link" ? QStringLiteral("faillink") : QStringLiteral("fail");
    const QString source = m_usb0 + "/fail/broken.jpg";
    // 256 KiB is well above the 64 KiB limit set in the "full" row, so the copy there breaks off
    // in the middle of the file.
    QVERIFY(writeFile(source, QByteArray(256 * 1024, 'p')));
    // The folder is listed while the picture is still intact, and the file is swapped afterwards.
    // The controller thus works from an entry that no longer matches what lies on the stick.
    QVERIFY(openFolder({folder}));
    QCOMPARE(m_ctrl->getImageList().size(), 1);
    m_ctrl->setIndexOfImgList(0);
    if (failure == "gone") {
        QVERIFY(QFile::remove(source));
    } else if (failure == "folder") {
        QVERIFY(QFile::remove(source));
        QVERIFY(QDir().mkpath(source));
    } else if (failure == "fifo") {
        QVERIFY(QFile::remove(source));
        // Nothing ever writes to this FIFO, so an ordinary blocking open for reading would not
        // return.
        QCOMPARE(mkfifo(QFile::encodeName(source).constData(), 0600), 0);
    } else if (failure == "link out") {
        QVERIFY(QFile::remove(source));
        QVERIFY(QFile::link(secret, source));
    } else if (failure == "link in") {
        QVERIFY(QFile::remove(source));
        QVERIFY(QFile::link(m_usb0 + "/DCIM/a.jpg", source));
    } else if (failure == "pulled") {
        QVERIFY(detach());
    } else if (failure == "index") {
        // The list holds one image, so index 1 is the first one past its end.
        m_ctrl->setIndexOfImgList(1);
    } else if (failure == "negative") {
        m_ctrl->setIndexOfImgList(-1);
    }

    VoyantaSim::Net::clearRequests();
    const int stored = rows("3").size();
    const QStringList outboxBefore = allEntries(outbox());
    QSignalSpy conversation(m_ctrl, SIGNAL(sigAutoGrpMsgListForIdChanged()));
    QSignalSpy prompts(m_ctrl, SIGNAL(sigShowPromptInfo()));
    const int mark = log().size();
    struct rlimit limit;
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &limit), 0);
    if (failure == "full") {
        // Files of this process may grow to 64 KiB: the copy's write fails as on a full disk.
        signal(SIGXFSZ, SIG_IGN);
        // SIGXFSZ has to be ignored first, since by default it ends the process instead of letting
        // the write fail. Only the soft limit is lowered, because a lowered hard limit could not
        // be raised again by an ordinary process.
        struct rlimit small = limit;
        small.rlim_cur = 64 * 1024;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    }
    QElapsedTimer timer;
    timer.start();
    m_ctrl->appSendMsgImage_Request();
    const qint64 took = timer.elapsed();
    // The limit covers the files of the whole process, the database and the log included, so it is
    // restored before any of the checks below can leave the function.
    if (failure == "full")
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limit), 0);

    QVERIFY2(took < VoyantaTestHost::scaledMs(2000),
             qPrintable(QString::number(took))); // a FIFO does not block the HMI
    QVERIFY(VoyantaTestHost::requestsOf(QStringLiteral("app_net_send_picture_message")).isEmpty());
    QCOMPARE(rows("3").size(), stored);
    QCOMPARE(conversation.count(), 0);
    QCOMPARE(allEntries(outbox()), outboxBefore); // no copy, no temporary file left
    const QStringList logged = log().logsSince(mark).filter(
        QStringLiteral("CVoyantaCtrl::appSendMsgImage_Request-->>"));
    QCOMPARE(logged.size(), 1);
    QVERIFY2(logged.first().contains(reason), qPrintable(logged.first()));
    QCOMPARE(prompts.count(), prompt ? 1 : 0);
    if (prompt) {
        // Where the user is prompted, the log line must also say that something failed, besides
        // giving the reason.
        QVERIFY2(logged.first().contains(QLatin1String("fail")), qPrintable(logged.first()));
        QCOMPARE(m_ctrl->getPromptInfo(), QStringLiteral("The picture could not be copied from the USB storage"));
    }

    // remove() deals with a file, a link or a FIFO, but not with a folder, so the next line clears
    // the row that put a folder there. For the links, the link goes and its target stays.
    QFile::remove(source);
    QDir(source).removeRecursively();
    QFile::remove(folderLink);
    // Read after the clean-up, this shows that neither sending nor removing the links touched the
    // file outside the stick.
    QCOMPARE(readFile(secret), QByteArray("local secret"));
    // The following tests expect the stick to be attached, so the row that pulled it puts it back.
    if (failure == "pulled")
        QVERIFY(attach(m_usb0));
}

void tst_Media::nameNotUtf8IsSent()
{
    // A stick's file name in Latin-1: listed, and sent from the file's own bytes.
    const QByteArray folder = QFile::encodeName(m_usb0 + "/latin1");
    QVERIFY(QDir().mkpath(QFile::decodeName(folder)));
    // The byte E9 followed by a dot is not valid UTF-8. The file is therefore created through
    // open() with raw bytes, without a conversion from QString.
    const QByteArray path = folder + "/caf\xe9.jpg";
    const QByteArray content = "picture with a Latin-1 name";
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, content.constData(), size_t(content.size())), ssize_t(content.size()));
    ::close(fd);
    QVERIFY(openFolder({QStringLiteral("latin1")}));
    QCOMPARE(m_ctrl->getImageList().size(), 1);
    VoyantaSim::Net::clearRequests();
    const int stored = rows("3").size();
    m_ctrl->setIndexOfImgList(0);
    m_ctrl->appSendMsgImage_Request();
    QCOMPARE(rows("3").size(), stored + 1);
    // The name of the copy is left open. What counts is that it lies directly in the outbox and
    // holds the same bytes.
    const QString destination = rows("3").last().filepath;
    QCOMPARE(QFileInfo(destination).absolutePath(), outbox());
    QCOMPARE(readFile(destination), content);
    QCOMPARE(VoyantaTestHost::requestsOf(QStringLiteral("app_net_send_picture_message")).size(), 1);
    QVERIFY(::unlink(path.constData()) == 0);
}

void tst_Media::sourceShrinkingDuringCopyIsNotSent()
{
    // The file is cut to a sixteenth as soon as the copy first reads it: the
    // copy holds no one version of it and nothing is sent.
    const QString source = m_usb0 + "/shrink/big.jpg";
    // 32 MiB takes long enough to copy for the cut to 2 MiB to fall into the middle of it.
    QVERIFY(writeFile(source, QByteArray(32 << 20, 'p')));
    QVERIFY(openFolder({QStringLiteral("shrink")}));
    QCOMPARE(m_ctrl->getImageList().size(), 1);
    const int watch = ::inotify_init1(IN_CLOEXEC);
    QVERIFY(watch >= 0);
    // The watch must be in place before the copy starts, since it reports only later reads. The
    // thread below sleeps in read() until the first of them.
    QVERIFY(::inotify_add_watch(watch, QFile::encodeName(source).constData(), IN_ACCESS) >= 0);
    std::atomic<bool> cut{false};
    std::thread cutter([&] {
        // The buffer has room for the event and a name behind it. The read fails if the buffer is
        // too small for the next event.
        char event[sizeof(struct inotify_event) + 256];
        if (::read(watch, event, sizeof event) > 0)
            cut = ::truncate(QFile::encodeName(source).constData(), 2 << 20) == 0;
    });
    VoyantaSim::Net::clearRequests();
    const int stored = rows("3").size();
    m_ctrl->setIndexOfImgList(0);
    m_ctrl->appSendMsgImage_Request();
    // Joining before the checks makes sure that the outcome in cut is final and that the
    // descriptor is no longer in use when it is closed.
    cutter.join();
    ::close(watch);
    // If the file had not been cut, the checks below would say nothing about a source that
    // shrinks.
    QVERIFY(cut);
    QVERIFY(VoyantaTestHost::requestsOf(QStringLiteral("app_net_send_picture_message")).isEmpty());
    QCOMPARE(rows("3").size(), stored);
    QVERIFY(!QFileInfo::exists(outbox() + "/big.jpg"));
    QVERIFY(log().contains("the source changed while it was copied"));
    QFile::remove(source);
}

void tst_Media::detachKeepsViewsAndReleasesDevice()
{
    QVERIFY(openFolder({QStringLiteral("DCIM")}));
    m_ctrl->get_Folder_Browse();
    const QStringList folderView = names(m_ctrl->getFolderList());
    const QStringList imageView = names(m_ctrl->getImageList());
    // The id is taken while it is still good, to be tried again once the device is gone.
    const QString sub = idOf(m_ctrl->getFolderList(), QStringLiteral("sub"));
    QVERIFY(detach());
    QTRY_COMPARE(VoyantaSim::Media::liveDevices(), 0); // the plug-in let go of it

    QCOMPARE(names(m_ctrl->getFolderList()), folderView);
    QCOMPARE(names(m_ctrl->getImageList()), imageView);
    // Without a device nothing lists, and the old handles are not accepted.
    QSignalSpy folders(m_ctrl, SIGNAL(sig_folderListChanged()));
    QSignalSpy images(m_ctrl, SIGNAL(sigimageListChanged()));
    m_ctrl->get_rootFolder();
    m_ctrl->get_Folder_Browse();
    m_ctrl->get_Folder_Image();
    m_ctrl->get_Folder_All(sub);
    QCOMPARE(folders.count(), 0);
    QCOMPARE(images.count(), 0);
    QCOMPARE(names(m_ctrl->getFolderList()), folderView);
}

void tst_Media::parentWithoutCurrentFolderListsRoot()
{
    // The earlier detach took away the current folder, and a new attach does not choose one. The
    // step up therefore starts without a current folder and must fall back to the root.
    QVERIFY(attach(m_usb0));
    const int mark = log().size();
    m_ctrl->getFatherFolder();
    QVERIFY(log().logsSince(mark).contains(QStringLiteral("---getFatherFolder-------m_currentFolder = NULL ")));
    // Only the first two names are compared, because earlier tests leave folders such as "send"
    // and "fail" in the root, listed after these.
    QCOMPARE(names(m_ctrl->getFolderList()).mid(0, 2), (QStringList{"DCIM", "Zoo"}));
    QCOMPARE(m_ctrl->getUsbPath(), pathRule(m_usb0));
}

void tst_Media::laterStorageReplacesEarlier()
{
    QVERIFY(attach(m_usb1));
    m_ctrl->getFatherFolder();
    // A second step up from the root must stay at the root. The one picture of this stick appears
    // in the folder view, as pictures do there.
    m_ctrl->getFatherFolder();
    QCOMPARE(names(m_ctrl->getFolderList()), QStringList{"other.jpg"});
    // Both go: the earlier one's detach changes nothing, the attached one's
    // disconnects, and every reference is given back.
    QSignalSpy changed(m_ctrl, SIGNAL(isUsbConnectedChanged()));
    // Two devices go: the first stick, still attached from the test before, and the one attached
    // here.
    QCOMPARE(VoyantaSim::Media::usbDetach(), 2);
    QVERIFY(changed.wait());
    QTRY_COMPARE(VoyantaSim::Media::liveDevices(), 0);
    // Counted after both devices have been released, so a late signal from the first stick's
    // detach would have been noticed here.
    QCOMPARE(changed.count(), 1);
    QVERIFY(!m_ctrl->getIsUsbConnected());
}

// Besides running the tests, this creates the application object whose event loop delivers what
// the services' threads post to the HMI thread.
QTEST_MAIN(tst_Media)
#include "tst_media.moc"
