#include "FuzzInput.h"
#include "catalogue/ModInfo.h"
#include "catalogue/ServerConfiguration.h"
#include "catalogue/ServerListDocument.h"

// The catalogue documents: game information, server list, the saved server info.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(fuzzBytes(data, size));
    const QHash<char16_t, QChar> substitution{{u'a', QLatin1Char('{')}, {u'b', QLatin1Char('"')}};
    QString gameType;
    catalogue::ModInfo().InitModinfo(text, gameType, substitution);
    catalogue::ServerListDocument().InitServerLst(text);
    catalogue::ServerConfiguration info;
    info.LoadModInfoFromJSONString(text, gameType);
    info.LoadServerListFromJSONString(text);
    // Whether it loads is the fuzzer's to try, not to judge.
    [[maybe_unused]] const base::Status loaded = info.LoadFromString(text);
    return 0;
}
