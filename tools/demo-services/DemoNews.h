#pragma once

#include "peers/FakeHttpServer.h"

#include <memory>

namespace demo {

// The operator's news site: the page the launcher shows in its centre, in
// code page 936 as many operators' pages are, with its style sheet, a
// picture and the page its link leads to.
class DemoNews {
public:
    explicit DemoNews(quint16 port);

    bool listening() const { return m_http.listening(); }
    QString pageUrl() const;

private:
    peers::FakeHttpServer::Reply answer(const peers::ReceivedRequest& request) const;

    QByteArray m_page;
    QByteArray m_events;
    QByteArray m_picture;
    peers::FakeHttpServer m_http;
};

} // namespace demo
