/*
 * Declares the command table and one factory per command. Each factory returns a Command bundling
 * its name, synopsis, summary and run function. The commands list in Commands.cpp decides which
 * factories are reachable and in what order they appear.
 */
#pragma once

#include "CliCommand.h"

#include <vector>

namespace Cli {

// Every command of nrdlm-cli, in the order --help lists them.
const std::vector<Command> &commands();

// These declarations are unordered; only commands() fixes the listing order.
Command sealCommand();
Command unsealCommand();
Command addCommand();
Command foldersCommand();
Command summaryCommand();
Command bookmarksCommand();
Command pdeCommand();
Command calibrationsCommand();
Command convertCommand();
Command transferCommand();
Command renderCommand();
Command showCommand();
Command listCommand();
Command renameCommand();
Command detailsCommand();
Command exportCommand();
Command printLogBookCommand();
Command usbDriversCommand();
Command infoCommand();
Command configReportCommand();
Command checkListCommand();
Command backupCommand();
Command restoreCommand();
Command importOrvaneCommand();
Command uploadCommand();
Command updateCheckCommand();
Command watchCommand();

// transfer tdc3 ARGUMENTS
int runTransferTdc3(const QStringList &arguments);

} // namespace Cli
