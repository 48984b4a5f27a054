// One remembered account name, as a row of the login page's account lists.
#pragma once

#include <QObject>
#include <QString>

class CLoginName : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString name READ getName NOTIFY nameChanged)
public:
    explicit CLoginName(QString name);

    QString getName() const { return m_name; }

signals:
    void nameChanged();

private:
    QString m_name;
};
