/*
 * Loads the plug-in the way the host does, publishes its controller to a QML engine as voyantaCtrl
 * and checks what QML and the dynamic linker can reach. initTestCase has to succeed first, because
 * it fills the plug-in, engine and controller that the tests share. The script rows go through
 * evaluate() in the engine's root context and act on that one controller, so a value written by
 * one row is still there for the next. The last test listens from a QML object instead and starts
 * the app.
 */
#include <QtTest>

#include <memory>

#include <dlfcn.h>

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>

#include "VoyantaLogCapture.h"
#include "VoyantaTestHost.h"
#include "VoyantaTestRoot.h"

class tst_QmlSurface : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void published();
    void exportedSymbols_data();
    void exportedSymbols();
    void javascript_data();
    void javascript();
    void signalsReachQml();

private:
    QVariant evaluate(const QString& script);

    VoyantaTestRoot m_root;
    // Created in initTestCase: QtTest installs its own handler when the run starts.
    std::unique_ptr<VoyantaLogCapture> m_log;
    VoyantaTestHost::Plugin m_plugin;
    VoyantaTestHost::StatusRecorder m_status;
    QQmlEngine* m_engine = nullptr;
    QObject* m_ctrl = nullptr;
};

void tst_QmlSurface::initTestCase()
{
    QVERIFY(m_root.isValid());
    m_log.reset(new VoyantaLogCapture);
    QString error;
    QVERIFY2(m_plugin.load(&error), qPrintable(error));
    m_engine = new QQmlEngine(this);
    // The recorder's address goes into the creation call, so the recorder is a member and not a
    // local of this function.
    m_ctrl = VoyantaTestHost::createController(m_plugin.create, m_engine->rootContext(), QStringLiteral("voyantaCtrl"),
                                               &m_status);
    QVERIFY(m_ctrl);
    // Exactly one status, 1, has to be reported by the time creation returns; a second report
    // would fail here too.
    QCOMPARE(m_status.statuses, QList<int>{1});
}

// Names in the script resolve through the root context, since no scope object is given. A script
// that throws yields the text "<error>", which no row expects, so the failure shows as a mismatch
// with the QML error in the log.
QVariant tst_QmlSurface::evaluate(const QString& script)
{
    QQmlExpression expression(m_engine->rootContext(), nullptr, script);
    const QVariant value = expression.evaluate();
    if (expression.hasError())
        qWarning().noquote() << expression.error().toString();
    return expression.hasError() ? QVariant(QStringLiteral("<error>")) : value;
}

void tst_QmlSurface::published()
{
    QCOMPARE(QString::fromLatin1(m_ctrl->metaObject()->className()), QStringLiteral("CVoyantaCtrl"));
    // typeof gives "undefined" for an unknown name instead of throwing, so a missing controller
    // shows as a plain mismatch.
    QCOMPARE(evaluate(QStringLiteral("typeof voyantaCtrl")).toString(), QStringLiteral("object"));
}

void tst_QmlSurface::exportedSymbols_data()
{
    QTest::addColumn<QByteArray>("symbol");
    QTest::addColumn<bool>("exported");

    // The host looks the entry points up by their plain names.
    QTest::newRow("CreateAppControl") << QByteArray("CreateAppControl") << true;
    QTest::newRow("DestroyAppControl") << QByteArray("DestroyAppControl") << true;
    // The platform finds its callbacks under their C++ names (Itanium ABI),
    // never under bare ones.
    QTest::newRow("hmiVoyantaCallBack") << QByteArray(
        "_Z18hmiVoyantaCallBack33app_net_login_callback_message_id26app_net_http_response_codePv")
                                        << true;
    QTest::newRow("hmiVoyantaCallBackForMqtt")
        << QByteArray("_Z25hmiVoyantaCallBackForMqtt32app_net_mqtt_callback_message_idPv") << true;
    // The mangled name carries the signature: 15 is the length of hmiNaviCallBack, and iPvi stands
    // for int, void*, int. Changing a parameter type changes the symbol and fails the row.
    QTest::newRow("hmiNaviCallBack") << QByteArray("_Z15hmiNaviCallBackiPvi") << true;
    QTest::newRow("usb_set_hal_monitor_callback")
        << QByteArray("_Z28usb_set_hal_monitor_callback17hal_device_statusPv") << true;
    QTest::newRow("ConnectCallbackforVY")
        << QByteArray("_Z20ConnectCallbackforVYP6MHCoreP5MHDev11MHDevEventsPv") << true;
    // Declaring these callbacks extern "C" would export the bare names and make these two rows
    // fail.
    QTest::newRow("bare hmiVoyantaCallBack") << QByteArray("hmiVoyantaCallBack") << false;
    QTest::newRow("bare hmiNaviCallBack") << QByteArray("hmiNaviCallBack") << false;
}

