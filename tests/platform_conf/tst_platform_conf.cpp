// The configuration service: files created from their templates, group
// order, layout kept on save, bounded string reads, integer reads.
#include "qor.h"
#include "sim/qor_sim.h"

#include "VoyantaCfgTemplate.h"
#include "VoyantaTestRoot.h"

#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include <memory>
#include <sys/stat.h>

namespace {

// The files as the controller hands them over.
const char* const kVoyantaTemplate = VoyantaCfgTemplate::kVoyantaCfg;
// QByteArray(kVinTemplate) in the tests measures the text up to its terminating zero, so the
// template must hold no zero byte inside.
const char* const kVinTemplate = VoyantaCfgTemplate::kVincodeCfg;

// A file that can't be opened reads as empty, the same as a file of zero length. Tests that must
// tell the two apart ask QFile::exists as well.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

// The checks in here leave only this helper when they fail. The test is marked as failed, but the
// calling function runs on.
void writeFile(const QString& path, const QByteArray& data)
{
    // The directory may not exist yet when a test writes its file before the service has opened
    // one, and QFile::open creates no directories.
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(data), qint64(data.size()));
}

// Returns 0 when the stat fails. Two failed calls would therefore compare as equal, which is why
// the test that expects an unchanged inode first checks that its number is not 0.
ino_t inodeOf(const QString& path)
{
    // The keyword struct is required, because the function stat hides the type of the same name.
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

} // namespace

// Qt Test runs init and cleanup around each test function and around each row of a _data function,
// so every row starts with a root of its own and no file left by another row. The service gets
// bare file names only; the tests find the same file on disk through m_root.
class TestPlatformConf : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void templateCreatedByteForByte_data();
    void templateCreatedByteForByte();
    void groupsInFileOrder();
    void readOnlyAccessLeavesFileUntouched();
    void changedValueSurvivesReopenAndKeepsLayout();
    void changingSaveReplacesFileWhole();
    void staleTemporariesRemovedAtOpen();
    void newKeysAndGroupsAreAppended();
    void stringValuesRoundTrip_data();
    void stringValuesRoundTrip();
    void stringReadIsBounded_data();
    void stringReadIsBounded();
    void integerReads_data();
    void integerReads();
    void badFilesAndNames();
    void invalidArgumentsFail();

private:
    // Dereferences m_root, so it may be called only between init and cleanup.
    QString cfgPath() const { return m_root->configFile(QStringLiteral("voyanta.cfg")); }
    qor_conf_t* openVoyanta();

    std::unique_ptr<VoyantaTestRoot> m_root;
};

void TestPlatformConf::init()
{
    m_root = std::make_unique<VoyantaTestRoot>();
    QVERIFY(m_root->isValid());
}

void TestPlatformConf::cleanup()
{
    // Destroyed here and not left to the assignment in init, which would build the new root while
    // the old one still exists.
    m_root.reset();
}

// The first call in a test creates voyanta.cfg from the template; later calls open the file as it
// then stands. The caller owns the handle and ends it with qor_conf_save_and_close. A failed open
// gives null, so callers check the result before they use it.
qor_conf_t* TestPlatformConf::openVoyanta()
{
    qor_conf_t* handle = nullptr;
    if (qor_conf_open(&handle, "voyanta.cfg", kVoyantaTemplate) != 0)
        return nullptr;
    return handle;
}

// The number is the count of newlines. For vincode.cfg these are the [Vin] line and its three
// keys, which makes 4.
void TestPlatformConf::templateCreatedByteForByte_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("templateText");
    QTest::addColumn<int>("lines");
    QTest::newRow("voyanta.cfg") << "voyanta.cfg" << QByteArray(kVoyantaTemplate) << 29;
    QTest::newRow("vincode.cfg") << "vincode.cfg" << QByteArray(kVinTemplate) << 4;
}

