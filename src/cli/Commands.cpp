#include "Commands.h"

namespace Cli {

const std::vector<Command> &commands()
{
    static const std::vector<Command> all = {
        sealCommand(),
        unsealCommand(),
        foldersCommand(),
        showCommand(),
    };
    return all;
}

} // namespace Cli
