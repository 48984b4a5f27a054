// The type file the build writes for the QML tools (plugins.qmltypes) is read
// back as the QML it is, with a small stand-in for the tools' QtQuick.tooling
// types, and compared member by member with the meta-objects of the plug-in
// this suite loads as the host does; the models' roles with the live models.
// The committed docs/qml-surface.md must be the one the build made from the
// same plug-in.
#include <QtTest>

#include <QAbstractItemModel>
#include <QDir>
#include <QFile>
#include <QMetaEnum>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlListReference>
#include <QRegularExpression>

#include <algorithm>
#include <memory>

#include "VoyantaLogCapture.h"
#include "VoyantaTestHost.h"
#include "VoyantaTestRoot.h"

namespace {

// A file that cannot be opened reads as an empty string. Callers therefore check for empty text or
// compare with a text that is not empty.
QString readText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// How the QML tools name a C++ type: QString is "string", a pointer its class.
QString qmlName(QByteArray cpp, bool* pointer = nullptr)
{
    // Only a plain pointer loses its star: "QObject*" becomes "QObject" with the flag set, while a
    // template type such as "QList<int>*" keeps its full spelling and the flag is false.
    const bool isPointer = cpp.endsWith('*') && !cpp.contains('<');
    if (isPointer)
        cpp.chop(1);
    // Written in both cases, so a caller never keeps an older value.
    if (pointer)
        *pointer = isPointer;
    return cpp == "QString" ? QStringLiteral("string") : QString::fromLatin1(cpp);
}

// Copies a QML list property into a C++ list. An object without a list of that name gives an empty
// result, and the elements still belong to the QML tree.
QList<QObject*> listOf(QObject* object, const char* list)
{
    QList<QObject*> out;
    QQmlListReference ref(object, list);
    for (int i = 0; i < ref.count(); ++i)
        out.append(ref.at(i));
    return out;
}

// Turns the type file's entries into the same text that expected() builds from the meta-object, so
// the two lists can be compared directly. A read-only int property n gives "n:int readonly"; a
// void method show(QString text, bool hide) gives "show:(string text, bool hide)".
QStringList describeMembers(const QList<QObject*>& members, const QString& kind)
{
    QStringList out;
    for (QObject* m : members) {
        // A type defined in a .qml file gets a generated suffix on its class name, such as
        // Property_QMLTYPE_3, so only the start is compared.
        if (QString::fromLatin1(m->metaObject()->className()).startsWith(kind)) {
            QString text = m->property("name").toString() + QLatin1Char(':') + m->property("type").toString()
                           + (m->property("isPointer").toBool() ? QStringLiteral("*") : QString());
            if (kind == QLatin1String("Property") && m->property("isReadonly").toBool())
                text += QStringLiteral(" readonly");
            if (kind != QLatin1String("Property")) {
                QStringList params;
                for (QObject* p : listOf(m, "parameters"))
                    params.append(p->property("type").toString() + (p->property("isPointer").toBool() ? "*" : "")
                                  + QLatin1Char(' ') + p->property("name").toString());
                text += QLatin1Char('(') + params.join(QStringLiteral(", ")) + QLatin1Char(')');
            }
            out.append(text);
        }
    }
    return out;
}

} // namespace

class tst_QmlTypes : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void components();
    void members_data();
    void members();
    void enums();
    void modelRoles();
    void docsAreTheBuiltOnes();
    void docsName();

private:
    QObject* component(const QString& name) const;
    const QMetaObject* metaObjectOf(const QString& className) const;
    QStringList expected(const QMetaObject* mo, const QString& kind) const;

    VoyantaTestRoot m_root;
    std::unique_ptr<VoyantaLogCapture> m_log;
    VoyantaTestHost::Plugin m_plugin;
    VoyantaTestHost::StatusRecorder m_status;
    QQmlEngine* m_engine = nullptr;
    QQmlEngine* m_reader = nullptr; // reads the type file
    QObject* m_ctrl = nullptr;
    // Kept as text beside the parsed tree because the roles are written in comments, which the QML
    // parser drops.
    QString m_typesText;
    // Root of the tree read from the type file; component() returns pointers into it, so it has to
    // live as long as the tests use them.
    std::unique_ptr<QObject> m_module;
    QHash<QString, QAbstractItemModel*> m_models; // controller member -> model
};