void TestPlatformConf::templateCreatedByteForByte()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, templateText);
    QFETCH(int, lines);

    const QString path = m_root->configFile(fileName);
    QCOMPARE(VoyantaSim::Qor::confFilePath(fileName), path);
    // The file must be absent beforehand, or the open would read an existing file and the template
    // would not be tested.
    QVERIFY(!QFile::exists(path));

    qor_conf_t* handle = nullptr;
    QCOMPARE(qor_conf_open(&handle, fileName.toUtf8().constData(), templateText.constData()), 0);
    QVERIFY(handle);
    // Written before the open returns, not only at save time.
    QCOMPARE(readFile(path), templateText);
    // Comparing the file with the template would pass for any template, even a truncated one. The
    // fixed line count ties the template itself down.
    QCOMPARE(readFile(path).count('\n'), lines);
    QCOMPARE(qor_conf_save_and_close(handle), 0);
    QCOMPARE(readFile(path), templateText);
    // The mask keeps three bits: read and write for the owner and read for others. Group and
    // execute bits are not judged.
    QCOMPARE(QFileInfo(path).permissions() & (QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther),
             QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
}

// The list tells its length twice, by a closing null entry and by count. The names are gathered by
// the first and the length is compared by the second, so both must agree on 8.
void TestPlatformConf::groupsInFileOrder()
{
    qor_conf_t* handle = openVoyanta();
    QVERIFY(handle);
    char** groups = nullptr;
    size_t count = 0;
    QCOMPARE(qor_conf_get_groups(handle, &groups, &count), 0);
    QStringList names;
    for (size_t i = 0; groups && groups[i]; ++i)
        names << QString::fromUtf8(groups[i]);
    QCOMPARE(names, QStringList({"AccountList", "LoginFailInfo", "AutoLoginSet", "MobileData", "InternetUsage",
                                 "InternetWarning", "AutoDisconnect", "NetWorkType"}));
    QCOMPARE(count, size_t(8));
    // Callers release the list after closing the handle.
    QCOMPARE(qor_conf_save_and_close(handle), 0);
    QCOMPARE(qor_conf_release_groups(handle, groups), 0);
}

// A first session creates the file, and the second one only reads or writes equal values. The
// inode is taken between the two, when the file is complete, so any rewrite in the second session
// would show.
void TestPlatformConf::readOnlyAccessLeavesFileUntouched()
{
    qor_conf_t* handle = openVoyanta();
    QVERIFY(handle);
    QCOMPARE(qor_conf_save_and_close(handle), 0);
    const ino_t inode = inodeOf(cfgPath());
    QVERIFY(inode != 0);

    handle = openVoyanta();
    QVERIFY(handle);
    // The read call takes no buffer size. The caller must always provide QOR_CONF_VALUE_MAX bytes.
    char value[QOR_CONF_VALUE_MAX] = {};
    QCOMPARE(qor_conf_get_value_string(handle, "LoginFailInfo", "locktime", value), 0);
    QCOMPARE(QByteArray(value), QByteArray("19691231000000"));
    int number = 0;
    QCOMPARE(qor_conf_get_value_integer(handle, "NetWorkType", "type", &number), 0);
    QCOMPARE(number, 2);
    // Writing the value a key already holds is no change either.
    QCOMPARE(qor_conf_set_value_integer(handle, "LoginFailInfo", "failcount", 0), 0);
    QCOMPARE(qor_conf_set_value_string(handle, "InternetUsage", "totalflow", "-1"), 0);
    QCOMPARE(qor_conf_set_value_string(handle, "AccountList", "name3", ""), 0);
    QCOMPARE(qor_conf_save_and_close(handle), 0);

    QCOMPARE(readFile(cfgPath()), QByteArray(kVoyantaTemplate));
    // Not even rewritten with the same bytes: an atomic save would replace the inode.
    QCOMPARE(inodeOf(cfgPath()), inode);
}

