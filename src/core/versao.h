#pragma once

namespace tarvona {

// The version of this build, as CMakeLists.txt declares it ("1.6.0").
const char* versao();

// When the command line asks only for the version (--version anywhere in it), prints
// "PROGRAMA VERSÃO" on standard output and returns true: called before anything needs a display,
// a database or the data folder.
bool respondeVersao(int argc, char** argv, const char* programa);

} // namespace tarvona
