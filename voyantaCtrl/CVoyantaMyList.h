// One entry of the friends-and-groups directory: a friend, a group, or a
// section header ("Group", "A".."Z", "#"; User_Type "0").
#pragma once

#include <QObject>
#include <QString>

// A QObject cannot be copied, so a list holds these entries by pointer. The properties have notify
// signals, which lets QML bindings follow later changes to an entry already shown.
class CVoyantaMyList : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString User_Id READ getUser_id WRITE setUser_id NOTIFY isUser_IdChanged)
    Q_PROPERTY(QString User_Name READ getUser_name WRITE setUser_name NOTIFY isUser_NameChanged)
    Q_PROPERTY(QString User_Type READ getUser_type WRITE setUser_type NOTIFY isUser_TypeChanged)
    Q_PROPERTY(QString Icon_Path READ getIcon_path WRITE setIcon_path NOTIFY isIcon_PathChanged)
    Q_PROPERTY(QString Nicksx READ getNicksx WRITE setNicksx NOTIFY isNicksxChanged)

public:
    // A parent given here deletes the entry with itself; without one the creator has to delete it.
    explicit CVoyantaMyList(QObject* parent = nullptr);
    ~CVoyantaMyList() override;

    QString getUser_id() const { return m_userId; }
    QString getUser_name() const { return m_userName; }
    QString getUser_type() const { return m_userType; }
    QString getIcon_path() const { return m_iconPath; }
    QString getNicksx() const { return m_nicksx; }

public slots:
    void setUser_id(const QString& value);
    void setUser_name(const QString& value);
    void setUser_type(const QString& value);
    void setIcon_path(const QString& value);
    void setNicksx(const QString& value);

signals:
    // The signals carry no value: a receiver reads the new one through the getter.
    void isUser_IdChanged();
    void isUser_NameChanged();
    void isUser_TypeChanged();
    void isIcon_PathChanged();
    void isNicksxChanged();

private:
    QString m_userId;
    QString m_userName;
    // Text, not a number: compare with "0", and expect an empty string until setUser_type has run.
    QString m_userType;
    QString m_iconPath;
    QString m_nicksx;
};