// The expected file is the template with three values replaced, so a lost comment, a moved key or
// a changed blank line fails the comparison just as a wrong value does.
void TestPlatformConf::changedValueSurvivesReopenAndKeepsLayout()
{
    qor_conf_t* handle = openVoyanta();
    QVERIFY(handle);
    QCOMPARE(qor_conf_set_value_string(handle, "AccountList", "name0", "张三"), 0);
    QCOMPARE(qor_conf_set_value_integer(handle, "LoginFailInfo", "failcount", 3), 0);
    QCOMPARE(qor_conf_set_value_integer(handle, "AutoLoginSet", "state", 1), 0);
    QCOMPARE(qor_conf_save_and_close(handle), 0);

    QByteArray expected(kVoyantaTemplate);
    // replace changes every match, so each pattern includes the newline: "name0=\n" matches only
    // an empty value. Each pattern has to occur once in the template.
    expected.replace("name0=\n", "name0=张三\n");
    expected.replace("failcount=0\n", "failcount=3\n");
    expected.replace("state=\n", "state=1\n");
    QCOMPARE(readFile(cfgPath()), expected);

    handle = openVoyanta();
    QVERIFY(handle);
    char value[QOR_CONF_VALUE_MAX] = {};
    QCOMPARE(qor_conf_get_value_string(handle, "AccountList", "name0", value), 0);
    QCOMPARE(QString::fromUtf8(value), QStringLiteral("张三"));
    // Starts with a number that is not stored in the file, so a read that reports success without
    // writing its result is noticed.
    int number = -7;
    QCOMPARE(qor_conf_get_value_integer(handle, "LoginFailInfo", "failcount", &number), 0);
    QCOMPARE(number, 3);
    QCOMPARE(qor_conf_get_value_integer(handle, "AutoLoginSet", "state", &number), 0);
    QCOMPARE(number, 1);
    QCOMPARE(qor_conf_save_and_close(handle), 0);
}

// A temporary is recognised by its whole name: the name of the opened file, a dot and exactly six
// letters or digits. Only those of the file being opened are removed.
void TestPlatformConf::staleTemporariesRemovedAtOpen()
{
    // This first session also creates the directory in which the stray files are then placed.
    qor_conf_t* handle = openVoyanta();
    QVERIFY(handle);
    QCOMPARE(qor_conf_save_and_close(handle), 0);
    // What a save killed before its rename leaves, and names that only look alike.
    const QDir dir(m_root->configDir());
    const QStringList stale{"voyanta.cfg.Ab3x9Z", "voyanta.cfg.000000"};
    // Each name misses the pattern in one way: three characters after the dot, seven characters,
    // another file's name, and a hyphen among the six.
    const QStringList others{"voyanta.cfg.bak", "voyanta.cfg.Ab3x9Z7", "vincode.cfg.Ab3x9Z", "voyanta.cfg.Ab-x9Z"};
    for (const QString& name : stale + others) {
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[AccountList]\nname0=half");
    }
    handle = openVoyanta();
    QVERIFY(handle);
    QCOMPARE(qor_conf_save_and_close(handle), 0);
    for (const QString& name : stale)
        QVERIFY2(!dir.exists(name), qPrintable(name));
    for (const QString& name : others)
        QVERIFY2(dir.exists(name), qPrintable(name));
}

void TestPlatformConf::changingSaveReplacesFileWhole()
{
    qor_conf_t* handle = openVoyanta();
    QVERIFY(handle);
    QCOMPARE(qor_conf_save_and_close(handle), 0);
    const ino_t before = inodeOf(cfgPath());
    // A reader that opened the file before the save.
    QFile reader(cfgPath());
    // The open descriptor keeps the old inode in use. The file system can't give its number to the
    // new file, so comparing the numbers is reliable here.
    QVERIFY(reader.open(QIODevice::ReadOnly));

    handle = openVoyanta();
    QVERIFY(handle);
    QCOMPARE(qor_conf_set_value_integer(handle, "LoginFailInfo", "failcount", 2), 0);
    QCOMPARE(qor_conf_save_and_close(handle), 0);

    // The new text went into a new file that took the name at once: the
    // earlier reader still sees the whole old text, never a half-written one.
    QVERIFY(inodeOf(cfgPath()) != before);
    // The reader has read nothing until now. Had the save truncated and refilled the same file,
    // this would return the new text with failcount=2.
    QCOMPARE(reader.readAll(), QByteArray(kVoyantaTemplate));
    QVERIFY(readFile(cfgPath()).contains("failcount=2\n"));
    // Nothing is left beside it.
    QCOMPARE(QDir(QFileInfo(cfgPath()).path()).entryList(QDir::Files | QDir::Hidden), QStringList({"voyanta.cfg"}));
}

