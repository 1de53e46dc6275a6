#pragma once

#include "DiveFileBuilder.h"
#include "DiveLoader.h"

#include <gtest/gtest.h>

// Loads a built dive file the way a reader of the store does, by its bytes and its name.
inline DiveLoadResult loadBuilt(const DiveFileBuilder &file, bool *ok = nullptr)
{
    DiveLoadResult result;
    const bool loaded = LoadDiveRecordFromBytes(file.bytes(), result, file.fileName());
    if (ok)
        *ok = loaded;
    return result;
}

// The same, expecting success.
inline TSWDive loadDive(const DiveFileBuilder &file)
{
    bool ok = false;
    DiveLoadResult result = loadBuilt(file, &ok);
    EXPECT_TRUE(ok) << "LoadError " << result.LoadError;
    return std::move(result.dive);
}
