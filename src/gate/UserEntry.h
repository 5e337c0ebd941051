/*
 * Holds the account record as plain strings in memory; the field table alone decides where each
 * one lies in the bytes.
 */
#pragma once

#include "config/RecordLayout.h"

namespace gate {

// The protocol's 249-byte account record.
struct UserEntry {
    // Must equal the sum of all capacities in fields() plus one length byte per field.
    static constexpr qsizetype kSize = 249;

    QString sAccount;
    QString sPassword;
    QString sUserName;
    QString sSSNo;
    QString sPhone;
    QString sQuiz;
    QString sAnswer;
    QString sQuiz2;
    QString sAnswer2;
    QString sBirthDay;
    QString sMobilePhone;
    QString sMemo;
    QString sQQ;
    QString sEMail;

    static const config::RecordFields<UserEntry>& fields();
    static UserEntry fromBytes(QByteArrayView bytes); // at least kSize bytes
    QByteArray toBytes() const;
};

} // namespace gate