// A new key goes behind the last key of its group, and an unknown group goes to the end of the
// file with its key below it.
void TestPlatformConf::newKeysAndGroupsAreAppended()
{
    qor_conf_t* handle = nullptr;
    QCOMPARE(qor_conf_open(&handle, "vincode.cfg", kVinTemplate), 0);
    QCOMPARE(qor_conf_set_value_string(handle, "Vin", "extra", "x"), 0);
    QCOMPARE(qor_conf_set_value_integer(handle, "Later", "n", 5), 0);
    QCOMPARE(qor_conf_save_and_close(handle), 0);
    QCOMPARE(readFile(m_root->configFile("vincode.cfg")),
             QByteArray("[Vin]\nvinStatus=0\nvinCode=\nvinForMd5=\nextra=x\n[Later]\nn=5\n"));

    // A comment and the blank line before a group stay with that group.
    writeFile(cfgPath(), "# settings\n[A]\nk=1\n\n# second\n[B]\nk=2\n");
    // The file exists, so it is used as it is: the template's groups are not merged into it, and
    // the result below holds only A and B.
    QVERIFY(qor_conf_open(&handle, "voyanta.cfg", kVoyantaTemplate) == 0);
    // The key must land right after k=1. Placed just before the [B] line instead, it would stand
    // below "# second" and part that comment from its group.
    QCOMPARE(qor_conf_set_value_string(handle, "A", "j", "new"), 0);
    QCOMPARE(qor_conf_set_value_integer(handle, "B", "k", 3), 0);
    QCOMPARE(qor_conf_save_and_close(handle), 0);
    QCOMPARE(readFile(cfgPath()), QByteArray("# settings\n[A]\nk=1\nj=new\n\n# second\n[B]\nk=3\n"));
}

// Written raw, several of these would change how the file is read: a newline starts another line,
// leading spaces may be trimmed, and "[Group]" looks like a group header. The longest is 9 bytes,
// well within the bounded read, so a difference can't come from a cut.
void TestPlatformConf::stringValuesRoundTrip_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::newRow("empty") << QByteArray("");
    QTest::newRow("quotes and sql") << QByteArray("a'b\"c;--");
    QTest::newRow("equals and hash") << QByteArray("k=v #x");
    QTest::newRow("leading space") << QByteArray("  lead");
    QTest::newRow("newline") << QByteArray("two\nlines");
    QTest::newRow("backslash") << QByteArray("C:\\dir\\");
    QTest::newRow("brackets") << QByteArray("[Group]");
}

// The handle is closed and the file opened again before the read, so the value has to pass through
// the file's text and not just through memory.
void TestPlatformConf::stringValuesRoundTrip()
{
    QFETCH(QByteArray, value);
    qor_conf_t* handle = openVoyanta();
    QVERIFY(handle);
    QCOMPARE(qor_conf_set_value_string(handle, "AccountList", "name1", value.constData()), 0);
    QCOMPARE(qor_conf_save_and_close(handle), 0);

    handle = openVoyanta();
    QVERIFY2(handle, "the saved file must parse again");
    char read[QOR_CONF_VALUE_MAX] = {};
    QCOMPARE(qor_conf_get_value_string(handle, "AccountList", "name1", read), 0);
    QCOMPARE(QByteArray(read), value);
    // The other keys of the section are not disturbed by the value's text.
    char groupsAfter[QOR_CONF_VALUE_MAX] = {};
    QCOMPARE(qor_conf_get_value_string(handle, "AccountList", "name2", groupsAfter), 0);
    QCOMPARE(QByteArray(groupsAfter), QByteArray(""));
    char** groups = nullptr;
    size_t count = 0;
    QCOMPARE(qor_conf_get_groups(handle, &groups, &count), 0);
    // The template's eight groups and no more: neither a newline nor brackets in the value may
    // produce a further group.
    QCOMPARE(count, size_t(8));
    QCOMPARE(qor_conf_save_and_close(handle), 0);
    // The list is released after its handle is closed, this time with null in the handle's place.
    // The list has to stand on its own.
    qor_conf_release_groups(nullptr, groups);
}

