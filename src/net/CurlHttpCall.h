#pragma once

#include "net/HttpCall.h"

#include <curl/curl.h>

namespace net {

class CurlSession;

// A bulk request whose answer streams into a sink, carried by libcurl: the body
// goes from curl's buffer straight into the sink, and the network is read no
// faster than the sink takes it, so memory stays flat whatever the size.
class CurlHttpCall : public HttpCall {
    Q_OBJECT
public:
    CurlHttpCall(CurlSession& session, HttpRequest request, QObject* parent);
    ~CurlHttpCall() override;

private:
    static size_t onHeader(char* data, size_t, size_t size, void* self);
    static size_t onBody(char* data, size_t, size_t size, void* self);
    void stopTransfer() override;
    void send(const QUrl& url);
    bool headerLine(QByteArray line);
    bool body(const char* data, qint64 size);
    void onDone(CURLcode code);
    void release();

    CurlSession& m_session;
    CURL* m_easy = nullptr;
    curl_slist* m_headerList = nullptr;
    QUrl m_hopUrl;
    int m_hopStatus = 0;
    QString m_reasonPhrase;
    HeaderList m_hopHeaders;
    qint64 m_contentLength = -1;
    bool m_redirecting = false;
    bool m_inCurl = false;
    char m_errorText[CURL_ERROR_SIZE] = {};
};

} // namespace net