void tst_QmlSurface::exportedSymbols()
{
    QFETCH(QByteArray, symbol);
    QFETCH(bool, exported);
    // The plug-in is loaded already; this only takes another reference to it.
    void* handle = dlopen(qgetenv("VOYANTA_PLUGIN").constData(), RTLD_NOW | RTLD_NOLOAD);
    QVERIFY2(handle, dlerror());
    // The answer is stored and the reference given back before the comparison, because a failing
    // QCOMPARE returns at once and would skip dlclose.
    const bool found = dlsym(handle, symbol.constData()) != nullptr;
    dlclose(handle);
    QCOMPARE(found, exported);
}

void tst_QmlSurface::javascript_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QVariant>("expected");

    // Rows run in the order listed. The plain reads come first, before the rows below write to the
    // controller.
    QTest::newRow("tokenCode") << "voyantaCtrl.tokenCode" << QVariant("I don't know");
    QTest::newRow("loginResult") << "voyantaCtrl.loginResult" << QVariant(false);
    QTest::newRow("isMsgReaded") << "voyantaCtrl.isMsgReaded" << QVariant(true);
    QTest::newRow("networkType") << "voyantaCtrl.networkType" << QVariant(2);
    QTest::newRow("getConfValue(5)") << "voyantaCtrl.getConfValue(5)" << QVariant("1");
    QTest::newRow("getConfValue(0)") << "voyantaCtrl.getConfValue(0)" << QVariant("-1");
    QTest::newRow("getConfValue(6)") << "voyantaCtrl.getConfValue(6)" << QVariant("");
    // Nothing failed to send again: reachable from JavaScript, nothing sent.
    QTest::newRow("appResendMsg_Request")
        << "(function() { voyantaCtrl.appResendMsg_Request('20260101000000110002'); return 'called'; })()"
        << QVariant("called");
    QTest::newRow("phone book model") << "voyantaCtrl.voyantaPhoneBookListModel.count" << QVariant(0);
    // Joining the results with '|' lets one string check several values; JavaScript writes the
    // bool as "true".
    QTest::newRow("showPromptInfo") << "(function() { voyantaCtrl.showPromptInfo('Internet abnormal', true);"
                                       " return voyantaCtrl.promptInfo + '|' + voyantaCtrl.isAutoDisappear; })()"
                                    << QVariant("Internet abnormal|true");
    // Writes through the property and reads it back, then writes with the setter and reads with
    // the getter: both routes must reach the same value.
    QTest::newRow("property write")
        << "(function() { voyantaCtrl.isBindMac = true; var a = voyantaCtrl.isBindMac;"
           " voyantaCtrl.setIsBindMac(false); return a + '|' + voyantaCtrl.getIsBindMac(); })()"
        << QVariant("true|false");
    // Two property names share one flag: set under the first name it reads true under the second,
    // and cleared under the second it reads false under the first.
    QTest::newRow("shared popup flag")
        << "(function() { voyantaCtrl.setIsSynchroPopupDisplay(true); var a = voyantaCtrl.isCleanPopupDisplay;"
           " voyantaCtrl.isCleanPopupDisplay = false; return a + '|' + voyantaCtrl.isSynchroPopupDisplay; })()"
        << QVariant("true|false");
    // Writing currentIndex stores 4 without emitting isCurrentIndexChanged, hence 0 calls. The
    // handler is disconnected so that it does not stay on the shared controller.
    QTest::newRow("silent currentIndex")
        << "(function() { var n = 0; var f = function() { n++; };"
           " voyantaCtrl.isCurrentIndexChanged.connect(f); voyantaCtrl.currentIndex = 4;"
           " voyantaCtrl.isCurrentIndexChanged.disconnect(f); return n + '|' + voyantaCtrl.getCurrentIndex(); })()"
        << QVariant("0|4");
    // The same value 1 is written twice, once by setter and once by property, and each write must
    // emit. A setter that skipped unchanged values would give 1 here.
    QTest::newRow("double write emits twice")
        << "(function() { var n = 0; var f = function() { n++; };"
           " voyantaCtrl.sigDisconnectNetChanged.connect(f); voyantaCtrl.setDisconnectNet(1);"
           " voyantaCtrl.disconnectNet = 1; voyantaCtrl.sigDisconnectNetChanged.disconnect(f);"
           " return n; })()"
        << QVariant(2);
    // The two VIN values are stored apart: writing X to the second leaves the first as it was.
    QTest::newRow("vin")
        << "(function() { voyantaCtrl.setVincodeToCfg('LSVAU2180N2123456'); voyantaCtrl.setVinOfCar('X');"
           " return voyantaCtrl.getVincodeFromCfg() + '|' + voyantaCtrl.getVinOfMachine(); })()"
        << QVariant("LSVAU2180N2123456|X");
    QTest::newRow("registerCallBackForNavi") << "typeof voyantaCtrl.registerCallBackForNavi" << QVariant("function");
}