// At most 19 bytes of text are returned, and the cut falls between whole UTF-8 characters. A
// character that doesn't fit is dropped entirely.
void TestPlatformConf::stringReadIsBounded_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QByteArray>("expected");

    const QByteArray a18(18, 'a');
    QTest::newRow("short") << QByteArray("1.5GB") << QByteArray("1.5GB");
    QTest::newRow("19 ascii fit") << QByteArray(19, 'b') << QByteArray(19, 'b');
    QTest::newRow("20 ascii cut") << QByteArray(20, 'c') << QByteArray(19, 'c');
    // 18 + 3 = 21 bytes, so the last character goes and 18 bytes remain, although a 19th would
    // still have fitted.
    QTest::newRow("18 ascii + 3-byte char") << a18 + "中" << a18;
    QTest::newRow("17 ascii + 2-byte char fits") << QByteArray(17, 'd') + "é" << QByteArray(17, 'd') + "é";
    QTest::newRow("16 ascii + 4-byte char") << QByteArray(16, 'e') + "😀" << QByteArray(16, 'e');
    // Eight characters of 3 bytes are 24 bytes. Six of them make 18, and a seventh would need 21.
    QTest::newRow("all 3-byte chars") << QByteArray("一二三四五六七八") << QByteArray("一二三四五六");
}

void TestPlatformConf::stringReadIsBounded()
{
    QFETCH(QByteArray, stored);
    QFETCH(QByteArray, expected);

    qor_conf_t* handle = openVoyanta();
    QVERIFY(handle);
    QCOMPARE(qor_conf_set_value_string(handle, "InternetUsage", "currentflow", stored.constData()), 0);

    const int limit = QOR_CONF_VALUE_MAX;
    const int guard = 16;
    // The filling is not zero, so a missing terminator shows: the text compared below would run on
    // into the filler.
    QByteArray buffer(limit + guard, char(0x5A));
    const int rc = qor_conf_get_value_string(handle, "InternetUsage", "currentflow", buffer.data());
    QCOMPARE(rc, 0);
    QCOMPARE(QByteArray(buffer.constData()), expected);
    // Strictly less, because the terminating zero must also lie within the limit.
    QVERIFY(expected.size() < limit);
    for (int i = limit; i < limit + guard; ++i)
        QVERIFY2(buffer.at(i) == char(0x5A), qPrintable(QStringLiteral("guard byte %1 overwritten").arg(i)));
    // Decoding turns a broken sequence into a replacement character, which encodes to other bytes,
    // so only whole characters survive the round trip unchanged.
    QVERIFY(QString::fromUtf8(buffer.constData()).toUtf8() == expected); // no split sequence
    qor_conf_save_and_close(handle);
}

// The value 77 is what integerReads puts into its variable beforehand. Rows that fail expect it
// back, which means a failed read must not touch the result.
void TestPlatformConf::integerReads_data()
{
    QTest::addColumn<QByteArray>("group");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<int>("rc");
    QTest::addColumn<int>("value");

    QTest::newRow("zero") << QByteArray("LoginFailInfo") << QByteArray("failcount") << 0 << 0;
    QTest::newRow("two") << QByteArray("NetWorkType") << QByteArray("type") << 0 << 2;
    QTest::newRow("negative") << QByteArray("InternetUsage") << QByteArray("totalflow") << 0 << -1;
    QTest::newRow("empty value") << QByteArray("AutoLoginSet") << QByteArray("state") << -1 << 77;
    // The template's locktime is 19691231000000: digits only, but far above the largest 32-bit
    // int, 2147483647. The read has to fail and not return a wrapped number.
    QTest::newRow("not a number") << QByteArray("LoginFailInfo") << QByteArray("locktime") << -1 << 77;
    QTest::newRow("missing key") << QByteArray("NetWorkType") << QByteArray("nokey") << -1 << 77;
    QTest::newRow("missing group") << QByteArray("NoGroup") << QByteArray("type") << -1 << 77;
}

void TestPlatformConf::integerReads()
{
    QFETCH(QByteArray, group);
    QFETCH(QByteArray, key);
    QFETCH(int, rc);
    QFETCH(int, value);

    qor_conf_t* handle = openVoyanta();
    QVERIFY(handle);
    int read = 77;
    // Any nonzero result counts as -1, so the tests don't depend on a particular error number.
    QCOMPARE(qor_conf_get_value_integer(handle, group.constData(), key.constData(), &read) != 0 ? -1 : 0, rc);
    QCOMPARE(read, value);
    char text[QOR_CONF_VALUE_MAX];
    memset(text, 'q', sizeof text);
    // Only a missing key or group fails as a string too. An empty value is a valid string, and so
    // is one that is no integer.
    if (key == "nokey" || group == "NoGroup") {
        QVERIFY(qor_conf_get_value_string(handle, group.constData(), key.constData(), text) != 0);
        QCOMPARE(text[0], 'q'); // a failed read leaves the buffer alone
    }
    qor_conf_save_and_close(handle);
}

