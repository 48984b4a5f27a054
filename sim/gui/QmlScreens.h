// --qml DIR: the HMI developer's own screens (DIR/main.qml and what it
// imports) in place of ours, with the world's control panel beside them.
//
// Each load gets a QML engine of its own, so that an edited file, singleton
// or JavaScript import is read afresh; the controller and the world live
// outside the engines and keep their state across reloads. A load that
// fails keeps the screens that ran and shows the errors over them.
#pragma once

#include <QFileSystemWatcher>
#include <QHash>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QQmlError>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>

class QQmlEngine;
class QQuickItem;
class QQuickWindow;

class QmlScreens : public QObject
{
    Q_OBJECT
public:
    // Puts voyantaCtrl, world and gui into a new engine's root context.
    using ContextSetup = std::function<void(QQmlEngine*)>;

    QmlScreens(const QString& dir, ContextSetup setup, QObject* parent = nullptr);
    ~QmlScreens() override;

    // DIR exists and holds main.qml; else the reason.
    static bool checkDir(const QString& dir, QString* error);

    // The first load. False when main.qml does not load (the errors are printed).
    bool start();
    // Loads the screens again now; false when the new ones failed.
    bool reload();

    QQuickWindow* window() const { return m_window.get(); }
    QQuickItem* root() const;
    QObject* panel() const;
    int reloads() const { return m_reloads; }
    // The problems of the screens on show (errors and warnings, "FILE:LINE: text").
    QStringList problems() const { return m_problems; }
    // Every problem since the start.
    QStringList allProblems() const { return m_allProblems; }

signals:
    void reloaded(); // new screens are on show
    void problemsChanged();

private:
    struct Generation;
    void addProblem(const QString& text);
    void showProblems();
    void watch();
    void scheduleReload();
    QHash<QString, QPair<qint64, qint64>> snapshot() const;
    // A new engine with main.qml compiled in it; null (errors given) when it does not compile.
    std::unique_ptr<Generation> prepare(QStringList* errors);
    // Creates the screens, the panel and the problem list in the window.
    bool instantiate(Generation* g, QStringList* errors);

    QString m_dir;
    ContextSetup m_setup;
    std::unique_ptr<QQuickWindow> m_window;
    std::unique_ptr<Generation> m_current;
    QFileSystemWatcher m_watcher;
    QTimer m_debounce;
    QHash<QString, QPair<qint64, qint64>> m_files; // path -> (modified ms, size)
    QStringList m_problems;
    QStringList m_allProblems;
    int m_reloads = 0;
};
