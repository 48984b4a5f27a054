// One SMS of the contact dialog view: when its send result arrived, its text
// and whether it was sent.
#pragma once

#include <QObject>
#include <QString>

// Holds one text message as a QObject that QML can bind to: three strings, each with a getter, a
// setter slot and a change signal that its property declaration ties together. Date and status
// travel as plain text, so whoever fills an object must keep to the formats noted at their
// getters.
class CVoyantaContactsDiaMsg : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString ContactsDiaMsg_Date READ getContactsDiaMsg_date WRITE setContactsDiaMsg_date NOTIFY
                   isContactsDiaMsg_dateChanged)
    Q_PROPERTY(QString ContactsDiaMsg_Content READ getContactsDiaMsg_content WRITE setContactsDiaMsg_content NOTIFY
                   isContactsDiaMsg_ContentChanged)
    Q_PROPERTY(QString ContactsDiaMsg_Status READ getContactsDiaMsg_status WRITE setContactsDiaMsg_status NOTIFY
                   isContactsDiaMsg_statusChanged)

public:
    explicit CVoyantaContactsDiaMsg(QObject* parent = nullptr);
    ~CVoyantaContactsDiaMsg() override;

    // "yyyyMMddhhmmss"
    QString getContactsDiaMsg_date() const { return m_date; }
    QString getContactsDiaMsg_content() const { return m_content; }
    // "1" sent, "0" failed
    QString getContactsDiaMsg_status() const { return m_status; }

public slots:
    void setContactsDiaMsg_date(const QString& value);
    void setContactsDiaMsg_content(const QString& value);
    void setContactsDiaMsg_status(const QString& value);

signals:
    void isContactsDiaMsg_dateChanged();
    // Spelled with a capital C, unlike its two neighbours; the NOTIFY entry above must match it
    // letter for letter or moc rejects the property.
    void isContactsDiaMsg_ContentChanged();
    void isContactsDiaMsg_statusChanged();

private:
    QString m_date;
    QString m_content;
    QString m_status;
};
