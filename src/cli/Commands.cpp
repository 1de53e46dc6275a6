#include "Commands.h"

namespace Cli {

const std::vector<Command> &commands()
{
    static const std::vector<Command> all = {
        sealCommand(),
        unsealCommand(),
        foldersCommand(),
        summaryCommand(),
        bookmarksCommand(),
        pdeCommand(),
        calibrationsCommand(),
        convertCommand(),
        transferCommand(),
        renderCommand(),
        showCommand(),
        sealCommand(), unsealCommand(),       foldersCommand(), summaryCommand(), bookmarksCommand(),
        pdeCommand(),  calibrationsCommand(), listCommand(),    renameCommand(),  detailsCommand(),
    };
    return all;
}

} // namespace Cli
