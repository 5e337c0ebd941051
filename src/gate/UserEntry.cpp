/*
 * Converts the account record to and from its fixed binary layout, with one table of offsets and
 * capacities driving both directions.
 */
#include "gate/UserEntry.h"

namespace gate {

const config::RecordFields<UserEntry>& UserEntry::fields() {
    using R = UserEntry;
    using T = config::TextField<R>;
    // Each field is as wide as its capacity plus the length byte.
    static const config::RecordFields<R> table = {
        {"sAccount", 0, T{&R::sAccount, 10}},
        {"sPassword", 11, T{&R::sPassword, 10}},
        {"sUserName", 22, T{&R::sUserName, 20}},
        {"sSSNo", 43, T{&R::sSSNo, 14}},
        {"sPhone", 58, T{&R::sPhone, 14}},
        {"sQuiz", 73, T{&R::sQuiz, 20}},
        {"sAnswer", 94, T{&R::sAnswer, 12}},
        {"sQuiz2", 107, T{&R::sQuiz2, 20}},
        {"sAnswer2", 128, T{&R::sAnswer2, 12}},
        {"sBirthDay", 141, T{&R::sBirthDay, 10}},
        {"sMobilePhone", 152, T{&R::sMobilePhone, 13}},
        {"sMemo", 166, T{&R::sMemo, 20}},
        {"sQQ", 187, T{&R::sQQ, 20}},
        {"sEMail", 208, T{&R::sEMail, 40}},
    };
    return table;
}

UserEntry UserEntry::fromBytes(QByteArrayView bytes) {
    return config::decodeRecord<UserEntry>(bytes);
}

QByteArray UserEntry::toBytes() const {
    return config::encodeRecord(*this);
}

} // namespace gate
