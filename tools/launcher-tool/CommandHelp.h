#pragma once

#include "Commands.h"

#include <QString>

// What --help prints: the list of subcommands, or one subcommand's usage and
// options (of one of its actions when `only` is given).
QString overviewHelp(const QList<const Subcommand*>& subcommands);
QString subcommandHelp(const Subcommand& subcommand, const Action* only);
// The usage lines alone, as a usage error repeats them.
QString usageLines(const Subcommand& subcommand, const Action* only);
