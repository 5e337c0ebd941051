#pragma once

#include <QList>

namespace app {

// The game clients this launcher started and that still run.
class RunningClients {
public:
    void add(qint64 pid) { m_pids.append(pid); }
    int count() const { return static_cast<int>(m_pids.size()); }
    // Forgets the clients that have ended; answers how many it forgot.
    int reap();

private:
    QList<qint64> m_pids;
};

} // namespace app
