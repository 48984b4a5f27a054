// Base of the suites that drive the controller inside their own process
// (they link the plug-in's objects): the temporary root, the log capture,
// the QML engine and the controller published in it as the host does.
#pragma once

#include <QObject>
#include <QQmlContext>
#include <QQmlEngine>

#include <memory>

#include "CVoyantaCtrl.h"
#include "VoyantaLogCapture.h"
#include "VoyantaTestHost.h"
#include "VoyantaTestRoot.h"

class VoyantaControllerSuite : public QObject
{
protected:
    // `rootFolder`: where the temporary root is made (default: the
    // temporary folder).
    explicit VoyantaControllerSuite(const QString& rootFolder = QString()) : m_root(rootFolder) {}

    // Built with the suite object, so the root setting is in place before
    // anything of the platform starts.
    VoyantaTestRoot m_root;
    // Created by prepareSuite(): QtTest installs its own message handler when
    // the run starts and would replace one installed earlier.
    std::unique_ptr<VoyantaLogCapture> m_log;
    QQmlEngine* m_engine = nullptr;
    VoyantaTestHost::StatusRecorder m_status;
    CVoyantaCtrl* m_ctrl = nullptr;

    // For initTestCase: the log capture and the engine. False when the
    // temporary root could not be made.
    bool prepareSuite()
    {
        if (!m_root.isValid())
            return false;
        m_log.reset(new VoyantaLogCapture);
        m_engine = new QQmlEngine(this);
        return true;
    }

    // Publishes the controller in the engine's root context under
    // "voyantaCtrl", as the host does.
    CVoyantaCtrl* publishController()
    {
        m_ctrl = qobject_cast<CVoyantaCtrl*>(
            VoyantaTestHost::createController(&CreateAppControl, m_engine->rootContext(), QStringLiteral("voyantaCtrl"),
                                              &m_status));
        return m_ctrl;
    }
};
