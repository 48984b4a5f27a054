// The built plug-in against the platform contract (platform_names.txt): it
// takes from each platform library only the names listed for that library
// (the maker's library offers nothing else, and the loader refuses a plug-in
// that needs more), it offers only its entry points, the callbacks the
// platform finds by name and the controller class (anything else could be
// interposed by another library of the HMI process), and no stand-in offers
// a plain call its list does not name. Read from the files with binutils'
// nm and readelf, as the loader sees them.
#include <QtTest>

#include <QFileInfo>
#include <QRegularExpression>
#include <QProcess>

#include <cxxabi.h>

#include <cstdlib>

namespace {

struct Symbol {
    QString name; // demangled, without a version
    QChar type;   // nm's letter
};

// A symbol a library offers for others to use: code or data, not a weak
// copy of an inline function or template of a header.
bool isStrongDefinition(QChar type)
{
    return QStringLiteral("TDBRGS").contains(type);
}

QString demangled(const QByteArray& name)
{
    if (!name.startsWith("_Z"))
        return QString::fromLatin1(name);
    int status = 0;
    char* text = abi::__cxa_demangle(name.constData(), nullptr, nullptr, &status);
    const QString result = status == 0 && text ? QString::fromLatin1(text) : QString::fromLatin1(name);
    std::free(text);
    return result;
}

QByteArray run(const QString& program, const QStringList& args, QString* error)
{
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        *error = QStringLiteral("%1 %2 failed (binutils, installed by scripts/setup): %3")
                     .arg(program, args.join(QLatin1Char(' ')),
                          process.errorString() + QString::fromLocal8Bit(process.readAllStandardError()));
        return QByteArray();
    }
    return process.readAllStandardOutput();
}

// The dynamic symbols of `path`, defined or undefined ones.
QVector<Symbol> dynamicSymbols(const QString& path, bool defined, QString* error)
{
    const QByteArray out = run(QStringLiteral("nm"),
                               {QStringLiteral("-D"), QStringLiteral("--format=posix"),
                                defined ? QStringLiteral("--defined-only") : QStringLiteral("--undefined-only"), path},
                               error);
    QVector<Symbol> symbols;
    for (const QByteArray& line : out.split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 2 || fields.at(0).isEmpty())
            continue;
        QByteArray name = fields.at(0);
        const int at = name.indexOf('@');
        if (at > 0)
            name.truncate(at);
        symbols.append({demangled(name), QChar::fromLatin1(fields.at(1).at(0))});
    }
    return symbols;
}

// The sonames the loader has to find for `path`.
QStringList neededLibraries(const QString& path, QString* error)
{
    const QByteArray out = run(QStringLiteral("readelf"), {QStringLiteral("-d"), path}, error);
    QStringList needed;
    for (const QByteArray& line : out.split('\n')) {
        if (!line.contains("(NEEDED)"))
            continue;
        const int open = line.indexOf('[');
        const int close = line.indexOf(']', open);
        if (open > 0 && close > open)
            needed.append(QString::fromLatin1(line.mid(open + 1, close - open - 1)));
    }
    return needed;
}

// "class X" allows every member of X, its vtable and its typeinfo.
bool isAllowed(const QStringList& names, const QString& symbol)
{
    for (const QString& name : names) {
        if (name == symbol)
            return true;
        if (!name.startsWith(QLatin1String("class ")))
            continue;
        const QString cls = name.mid(6);
        for (const QString& prefix :
             {cls + QLatin1String("::"), QStringLiteral("non-virtual thunk to ") + cls + QLatin1String("::"),
              QStringLiteral("vtable for ") + cls, QStringLiteral("typeinfo for ") + cls,
              QStringLiteral("typeinfo name for ") + cls}) {
            if (symbol == prefix || (prefix.endsWith(QLatin1String("::")) && symbol.startsWith(prefix)))
                return true;
        }
    }
    return false;
}

// Symbols the static linker defines in every shared object.
bool isLinkerSymbol(const QString& name)
{
    static const QStringList names{QStringLiteral("_init"), QStringLiteral("_fini"), QStringLiteral("_edata"),
                                   QStringLiteral("_end"), QStringLiteral("__bss_start")};
    return names.contains(name);
}

// What the sanitizers add to an instrumented build (scripts/test --sanitize):
// ODR indicators of globals, their own hooks, and, for the type checks of
// UndefinedBehaviorSanitizer, weak copies of Qt's type information. None of
// them is in a build for a head unit.
bool isInstrumentation(const Symbol& symbol)
{
    for (const char* prefix : {"__odr_asan", "__asan_", "__ubsan_", "__tsan_", "__sanitizer_"}) {
        if (symbol.name.startsWith(QLatin1String(prefix)))
            return true;
    }
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    if (symbol.type == QLatin1Char('V')
        && (symbol.name.startsWith(QLatin1String("typeinfo for Q"))
            || symbol.name.startsWith(QLatin1String("typeinfo name for Q"))))
        return true;
#endif
    return false;
}