void tst_QmlSurface::javascript()
{
    QFETCH(QString, script);
    QFETCH(QVariant, expected);
    const QVariant value = evaluate(script);
    // Compared as text because a JavaScript number may arrive as int or double. Text alone cannot
    // tell true from "true", so the next check requires both sides to be bool or neither.
    QCOMPARE(value.toString(), expected.toString());
    QCOMPARE(value.userType() == QMetaType::Bool, expected.userType() == QMetaType::Bool);
}

void tst_QmlSurface::signalsReachQml()
{
    // A QML object with Connections, the way the screens listen.
    QQmlComponent component(m_engine);
    component.setData(
        "import QtQml 2.15\n"
        "QtObject {\n"
        "  property int prompts: 0\n"
        "  property string lastPrompt\n"
        "  property int ready: 0\n"
        "  property var c: Connections {\n"
        "    target: voyantaCtrl\n"
        "    function onSigShowPromptInfo() { prompts++; lastPrompt = voyantaCtrl.promptInfo }\n"
        "    function onVoyantaAppReady() { ready++ }\n"
        "  }\n"
        "}\n",
        QUrl(QStringLiteral("qrc:/surface.qml")));
    QScopedPointer<QObject> object(component.create(m_engine->rootContext()));
    QVERIFY2(object, qPrintable(component.errorString()));

    QVERIFY(QMetaObject::invokeMethod(m_ctrl, "showPromptInfo", Q_ARG(QString, QStringLiteral("Saved")),
                                      Q_ARG(bool, false)));
    // Compared without waiting: the handler has to run inside the call. It reads promptInfo
    // itself, so the controller must store the new text before it emits.
    QCOMPARE(object->property("prompts").toInt(), 1);
    QCOMPARE(object->property("lastPrompt").toString(), QStringLiteral("Saved"));

    evaluate(QStringLiteral("voyantaCtrl.startVoyantaApp()"));
    // Readiness may be signalled later from the event loop, so this keeps processing events for up
    // to five seconds.
    QTRY_COMPARE_WITH_TIMEOUT(object->property("ready").toInt(), 1, 5000);
}

QTEST_MAIN(tst_QmlSurface)
#include "tst_qmlsurface.moc"
