#pragma once

#include <QString>

namespace e2e {

// Where a player machine's peers listen. The account platform's address is a
// build setting (a fixed port on 127.0.0.1), so machines on the host's network
// would meet each other and anything else holding that port.
struct MachineNetwork {
    bool ownNamespace = false;
    QString reason; // why the host's network is shared, when it is

    // Moves this process, and so every program it starts later, into a network
    // namespace of its own with loopback up. Must run before any thread starts.
    static void enterOwn();
    static const MachineNetwork& current();
};

} // namespace e2e
