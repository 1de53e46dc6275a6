#pragma once

#include <QString>

// Binding of the CP210x manufacturing layer, once per run. The layer is built in, so there is no
// library file to load or write; binding remembers the folder it was asked for, as the search for
// the bridge and its re-programming rely on it.
bool LoadCp210xLibrary(const QString &folder);
bool ExtractCp210xLibrary(const QString &folder);
void UnloadCp210xLibrary();
// The folder the layer was last extracted to; empty before.
QString Cp210xLibraryFolder();