void tst_QmlTypes::initTestCase()
{
    QVERIFY(m_root.isValid());
    m_log.reset(new VoyantaLogCapture);
    QString error;
    QVERIFY2(m_plugin.load(&error), qPrintable(error));
    m_engine = new QQmlEngine(this);
    m_ctrl = VoyantaTestHost::createController(m_plugin.create, m_engine->rootContext(), QStringLiteral("voyantaCtrl"),
                                               &m_status);
    QVERIFY(m_ctrl);
    const QMetaObject* mo = m_ctrl->metaObject();
    // Starts at the offset, so inherited properties such as objectName are left out. A value that
    // is not an object, or is no model, casts to null and is skipped.
    for (int i = mo->propertyOffset(); i < mo->propertyCount(); ++i) {
        if (auto* model = qobject_cast<QAbstractItemModel*>(mo->property(i).read(m_ctrl).value<QObject*>()))
            m_models.insert(QString::fromLatin1(mo->property(i).name()), model);
    }
    // With no models, the later loops over them would pass without checking anything.
    QVERIFY2(!m_models.isEmpty(), "the controller hands out models");

    // The tools' element types, as far as a type file uses them.
    const QString tooling = m_root.path() + QStringLiteral("/imports/QtQuick/tooling");
    QVERIFY(QDir().mkpath(tooling));
    // These declarations also limit what the type file may contain: an assignment to a property
    // not declared here makes the load below fail with the QML error. The default lists receive
    // the nested objects, such as the members inside a Component.
    const QList<QPair<QString, QString>> types{
        {"Module", "default property list<QtObject> components; property var dependencies"},
        {"Component",
         "default property list<QtObject> members; property string name; property string prototype;"
         " property var exports; property bool isCreatable: true; property var exportMetaObjectRevisions"},
        {"Property", "property string name; property string type; property bool isReadonly; property bool isPointer"},
        {"Method",
         "default property list<QtObject> parameters; property string name; property string type;"
         " property bool isPointer"},
        {"Signal",
         "default property list<QtObject> parameters; property string name; property string type;"
         " property bool isPointer"},
        {"Parameter", "property string name; property string type; property bool isPointer"},
        {"Enum", "property string name; property var values"}};
    QString qmldir = QStringLiteral("module QtQuick.tooling\n");
    for (const auto& t : types) {
        // The file is closed when this variable goes out of scope at the end of each pass, so its
        // text is on disk before the reader needs it.
        QFile f(tooling + QLatin1Char('/') + t.first + QStringLiteral(".qml"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(("import QtQml 2.15\nQtObject { " + t.second + " }\n").toUtf8());
        // One line for each type, for example "Module 1.2 Module.qml".
        qmldir += t.first + QStringLiteral(" 1.2 ") + t.first + QStringLiteral(".qml\n");
    }
    QFile dir(tooling + QStringLiteral("/qmldir"));
    QVERIFY(dir.open(QIODevice::WriteOnly));
    dir.write(qmldir.toUtf8());
    // Closed by hand because this variable lives until the end of the function, while the reader
    // engine below needs the complete qmldir before that.
    dir.close();

    m_typesText = readText(QStringLiteral(VOYANTA_QMLTYPES_DIR "/plugins.qmltypes"));
    QVERIFY2(!m_typesText.isEmpty(), "the build wrote plugins.qmltypes");
    m_reader = new QQmlEngine(this);
    // Has to come before the component is loaded, since the import is resolved then.
    m_reader->addImportPath(m_root.path() + QStringLiteral("/imports"));
    QQmlComponent c(m_reader);
    // The text comes from memory; the URL only gives it a base address and a name for error
    // messages.
    c.setData(m_typesText.toUtf8(), QUrl::fromLocalFile(m_root.path() + QStringLiteral("/plugins.qml")));
    m_module.reset(c.create());
    QVERIFY2(m_module, qPrintable(c.errorString()));
    QVERIFY(QFile::exists(QStringLiteral(VOYANTA_QMLTYPES_DIR "/qmldir")));
    // The whole file is compared, including the final line break.
    QCOMPARE(readText(QStringLiteral(VOYANTA_QMLTYPES_DIR "/qmldir")),
             QStringLiteral("module Voyanta\ntypeinfo plugins.qmltypes\n"));
}

// Finds a class in the type file by its C++ name. The result is null when there is none, so
// callers check it before reading properties.
QObject* tst_QmlTypes::component(const QString& name) const
{
    for (QObject* c : listOf(m_module.get(), "components")) {
        if (c->property("name").toString() == name)
            return c;
    }
    return nullptr;
}

// Searches the controller's class and its bases first, then those of each model. Null means that
// no live object has a class of that name.
const QMetaObject* tst_QmlTypes::metaObjectOf(const QString& className) const
{
    for (const QMetaObject* mo = m_ctrl->metaObject(); mo; mo = mo->superClass())
        if (QLatin1String(mo->className()) == className)
            return mo;
    for (QAbstractItemModel* model : m_models)
        for (const QMetaObject* mo = model->metaObject(); mo; mo = mo->superClass())
            if (QLatin1String(mo->className()) == className)
                return mo;
    return nullptr;
}

// A class level's own members as the type file should list them.
QStringList tst_QmlTypes::expected(const QMetaObject* mo, const QString& kind) const
{
    // Starting at the offsets keeps inherited members out, as each base class has a component of
    // its own. The index order is kept because members() compares order too.
    QStringList out;
    if (kind == QLatin1String("Property")) {
        for (int i = mo->propertyOffset(); i < mo->propertyCount(); ++i) {
            const QMetaProperty p = mo->property(i);
            bool pointer = false;
            QString type = qmlName(p.typeName(), &pointer);
            // A property may be declared with a base class pointer, but the type file should name
            // the class of the live model. For a model of class M behind a QObject* property p,
            // the entry becomes "p:M*".
            if (QAbstractItemModel* model = m_models.value(QString::fromLatin1(p.name())))
                type = QString::fromLatin1(model->metaObject()->className());
            out.append(QString::fromLatin1(p.name()) + QLatin1Char(':') + type + (pointer ? "*" : "")
                       + (p.isWritable() ? QString() : QStringLiteral(" readonly")));
        }
        return out;
    }
    const bool wantSignals = kind == QLatin1String("Signal");
    for (int i = mo->methodOffset(); i < mo->methodCount(); ++i) {
        const QMetaMethod m = mo->method(i);
        const bool isSignal = m.methodType() == QMetaMethod::Signal;
        // Signals and methods share one index range, so each call picks its own kind. Slots and
        // invokables that are not public are left out. A default argument makes moc list the
        // method again with one parameter fewer, and that entry is expected as well.
        if (isSignal != wantSignals || (!isSignal && m.access() != QMetaMethod::Public))
            continue;
        bool pointer = false;
        // A void return becomes empty text, which matches a type file entry that has no type:
        // "name:(...)".
        const QString ret = isSignal || m.returnType() == QMetaType::Void ? QString() : qmlName(m.typeName(), &pointer);
        QStringList params;
        for (int k = 0; k < m.parameterCount(); ++k) {
            bool p = false;
            const QString type = qmlName(m.parameterTypes().at(k), &p);
            params.append(type + (p ? "*" : "") + QLatin1Char(' ') + QString::fromLatin1(m.parameterNames().at(k)));
        }
        out.append(QString::fromLatin1(m.name()) + QLatin1Char(':') + ret + (pointer ? "*" : "") + QLatin1Char('(')
                   + params.join(QStringLiteral(", ")) + QLatin1Char(')'));
    }
    return out;
}

void tst_QmlTypes::components()
{
    QObject* ctrl = component(QString::fromLatin1(m_ctrl->metaObject()->className()));
    QVERIFY2(ctrl, "the controller's class is a component");
    QCOMPARE(ctrl->property("prototype").toString(),
             QString::fromLatin1(m_ctrl->metaObject()->superClass()->className()));
    // QML knows the class under an export name that differs from the C++ class name used to find
    // the component.
    QCOMPARE(ctrl->property("exports").toStringList(), QStringList{QStringLiteral("Voyanta/VoyantaCtrl 1.0")});
    QCOMPARE(ctrl->property("isCreatable").toBool(), false);
    // Every class level up to Qt's own, and every model class.
    for (const QMetaObject* mo = m_ctrl->metaObject()->superClass(); mo != &QObject::staticMetaObject;
         mo = mo->superClass())
        QVERIFY2(component(QString::fromLatin1(mo->className())), mo->className());
    for (QAbstractItemModel* model : qAsConst(m_models)) {
        QObject* c = component(QString::fromLatin1(model->metaObject()->className()));
        QVERIFY2(c, model->metaObject()->className());
        // The prototype has to be the direct base class, since that link is how the tools find
        // inherited members.
        QCOMPARE(c->property("prototype").toString(),
                 QString::fromLatin1(model->metaObject()->superClass()->className()));
    }
}

// Data functions run after initTestCase, so the rows can be made from the live plug-in: a class
// added to the controller's bases or models gets its rows without a change here.
void tst_QmlTypes::members_data()
{
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("kind");
    QStringList classes;
    for (const QMetaObject* mo = m_ctrl->metaObject(); mo != &QObject::staticMetaObject; mo = mo->superClass())
        classes.append(QString::fromLatin1(mo->className()));
    for (QAbstractItemModel* model : qAsConst(m_models)) {
        const QString name = QString::fromLatin1(model->metaObject()->className());
        // Several models may share a class; one set of rows is enough and keeps row names unique.
        if (!classes.contains(name))
            classes.append(name);
    }
    // Three rows for each class, named like "CVoyantaCtrl Signal".
    for (const QString& c : qAsConst(classes))
        for (const char* kind : {"Property", "Signal", "Method"})
            QTest::newRow(qPrintable(c + QLatin1Char(' ') + QLatin1String(kind))) << c << QString::fromLatin1(kind);
}

void tst_QmlTypes::members()
{
    QFETCH(QString, className);
    QFETCH(QString, kind);
    QObject* c = component(className);
    QVERIFY2(c, qPrintable(className));
    const QMetaObject* mo = metaObjectOf(className);
    QVERIFY(mo);
    // Same members, same order (the HMI contract's declaration order).
    QCOMPARE(describeMembers(listOf(c, "members"), kind), expected(mo, kind));
}

// Collects both sides into maps from enum name to its keys and values. The order of enums and keys
// therefore does not matter here, unlike in members().
void tst_QmlTypes::enums()
{
    const QMetaObject* mo = m_ctrl->metaObject();
    QObject* c = component(QString::fromLatin1(mo->className()));
    QVERIFY(c);
    QVariantMap written;
    for (QObject* e : listOf(c, "members")) {
        if (QLatin1String(e->metaObject()->className()).startsWith(QLatin1String("Enum")))
            written.insert(e->property("name").toString(), e->property("values").toMap());
    }
    QVariantMap wanted;
    for (int i = mo->enumeratorOffset(); i < mo->enumeratorCount(); ++i) {
        const QMetaEnum e = mo->enumerator(i);
        QVariantMap values;
        for (int k = 0; k < e.keyCount(); ++k)
            values.insert(QString::fromLatin1(e.key(k)), e.value(k));
        wanted.insert(QString::fromLatin1(e.name()), values);
    }
    // Two empty maps would compare equal, so at least one enum must exist.
    QVERIFY(!wanted.isEmpty());
    QCOMPARE(written, wanted);
}

void tst_QmlTypes::modelRoles()
{
    // A model property's line names its roles: "... } // roles: display, field0".
    for (auto it = m_models.constBegin(); it != m_models.constEnd(); ++it) {
        // [^\n]* keeps the match within one line, so a property without a roles comment cannot
        // pick up that of the next. The name is escaped to be matched literally.
        const QRegularExpression line(QStringLiteral("Property \\{ name: \"%1\";[^\\n]*// roles: ([^\\n]*)")
                                          .arg(QRegularExpression::escape(it.key())));
        const QRegularExpressionMatch match = line.match(m_typesText);
        QVERIFY2(match.hasMatch(), qPrintable(it.key()));
        const QHash<int, QByteArray> names = it.value()->roleNames();
        QList<int> ids = names.keys();
        // A QHash has no fixed order, so the roles are sorted by number. With 0 for display and
        // 257 for field0, the line has to read "display, field0".
        std::sort(ids.begin(), ids.end());
        QStringList roles;
        for (int id : ids)
            roles.append(QString::fromLatin1(names.value(id)));
        QCOMPARE(match.captured(1).split(QStringLiteral(", ")), roles);
    }
}

void tst_QmlTypes::docsAreTheBuiltOnes()
{
    const QString built = readText(QStringLiteral(VOYANTA_QML_DOCS_BUILT));
    // Checked first, since two unreadable files would both read as empty and compare equal.
    QVERIFY2(!built.isEmpty(), "the build wrote docs/qml-surface.md");
    const QString committed = readText(QStringLiteral(VOYANTA_QML_DOCS_SOURCE));
    // Compared as whole texts, so a difference in spacing fails too. The message gives the command
    // to run instead of printing both documents.
    QVERIFY2(committed == built,
             "docs/qml-surface.md is not the one the build made from the plug-in; "
             "refresh it with: cmake --build build --target voyanta-qml-docs");
}

void tst_QmlTypes::docsName()
{
    // The reference counts and names the surface of this plug-in.
    const QString built = readText(QStringLiteral(VOYANTA_QML_DOCS_BUILT));
    const QMetaObject* mo = m_ctrl->metaObject();
    // Counted with expected(), so the filter is the same as in members(): the controller's own
    // level, public methods only, and an extra entry for each default argument.
    const int signalCount = expected(mo, QStringLiteral("Signal")).size();
    const int methodCount = expected(mo, QStringLiteral("Method")).size();
    QVERIFY2(built.contains(QStringLiteral("%1 properties, %2 signals and %3 invokable methods and slots")
                                .arg(mo->propertyCount() - mo->propertyOffset())
                                .arg(signalCount)
                                .arg(methodCount)),
             "the counts of the reference");
    for (int i = mo->methodOffset(); i < mo->methodCount(); ++i) {
        const QMetaMethod m = mo->method(i);
        if (m.methodType() != QMetaMethod::Signal && m.access() != QMetaMethod::Public)
            continue;
        // The backtick before and the bracket after pin down the whole name: "`show(" is not found
        // in "`showPromptInfo(".
        QVERIFY2(built.contains(QStringLiteral("`%1(").arg(QString::fromLatin1(m.name()))), m.name().constData());
    }
}

QTEST_MAIN(tst_QmlTypes)
#include "tst_qmltypes.moc"
