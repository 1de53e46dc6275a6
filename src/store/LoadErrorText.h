#pragma once

#include <QString>

// The message shown for a refused dive file: heading, "|", body.
QString LoadErrorText(int loadError);