// What a plug-in shows the loader, one line each, sorted: "needed SONAME"
// for each stand-in it needs (a library beside it), "import SONAME NAME" for
// each call it takes from one, "export NAME" for each symbol it offers.
QStringList interfaceOf(const QString& plugin, QString* error)
{
    const QString libDir = QFileInfo(plugin).absolutePath();
    const QVector<Symbol> undefined = dynamicSymbols(plugin, false, error);
    const QVector<Symbol> defined = dynamicSymbols(plugin, true, error);
    const QStringList needed = neededLibraries(plugin, error);
    QStringList lines;
    for (const QString& soname : needed) {
        const QString path = libDir + QLatin1Char('/') + soname;
        if (!QFileInfo::exists(path))
            continue;
        lines.append(QStringLiteral("needed ") + soname);
        // Weak definitions too: whether a vtable is a weak object or plain
        // data differs between processors' C++ ABIs (ARM EABI).
        QSet<QString> offered;
        for (const Symbol& symbol : dynamicSymbols(path, true, error))
            offered.insert(symbol.name);
        for (const Symbol& symbol : undefined) {
            if (offered.contains(symbol.name))
                lines.append(QStringLiteral("import %1 %2").arg(soname, symbol.name));
        }
    }
    for (const Symbol& symbol : defined) {
        if (!isLinkerSymbol(symbol.name) && !isInstrumentation(symbol))
            lines.append(QStringLiteral("export ") + symbol.name);
    }
    lines.sort();
    lines.removeDuplicates();
    return lines;
}

} // namespace

class TestSymbols : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void platformLibrariesListed();
    void imports_data();
    void imports();
    void exports();
    void standInsOfferOnlyListedCalls_data() { librariesData(); }
    void standInsOfferOnlyListedCalls();
    void sameAsReferenceBuild();

private:
    void librariesData();
    QString libraryPath(const QString& soname) const { return m_libDir + QLatin1Char('/') + soname; }

    QString m_plugin;
    QString m_libDir;                     // where the stand-ins lie beside the plug-in
    QMap<QString, QStringList> m_imports; // soname -> names
    QStringList m_exports;
    QVector<Symbol> m_undefined;
    QVector<Symbol> m_defined;
};

