// A fresh temporary root for one test process. Construct it before anything
// of the plug-in or the stand-ins starts: it sets VOYANTA_ROOT, under which
// every fixed path of the system is resolved. It also puts the stand-in
// network tools first (VOYANTA_NET_TOOLS and PATH), so that no test ever runs
// the machine's own ifconfig or route.
#pragma once

#include <QString>
#include <QTemporaryDir>

class VoyantaTestRoot
{
public:
    // The root is made in `baseFolder`, by default the temporary folder.
    explicit VoyantaTestRoot(const QString& baseFolder = QString());
    ~VoyantaTestRoot();

    VoyantaTestRoot(const VoyantaTestRoot&) = delete;
    VoyantaTestRoot& operator=(const VoyantaTestRoot&) = delete;

    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }
    // A fixed absolute path of the system ("/var/voyanta/") under this root.
    QString filePath(const QString& fixedPath) const;
    // Where the configuration service keeps "voyanta.cfg" and "vincode.cfg".
    QString configDir() const;
    QString configFile(const QString& name) const;

private:
    QTemporaryDir m_dir;
    QByteArray m_previous;
    bool m_hadPrevious = false;
};
