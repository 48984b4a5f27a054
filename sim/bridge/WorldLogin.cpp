// world.* controls for the account flows: reading and changing a stored
// setting of "voyanta.cfg" / "vincode.cfg" the way a head unit's file would
// be changed from outside (for example to let a login lock run out).
#include "WorldBridge.h"

#include <sim/qor_sim.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJSValue>
#include <QObject>
#include <QSaveFile>
#include <QStringList>

class WorldLogin : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("voyanta.queries", "confValue confFolder")
public:
    using QObject::QObject;

    // The value of `key` in section `group` of the configuration file `file`
    // ("voyanta.cfg" or "vincode.cfg"); null when the file or key is missing.
    Q_INVOKABLE QJSValue confValue(const QString& file, const QString& group, const QString& key)
    {
        const QStringList lines = readLines(file);
        const int at = keyLine(lines, group, key);
        if (at < 0)
            return QJSValue(QJSValue::NullValue);
        return QJSValue(lines.at(at).mid(key.size() + 1));
    }

    // Replaces the value of an existing key; false when the file, the section
    // or the key is missing, or the value holds a line break.
    Q_INVOKABLE bool setConfValue(const QString& file, const QString& group, const QString& key, const QString& value)
    {
        if (value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r')))
            return false;
        QStringList lines = readLines(file);
        const int at = keyLine(lines, group, key);
        if (at < 0)
            return false;
        lines[at] = key + QLatin1Char('=') + value;
        QSaveFile out(path(file));
        if (!out.open(QIODevice::WriteOnly))
            return false;
        out.write(lines.join(QLatin1Char('\n')).toUtf8());
        return out.commit();
    }

    // Replaces the whole file with `text`, as a damaged storage or an
    // editor outside would leave it; false when it could not be written.
    Q_INVOKABLE bool replaceConfFile(const QString& file, const QString& text)
    {
        if (!allowed(file))
            return false;
        QSaveFile out(path(file));
        if (!out.open(QIODevice::WriteOnly))
            return false;
        out.write(text.toUtf8());
        return out.commit();
    }

    // The names of the files in the configuration folder, sorted.
    Q_INVOKABLE QStringList confFolder()
    {
        return QFileInfo(path(QStringLiteral("voyanta.cfg"))).dir().entryList(QDir::Files, QDir::Name);
    }

private:
    static bool allowed(const QString& file)
    {
        return file == QLatin1String("voyanta.cfg") || file == QLatin1String("vincode.cfg");
    }

    static QString path(const QString& file) { return allowed(file) ? VoyantaSim::Qor::confFilePath(file) : QString(); }

    static QStringList readLines(const QString& file)
    {
        QFile f(path(file));
        if (!allowed(file) || !f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    }

    static int keyLine(const QStringList& lines, const QString& group, const QString& key)
    {
        bool inGroup = false;
        const QString header = QLatin1Char('[') + group + QLatin1Char(']');
        for (int i = 0; i < lines.size(); ++i) {
            const QString line = lines.at(i).trimmed();
            if (line.startsWith(QLatin1Char('['))) {
                inGroup = line == header;
                continue;
            }
            if (inGroup && lines.at(i).startsWith(key + QLatin1Char('=')))
                return i;
        }
        return -1;
    }
};

VOYANTA_WORLD_AREA("login", WorldLogin)

#include "WorldLogin.moc"