void TestSymbols::initTestCase()
{
    m_plugin = QString::fromLocal8Bit(qgetenv("VOYANTA_PLUGIN"));
    QVERIFY2(QFileInfo(m_plugin).isFile(), "VOYANTA_PLUGIN names no plug-in");
    m_libDir = QFileInfo(m_plugin).absolutePath();

    QFile list(QStringLiteral(VOYANTA_SYMBOL_LIST));
    QVERIFY2(list.open(QIODevice::ReadOnly | QIODevice::Text), qPrintable(list.fileName()));
    int lineNumber = 0;
    while (!list.atEnd()) {
        const QString line = QString::fromUtf8(list.readLine()).trimmed();
        ++lineNumber;
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QString kind = line.section(QLatin1Char(' '), 0, 0);
        if (kind == QLatin1String("import") && line.count(QLatin1Char(' ')) >= 2) {
            m_imports[line.section(QLatin1Char(' '), 1, 1)].append(line.section(QLatin1Char(' '), 2));
        } else if (kind == QLatin1String("export") && line.count(QLatin1Char(' ')) >= 1) {
            m_exports.append(line.section(QLatin1Char(' '), 1));
        } else {
            QFAIL(qPrintable(
                QStringLiteral("%1:%2: neither import nor export: %3").arg(list.fileName()).arg(lineNumber).arg(line)));
        }
    }
    QVERIFY(!m_imports.isEmpty());
    QVERIFY(!m_exports.isEmpty());

    QString error;
    m_undefined = dynamicSymbols(m_plugin, false, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    m_defined = dynamicSymbols(m_plugin, true, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(!m_undefined.isEmpty());
    QVERIFY(!m_defined.isEmpty());
}

void TestSymbols::platformLibrariesListed()
{
    // A needed library that lies beside the plug-in is one of our stand-ins,
    // that is a platform library: it has a list. Each listed one is needed.
    QString error;
    const QStringList needed = neededLibraries(m_plugin, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QStringList platform;
    for (const QString& soname : needed) {
        if (QFileInfo::exists(libraryPath(soname)))
            platform.append(soname);
    }
    QStringList listed = m_imports.keys();
    platform.sort();
    listed.sort();
    QCOMPARE(platform, listed);
}

void TestSymbols::librariesData()
{
    QTest::addColumn<QString>("soname");
    for (auto it = m_imports.constBegin(); it != m_imports.constEnd(); ++it)
        QTest::newRow(qPrintable(it.key())) << it.key();
}

void TestSymbols::imports_data()
{
    librariesData();
}

void TestSymbols::imports()
{
    QFETCH(QString, soname);
    QString error;
    const QVector<Symbol> offered = dynamicSymbols(libraryPath(soname), true, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QSet<QString> offeredNames;
    for (const Symbol& symbol : offered) {
        if (isStrongDefinition(symbol.type))
            offeredNames.insert(symbol.name);
    }
    QStringList taken;
    QStringList unlisted;
    for (const Symbol& symbol : qAsConst(m_undefined)) {
        if (!offeredNames.contains(symbol.name))
            continue;
        taken.append(symbol.name);
        if (!isAllowed(m_imports.value(soname), symbol.name))
            unlisted.append(symbol.name);
    }
    QVERIFY2(unlisted.isEmpty(), qPrintable(QStringLiteral("the plug-in takes from %1 what its list does not name: %2")
                                                .arg(soname, unlisted.join(QStringLiteral(", ")))));
    QVERIFY2(!taken.isEmpty(), qPrintable(QStringLiteral("nothing taken from %1").arg(soname)));
}

void TestSymbols::exports()
{
    QStringList unlisted;
    for (const Symbol& symbol : qAsConst(m_defined)) {
        if (!isLinkerSymbol(symbol.name) && !isInstrumentation(symbol) && !isAllowed(m_exports, symbol.name))
            unlisted.append(symbol.name);
    }
    QVERIFY2(unlisted.isEmpty(), qPrintable(QStringLiteral("%1 symbols offered that are no entry point, listed "
                                                           "callback or part of the controller: %2")
                                                .arg(unlisted.size())
                                                .arg(unlisted.mid(0, 40).join(QStringLiteral("; ")))));
    // And everything listed is there (a missing callback fails at run time only).
    for (const QString& name : qAsConst(m_exports)) {
        bool found = false;
        for (const Symbol& symbol : qAsConst(m_defined))
            found = found || isAllowed({name}, symbol.name);
        QVERIFY2(found, qPrintable(QStringLiteral("not offered: ") + name));
    }
}

void TestSymbols::standInsOfferOnlyListedCalls()
{
    // Plain (C) names are the platform calls; the stand-ins' C++ names are
    // their control interfaces for the suites and voyanta-sim.
    QFETCH(QString, soname);
    QString error;
    const QVector<Symbol> offered = dynamicSymbols(libraryPath(soname), true, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QStringList extra;
    for (const Symbol& symbol : offered) {
        const bool plain = !symbol.name.contains(QLatin1Char(':')) && !symbol.name.contains(QLatin1Char('('))
                           && !symbol.name.contains(QLatin1Char(' '));
        if (plain && isStrongDefinition(symbol.type) && !isLinkerSymbol(symbol.name) && !isInstrumentation(symbol)
            && !isAllowed(m_imports.value(soname), symbol.name))
            extra.append(symbol.name);
    }
    QVERIFY2(extra.isEmpty(), qPrintable(QStringLiteral("%1 offers calls the platform's library does not: %2")
                                             .arg(soname, extra.join(QStringLiteral(", ")))));
}

void TestSymbols::sameAsReferenceBuild()
{
    // A build for another processor (scripts/test --arch) ships the same
    // plug-in: the same stand-ins needed, the same calls taken from each and
    // the same symbols offered as the plug-in that VOYANTA_SYMBOLS_REFERENCE
    // names (that of the host's build, in CI).
    const QString reference = QString::fromLocal8Bit(qgetenv("VOYANTA_SYMBOLS_REFERENCE"));
    if (reference.isEmpty())
        QSKIP("VOYANTA_SYMBOLS_REFERENCE names no plug-in of another build to compare with");
    QVERIFY2(QFileInfo(reference).isFile(), qPrintable(QStringLiteral("no plug-in at ") + reference));
    QString error;
    const QStringList ours = interfaceOf(m_plugin, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const QStringList theirs = interfaceOf(reference, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QStringList onlyOurs;
    QStringList onlyTheirs;
    for (const QString& line : ours) {
        if (!theirs.contains(line))
            onlyOurs.append(line);
    }
    for (const QString& line : theirs) {
        if (!ours.contains(line))
            onlyTheirs.append(line);
    }
    qInfo("%d lines the same: %d needed, %d imports, %d exports", int(ours.size() - onlyOurs.size()),
          int(ours.filter(QRegularExpression(QStringLiteral("^needed "))).size()),
          int(ours.filter(QRegularExpression(QStringLiteral("^import "))).size()),
          int(ours.filter(QRegularExpression(QStringLiteral("^export "))).size()));
    QVERIFY2(onlyOurs.isEmpty() && onlyTheirs.isEmpty(),
             qPrintable(
                 QStringLiteral("this build only:\n  %1\n%2 only:\n  %3")
                     .arg(onlyOurs.join(QStringLiteral("\n  ")), reference, onlyTheirs.join(QStringLiteral("\n  ")))));
}

QTEST_GUILESS_MAIN(TestSymbols)
#include "tst_symbols.moc"
