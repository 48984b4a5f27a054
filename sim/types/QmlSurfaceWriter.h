// What the built plug-in shows QML, read from its meta-objects, written out
// as a qmltypes file (for Qt Creator's completion and checks of
// `voyantaCtrl.` code) and as the reference part of docs/qml-surface.md.
#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

class QMetaObject;
class QObject;

namespace QmlSurface {

// A model the controller hands out (a property or method returning QObject*):
// its class and its role names, by ascending role id.
struct Model {
    QString member; // "getPhoneListFromDB"
    QString className;
    QStringList roles;
    const QMetaObject* metaObject = nullptr;
};

// Reads every model the controller hands out without arguments.
QList<Model> models(QObject* controller);

// The qmltypes text: one Component per class level of the controller and one
// per model class, with their own properties, signals, methods and enums.
QString qmltypes(const QObject* controller, const QList<Model>& models);

// The qmldir beside it: module Voyanta, typeinfo plugins.qmltypes.
QString qmldir();

// The markdown reference, framed by kBegin and kEnd lines.
QString reference(const QObject* controller, const QList<Model>& models);
extern const char kBegin[];
extern const char kEnd[];

// `document` with its reference part replaced (appended when it has none).
QString withReference(const QString& document, const QString& reference);

} // namespace QmlSurface
