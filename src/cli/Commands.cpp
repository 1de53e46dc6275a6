/*
 * Gathers the command factories into one table, grouped by what the commands work on.
 */
#include "Commands.h"

namespace Cli {

const std::vector<Command> &commands()
{
    // A function-local static, so each factory runs once on the first call and every later caller
    // shares the same vector; the order here is the --help order.
    static const std::vector<Command> all = {
        // One dive file
        sealCommand(),
        unsealCommand(),
        showCommand(),
        renderCommand(),
        infoCommand(),
        // The store
        listCommand(),
        addCommand(),
        renameCommand(),
        detailsCommand(),
        exportCommand(),
        printLogBookCommand(),
        summaryCommand(),
        bookmarksCommand(),
        pdeCommand(),
        calibrationsCommand(),
        convertCommand(),
        backupCommand(),
        restoreCommand(),
        importOrvaneCommand(),
        // Dive computers
        transferCommand(),
        usbDriversCommand(),
        configReportCommand(),
        checkListCommand(),
        watchCommand(),
        // The program
        foldersCommand(),
        // Online services
        uploadCommand(),
        updateCheckCommand(),
    };
    return all;
}

} // namespace Cli