void TestPlatformConf::badFilesAndNames()
{
    // Starts as a non-null pointer that is never dereferenced, so the check in the loop shows that
    // a failed open sets the handle to null.
    qor_conf_t* handle = reinterpret_cast<qor_conf_t*>(0x1);
    // Only bare names: the service decides the directory.
    for (const char* name : {"", ".", "..", "../voyanta.cfg", "sub/voyanta.cfg", "/etc/passwd"}) {
        // The expectation has to be set before the call. The test also fails if the warning never
        // comes, so the refusal must be reported as well as returned.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^qor_conf_open: not a bare file name"));
        QVERIFY2(qor_conf_open(&handle, name, kVinTemplate) != 0, name);
        QVERIFY(!handle);
    }
    QVERIFY(!QFile::exists(m_root->filePath("/etc/voyanta.cfg")));

    // Missing file without a template: nothing to create from.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("none.cfg : missing and no template$"));
    QVERIFY(qor_conf_open(&handle, "none.cfg", nullptr) != 0);
    QVERIFY(!QFile::exists(m_root->configFile("none.cfg")));

    // A malformed file is refused and left as it was.
    const QByteArray broken("[AccountList]\nname0=a\nthis line is no key\n");
    // The third line is neither a group, a comment nor a key with an equals sign. One such line is
    // enough to refuse the whole file, and the template does not replace it.
    writeFile(cfgPath(), broken);
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("^qor_conf_open: malformed file .*voyanta.cfg : .*this line is no key"));
    QVERIFY(qor_conf_open(&handle, "voyanta.cfg", kVoyantaTemplate) != 0);
    QCOMPARE(readFile(cfgPath()), broken);

    // An odd but legal file name works.
    QCOMPARE(qor_conf_open(&handle, "we ird'name;.cfg", kVinTemplate), 0);
    QCOMPARE(qor_conf_save_and_close(handle), 0);
    QCOMPARE(readFile(m_root->configFile("we ird'name;.cfg")), QByteArray(kVinTemplate));
}

// Each refused call must leave the handle usable and the data unchanged, so the save at the end
// finds nothing to write and the file still equals the template.
void TestPlatformConf::invalidArgumentsFail()
{
    qor_conf_t* handle = openVoyanta();
    QVERIFY(handle);
    char value[QOR_CONF_VALUE_MAX] = {};
    QVERIFY(qor_conf_get_value_string(handle, nullptr, "name0", value) != 0);
    QVERIFY(qor_conf_get_value_string(handle, "AccountList", nullptr, value) != 0);
    QVERIFY(qor_conf_get_value_string(handle, "AccountList", "name0", nullptr) != 0);
    QVERIFY(qor_conf_set_value_string(handle, "AccountList", "name0", nullptr) != 0);
    // Names that would break the file's syntax are refused, not written.
    QVERIFY(qor_conf_set_value_string(handle, "Bad]Group", "k", "v") != 0);
    // Written as "a=b=v", this would read back as key "a" with the value "b=v".
    QVERIFY(qor_conf_set_value_string(handle, "AccountList", "a=b", "v") != 0);
    QVERIFY(qor_conf_set_value_integer(handle, "AccountList", "line\nbreak", 1) != 0);
    QVERIFY(qor_conf_get_groups(handle, nullptr, nullptr) != 0);
    QCOMPARE(qor_conf_save_and_close(handle), 0);
    QCOMPARE(readFile(cfgPath()), QByteArray(kVoyantaTemplate));
    QVERIFY(qor_conf_save_and_close(nullptr) != 0);
    QVERIFY(qor_conf_open(nullptr, "voyanta.cfg", kVoyantaTemplate) != 0);
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestPlatformConf)
#include "tst_platform_conf.moc"
