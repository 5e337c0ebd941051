/*
 * Saves and loads a model object through a list of property descriptions, each a JSON name with a
 * getter and a checking setter. The factory functions build such descriptions for text, boolean,
 * integer and enumeration members; saveProperties runs the getters, and loadProperties finds the
 * description for each given member and runs its setter. Setters report a bad value as text, which
 * loadProperties wraps with the place and the member's name.
 */
#pragma once

#include "base/Result.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QStringList>
#include <cmath>
#include <functional>
#include <limits>

// Published properties of a model object, described once so that the object
// saves to and loads from a JSON object.
namespace catalogue {

template <typename R> struct JsonProperty {
    QString name;
    std::function<QJsonValue(const R&)> get;
    // Answers what is wrong with the value, or an empty text when it was taken.
    std::function<QString(R&, const QJsonValue&)> set;
};

template <typename R> using JsonProperties = QList<JsonProperty<R>>;

// For a property behind accessor methods; the overload below reduces a plain member to this one.
template <typename R, typename Get, typename Set>
JsonProperty<R> textProperty(const char* name, Get get, Set set) {
    return {QString::fromLatin1(name), [get](const R& r) { return QJsonValue(get(r)); },
            [set](R& r, const QJsonValue& v) {
                if (!v.isString())
                    return QStringLiteral("must be a string");
                set(r, v.toString());
                return QString();
            }};
}

template <typename R> JsonProperty<R> textProperty(const char* name, QString R::*member) {
    return textProperty<R>(
        name, [member](const R& r) { return r.*member; },
        [member](R& r, const QString& v) { r.*member = v; });
}

template <typename R> JsonProperty<R> boolProperty(const char* name, bool R::*member) {
    return {QString::fromLatin1(name), [member](const R& r) { return QJsonValue(r.*member); },
            [member](R& r, const QJsonValue& v) {
                if (!v.isBool())
                    return QStringLiteral("must be true or false");
                r.*member = v.toBool();
                return QString();
            }};
}

template <typename R, typename T> JsonProperty<R> integerProperty(const char* name, T R::*member) {
    return {QString::fromLatin1(name),
            [member](const R& r) { return QJsonValue(static_cast<qint64>(r.*member)); },
            [member](R& r, const QJsonValue& v) {
                const double d = v.toDouble(std::nan(""));
                // The range is tested on the double, before the cast could cut the value: for a
                // 16-bit unsigned T, 65535 is taken while 65536, -1 and 1.5 are refused.
                if (!v.isDouble() || d != std::floor(d) ||
                    d < double(std::numeric_limits<T>::min()) ||
                    d > double(std::numeric_limits<T>::max()))
                    return QStringLiteral("must be a whole number from %1 to %2")
                        .arg(std::numeric_limits<T>::min())
                        .arg(std::numeric_limits<T>::max());
                r.*member = static_cast<T>(d);
                return QString();
            }};
}

// An enumeration saved by the names of its values, in ordinal order.
template <typename R, typename E>
JsonProperty<R> enumProperty(const char* name, E R::*member, QStringList names) {
    // A name's position in `names` is the enumerator's value, so both must be kept in the same
    // order, starting at 0 without gaps.
    return {
        QString::fromLatin1(name),
        [member, names](const R& r) {
            // A value outside the list saves as an empty text instead of failing the lookup.
            return QJsonValue(names.value(static_cast<int>(r.*member)));
        },
        [member, names](R& r, const QJsonValue& v) {
            const qsizetype index = names.indexOf(v.toString());
            if (!v.isString() || index < 0)
                return QStringLiteral("must be one of %1").arg(names.join(QStringLiteral(", ")));
            r.*member = static_cast<E>(index);
            return QString();
        }};
}

template <typename R>
QJsonObject saveProperties(const R& object, const JsonProperties<R>& properties) {
    QJsonObject json;
    for (const auto& property : properties)
        json.insert(property.name, property.get(object));
    return json;
}

// Members not given keep their value; unknown members and wrong types are refused.
template <typename R>
base::Status loadProperties(R& object, const QJsonObject& json, const JsonProperties<R>& properties,
                            const QString& where) {
    // Setters write straight into `object`, so a failure leaves the members taken before it
    // changed; they are taken in the order of the JSON object's keys, not of `properties`. A
    // caller that needs all or nothing must try a scratch object first.
    for (auto it = json.begin(); it != json.end(); ++it) {
        const JsonProperty<R>* found = nullptr;
        // Runs to the end of the list, so with two properties of the same name the later one is
        // used.
        for (const auto& property : properties)
            if (property.name == it.key())
                found = &property;
        if (!found)
            return base::Status::failure(
                QStringLiteral("%1: \"%2\" is not a known property").arg(where, it.key()));
        const QString problem = found->set(object, it.value());
        if (!problem.isEmpty())
            return base::Status::failure(
                QStringLiteral("%1: \"%2\" %3").arg(where, it.key(), problem));
    }
    return base::success();
}

} // namespace catalogue
